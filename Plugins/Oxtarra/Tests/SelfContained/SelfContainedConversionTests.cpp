/*
 * Exercises turning a library entry into one whose packages live in their own copy folder under
 * /Game/Oxtarra. A conversion brings the entry into the project if needed, has the engine copy its
 * packages with moved references, backs up the library files, writes the rewritten files back and
 * then updates entry.json and the list. The tests check the result in all of these places, and
 * break single steps to see that the entry, its record and the project return to their earlier
 * state. Copy faults are chosen by number, so these tests depend on the order in which the
 * conversion copies files.
 */
#include "SelfContainedTestLibrary.h"

#include "ZellvaneLibraryLock.h"
#include "ZellvaneSelfContained.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"
#include "UObject/PackageFileInfo.h"
#include "UObject/StandInPackageWriter.h"

namespace
{
	// The folder joins the display name and an eight-digit part of the id, so it fits only entries
	// made as "Chair" with number 1.
	const FString ChairCopy = TEXT("/Game/Oxtarra/Chair__00000001");
}

TEST_F(FSelfContainedTest, JudgedByThePrimaryPackageInTheProjectCopyFolder)
{
	struct FCase
	{
		const TCHAR* Label;
		const TCHAR* PrimaryPackage;
		// Differs from the primary in the first two cases, which shows that the primary decides
		// whenever there is one.
		const TCHAR* FirstRecordPackage;
		// Null leaves the project empty, so the record alone has to be judged.
		const TCHAR* FileInProject;
		bool bExpected;
	};
	const FCase Cases[] = {
		{TEXT("primary in its copy folder and present"), TEXT("/Game/Oxtarra/Chair__1a2b3c4d/SM_Chair"), TEXT("/Game/Props/M_Red"),
			TEXT("Oxtarra/Chair__1a2b3c4d/SM_Chair.uasset"), true},
		{TEXT("primary in its copy folder but deleted from the project"), TEXT("/Game/Oxtarra/Chair__1a2b3c4d/SM_Chair"), TEXT("/Game/Props/M_Red"),
			nullptr, false},
		{TEXT("no primary: the first package record decides"), TEXT(""), TEXT("/Game/Oxtarra/Chair__1a2b3c4d/M_Red"),
			TEXT("Oxtarra/Chair__1a2b3c4d/M_Red.uasset"), true},
		{TEXT("present, but at the path it was saved from"), TEXT("/Game/Props/SM_Chair"), TEXT("/Game/Props/SM_Chair"), TEXT("Props/SM_Chair.uasset"), false},
	};
	for (const FCase& Case : Cases)
	{
		// Project content is wiped for each case, so a file written for an earlier one cannot make
		// a later one pass.
		IFileManager::Get().DeleteDirectory(*ContentFile(TEXT("")), false, true);
		if (Case.FileInProject)
		{
			WriteText(ContentFile(Case.FileInProject), TEXT("package"));
		}
		FZellvaneEntry Entry;
		Entry.PrimaryPackage = Case.PrimaryPackage;
		// A ".uexp" record is placed first on purpose: with no primary, the search for the first
		// package has to pass over it.
		FZellvaneFileRecord& Companion = Entry.Files.AddDefaulted_GetRef();
		Companion.PackageName = TEXT("/Game/Elsewhere/Other");
		Companion.RelativePath = TEXT("Game/Elsewhere/Other.uexp");
		FZellvaneFileRecord& First = Entry.Files.AddDefaulted_GetRef();
		First.PackageName = Case.FirstRecordPackage;
		// RightChop(5) drops "/Game", so "/Game/Props/M_Red" becomes "Game/Props/M_Red.uasset".
		First.RelativePath = TEXT("Game") + First.PackageName.RightChop(5) + TEXT(".uasset");
		EXPECT_EQ(FZellvaneManager::Get().IsEntrySelfContained(Entry), Case.bExpected) << TCHAR_TO_UTF8(Case.Label);
	}
}

