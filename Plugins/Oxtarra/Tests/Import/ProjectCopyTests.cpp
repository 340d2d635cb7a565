#include "ImportTestProject.h"

#include "ZellvaneCommands.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "HAL/PlatformProcess.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"

#include <cstdlib>
#include <unistd.h>

// The disk copy of an entry holding a real stand-in mesh package and a companion file.
class FDiskCopyTest : public FImportProject
{
protected:
	void SetUp() override
	{
		FImportProject::SetUp();
		const FString File = FPaths::Combine(Entry.EntryFolder, TEXT("Game/Props/Chair.uasset"));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/Chair"), {}, File));
		FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
		Record.PackageName = TEXT("/Game/Props/Chair");
		Record.RelativePath = TEXT("Game/Props/Chair.uasset");
		Record.FileNameInEntry = Record.RelativePath;
		Record.SizeBytes = IFileManager::Get().FileSize(*File);
		AddFile(TEXT("/Game/Props/Chair"), TEXT("Game/Props/Chair.ubulk"), true, TEXT("bulk data"));
	}

	bool Copy(TArray<FAssetData>& OutAssets) { return FZellvaneManager::Get().CopyEntryIntoProjectFolder(Entry, OutAssets, false); }
};

TEST_F(FDiskCopyTest, CopiesOnceThenFindsEverythingInPlace)
{
	TArray<FAssetData> Assets;
	ASSERT_TRUE(Copy(Assets));
	ASSERT_EQ(Assets.Num(), 1);
	EXPECT_EQ(Assets[0].PackageName, FName(TEXT("/Game/Props/Chair")));
	EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.ubulk"))), TEXT("bulk data"));

	FLogCapture Log;
	ASSERT_TRUE(Copy(Assets));
	EXPECT_EQ(Assets.Num(), 1);
	EXPECT_TRUE(Log.Contains(TEXT("already-in-place=2, kept-project-file=0, jobs=0")));
}

TEST_F(FDiskCopyTest, KeepsADifferingProjectFileAndCopiesTheRest)
{
	WriteText(ContentFile(TEXT("Props/Chair.ubulk")), TEXT("the project's own bulk"));
	FLogCapture Log;
	TArray<FAssetData> Assets;
	ASSERT_TRUE(Copy(Assets));
	EXPECT_EQ(Assets.Num(), 1);
	EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.ubulk"))), TEXT("the project's own bulk"));
	EXPECT_TRUE(Log.Contains(TEXT("[diskcopy] kept the project's own file (content differs, not overwritten)")));
	EXPECT_TRUE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset"))));
}

TEST_F(FDiskCopyTest, AFileThatCannotBeWrittenIsLoggedAndNothingPlacedFails)
{
	FFaultInjectingPlatformFile Faults;
	Faults.FailAll(EFileFault::Move);
	Faults.FailAll(EFileFault::Copy);
	Faults.FailAll(EFileFault::OpenWrite);
	FLogCapture Log;
	TArray<FAssetData> Assets;
	EXPECT_FALSE(Copy(Assets));
	EXPECT_TRUE(Assets.IsEmpty());
	EXPECT_TRUE(Log.Contains(TEXT("[diskcopy] failed to copy: ")));
	EXPECT_TRUE(Notes().Contains(TEXT("nothing could be copied from the library entry")));
	EXPECT_FALSE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset"))));
}

// An import killed part-way leaves its copies under their temporary names only (never a cut-off file under the
// real one); the next import removes those of processes that ended and no file of anyone else.
TEST_F(FDiskCopyTest, NextImportRemovesWhatAKilledImportLeftAndNothingElse)
{
	uint32 Ended = 0;
	{
		FProcHandle Gone = FPlatformProcess::CreateProc(TEXT("/bin/true"), TEXT(""), true, true, true, &Ended, 0, nullptr, nullptr);
		ASSERT_TRUE(Gone.IsValid());
		FPlatformProcess::WaitForProc(Gone);
		FPlatformProcess::CloseProc(Gone);
	}
	const uint32 Running = (uint32)getppid();
	const FString Bulk = ContentFile(TEXT("Props/Chair.ubulk"));
	const TArray<FString> Left = {
		FString::Printf(TEXT("%s.oxtarra-%u.copytmp"), *Bulk, Ended),
		FString::Printf(TEXT("%s.oxtarra-%u.copytmp"), *ContentFile(TEXT("Props/Chair.uasset")), Ended),
	};
	const TArray<FString> Kept = {
		FString::Printf(TEXT("%s.oxtarra-%u.copytmp"), *Bulk, Running),
		FString::Printf(TEXT("%s.oxtarra-%u.copytmp"), *ContentFile(TEXT("Props/Other.ubulk")), Ended),
		FString::Printf(TEXT("%s.%u.copytmp"), *Bulk, Ended),
		Bulk + TEXT(".mine.copytmp"),
	};
	for (const FString& File : Left)
	{
		WriteText(File, TEXT("cut off"));
	}
	for (const FString& File : Kept)
	{
		WriteText(File, TEXT("not the import's to remove"));
	}
	FLogCapture Log;
	TArray<FAssetData> Assets;
	ASSERT_TRUE(Copy(Assets));
	EXPECT_EQ(ReadText(Bulk), TEXT("bulk data"));
	for (const FString& File : Left)
	{
		EXPECT_FALSE(FPaths::FileExists(File)) << TCHAR_TO_UTF8(*File);
	}
	for (const FString& File : Kept)
	{
		EXPECT_TRUE(FPaths::FileExists(File)) << TCHAR_TO_UTF8(*File);
	}
	EXPECT_TRUE(Log.Contains(TEXT("[recover] removed what an interrupted copy left")));
	TArray<FString> Temporaries;
	IFileManager::Get().FindFiles(Temporaries, *FPaths::Combine(FPaths::GetPath(Bulk), TEXT("*.copytmp")), true, false);
	EXPECT_EQ(Temporaries.Num(), Kept.Num()) << "the copies of this import left nothing under a temporary name";
}

