/*
 * Runs the probe console commands and checks what they leave behind, in the captured log and on
 * disk. A test hands the command text to Exec, then compares log lines, then reads back a picture
 * or entry files, or first fills the library with entries for the command to judge. The fixture
 * points the engine's intermediate folder below RootDir for the length of a test. Screenshots need
 * one more step, since the picture is there only after a frame has run.
 */
#include "ConsoleTestSupport.h"
#include "ZellvaneCommands.h"

#include "Engine/StaticMesh.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Testing/PathOverrides.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "UnrealClient.h"
#include "Widgets/Text/STextBlock.h"

// The screenshot, stress and mesh-statistics probes as a user runs them from the console.
class FProbeCommandTest : public FConsoleCommandTest
{
protected:
	void SetUp() override
	{
		FConsoleCommandTest::SetUp();
		// The stress command writes below the engine's intermediate folder, so this override keeps
		// its files inside the test's own root, where the StressFill test looks for them. It is
		// process-wide, which is why TearDown clears it.
		FPathOverrides::SetEngineIntermediateDir(FPaths::Combine(RootDir, TEXT("engine intermediate")));
	}

	void TearDown() override
	{
		FPathOverrides::ClearEngineIntermediateDir();
		// A test that stops between asking for a screenshot and running the frame would otherwise
		// leave the request to the next test.
		FScreenshotRequest::Reset();
		FConsoleCommandTest::TearDown();
	}

	static bool DecodesAsPng(const FString& Path)
	{
		TArray<uint8> Bytes;
		TArray<uint8> Raw;
		IImageWrapperModule& Wrappers = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Png = Wrappers.CreateImageWrapper(EImageFormat::PNG);
		// The order matters: the load fills Bytes before SetCompressed reads it, and a missing
		// file ends the chain there. GetRaw asks for the pixels, so a readable header alone is not
		// enough.
		return FFileHelper::LoadFileToArray(Bytes, *Path) && Png->SetCompressed(Bytes.GetData(), Bytes.Num()) && Png->GetRaw(ERGBFormat::BGRA, 8, Raw)
			&& Png->GetWidth() > 0;
	}

	// A mesh entry whose stored statistics are the loaded mesh's, changed by the caller.
	FZellvaneEntry MeshEntryMatching(const FString& Name, int32 Number, const UStaticMesh& Mesh)
	{
		// Triangles and vertices are those of LOD 0. As everything matches at first, a mismatch in
		// a test can come only from the field the caller changed.
		FZellvaneEntry Entry = MakeEntry(Name, Number);
		Entry.PrimaryObjectPath = Mesh.GetPathName();
		Entry.PrimaryClass = TEXT("StaticMesh");
		Entry.bHasMeshStats = true;
		Entry.TriangleCount = Mesh.GetNumTriangles(0);
		Entry.VertexCount = Mesh.GetNumVertices(0);
		Entry.LODCount = Mesh.GetNumLODs();
		Entry.bNanite = Mesh.IsNaniteEnabled();
		return Entry;
	}
};

TEST_F(FProbeCommandTest, ScreenshotIsWrittenAtTheNextFrameWithOrWithoutUI)
{
	FSlateTestDriver Driver;
	Driver.OpenWindow(SNew(STextBlock).Text(FText::FromString(TEXT("editor"))), FVector2D(400.0, 300.0));
	// The value is appended straight after the quoted path, so it carries its own leading space,
	// and an empty one gives a command without the argument. The spaces in two file names cover
	// the quoting.
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("with ui.png"), TEXT("")}, {TEXT("no ui.png"), TEXT(" 0")}, {TEXT("yes.png"), TEXT(" yes")}};
	for (const TPair<const TCHAR*, const TCHAR*>& Case : Cases)
	{
		const FString Path = FPaths::Combine(RootDir, TEXT("shots"), Case.Key);
		Exec(FString::Printf(TEXT("Oxtarra.Screenshot \"%s\"%s"), *Path, Case.Value));
		// No argument means with UI, and so does "yes"; " 0" trims to "0" and gives false.
		const bool bWithUI = FCString::Strlen(Case.Value) == 0 || FString(Case.Value).TrimStart() == TEXT("yes");
		EXPECT_TRUE(HasLine(FString::Printf(TEXT("Screenshot requested: %s (with UI: %s)"), *Path, bWithUI ? TEXT("yes") : TEXT("no")), ELogVerbosity::Log));
		// Exec only files the request. The picture is written while this frame runs, so decoding
		// before it would find no file.
		UE::StandIn::RunFrame(1.0f / 60.0f);
		EXPECT_TRUE(DecodesAsPng(Path)) << TCHAR_TO_UTF8(Case.Key);
	}
	// Without a path the command falls back to a fixed name in the project's saved folder, with
	// the UI included.
	Exec(TEXT("Oxtarra.Screenshot"));
	const FString Default = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneShot.png"));
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("Screenshot requested: %s (with UI: yes)"), *Default), ELogVerbosity::Log));
	UE::StandIn::RunFrame(1.0f / 60.0f);
	EXPECT_TRUE(DecodesAsPng(Default));
}