TEST_F(FSelfContainedTest, ConvertsAnEntryIntoItsCopyFolderWithTrueRecords)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Listed = AddMeshEntry(TEXT("Chair"), 1);
	// An older backup of the same entry, there to be pruned once the conversion has made its own.
	WriteText(FPaths::Combine(BackupRoot(), TEXT("Chair__00000001_2020-01-01T00-00-00Z"), TEXT("entry.json")), TEXT("{}"));
	// A copy, since the conversion replaces what the list holds and the earlier paths are needed
	// for the comparisons below.
	const FZellvaneEntry Before = *Listed;
	TArray<TArray<uint8>> OldBytes;
	for (const FZellvaneFileRecord& Record : Before.Files)
	{
		// Read now because the write-back overwrites these files in place.
		OldBytes.Add(ReadBytes(EntryFileOf(Before, Record)));
	}
	// What a listener reads from the list when it is told of the change.
	int32 Broadcasts = 0;
	FString ListedPrimaryAtLastBroadcast;
	const FDelegateHandle Listener = Manager.OnLibraryChanged.AddLambda([&]()
		{
			++Broadcasts;
			ListedPrimaryAtLastBroadcast = Manager.FindEntryById(Before.Id)->PrimaryPackage;
		});

	FZellvaneEntry Entry = Before;
	FString Error;
	ASSERT_TRUE(Manager.MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(Error.IsEmpty());
	EXPECT_GE(Broadcasts, 1);
	EXPECT_EQ(ListedPrimaryAtLastBroadcast, Entry.PrimaryPackage) << "the list names the rewritten entry when listeners are told";

	// The records name the rewritten packages, and the entry's files are those packages.
	ASSERT_EQ(Entry.Files.Num(), 2);
	// The path below /Game is kept under the copy folder: /Game/Props/Chair/M_Chair becomes
	// /Game/Oxtarra/Chair__00000001/Props/Chair/M_Chair. Two packages of the same name in
	// different folders therefore stay apart.
	EXPECT_EQ(Entry.Files[0].PackageName, ChairCopy + TEXT("/Props/Chair/M_Chair"));
	EXPECT_EQ(Entry.Files[0].RelativePath, TEXT("Game/Oxtarra/Chair__00000001/Props/Chair/M_Chair.uasset"));
	// The name inside the entry does not change, so the rewritten package takes the place of the
	// old file and leaves no stray beside it.
	EXPECT_EQ(Entry.Files[0].FileNameInEntry, Before.Files[0].FileNameInEntry);
	EXPECT_EQ(Entry.PrimaryPackage, ChairCopy + TEXT("/Props/Chair/SM_Chair")) << "the primary stays the mesh, not the first record";
	EXPECT_EQ(Entry.PrimaryObjectPath, Entry.PrimaryPackage + TEXT(".SM_Chair"));
	int64 Total = 0;
	for (const FZellvaneFileRecord& Record : Entry.Files)
	{
		const FString ProjectFile = FPackageName::LongPackageNameToFilename(Record.PackageName, TEXT(".uasset"));
		// Library and project must hold the same bytes, as this is what lets a later import reuse
		// the copy instead of copying again.
		EXPECT_TRUE(ZellvaneSubsystem::AreFilesIdentical(EntryFileOf(Entry, Record), ProjectFile)) << TCHAR_TO_UTF8(*Record.PackageName);
		EXPECT_EQ(Record.SizeBytes, IFileManager::Get().FileSize(*ProjectFile)) << TCHAR_TO_UTF8(*Record.PackageName);
		Total += Record.SizeBytes;
	}
	EXPECT_EQ(Entry.TotalSizeBytes, Total);
	// The stored signature has to be taken from the rewritten files; one kept from before would no
	// longer describe the entry.
	EXPECT_EQ(Entry.ContentSignature, Manager.ComputeEntrySignature(Entry));
	EXPECT_FALSE(Manager.IsEntryModifiedInProject(Entry)) << "a freshly converted copy is not shown as modified";

	// The registry resolves the result inside the copy folder, its references moved there too.
	TArray<FAssetData> Assets;
	ASSERT_TRUE(FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(*Entry.PrimaryPackage), Assets, true));
	ASSERT_EQ(Assets.Num(), 1);
	EXPECT_EQ(Assets[0].PackagePath, FName(*(ChairCopy + TEXT("/Props/Chair"))));
	TArray<FName> Dependencies;
	ASSERT_TRUE(FAssetRegistryModule::GetRegistry().GetDependencies(FName(*Entry.PrimaryPackage), Dependencies));
	EXPECT_TRUE(Dependencies.Contains(FName(*Entry.Files[0].PackageName)));
	// A reference left on the old material would tie the copy to a package outside its folder, and
	// the entry would not stand on its own.
	EXPECT_FALSE(Dependencies.Contains(FName(*MaterialOf(TEXT("Chair")))));

	// entry.json and the listed record agree with the caller's record.
	FZellvaneEntry OnDisk;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")), OnDisk));
	EXPECT_EQ(OnDisk.PrimaryPackage, Entry.PrimaryPackage);
	EXPECT_EQ(OnDisk.Files[1].RelativePath, Entry.Files[1].RelativePath);
	EXPECT_EQ(OnDisk.Files[1].SizeBytes, Entry.Files[1].SizeBytes);
	EXPECT_EQ(Manager.FindEntryById(Entry.Id)->PrimaryPackage, Entry.PrimaryPackage);
	EXPECT_TRUE(Manager.IsEntrySelfContained(Entry));

	// One backup of this entry is left, holding the previous files byte for byte.
	const TArray<FString> Backups = BackupFolders();
	ASSERT_EQ(Backups.Num(), 1);
	// The prefix ends with the first two digits of the year, so it would match the planted 2020
	// backup as well; the next check rules that one out.
	EXPECT_TRUE(Backups[0].StartsWith(TEXT("Chair__00000001_20"))) << TCHAR_TO_UTF8(*Backups[0]);
	EXPECT_NE(Backups[0], TEXT("Chair__00000001_2020-01-01T00-00-00Z"));
	for (int32 Index = 0; Index < Before.Files.Num(); ++Index)
	{
		EXPECT_EQ(ReadBytes(FPaths::Combine(BackupRoot(), Backups[0], Before.Files[Index].FileNameInEntry)), OldBytes[Index]);
	}

	// Already self-contained: nothing more happens.
	const int32 BroadcastsAfterConversion = Broadcasts;
	// Converting again has to succeed without an error text and without telling listeners, because
	// callers may ask for it on each import.
	ASSERT_TRUE(Manager.MakeEntrySelfContained(Entry, Error, true));
	EXPECT_TRUE(Error.IsEmpty());
	EXPECT_EQ(Broadcasts, BroadcastsAfterConversion);
	Manager.OnLibraryChanged.Remove(Listener);
	EXPECT_EQ(BackupFolders().Num(), 1);
}