TEST_F(FDiskCopyTest, WithoutPackageFilesTheLookupIsTheProjectCopyFolder)
{
	Entry.Files.RemoveAt(0);
	Entry.Files[0].PackageName.Reset();
	Entry.PrimaryPackage.Reset();
	TArray<FAssetData> Assets;
	EXPECT_FALSE(Copy(Assets));
	EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.ubulk"))), TEXT("bulk data"));
	EXPECT_TRUE(Notes().Contains(TEXT("files were copied but no asset was found under /Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(Entry.DisplayName, Entry.Id)));
}

TEST_F(FDiskCopyTest, UnsafeRecordsAreNeverResolved)
{
	Entry.Files[1].FileNameInEntry = TEXT("../../outside.ubulk");
	WriteText(FPaths::Combine(Entry.EntryFolder, TEXT("../../outside.ubulk")), TEXT("outside"));
	TArray<FAssetData> Assets;
	ASSERT_TRUE(Copy(Assets));
	EXPECT_FALSE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.ubulk"))));
}

// Two records of one file: the second copy cannot replace the file the first one wrote (its move fails, as
// a locked file's would), and the file is counted as in place because it already holds the library's bytes.
TEST_F(FDiskCopyTest, AFileThatCannotBeReplacedButMatchesCountsAsInPlace)
{
	FZellvaneFileRecord Twin = Entry.Files[1];
	Twin.PackageName.Reset();
	Entry.Files.Add(Twin);
	FFaultInjectingPlatformFile Faults;
	// Every copy lands under a temporary name and is moved into place: the third move is the twin's.
	Faults.FailNth(EFileFault::Move, 3);
	FLogCapture Log;
	TArray<FAssetData> Assets;
	ASSERT_TRUE(Copy(Assets));
	EXPECT_EQ(Faults.GetFailureCount(EFileFault::Move), 1);
	EXPECT_TRUE(Log.Contains(TEXT("[diskcopy] kept existing file (locked, cannot overwrite; size matches): ")));
	EXPECT_TRUE(Log.Contains(TEXT("[diskcopy] copied 3 file(s) into ")));
	EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.ubulk"))), TEXT("bulk data"));
}

// A record that names another mount point than the project's own (the engine's "/Engine/...") is refused with a
// note: nothing is written into the engine's content, the project's packages still arrive, and an entry whose
// primary asset is such a package fails instead of handing back the engine's assets.
TEST_F(FDiskCopyTest, ARecordOfAnotherMountPointIsRefusedAndNothingIsWrittenThere)
{
	const FString Engine = FPaths::Combine(RootDir, TEXT("Engine/"));
	IFileManager::Get().MakeDirectory(*FPaths::Combine(Engine, TEXT("Content")), true);
	setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*Engine), 1);
	AddFile(TEXT("/Engine/BasicShapes/Cuberate"), TEXT("Engine/BasicShapes/Cuberate.uasset"));
	const FString Refused = TEXT("Refused /Engine/BasicShapes/Cuberate: an import writes only into this project's own content, and /Engine is another mount point");
	const FString Planted = FPaths::Combine(Engine, TEXT("Content/BasicShapes/Cuberate.uasset"));

	FLogCapture Log;
	TArray<FAssetData> Assets;
	EXPECT_TRUE(Copy(Assets));
	EXPECT_FALSE(FPaths::FileExists(Planted));
	EXPECT_TRUE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset"))));
	EXPECT_TRUE(Notes().Contains(Refused));
	EXPECT_TRUE(Log.Contains(TEXT("[diskcopy] ") + Refused));

	Entry.PrimaryPackage = TEXT("/Engine/BasicShapes/Cuberate");
	EXPECT_FALSE(Copy(Assets)) << "the primary asset is not this entry's to place";
	EXPECT_TRUE(Assets.IsEmpty());
	EXPECT_FALSE(FPaths::FileExists(Planted));
	unsetenv("OXTARRA_ENGINE_DIR");
}
