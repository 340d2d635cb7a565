#include "SaveFlow/SaveFlowTestProject.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneZipPack.h"

#include "Engine/Engine.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Testing/DesktopPlatformTestHooks.h"
#include "Testing/FramePump.h"

#include <filesystem>
#include <string>

// Every kind of asset the sample project holds (meshes, materials, a material instance, textures, a Blueprint, a
// level), saved into the library as the editor saves it, keeps its picture and packs as a shareable .zip once the
// project no longer holds it: what the receiving side of "save in one project, bring into another" sees.
class SampleBundles : public FSaveFlowProject
{
protected:
	// The editor renders meshes and materials with a transparent matte; a plain program has no editor engine.
	void SetUp() override
	{
		FSaveFlowProject::SetUp();
		UE::StandIn::Editor::StartEditorEngine();
	}

	void TearDown() override
	{
		UE::StandIn::Editor::StopEditorEngine();
		FSaveFlowProject::TearDown();
	}

	// The sample's content in the project, scanned with the engine content its level stands on.
	bool CopySampleContent()
	{
		const std::filesystem::path Sample = std::filesystem::path(OXTARRA_SOURCE_DIR) / "Samples/DemoProject/Content";
		if (!std::filesystem::exists(Sample / "Maps"))
		{
			return false;
		}
		unsetenv("OXTARRA_ENGINE_DIR");
		std::filesystem::copy(Sample, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))),
			std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
		Registry().ScanPathsSynchronous({TEXT("/Game/"), TEXT("/Engine/")}, true);
		return true;
	}

	// The project keeps its folder but none of its assets, as a project that never held them.
	void EmptyTheProject()
	{
		ForgetAssetsUnder(FPaths::Combine(ProjectDir, TEXT("Content")));
		RetireProjectPackages();
		Registry().ScanPathsSynchronous({TEXT("/Game/")}, true);
		TArray<FAssetData> Left;
		Registry().GetAssetsByPath(FName(TEXT("/Game")), Left, true);
		ASSERT_EQ(Left.Num(), 0);
	}
};

TEST_F(SampleBundles, EverySampleAssetShowsItsPictureAndPacksAsZipInAProjectThatDoesNotHoldIt)
{
	if (!CopySampleContent())
	{
		GTEST_SKIP() << "the sample project has no content";
	}
	TArray<FAssetData> Assets;
	Registry().GetAssetsByPath(FName(TEXT("/Game")), Assets, true);
	// What the Content Browser lists: a package's own asset (a Blueprint, not the class it generates).
	Assets.RemoveAll([](const FAssetData& Asset) { return Asset.AssetName.ToString() != FPackageName::GetShortName(Asset.PackageName.ToString()); });
	Assets.Sort([](const FAssetData& A, const FAssetData& B) { return A.PackageName.LexicalLess(B.PackageName); });
	TSet<FString> Classes;
	for (const FAssetData& Asset : Assets)
	{
		Classes.Add(Asset.AssetClassPath.GetAssetName().ToString());
	}
	for (const TCHAR* Class : {TEXT("StaticMesh"), TEXT("Material"), TEXT("MaterialInstanceConstant"), TEXT("Texture2D"), TEXT("Blueprint"), TEXT("World")})
	{
		EXPECT_TRUE(Classes.Contains(Class)) << "the sample holds a " << TCHAR_TO_UTF8(Class);
	}

	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneSaveOptions Options = QuietOptions();
	Options.bGenerateThumbnail = true;
	TArray<FZellvaneEntryPtr> Entries;
	for (const FAssetData& Asset : Assets)
	{
		TArray<FZellvaneEntryPtr> Saved;
		ASSERT_EQ(Save({Asset}, Saved, Options), 1) << TCHAR_TO_UTF8(*Asset.PackageName.ToString());
		Entries.Append(Saved);
	}
	// Larger saves leave their picture to the background renderer, which the user's idle time lets run.
	Manager.SetForceThumbnailProcessing(true);
	EXPECT_TRUE(FTestFrames::PumpUntil([&Manager]() { return Manager.GetPendingThumbnailCount() == 0; }));
	Manager.SetForceThumbnailProcessing(false);

	// The texture and the level, which had no usable picture before, through the other roads: the command that
	// redoes pictures, and the Content Browser's pack of a selection.
	FLogCapture Log;
	ASSERT_TRUE(GEngine->Exec(nullptr, TEXT("Oxtarra.RegenerateThumbnails")));
	ASSERT_TRUE(FTestFrames::PumpUntil([&Log]() { return Log.Contains(TEXT("Oxtarra.RegenerateThumbnails: done")); }));
	EXPECT_EQ(Log.Count(TEXT(", failed=0 ")), 1);
	const FString Picked = FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("Picked"));
	UE::StandIn::Testing::PushDesktopDialogAnswer({true, {FPaths::Combine(Picked, TEXT("Picked.zip"))}});
	ExportSelectionAsZipBundle({Asset(TEXT("/Game/Textures/T_Glow")), Asset(TEXT("/Game/Maps/L_Showroom"))});
	EXPECT_TRUE(FTestFrames::PumpUntil([&Picked]() {
		return FPaths::FileExists(FPaths::Combine(Picked, TEXT("T_Glow.zip"))) && FPaths::FileExists(FPaths::Combine(Picked, TEXT("L_Showroom.zip")));
	}, 30.0)) << "the Content Browser's 打包.zip";
	FTestFrames::Pump(2);

	EmptyTheProject();
	FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
	Cache.Clear();
	const FString OutDir = FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("Bundles"));
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		const std::string Name = TCHAR_TO_UTF8(*Entry->DisplayName);
		EXPECT_FALSE(Entry->bThumbnailIsPlaceholder) << Name;
		Cache.LoadNow(*Entry, Manager.GetLibraryRoot());
		const FZellvaneThumbnailRecord* Record = Cache.FindRecord(Entry->ThumbnailFile);
		EXPECT_TRUE(Record && Record->Brush.IsValid()) << "its picture decodes: " << Name;
		// A level's tile keeps the type icon; its picture still goes into its bundle.
		EXPECT_EQ(Cache.UsesTypeIcon(*Entry), Entry->PrimaryClass == TEXT("World")) << Name;

		TSet<FString> Used;
		FString Zip, Error;
		EXPECT_TRUE(Manager.ExportEntryToZipIntoDir(*Entry, OutDir, Used, Zip, Error)) << Name << ": " << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(FPaths::FileExists(Zip)) << Name;
	}
	for (const TCHAR* const Name : {TEXT("T_Glow"), TEXT("L_Showroom")})
	{
		const FString Zip = FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("Console"), FString(Name) + TEXT(".zip"));
		ASSERT_TRUE(GEngine->Exec(nullptr, *FString::Printf(TEXT("Oxtarra.ExportZip %s %s"), Name, *Zip)));
		EXPECT_TRUE(FPaths::FileExists(Zip)) << "Oxtarra.ExportZip " << TCHAR_TO_UTF8(Name);
	}
}