TEST_F(FSelfContainedTest, ConvertedEntryMissingFromTheProjectIsRestoredNotNestedAgain)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = *AddMeshEntry(TEXT("Chair"), 1);
	FString Error;
	ASSERT_TRUE(Manager.MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	// With the project emptied, the records still name the copy folder but the files are gone, so
	// the entry no longer counts as self-contained.
	IFileManager::Get().DeleteDirectory(*ContentFile(TEXT("")), false, true);
	ASSERT_FALSE(Manager.IsEntrySelfContained(Entry));
	const FZellvaneEntry Converted = Entry;

	// This call has to import the converted packages back to where they were. Treating them as
	// ordinary sources would map /Game/Oxtarra/Chair__00000001/... into a second Oxtarra folder
	// inside the first.
	ASSERT_TRUE(Manager.MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(Manager.IsEntrySelfContained(Entry));
	EXPECT_EQ(Entry.PrimaryPackage, Converted.PrimaryPackage);
	EXPECT_EQ(Entry.Files[1].RelativePath, Converted.Files[1].RelativePath);
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*ContentFile(TEXT("Oxtarra/Chair__00000001/Oxtarra"))));
}

TEST_F(FSelfContainedTest, DisplayNameWithBlanksAndDotsGivesAPackageSafeCopyFolder)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Made = MakeMeshEntry(TEXT("Chair"), 1);
	// Blanks and the dot each become an underscore, giving Old_Chair_v1_2. A dot matters most,
	// since in an object path it separates the package from the object.
	Made.DisplayName = TEXT("Old Chair v1.2");
	FZellvaneEntry Entry = *ListEntry(Made);
	FString Error;
	ASSERT_TRUE(Manager.MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(Entry.PrimaryPackage.StartsWith(TEXT("/Game/Oxtarra/Old_Chair_v1_2__00000001/"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Entry.PrimaryPackage);
	EXPECT_TRUE(Manager.IsEntrySelfContained(Entry));
}

TEST_F(FSelfContainedTest, OlderLayoutFilesAreWrittenWhereReadersLook)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = *AddMeshEntry(TEXT("Chair"), 1, true);
	// Resolved before the conversion, because in this layout the location follows the record's
	// relative path, which is about to change.
	const FString OldMesh = EntryFileOf(Entry, Entry.Files[1]);
	FString Error;
	ASSERT_TRUE(Manager.MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	for (const FZellvaneFileRecord& Record : Entry.Files)
	{
		// An empty name marks the older layout, where a file lies under Files at its relative
		// path. The conversion keeps to that layout, so new package paths mean new file locations
		// and not an overwrite in place.
		EXPECT_TRUE(Record.FileNameInEntry.IsEmpty());
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Entry.EntryFolder, TEXT("Files"), Record.RelativePath))) << TCHAR_TO_UTF8(*Record.RelativePath);
	}
	TArray<FString> Missing;
	EXPECT_EQ(Manager.VerifyEntryFiles(Entry, Missing), 0) << TCHAR_TO_UTF8(*FString::Join(Missing, TEXT(", ")));
	EXPECT_FALSE(FPaths::FileExists(OldMesh)) << "the file of the old package path is left only in the backup";
	EXPECT_FALSE(Manager.IsEntryModifiedInProject(Entry));
}

