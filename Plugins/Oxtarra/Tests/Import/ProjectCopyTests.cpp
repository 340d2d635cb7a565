#include "ImportTestProject.h"

#include "ZellvaneCommands.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"

#include <cstdlib>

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
	EXPECT_TRUE(Log.Contains(TEXT("[diskcopy] placed 3 file(s) in ")));
	EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.ubulk"))), TEXT("bulk data"));
}

// A record that names another mount point than the project's own (the engine's "/Engine/...") is refused with a
// note: nothing is written into the engine's content and the project's packages still arrive. An entry whose main
// asset is such a package is refused as a whole: nothing of it is copied, and the engine's own asset of that name,
// which the registry knows, is not handed back as the one imported.
TEST_F(FDiskCopyTest, ARecordOfAnotherMountPointIsRefusedAndNothingIsWrittenThere)
{
	const FString Engine = FPaths::Combine(RootDir, TEXT("Engine/"));
	setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*Engine), 1);
	const FString EngineCube = FPaths::Combine(Engine, TEXT("Content/BasicShapes/Cube.uasset"));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(EngineCube), true);
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Engine/BasicShapes/Cube"), {}, EngineCube));
	FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Engine/BasicShapes")}, true);
	const int64 EngineCubeSize = IFileManager::Get().FileSize(*EngineCube);
	AddFile(TEXT("/Engine/BasicShapes/Cube"), TEXT("Engine/BasicShapes/Cube.uasset"));
	const FString Refused = TEXT("Refused /Engine/BasicShapes/Cube: an import writes only into this project's own content, and /Engine is another mount point");

	FLogCapture Log;
	TArray<FAssetData> Assets;
	EXPECT_TRUE(Copy(Assets));
	EXPECT_EQ(IFileManager::Get().FileSize(*EngineCube), EngineCubeSize) << "the engine's file is not the import's to write";
	EXPECT_TRUE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset"))));
	EXPECT_TRUE(Notes().Contains(Refused));
	EXPECT_TRUE(Log.Contains(TEXT("[diskcopy] ") + Refused));
	EXPECT_FALSE(FZellvaneManager::Get().WasLastProjectCopyRefused()) << "the entry's own main asset arrived";

	IFileManager::Get().DeleteDirectory(*ContentFile(TEXT("Props")), false, true);
	Entry.PrimaryPackage = TEXT("/Engine/BasicShapes/Cube");
	Log.Clear();
	EXPECT_FALSE(Copy(Assets)) << "the main asset is not this entry's to place";
	EXPECT_TRUE(Assets.IsEmpty()) << "the engine's own cube is not what was imported";
	EXPECT_TRUE(FZellvaneManager::Get().WasLastProjectCopyRefused());
	EXPECT_TRUE(Notes().Contains(TEXT("Refused \"Chair\": its main asset /Engine/BasicShapes/Cube is not this project's content (/Engine is another mount point), so nothing of the entry was copied")))
		<< TCHAR_TO_UTF8(*FString::Join(Notes(), TEXT(" | ")));
	EXPECT_FALSE(Log.Contains(TEXT("[diskcopy] ok: ")));
	EXPECT_FALSE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset")))) << "nothing of a refused entry is copied";
	EXPECT_EQ(IFileManager::Get().FileSize(*EngineCube), EngineCubeSize);
	unsetenv("OXTARRA_ENGINE_DIR");
}
