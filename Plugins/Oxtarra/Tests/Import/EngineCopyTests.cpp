/*
 * Runs CopyEntryIntoProjectFolder over packages written to disk and checks what reaches the
 * project, what the asset registry says of it, and which notes or notifications the user gets. The
 * fixture turns the disk copy off for each test and fills the inherited Entry with a material and
 * a mesh that uses it; a test may swap those records for its own before it copies. The expected
 * copy paths come from CopyFolder(), which asks the same helper for the folder name, so the tests
 * hold no fixed name.
 */
#include "ImportTestProject.h"

#include "ZellvaneCommands.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/SlowTaskHooks.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Widgets/Notifications/SNotificationList.h"

// An entry of a mesh and the material it uses, copied by the engine's AdvancedCopyPackages into the entry's
// project copy folder.
class FEngineCopyTest : public FImportProject
{
protected:
	void SetUp() override
	{
		FImportProject::SetUp();
		// A global that outlives the test, so TearDown has to set it again; otherwise later tests
		// in the same process would run with the disk copy off.
		GOxtarraUseDiskCopy = 0;
		Entry.Id = TEXT("abcdef0123456789");
		AddPackage(TEXT("/Game/Props/M_Red"), [](const FString& File) { return UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_Red"), FLinearColor(1, 0, 0, 1), {}, File); });
		AddPackage(TEXT("/Game/Props/Chair"), [](const FString& File) { return UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/Chair"), {TEXT("/Game/Props/M_Red.M_Red")}, File); });
	}

	void TearDown() override
	{
		GOxtarraUseDiskCopy = 1;
		FImportProject::TearDown();
	}

	// Makes the file before it adds the record, so SizeBytes is read from the finished package. A
	// failed ASSERT returns from this helper only: called from SetUp, gtest then skips the test
	// body, but a test that calls it directly runs on.
	void AddPackage(const FString& Package, TFunction<bool(const FString&)> Make)
	{
		// RightChop(5) drops "/Game" and keeps the slash: "/Game/Props/Chair" gives
		// "Game/Props/Chair.uasset".
		const FString Relative = TEXT("Game") + Package.RightChop(5) + TEXT(".uasset");
		const FString File = FPaths::Combine(Entry.EntryFolder, Relative);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
		ASSERT_TRUE(Make(File));
		FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
		Record.PackageName = Package;
		Record.RelativePath = Relative;
		Record.FileNameInEntry = Relative;
		Record.SizeBytes = IFileManager::Get().FileSize(*File);
	}

	FString CopyFolder() const { return TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(Entry.DisplayName, Entry.Id); }
};

TEST_F(FEngineCopyTest, CopiesWithReferencesInsideTheCopyFolderThenReusesIt)
{
	TArray<FAssetData> Assets;
	ASSERT_TRUE(FZellvaneManager::Get().CopyEntryIntoProjectFolder(Entry, Assets, false)) << TCHAR_TO_UTF8(*FString::Join(Notes(), TEXT(" | ")));
	// Two packages are recorded, yet only the mesh is returned; the material is checked below
	// through the mesh's dependencies.
	ASSERT_EQ(Assets.Num(), 1);
	const FName Copied(*(CopyFolder() + TEXT("/Props/Chair")));
	EXPECT_EQ(Assets[0].PackageName, Copied);
	EXPECT_TRUE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset")))) << "the entry was restored at its recorded paths first";
	TArray<FName> Dependencies;
	ASSERT_TRUE(FAssetRegistryModule::GetRegistry().GetDependencies(Copied, Dependencies));
	EXPECT_TRUE(Dependencies.Contains(FName(*(CopyFolder() + TEXT("/Props/M_Red")))));
	// Needed beside the check above: a copy that referred to both materials would pass that one.
	EXPECT_FALSE(Dependencies.Contains(FName(TEXT("/Game/Props/M_Red"))));

	// RightChop(6) drops "/Game/", as ContentFile takes paths below Content. An unchanged time
	// stamp after the second call shows that the copy was reused and not written again.
	const int64 Stamp = IFileManager::Get().GetTimeStamp(*ContentFile(CopyFolder().RightChop(6) + TEXT("/Props/Chair.uasset"))).GetTicks();
	ASSERT_TRUE(FZellvaneManager::Get().CopyEntryIntoProjectFolder(Entry, Assets, false));
	EXPECT_EQ(Assets[0].PackageName, Copied);
	EXPECT_EQ(IFileManager::Get().GetTimeStamp(*ContentFile(CopyFolder().RightChop(6) + TEXT("/Props/Chair.uasset"))).GetTicks(), Stamp);
}

TEST_F(FEngineCopyTest, OlderZellvaneCopyFolderLandsAtTheSameRelativePlace)
{
	// The fixture's records go, so the entry consists of the one package under the older folder.
	// PrimaryPackage has to name that package too.
	Entry.Files.Reset();
	Entry.PrimaryPackage = TEXT("/Game/Zellvane/Chair/Props/Chair");
	AddPackage(TEXT("/Game/Zellvane/Chair/Props/Chair"), [](const FString& File) { return UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Zellvane/Chair/Props/Chair"), {}, File); });
	TArray<FAssetData> Assets;
	ASSERT_TRUE(FZellvaneManager::Get().CopyEntryIntoProjectFolder(Entry, Assets, false)) << TCHAR_TO_UTF8(*FString::Join(Notes(), TEXT(" | ")));
	ASSERT_EQ(Assets.Num(), 1);
	// "/Game/Zellvane/Chair" is replaced by the copy folder, not nested inside it; only
	// "/Props/Chair" is carried over.
	EXPECT_EQ(Assets[0].PackageName, FName(*(CopyFolder() + TEXT("/Props/Chair"))));
}

TEST_F(FEngineCopyTest, CancelAtEitherProgressStepStopsThereWithItsNote)
{
	struct FCase
	{
		// With 0 the first question is already answered by a cancel, before anything is restored;
		// with 1 the restore goes through and the second question cancels.
		int32 AnswersBeforeCancel;
		const TCHAR* Note;
		bool bRestoredAtRecordedPaths;
	};
	const FCase Cases[] = {
		{0, TEXT("import cancelled by the user"), false},
		{1, TEXT("import cancelled by the user (the asset was copied but not placed)"), true},
	};
	// The order of the cases matters: the second leaves Props/Chair.uasset in the project, which
	// the first expects to be absent.
	for (const FCase& Case : Cases)
	{
		FSlowTaskTestHooks::CancelAfterQuestions(Case.AnswersBeforeCancel);
		TArray<FAssetData> Assets;
		EXPECT_FALSE(FZellvaneManager::Get().CopyEntryIntoProjectFolder(Entry, Assets, true)) << Case.AnswersBeforeCancel;
		// Reset before the checks, since a failing ASSERT below would leave the test with the
		// cancel still armed.
		FSlowTaskTestHooks::Reset();
		EXPECT_TRUE(Assets.IsEmpty());
		ASSERT_FALSE(Notes().IsEmpty()) << Case.AnswersBeforeCancel;
		// Compared with Equals because FString's == ignores case.
		EXPECT_TRUE(Notes().Last().Equals(Case.Note, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Notes().Last());
		EXPECT_EQ(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset"))), Case.bRestoredAtRecordedPaths) << Case.AnswersBeforeCancel;
		EXPECT_FALSE(FPaths::DirectoryExists(ContentFile(CopyFolder().RightChop(6)))) << "nothing is placed in the copy folder";
	}
}

TEST_F(FEngineCopyTest, CopyThatLeavesTheOriginalsSaysSoOnce)
{
	FSlateTestDriver Driver;
	// The text says that the import is done, that copies remain at the original paths, and which
	// command lists and cleans them up; it ends with the entry's name.
	const FString Text = TEXT("已导入。工程里还留着原始路径的副本 —— 运行 Oxtarra.RemoveOriginalImports 可以列出并清理它们。（条目：Chair）");
	// Counts only notifications with exactly this text, so others do not disturb the result, and a
	// count of 1 rules out both a missing and a doubled one.
	const auto CountNotes = [&Driver, &Text]() {
		int32 Count = 0;
		for (const TSharedRef<SNotificationItem>& Note : Driver.GetNotifications())
		{
			Count += Note->GetText().ToString().Equals(Text, ESearchCase::CaseSensitive) ? 1 : 0;
		}
		return Count;
	};
	TArray<FAssetData> Assets;
	ASSERT_TRUE(FZellvaneManager::Get().CopyEntryIntoProjectFolder(Entry, Assets, false)) << TCHAR_TO_UTF8(*FString::Join(Notes(), TEXT(" | ")));
	EXPECT_EQ(CountNotes(), 1) << "the restored originals stay at their recorded paths";
	ASSERT_TRUE(FZellvaneManager::Get().CopyEntryIntoProjectFolder(Entry, Assets, false));
	EXPECT_EQ(CountNotes(), 1) << "a copy found again copies nothing and says nothing";
}