// The editor writes every file a package has, so a split package (header and ".uexp" exports) comes back whole,
// and the toast that said the conversion started says that it finished.
TEST_F(FSelfContainedTest, SplitPackageComesBackWithItsExportsFileAndTheEndIsShown)
{
	FSlateTestDriver Driver;
	FZellvaneEntry Made = MakeMeshEntry(TEXT("Crate"), 1);
	const FString MeshFile = EntryFileOf(Made, Made.Files[1]);
	TArray<uint8> Header;
	TArray<uint8> Exports;
	FString Error;
	ASSERT_TRUE(UE::StandIn::SplitPackageBytes(ReadBytes(MeshFile), Header, Exports, Error)) << TCHAR_TO_UTF8(*Error);
	// The header takes the place of the whole package, and the exports are added below as a third
	// record of the same package. The recorded size has to follow the shorter file.
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Header, *MeshFile));
	Made.Files[1].SizeBytes = Header.Num();
	AddFile(Made, MeshOf(TEXT("Crate")), TEXT("StaticMesh"), TEXT(".uexp"), false, [&Exports](const FString& File) { return FFileHelper::SaveArrayToFile(Exports, *File); });
	FZellvaneEntry Entry = *ListEntry(Made);

	// The last argument is false in the tests that read notifications and true in the others here.
	ASSERT_TRUE(FZellvaneManager::Get().MakeEntrySelfContained(Entry, Error, false)) << TCHAR_TO_UTF8(*Error);
	// Records keep their order through the conversion, so index 2 is still the exports file added
	// last.
	const FZellvaneFileRecord& Uexp = Entry.Files[2];
	EXPECT_EQ(Uexp.PackageName, Entry.PrimaryPackage);
	EXPECT_TRUE(Uexp.RelativePath.EndsWith(TEXT("/SM_Crate.uexp"))) << TCHAR_TO_UTF8(*Uexp.RelativePath);
	FPackageFileInfo Info;
	// Header and exports must come from the same save. An old header beside new exports would
	// still name the old package and would not describe the data next to it.
	ASSERT_TRUE(ReadPackageFileInfo(EntryFileOf(Entry, Entry.Files[1]), Info, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(Info.PackageName, Entry.PrimaryPackage) << "the library's header is the rewritten package's";
	EXPECT_EQ(ReadBytes(EntryFileOf(Entry, Uexp)), ReadBytes(FPackageName::LongPackageNameToFilename(Entry.PrimaryPackage, TEXT(".uexp"))))
		<< "the library's exports file is the rewritten copy's";
	const TArray<FString> Notes = NotificationTexts(Driver);
	EXPECT_TRUE(Notes.Contains(TEXT("「Crate」现在是自包含的了 —— 之后导入它是秒级"))) << TCHAR_TO_UTF8(*FString::Join(Notes, TEXT(" | ")));
	EXPECT_FALSE(Notes.ContainsByPredicate([](const FString& Note) { return Note.StartsWith(TEXT("正在把「Crate」")); })) << "the start toast became the result";
}

// A conversion that cannot finish leaves neither the entry changed nor its unfinished copy in the project, and says
// why in place of its start toast.
TEST_F(FSelfContainedTest, FailedConversionTakesItsCopyOutOfTheProjectAndSaysWhy)
{
	FSlateTestDriver Driver;
	FZellvaneEntry Made = MakeMeshEntry(TEXT("Chair"), 1);
	// A companion that no rewritten copy brings back: the entry cannot be written back whole.
	AddFile(Made, MeshOf(TEXT("Chair")), TEXT("StaticMesh"), TEXT(".ubulk"), false, [](const FString& File) { return FFileHelper::SaveStringToFile(TEXT("bulk"), *File); });
	FZellvaneEntry Entry = *ListEntry(Made);
	// Compared as text afterwards, so even a rewrite of entry.json with equal values but another
	// layout would show.
	const FString JsonBefore = ReadText(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
	FString Error;
	EXPECT_FALSE(FZellvaneManager::Get().MakeEntrySelfContained(Entry, Error, false));
	// Material and mesh are ready and the ".ubulk" has no counterpart in the copy, hence 2 ready
	// and 1 missing. The count is made before any library file is touched.
	EXPECT_TRUE(Error.StartsWith(TEXT("write-back not started (2 file(s) ready, 1 missing"))) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(Entry.PrimaryPackage, MeshOf(TEXT("Chair")));
	EXPECT_EQ(ReadText(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"))), JsonBefore);
	EXPECT_TRUE(BackupFolders().IsEmpty()) << "no backup is made for a conversion that cannot write back";

	const FString CopyMesh = TEXT("/Game/Oxtarra/Chair__00000001/Props/Chair/SM_Chair");
	// The project held no Oxtarra folder before, so the clean-up has to remove the folders as well
	// as the files in them.
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*ContentFile(TEXT("Oxtarra")))) << "the unfinished copy and its folders left the project";
	// The copy must be gone from memory too, or a later load of that path would find the abandoned
	// package instead of reading from disk.
	EXPECT_EQ(FindPackage(nullptr, *CopyMesh), nullptr);
	TArray<FAssetData> Listed;
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().GetAssetsByPackageName(FName(*CopyMesh), Listed);
	EXPECT_TRUE(Listed.IsEmpty()) << "the registry forgot the copy";
	EXPECT_TRUE(FPackageName::DoesPackageExist(MeshOf(TEXT("Chair")))) << "the entry's own import stays";

	const TArray<FString> Notes = NotificationTexts(Driver);
	EXPECT_TRUE(Notes.Contains(TEXT("没能把「Chair」做成自包含：") + Error)) << TCHAR_TO_UTF8(*FString::Join(Notes, TEXT(" | ")));
	EXPECT_FALSE(Notes.ContainsByPredicate([](const FString& Note) { return Note.StartsWith(TEXT("正在把「Chair」")); }));
	for (const TSharedRef<SNotificationItem>& Item : Driver.GetNotifications())
	{
		if (Item->GetText().ToString().StartsWith(TEXT("没能")))
		{
			// The toast has to end in the failed state, not merely change its text.
			EXPECT_EQ(Item->GetCompletionState(), SNotificationItem::CS_Fail);
		}
	}
}

TEST_F(FSelfContainedTest, FailedBackupOrWriteBackLeavesTheEntryAsItWas)
{
	// The entry is in the project first, so the copies counted below are the backup's (entry.json and two
	// packages) and then the write-back's.
	struct FCase
	{
		const TCHAR* Label;
		// Counts copies from 1: entry.json is 1, the packages are 2 and 3, the write-back is 4 and
		// 5. Failing 2 leaves 2 of 3 files backed up, failing 5 leaves one file rewritten, and 0
		// injects nothing.
		int32 FailCopy;
		// Adds a blank to entry.json, which keeps it valid JSON but makes it differ from the file
		// the list knows, as a change by another program would.
		bool bTouchEntryJson;
		const TCHAR* ErrorStart;
		// Null when the conversion's own backup is expected to replace the older one.
		const TCHAR* OlderBackupLeft;
	};
	const FCase Cases[] = {
		{TEXT("a backup copy fails"), 2, false, TEXT("the backup of the entry could not be made whole (2 of 3 file(s)"), TEXT("Chair__00000001_2020-01-01T00-00-00Z")},
		{TEXT("the second write-back copy fails"), 5, false, TEXT("write-back incomplete (1 rewritten, 1 failed) - the entry's files were put back from"), nullptr},
		{TEXT("entry.json changed on disk meanwhile"), 0, true, TEXT("the files were rewritten but entry.json could not be written"), nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Label));
		IFileManager::Get().DeleteDirectory(*ContentFile(TEXT("")), false, true);
		IFileManager::Get().DeleteDirectory(*BackupRoot(), false, true);
		FZellvaneManager& Manager = FZellvaneManager::Get();
		FZellvaneEntry Entry = *AddMeshEntry(TEXT("Chair"), 1);
		TArray<FAssetData> Imported;
		ASSERT_TRUE(Manager.ImportEntry(Entry, FZellvaneImportOptions(), Imported));
		WriteText(FPaths::Combine(BackupRoot(), TEXT("Chair__00000001_2020-01-01T00-00-00Z"), TEXT("entry.json")), TEXT("{}"));
		if (Case.bTouchEntryJson)
		{
			WriteText(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")), ReadText(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"))) + TEXT(" "));
		}
		const FZellvaneEntry Before = Entry;
		// Read after the extra blank was added, so the comparison below proves that the outside
		// change survives the refused conversion.
		const FString JsonBefore = ReadText(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		TArray<TArray<uint8>> FilesBefore;
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			FilesBefore.Add(ReadBytes(EntryFileOf(Entry, Record)));
		}

		FString Error;
		{
			// Lives just for the conversion; once the scope ends, the checks below read through
			// the ordinary file layer.
			FFaultInjectingPlatformFile Faults;
			if (Case.FailCopy > 0)
			{
				Faults.FailNth(EFileFault::Copy, Case.FailCopy);
			}
			EXPECT_FALSE(Manager.MakeEntrySelfContained(Entry, Error, true));
		}
		EXPECT_TRUE(Error.StartsWith(Case.ErrorStart)) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(Entry.PrimaryPackage, Before.PrimaryPackage);
		EXPECT_EQ(Entry.Files[1].RelativePath, Before.Files[1].RelativePath);
		// Caller's record, list, entry.json and package bytes are checked separately, because the
		// conversion changes each of them in a step of its own.
		EXPECT_EQ(Manager.FindEntryById(Entry.Id)->PrimaryPackage, Before.PrimaryPackage);
		EXPECT_EQ(ReadText(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"))), JsonBefore);
		for (int32 Index = 0; Index < Entry.Files.Num(); ++Index)
		{
			EXPECT_EQ(ReadBytes(EntryFileOf(Entry, Entry.Files[Index])), FilesBefore[Index]) << TCHAR_TO_UTF8(*Entry.Files[Index].RelativePath);
		}
		const TArray<FString> Backups = BackupFolders();
		ASSERT_EQ(Backups.Num(), 1);
		if (Case.OlderBackupLeft)
		{
			EXPECT_EQ(Backups[0], Case.OlderBackupLeft) << "the partial backup is removed and the older one kept";
		}
		else
		{
			// A backup that was completed is kept even though the conversion failed; it has
			// already taken the older one's place.
			EXPECT_NE(Backups[0], TEXT("Chair__00000001_2020-01-01T00-00-00Z")) << "the whole backup of this conversion stays";
		}
	}
}