TEST_F(FProbeCommandTest, StressFillWritesItsSyntheticEntriesBelowTheIntermediateFolder)
{
	const FString Root = FPaths::Combine(RootDir, TEXT("engine intermediate"), TEXT("OxtarraStress"));
	Exec(TEXT("Oxtarra.StressFill 5"));
	TArray<FString> Found;
	IFileManager::Get().FindFilesRecursive(Found, *FPaths::Combine(Root, TEXT("Assets")), TEXT("entry.json"), true, false);
	EXPECT_EQ(Found.Num(), 10) << "the count is raised to 10";
	const TArray<FString> Lines = Messages(TEXT("[stress] "));
	ASSERT_EQ(Lines.Num(), 2);
	EXPECT_TRUE(Lines[0].StartsWith(TEXT("[stress] 10 entries | write="))) << TCHAR_TO_UTF8(*Lines[0]);
	// Timings differ from run to run, so only the parts around them are compared. Ten entries with
	// two tags each give tags=20.
	EXPECT_TRUE(Lines[0].Contains(TEXT(" ms (parsed=10, tags=20) | TOTAL="))) << TCHAR_TO_UTF8(*Lines[0]);
	EXPECT_EQ(Lines[1], FString::Printf(TEXT("[stress] data kept at: %s (delete it manually when done)"), *Root));

	FString Text;
	// Entry 7 is the sample: its category is also the name of the folder it lies in.
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *FPaths::Combine(Root, TEXT("Assets"), TEXT("植物"), TEXT("Stress_00007"), TEXT("entry.json"))));
	TSharedPtr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object));
	EXPECT_EQ(Object->GetStringField(TEXT("displayName")), TEXT("Stress_00007"));
	EXPECT_EQ(Object->GetStringField(TEXT("category")), TEXT("植物"));
	EXPECT_EQ(Object->GetStringField(TEXT("primaryPackage")), TEXT("/Game/Stress/Stress_00007"));
	EXPECT_EQ(Object->GetStringField(TEXT("engineVersion")), TEXT("5.8.0"));
	EXPECT_EQ(Object->GetStringField(TEXT("id")).Len(), 32);
	TArray<FString> Tags;
	Object->TryGetStringArrayField(TEXT("tags"), Tags);
	EXPECT_EQ(Tags, (TArray<FString>{TEXT("草"), TEXT("车")}));
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty()) << "the active library is not touched";

	// The count rule, without writing 20000 files.
	EXPECT_EQ(ZellvaneCommands::StressFillCount({}), 1000);
	// Counts are held between 10 and 20000, and 250 passes unchanged. Text that is no number ends
	// at the lower bound of 10, not at the 1000 used when the argument is absent.
	const TPair<const TCHAR*, int32> Counts[] = {{TEXT("5"), 10}, {TEXT("999999"), 20000}, {TEXT("x"), 10}, {TEXT("250"), 250}};
	for (const TPair<const TCHAR*, int32>& Case : Counts)
	{
		EXPECT_EQ(ZellvaneCommands::StressFillCount({FString(Case.Key)}), Case.Value) << TCHAR_TO_UTF8(Case.Key);
	}
}

TEST_F(FProbeCommandTest, VerifyMeshStatsComparesStoredStatisticsWithTheLoadedMesh)
{
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Stats")));
	const UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Props/SM_Stats.SM_Stats"));
	ASSERT_NE(Mesh, nullptr);

	WriteEntry(MeshEntryMatching(TEXT("Same"), 1, *Mesh));
	FZellvaneEntry NoLods = MeshEntryMatching(TEXT("NoLods"), 2, *Mesh);
	// A stored LOD count of 0 is not held against the entry: it is counted as checked but not as
	// mismatched.
	NoLods.LODCount = 0;
	WriteEntry(NoLods);
	FZellvaneEntry Wrong = MeshEntryMatching(TEXT("Wrong"), 3, *Mesh);
	// Two differing fields still make one MISMATCH line and add one to the count.
	Wrong.TriangleCount += 5;
	Wrong.LODCount = 4;
	WriteEntry(Wrong);
	FZellvaneEntry Gone = MeshEntryMatching(TEXT("Gone"), 4, *Mesh);
	// This path names no asset, so the entry lands in the skipped count.
	Gone.PrimaryObjectPath = TEXT("/Game/Props/SM_Missing.SM_Missing");
	WriteEntry(Gone);
	FZellvaneEntry NoStats = MeshEntryMatching(TEXT("NoStats"), 5, *Mesh);
	// Without the flag the entry is passed over before any comparison. The 99 triangles would show
	// up as a mismatch if it were not.
	NoStats.bHasMeshStats = false;
	NoStats.TriangleCount = 99;
	WriteEntry(NoStats);
	FZellvaneManager::Get().RefreshLibrary();

	Exec(TEXT("Oxtarra.VerifyMeshStats"));
	const int32 Tri = Mesh->GetNumTriangles(0);
	const int32 Vert = Mesh->GetNumVertices(0);
	const int32 Lods = Mesh->GetNumLODs();
	// Five entries give checked=3 (Same, NoLods, Wrong) and skipped=1 (Gone); NoStats is in
	// neither number. The whole list is compared, so an extra line for a matching entry fails too.
	EXPECT_EQ(Messages(TEXT("[verify-meshstats]")), (TArray<FString>{
		FString::Printf(TEXT("[verify-meshstats] \"Wrong\" MISMATCH: entry(tri=%d vert=%d lod=4 nanite=0) vs loaded(tri=%d vert=%d lod=%d nanite=0)"), Tri + 5, Vert, Tri, Vert, Lods),
		TEXT("[verify-meshstats] checked=3 mismatched=1 skipped(not loaded/not static mesh)=1")}));
}