TEST_F(FSelfContainedTest, BackupStampedByAClockAheadNeverCostsAConversionItsOwnBackup)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = *AddMeshEntry(TEXT("Chair"), 1);
	TArray<FAssetData> Imported;
	ASSERT_TRUE(Manager.ImportEntry(Entry, FZellvaneImportOptions(), Imported));
	// Made on a machine whose clock was ahead (a library shared between machines): its stamp sorts after
	// the backup that this conversion makes.
	const FString Ahead = TEXT("Chair__00000001_2099-01-01T00-00-00Z");
	WriteText(FPaths::Combine(BackupRoot(), Ahead, TEXT("entry.json")), TEXT("{}"));
	TArray<TArray<uint8>> FilesBefore;
	for (const FZellvaneFileRecord& Record : Entry.Files)
	{
		FilesBefore.Add(ReadBytes(EntryFileOf(Entry, Record)));
	}

	FString Error;
	{
		// The backup copies entry.json and two packages; the second write-back copy then fails.
		FFaultInjectingPlatformFile Faults;
		Faults.FailNth(EFileFault::Copy, 5);
		EXPECT_FALSE(Manager.MakeEntrySelfContained(Entry, Error, true));
	}
	EXPECT_TRUE(Error.StartsWith(TEXT("write-back incomplete (1 rewritten, 1 failed)"))) << TCHAR_TO_UTF8(*Error);
	for (int32 Index = 0; Index < Entry.Files.Num(); ++Index)
	{
		// The first package had already been overwritten when the second copy failed, so its
		// earlier bytes can come from nowhere but the backup.
		EXPECT_EQ(ReadBytes(EntryFileOf(Entry, Entry.Files[Index])), FilesBefore[Index]) << "put back whole: " << TCHAR_TO_UTF8(*Entry.Files[Index].RelativePath);
	}
	const TArray<FString> Backups = BackupFolders();
	ASSERT_EQ(Backups.Num(), 1);
	EXPECT_NE(Backups[0], Ahead) << "the backup just made is the one kept";
}

// Fails every copy out of the conversion's backups, as a file held open by another program would.
class FStuckConversionBackups : public FFaultInjectingPlatformFile
{
public:
	bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags = EPlatformFileRead::None,
		EPlatformFileWrite WriteFlags = EPlatformFileWrite::None) override
	{
		// The test is on the source path, so copies into the backup folder still work and the
		// backup can be completed. A refused copy does not reach the base class and so does not
		// count toward its numbered faults.
		return !FString(From).Contains(TEXT("/_backup_before_selfcontained/")) && FFaultInjectingPlatformFile::CopyFile(To, From, ReadFlags, WriteFlags);
	}
};

TEST_F(FSelfContainedTest, WriteBackThatCannotBeUndoneSaysSoAndKeepsTheBackup)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = *AddMeshEntry(TEXT("Chair"), 1);
	TArray<FAssetData> Imported;
	ASSERT_TRUE(Manager.ImportEntry(Entry, FZellvaneImportOptions(), Imported));
	// The first file is the one that matters: it has been rewritten when the fault strikes, while
	// the second was never replaced.
	const TArray<uint8> FirstBefore = ReadBytes(EntryFileOf(Entry, Entry.Files[0]));
	FString Error;
	{
		// The backup copies entry.json and two packages; the second write-back copy fails, then so does the
		// copy that would put the first file back.
		FStuckConversionBackups Stuck;
		Stuck.FailNth(EFileFault::Copy, 5);
		EXPECT_FALSE(Manager.MakeEntrySelfContained(Entry, Error, true));
	}
	EXPECT_TRUE(Error.StartsWith(TEXT("write-back incomplete (1 rewritten, 1 failed) - 1 file(s) could not be put back; the entry's earlier files are in ")))
		<< TCHAR_TO_UTF8(*Error);
	const TArray<FString> Backups = BackupFolders();
	ASSERT_EQ(Backups.Num(), 1);
	// Strips the entry folder and the slash after it. The backup keeps the entry's inner layout,
	// so the same relative path finds the file there.
	const FString Relative = EntryFileOf(Entry, Entry.Files[0]).RightChop(Entry.EntryFolder.Len() + 1);
	EXPECT_EQ(ReadBytes(FPaths::Combine(BackupRoot(), Backups[0], Relative)), FirstBefore) << "the earlier file is where the message says";
}

TEST_F(FSelfContainedTest, FailuresNameTheirCauseAndLeaveTheEntry)
{
	struct FCase
	{
		const TCHAR* Label;
		// Runs after the entry's files were made, and may alter the record, the library files or
		// the project.
		TFunction<void(FZellvaneEntry&)> Break;
		FString Expected;
	};
	const FCase Cases[] = {
		{TEXT("only plugin content"), [](FZellvaneEntry& Entry)
			{
				for (FZellvaneFileRecord& Record : Entry.Files)
				{
					// Swaps the root and keeps the rest: "/Game/Props/Chair/M_Chair" becomes
					// "/MyPlugin/Props/Chair/M_Chair". The primary has to move along, or it would
					// still point to a /Game package.
					Record.PackageName = TEXT("/MyPlugin") + Record.PackageName.RightChop(5);
				}
				Entry.PrimaryPackage = Entry.Files[1].PackageName;
			},
			TEXT("the entry has no /Game asset packages to rewrite")},
		{TEXT("library files gone and not in the project"), [](FZellvaneEntry& Entry)
			{
				for (const FZellvaneFileRecord& Record : Entry.Files)
				{
					// The records stay while their files go, so the entry looks complete until the
					// conversion tries to bring it into the project.
					IFileManager::Get().Delete(*EntryFileOf(Entry, Record));
				}
			},
			TEXT("could not restore the entry into this project first (the source packages are not loadable)")},
		{TEXT("the project's package is not a package"), [this](FZellvaneEntry& Entry)
			{
				// Files stand at both package paths, so the conversion gets past restoring and
				// fails when the engine has to load them.
				WriteText(ContentFile(TEXT("Props/Chair/SM_Chair.uasset")), TEXT("not a package"));
				WriteText(ContentFile(TEXT("Props/Chair/M_Chair.uasset")), TEXT("not a package"));
				(void)Entry;
			},
			TEXT("the engine copy (reference fixup) failed - the library was left untouched")},
		{TEXT("a recorded package path that no package can have"), [](FZellvaneEntry& Entry)
			{
				for (FZellvaneFileRecord& Record : Entry.Files)
				{
					// The leading slash limits the change to the material, since "/SM_Chair" does
					// not contain "/M_Chair". Blanks in a display name are replaced, but one in a
					// recorded package path is reported, with the full target path in the message.
					Record.PackageName.ReplaceInline(TEXT("/M_Chair"), TEXT("/M Chair"));
				}
			},
			TEXT("/Game/Oxtarra/Chair__00000001/Props/Chair/M Chair is not a valid package name (Input contains a character that is not allowed in package names)")
				TEXT(" - rename the entry without such characters first")},
	};
	for (const FCase& Case : Cases)
	{
		IFileManager::Get().DeleteDirectory(*ContentFile(TEXT("")), false, true);
		FZellvaneEntry Entry = MakeMeshEntry(TEXT("Chair"), 1);
		Case.Break(Entry);
		// Taken after Break, because the plugin case changes the primary package itself.
		const FZellvaneEntry Before = Entry;
		FString Error;
		EXPECT_FALSE(FZellvaneManager::Get().MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(Case.Label);
		EXPECT_EQ(Error, Case.Expected) << TCHAR_TO_UTF8(Case.Label) << ": " << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(Entry.PrimaryPackage, Before.PrimaryPackage) << TCHAR_TO_UTF8(Case.Label);
		EXPECT_TRUE(BackupFolders().IsEmpty()) << TCHAR_TO_UTF8(Case.Label);
		TArray<FString> Copied;
		// Asks for files and not folders, so the check is that no copied package is left.
		IFileManager::Get().FindFilesRecursive(Copied, *ContentFile(TEXT("Oxtarra")), TEXT("*"), true, false);
		EXPECT_TRUE(Copied.IsEmpty()) << TCHAR_TO_UTF8(Case.Label);
	}
	// In the project already, but its library folder is gone.
	IFileManager::Get().DeleteDirectory(*ContentFile(TEXT("")), false, true);
	FZellvaneEntry Entry = MakeMeshEntry(TEXT("Chair"), 1);
	TArray<FAssetData> Imported;
	// Imported first so that the packages are already in the project; otherwise the conversion
	// would stop at restoring them and never get to the missing folder.
	ASSERT_TRUE(FZellvaneManager::Get().ImportEntry(Entry, FZellvaneImportOptions(), Imported));
	Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Gone"));
	FString Error;
	EXPECT_FALSE(FZellvaneManager::Get().MakeEntrySelfContained(Entry, Error, true));
	EXPECT_EQ(Error, TEXT("the entry folder is missing: ") + Entry.EntryFolder);
}

TEST_F(FSelfContainedTest, LevelEntryStaysOneMapFile)
{
	FZellvaneEntry Made = MakeMeshEntry(TEXT("Yard"), 3);
	const FString Level = TEXT("/Game/Maps/L_Yard");
	const FString MeshObject = MeshOf(TEXT("Yard")) + TEXT(".SM_Yard");
	// The level refers to the entry's own mesh, which gives the conversion a reference to move.
	// Its path strings are captured by value, so the maker does not depend on these locals.
	AddFile(Made, Level, TEXT("World"), TEXT(".umap"), false,
		[Level, MeshObject](const FString& File) { return UE::StandIn::Testing::MakeLevelPackage(Level, {{MeshObject, FVector3f(0, 0, 0)}}, File); });
	// MakeMeshEntry leaves the mesh as primary, so the level has to be named here for the entry to
	// be judged by its map.
	Made.PrimaryPackage = Level;
	FZellvaneEntry Entry = *ListEntry(Made);
	FString Error;
	ASSERT_TRUE(FZellvaneManager::Get().MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	// The ".umap" extension has to survive the move, since it is what marks the package file as a
	// level.
	EXPECT_EQ(Entry.Files[2].RelativePath, TEXT("Game/Oxtarra/Yard__00000003/Maps/L_Yard.umap"));
	EXPECT_TRUE(FPaths::FileExists(ContentFile(TEXT("Oxtarra/Yard__00000003/Maps/L_Yard.umap"))));
	EXPECT_FALSE(FPaths::FileExists(ContentFile(TEXT("Oxtarra/Yard__00000003/Maps/L_Yard.uasset")))) << "a level saved again must not gain a second package file";
}

TEST_F(FSelfContainedTest, PruneKeepsTheNewestBackupsOfThisEntryOnly)
{
	const TCHAR* const Folders[] = {
		TEXT("Chair__00000001_2020-01-01T00-00-00Z"),    // this entry, oldest
		TEXT("Renamed__00000001_2021-01-01T00-00-00Z"),  // this entry under an earlier name
		TEXT("Chair__00000001_2022-01-01T00-00-00Z"),
		TEXT("Chair__00000001_2022-01-01T00-00-00Z_2"),  // a second conversion in the same second
		TEXT("Chair__00000001_2022-01-01T00-00-00Z_10"),
		TEXT("Chair__00000002_2019-01-01T00-00-00Z"),    // another entry of the same name
		TEXT("Chair_2018-01-01T00-00-00Z"),              // older layout without an id
		TEXT("Chair__00000001_notes"),                   // not a stamp
	};
	for (const TCHAR* Folder : Folders)
	{
		// All folders get the same content, so nothing but the folder name can decide what is
		// pruned.
		WriteText(FPaths::Combine(BackupRoot(), Folder, TEXT("entry.json")), TEXT("{}"));
	}
	FLogCapture Log;
	// Five folders carry this id and a stamp, one of them under another display name. Keeping 2
	// leaves "_2" and "_10" of the latest second and removes the 2020, 2021 and plain 2022 ones.
	ZellvaneSubsystem::PruneSelfContainedBackups(LibraryDir, MakeId(1), 2);
	// The list is in text order, which puts "_10" before "_2" although it is the later backup.
	// Names without this id or without a stamp are left alone whatever their age.
	EXPECT_EQ(BackupFolders(), TArray<FString>({TEXT("Chair_2018-01-01T00-00-00Z"), TEXT("Chair__00000001_2022-01-01T00-00-00Z_10"),
		TEXT("Chair__00000001_2022-01-01T00-00-00Z_2"), TEXT("Chair__00000001_notes"), TEXT("Chair__00000002_2019-01-01T00-00-00Z")}));
	EXPECT_TRUE(Log.Contains(TEXT("[selfcontained] pruned old backup: Renamed__00000001_2021-01-01T00-00-00Z")));
}

// A conversion rewrites the entry's files and then its record: it claims the entry as a save does, by the one rule.
// Another editor's work whose mark names the entry refuses it, naming that editor, and nothing of the entry or the
// project changes (the conversion once looked only at this editor's saves, and rewrote the files beside that work).
// One whose mark does not name its entries yet (a save still planning) meets the conversion's own claim when it names
// them: the conversion goes on, and its mark names the entry while it writes the record.
TEST_F(FSelfContainedTest, AConversionClaimsItsEntryByTheOneRule)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Listed = AddMeshEntry(TEXT("Chair"), 1);
	ASSERT_TRUE(Listed.IsValid());
	// The key is also the path that entry folders begin with, as the cut that gives Relative below
	// relies on it.
	const FString Key = FZellvaneLibraryLock::LibraryKey(LibraryDir);
	const FString Other = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Key), TEXT("otherbox-4242"));
	const FString Head = TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\n");
	const FString Relative = Listed->EntryFolder.RightChop(Key.Len() + 1);
	// The line by which a mark names an entry: its id, then its folder relative to the library. It
	// is used both to forge the other editor's claim and to look for this one's.
	const FString Named = FString::Printf(TEXT("saving=%s %s\n"), *Listed->Id, *Relative);
	const FString Record = FPaths::Combine(Listed->EntryFolder, TEXT("entry.json"));
	FString RecordBefore;
	ASSERT_TRUE(FFileHelper::LoadFileToString(RecordBefore, *Record));

	WriteText(Other, Head + Named + TEXT("items=1\n"));
	// The refused call must leave this copy untouched, as the same object is converted again in
	// the second half.
	FZellvaneEntry Entry = *Listed;
	FString Error;
	EXPECT_FALSE(Manager.MakeEntrySelfContained(Entry, Error, true));
	EXPECT_TRUE(Error.StartsWith(TEXT("Another editor is saving into this entry's folder (process 4242 on otherbox, saving ") + Relative)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(Entry.PrimaryPackage, Listed->PrimaryPackage);
	FString RecordAfter;
	ASSERT_TRUE(FFileHelper::LoadFileToString(RecordAfter, *Record));
	EXPECT_EQ(RecordAfter, RecordBefore);
	EXPECT_TRUE(BackupFolders().IsEmpty());
	TArray<FString> Copied;
	IFileManager::Get().FindFilesRecursive(Copied, *ContentFile(TEXT("Oxtarra")), TEXT("*"), true, false);
	EXPECT_TRUE(Copied.IsEmpty());

	// The same mark without its "saving" line: the other editor is at work but has not named an
	// entry, so it must not block the conversion.
	WriteText(Other, Head);
	// This process's own mark, which is there while the claim is held; its absence at the end
	// shows that the claim was released.
	const FString Mine = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Key), FZellvaneProcessMark::Current().ToName());
	FString AtRecord;
	{
		// Reads the mark at the moment entry.json is put in place, because after the call the mark
		// is gone. Both MoveFile and ReplaceFile are watched, as either can bring a finished file
		// to its final name.
		class FAtRecordWrite : public FFaultInjectingPlatformFile
		{
		public:
			FAtRecordWrite(const FString& InMark, FString& InSeen) : Mark(InMark), Seen(InSeen) {}
			bool MoveFile(const TCHAR* To, const TCHAR* From) override
			{
				// Looks before passing the call on, so the mark is seen while the old record still
				// stands.
				Look(To);
				return FFaultInjectingPlatformFile::MoveFile(To, From);
			}
			bool ReplaceFile(const TCHAR* To, const TCHAR* From) override
			{
				Look(To);
				return FFaultInjectingPlatformFile::ReplaceFile(To, From);
			}

		private:
			void Look(const TCHAR* To)
			{
				if (FPaths::GetCleanFilename(FString(To)) == TEXT("entry.json"))
				{
					FFileHelper::LoadFileToString(Seen, *Mark);
				}
			}
			const FString Mark;
			// Refers to AtRecord outside the scope, so what was seen can be checked after the
			// layer is gone.
			FString& Seen;
		};
		FAtRecordWrite Layer(Mine, AtRecord);
		EXPECT_TRUE(Manager.MakeEntrySelfContained(Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	}
	// This also fails if entry.json was never moved or replaced into place, since AtRecord would
	// then still be empty.
	EXPECT_TRUE(AtRecord.Contains(Named)) << TCHAR_TO_UTF8(*AtRecord);
	EXPECT_TRUE(Manager.IsEntrySelfContained(Entry));
	EXPECT_FALSE(FPaths::FileExists(Mine));
	IFileManager::Get().Delete(*Other);
}
