#include "BundleFixture.h"
#include "RecordHeldElsewhere.h"
#include "ZellvaneBundleSwap.h"
#include "ZellvaneChangeNotes.h"
#include "ZellvaneCommands.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneZip.h"
#include "ZellvaneZipRead.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/TestClock.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace BundleTest;

class BundleImport : public FBundleFixture
{
protected:
	// Packs a bundle the way an export leaves it: "<Wrap>/<name>__<id8>/" with entry.json, a package and a picture.
	FString MakeBundle(const FZellvaneEntry& Record, const FString& ZipName, const FString& Wrap = FString())
	{
		const FString Top = FPaths::Combine(RootDir, TEXT("Src"), ZipName);
		FZellvaneEntry Written = Record;
		const FString Leaf = FString::Printf(TEXT("%s__%s"), Record.DisplayName.IsEmpty() ? TEXT("Unnamed") : *Record.DisplayName, *Record.Id.Left(8));
		Written.EntryFolder = Wrap.IsEmpty() ? FPaths::Combine(Top, Leaf) : FPaths::Combine(Top, Wrap, Leaf);
		IFileManager::Get().MakeDirectory(*Written.EntryFolder, true);
		WriteText(FPaths::Combine(Written.EntryFolder, TEXT("SM_Thing.uasset")), TEXT("data"));
		SaveBytes(MakeNoisePng(48), FPaths::Combine(Written.EntryFolder, TEXT("thumbnail.png")));
		FString Error;
		FDateTime Time;
		int64 Size;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Written, Error, Time, Size)) << U8(Error);
		const FString Packed = Wrap.IsEmpty() ? Written.EntryFolder : FPaths::Combine(Top, Wrap);
		const FString ZipPath = FPaths::Combine(RootDir, TEXT("Bundles"), ZipName + TEXT(".zip"));
		int32 Count = 0;
		EXPECT_TRUE(ZellvaneZip::ZipDirectory(Packed, ZipPath, Count, Error)) << U8(Error);
		return ZipPath;
	}

	bool Import(const FString& ZipPath, FString& OutError)
	{
		FString Name, Version;
		return FZellvaneManager::Get().ImportZipBundle(ZipPath, Name, Version, OutError);
	}

	TArray<FString> TrashFolders() const
	{
		TArray<FString> Names = ImportTempFolders();
		Names.RemoveAll([](const FString& Name) { return !Name.StartsWith(TEXT("trash_")); });
		return Names;
	}

	// Every file under the test's root outside the library, with its bytes: what a refused bundle must not touch.
	TMap<FString, TArray<uint8>> SnapshotOutsideLibrary() const
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *RootDir, TEXT("*.*"), true, false);
		TMap<FString, TArray<uint8>> Snapshot;
		for (const FString& File : Files)
		{
			if (!File.StartsWith(LibraryDir + TEXT("/")))
			{
				Snapshot.Add(File, LoadBytes(File));
			}
		}
		return Snapshot;
	}

	static bool SameFiles(const TMap<FString, TArray<uint8>>& A, const TMap<FString, TArray<uint8>>& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (const TPair<FString, TArray<uint8>>& File : A)
		{
			const TArray<uint8>* Other = B.Find(File.Key);
			if (Other == nullptr || *Other != File.Value)
			{
				return false;
			}
		}
		return true;
	}

	// Every folder below Folder, spelt as on disk (names that differ only in case are two), sorted.
	static TArray<FString> FoldersBelow(const FString& Folder)
	{
		TArray<FString> Found;
		std::error_code Error;
		for (const auto& Item : std::filesystem::recursive_directory_iterator(TCHAR_TO_UTF8(*Folder), Error))
		{
			if (Item.is_directory(Error))
			{
				Found.Add(UE::StandIn::Utf8ToFString(Item.path().string()));
			}
		}
		Found.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
		return Found;
	}

	static int32 CountEntriesWithId(const FString& Id)
	{
		int32 Count = 0;
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			Count += Entry->Id.Equals(Id, ESearchCase::IgnoreCase) ? 1 : 0;
		}
		return Count;
	}
};

TEST_F(BundleImport, ImportsTheBundleIntoTheActiveLibrary)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	AddEntry(MakeEntry(TEXT("Other"), TEXT("1111111100000000000000000000000F")), MakeNoisePng(48));
	const FZellvaneEntry Record = MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000A"));
	const FString ZipPath = MakeBundle(Record, TEXT("Chair"));
	FLogCapture Log;
	FString Name, Version, Error;
	ASSERT_TRUE(Manager.ImportZipBundle(ZipPath, Name, Version, Error)) << U8(Error);
	EXPECT_EQ(Name, TEXT("Chair"));
	EXPECT_EQ(Version, TEXT("5.3.2"));
	const FZellvaneEntryPtr Imported = Manager.FindEntryById(Record.Id);
	ASSERT_TRUE(Imported.IsValid());
	EXPECT_TRUE(Imported->EntryFolder.Equals(Manager.MakeEntryFolderPath(TEXT("Props"), TEXT("Chair"), Record.Id)));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Imported->EntryFolder, TEXT("SM_Thing.uasset"))));
	EXPECT_EQ(Imported->ThumbnailFile, TEXT("Thumbnails/AB12CD3400000000000000000000000A.png"));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(LibraryDir, Imported->ThumbnailFile))) << "the bundle's picture becomes the library thumbnail";
	EXPECT_EQ(ImportTempFolders().Num(), 0) << "the unpack folder is gone after the commit";
	EXPECT_TRUE(Log.Contains(TEXT("restored thumbnail from bundle -> Thumbnails/AB12CD3400000000000000000000000A.png")));
	EXPECT_TRUE(Log.Contains(TEXT("[perf]     commit: move folder into library ")));
	EXPECT_TRUE(Log.Contains(TEXT("[perf] import-commit TOTAL: ")));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("imported bundle from %s -> \"Chair\" (category Props, version 5.3.2, 3 file(s))"), *ZipPath)));
}

// A bundle that carries work files of this system (the lock of its record, a write's temporary, the mark of work under
// way; packed by hand or by a tool that kept them) brings none of them into the library, each said in the log; the
// entry's own files come in.
TEST_F(BundleImport, WorkFilesInABundleAreNotBroughtIn)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntry Record = MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000A"));
	const FString Leaf = TEXT("Chair__AB12CD34");
	const FString Source = FPaths::Combine(RootDir, TEXT("Src"), TEXT("Chair"), Leaf);
	MakeBundle(Record, TEXT("Chair"));
	const FString Gone = ZellvaneWorkMarker::MarkerName(TEXT("other-host"), 4242, 5260000000);
	const FString Temporary = ZellvaneWorkMarker::MarkedName(TEXT("entry.json"), TEXT(".tmp"), TEXT("other-host"), 4242, 5260000000);
	const TArray<FString> WorkFiles = {TEXT("entry.json.lock"), TEXT("entry.json.lock.broken"), Gone, Temporary, TEXT("Textures/") + Temporary};
	for (const FString& Work : WorkFiles)
	{
		WriteText(FPaths::Combine(Source, Work), TEXT("host=other-host\npid=4242\n"));
	}
	WriteText(FPaths::Combine(Source, TEXT("Textures"), TEXT("notes.txt")), TEXT("the user's"));
	const FString ZipPath = FPaths::Combine(RootDir, TEXT("Bundles"), TEXT("ChairWithWork.zip"));
	int32 Count = 0;
	FString Error;
	ASSERT_TRUE(ZellvaneZip::ZipDirectory(Source, ZipPath, Count, Error)) << U8(Error);
	ASSERT_EQ(Count, 4 + WorkFiles.Num());

	FLogCapture Log;
	ASSERT_TRUE(Import(ZipPath, Error)) << U8(Error);
	const FZellvaneEntryPtr Imported = Manager.FindEntryById(Record.Id);
	ASSERT_TRUE(Imported.IsValid());
	for (const FString& Work : WorkFiles)
	{
		EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Imported->EntryFolder, Work))) << U8(Work);
		EXPECT_EQ(Log.Count(FString::Printf(TEXT("[bundle-import] left out %s of %s: a work file of Oxtarra (a lock, a temporary or a mark of work), no part of the entry"),
					  *Work, *ZipPath)), 1) << U8(Work);
	}
	for (const TCHAR* Kept : {TEXT("entry.json"), TEXT("SM_Thing.uasset"), TEXT("thumbnail.png"), TEXT("Textures/notes.txt")})
	{
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Imported->EntryFolder, Kept))) << U8(Kept);
	}
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("imported bundle from %s -> \"Chair\" (category Props, version 5.3.2, 4 file(s))"), *ZipPath)));
	EXPECT_TRUE(ZellvaneWorkMarker::FindMarkers(Imported->EntryFolder).IsEmpty()) << "the entry packs again";
}

TEST_F(BundleImport, ZipWithoutEntryJsonIsNoBundle)
{
	const FString ZipPath = FPaths::Combine(RootDir, TEXT("plain.zip"));
	SaveBytes(BuildZip({{"Folder/readme.txt", "hi"}}), ZipPath);
	FString Error;
	EXPECT_FALSE(Import(ZipPath, Error));
	EXPECT_EQ(Error, TEXT("this zip is not an Zellvane bundle (no entry.json inside)"));
	EXPECT_EQ(ImportTempFolders().Num(), 0);
	EXPECT_FALSE(Import(FPaths::Combine(RootDir, TEXT("missing.zip")), Error));
	EXPECT_EQ(Error, FString::Printf(TEXT("file not found: %s"), *FPaths::Combine(RootDir, TEXT("missing.zip"))));
}

TEST_F(BundleImport, FillsInWhatTheRecordLacks)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Record = MakeEntry(FString(), TEXT("BAD ID!!00000000000000000000000B"), FString());
	Record.EngineVersion.Reset();
	const FString ZipPath = MakeBundle(Record, TEXT("Nested"), TEXT("Outer"));
	FString Name, Version, Error;
	ASSERT_TRUE(Manager.ImportZipBundle(ZipPath, Name, Version, Error)) << U8(Error);
	EXPECT_EQ(Name, TEXT("Unnamed__BAD ID!!")) << "an empty name takes the unpacked folder's name, two folders deep";
	EXPECT_EQ(Version, FEngineVersion::Current().ToString());
	ASSERT_EQ(Manager.GetEntries().Num(), 1);
	const FZellvaneEntryPtr Imported = Manager.GetEntries()[0];
	EXPECT_EQ(Imported->Id.Len(), 32);
	EXPECT_EQ(Imported->Id, Imported->Id.ToUpper()) << "a new GUID replaces an id that is unsafe in paths: " << U8(Imported->Id);
	EXPECT_EQ(Imported->EngineVersion, FEngineVersion::Current().ToString()) << "written into entry.json";
	EXPECT_TRUE(Imported->EntryFolder.Contains(TEXT("/Assets/未分类/"))) << U8(Imported->EntryFolder);
}

TEST_F(BundleImport, ReplacingTheSameEntryKeepsTheOldCopyUntilTheSweep)
{
	FTestClock::Freeze();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntry Record = MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000A"));
	const FString ZipPath = MakeBundle(Record, TEXT("Chair"));
	FString Error;
	ASSERT_TRUE(Import(ZipPath, Error)) << U8(Error);
	const FString Target = Manager.FindEntryById(Record.Id)->EntryFolder;
	WriteText(FPaths::Combine(Target, TEXT("note.txt")), TEXT("local edit"));

	FLogCapture Log;
	ASSERT_TRUE(Import(ZipPath, Error)) << U8(Error);
	EXPECT_EQ(CountEntriesWithId(Record.Id), 1);
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("existing entry deleted before importing the bundle: %s"), *Target)));
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Target, TEXT("note.txt"))));
	const TArray<FString> Trash = TrashFolders();
	ASSERT_EQ(Trash.Num(), 1);
	const FString TrashFolder = FPaths::Combine(ImportTemp(), Trash[0]);
	EXPECT_EQ(ReadText(FPaths::Combine(TrashFolder, TEXT("note.txt"))), TEXT("local edit")) << "the replaced copy is still recoverable";
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[background-delete] replaced entry kept recoverable until the 24 h sweep: %s -> %s"), *Target, *TrashFolder)));
	EXPECT_LT(FMath::Abs((IFileManager::Get().GetTimeStamp(*TrashFolder) - FDateTime::UtcNow()).GetTotalSeconds()), 5.0) << "dated now, not with the folder's old time";
	FPlatformProcess::Sleep(0.5f);
	EXPECT_TRUE(FPaths::DirectoryExists(TrashFolder)) << "no background delete was started for it";

	FZellvaneManager::FZellvanePreparedBundle Bundle;
	FTestClock::Advance(23.0 * 3600.0);
	ASSERT_TRUE(FZellvaneManager::PrepareZipBundle(ZipPath, LibraryDir, Bundle, Error)) << U8(Error);
	EXPECT_TRUE(FPaths::DirectoryExists(TrashFolder)) << "23 hours old: kept";
	// The next import sweeps it, knowing that the library lists the entry in its own folder.
	FTestClock::Advance(3600.0);
	ASSERT_TRUE(Import(ZipPath, Error)) << U8(Error);
	EXPECT_FALSE(FPaths::DirectoryExists(TrashFolder)) << "24 hours old: swept";
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[background-delete] sweeping stale import temp dir: %s"), *TrashFolder)));
	FTestClock::Unfreeze();
}

TEST_F(BundleImport, SameIdInAnotherCategoryIsMovedAsideRecoverably)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	const FZellvaneEntryPtr Local = AddEntry(MakeEntry(TEXT("Chair"), Id, TEXT("Old")), MakeNoisePng(48));
	const FString LocalFolder = Local->EntryFolder;
	FLogCapture Log;
	FString Error;
	ASSERT_TRUE(Import(MakeBundle(MakeEntry(TEXT("Chair"), Id, TEXT("New")), TEXT("Chair")), Error)) << U8(Error);
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("duplicate entry with the same id deleted: %s"), *LocalFolder)));
	EXPECT_FALSE(FPaths::DirectoryExists(LocalFolder));
	ASSERT_EQ(TrashFolders().Num(), 1);
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(ImportTemp(), TrashFolders()[0], TEXT("entry.json"))));
	ASSERT_EQ(CountEntriesWithId(Id), 1);
	EXPECT_TRUE(Manager.FindEntryById(Id)->EntryFolder.Contains(TEXT("/Assets/New/")));
}

// Another editor moved the entry since this editor listed it: its folder renamed into the new category and its record
// written there, the note of that not read here yet. A bundle of the entry, packed in the category this editor lists it
// in or in an older one, takes the entry's place where it is now: one folder holds the entry afterwards, with the
// notes the user gave it in its new place, and the folder it replaced is kept aside.
TEST_F(BundleImport, AnEntryMovedByAnotherEditorIsReplacedWhereItIsNowNotCopied)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	for (const TCHAR* Packed : {TEXT("Props"), TEXT("Old")})
	{
		SCOPED_TRACE(U8(Packed));
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(LibraryDir, TEXT("Assets")), false, true);
		IFileManager::Get().DeleteDirectory(*ImportTemp(), false, true);
		const FZellvaneEntryPtr Listed = AddEntry(MakeEntry(TEXT("Chair"), Id), MakeNoisePng(48));
		ASSERT_TRUE(Listed.IsValid());
		const FString ListedFolder = Listed->EntryFolder;
		FZellvaneEntry There = *Listed;
		There.Category = TEXT("Moved");
		There.Description = TEXT("moved and annotated there");
		There.EntryFolder = Manager.MakeEntryFolderPath(There.Category, There.DisplayName, Id);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(There.EntryFolder), true);
		ASSERT_TRUE(IFileManager::Get().Move(*There.EntryFolder, *ListedFolder));
		FString Error;
		FDateTime Time;
		int64 Size;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(There, Error, Time, Size)) << U8(Error);
		ASSERT_TRUE(FPaths::IsSamePath(Manager.FindEntryById(Id)->EntryFolder, ListedFolder)) << "this editor has not seen the move";

		ASSERT_TRUE(Import(MakeBundle(MakeEntry(TEXT("Chair"), Id, Packed), FString(TEXT("Chair")) + Packed), Error)) << U8(Error);
		const TArray<FString> Folders = ZellvaneSubsystem::FindEntryFoldersOfId(LibraryDir, Id);
		ASSERT_EQ(Folders.Num(), 1) << U8(FString::Join(Folders, TEXT(", ")));
		EXPECT_TRUE(FPaths::IsSamePath(Folders[0], Manager.MakeEntryFolderPath(Packed, TEXT("Chair"), Id)));
		EXPECT_FALSE(FPaths::DirectoryExists(There.EntryFolder));
		EXPECT_EQ(TrashFolders().Num(), 1);
		FZellvaneEntry Stored;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Folders[0], TEXT("entry.json")), Stored));
		EXPECT_EQ(Stored.Description, TEXT("moved and annotated there"));
		EXPECT_EQ(CountEntriesWithId(Id), 1);
	}
}

// What the user gave an entry after packing it (notes, tags, the favourite mark) stays when the bundle comes back
// over it, wherever the bundle's record has none; the commit tells its caller that it replaced an entry. Notes whose
// save was refused here (another machine's writer had the record in hand) are not in the library: what stays is the
// record's, never the refused edit the listed entry still holds.
TEST_F(BundleImport, ReplacingAnEntryKeepsWhatTheUserGaveItWhereTheBundleHasNone)
{
	struct FCase
	{
		const TCHAR* Label;
		// The entry in the library: none, listed in a category, or only on disk in the bundle's target folder.
		const TCHAR* LocalCategory;
		bool bLocalListed;
		FString BundleNotes;
		TArray<FString> BundleTags;
		bool bBundleFavourite;
		FString Notes;
		TArray<FString> Tags;
		bool bFavourite;
		// The listed entry's notes edited here, and that save refused.
		bool bNotesRefusedHere = false;
	};
	const TArray<FString> LocalTags = {TEXT("Wood"), TEXT("Mine")};
	const FCase Cases[] = {
		{TEXT("a bundle without notes over the same folder"), TEXT("Props"), true, FString(), {}, false, TEXT("oiled oak"), LocalTags, true},
		{TEXT("a bundle with notes and tags of its own"), TEXT("Props"), true, TEXT("from the packer"), {TEXT("wood"), TEXT("Shared")}, false, TEXT("from the packer"),
			{TEXT("wood"), TEXT("Shared"), TEXT("Mine")}, true},
		{TEXT("the same id in another category"), TEXT("Old"), true, FString(), {TEXT("Shared")}, false, TEXT("oiled oak"), {TEXT("Shared"), TEXT("Wood"), TEXT("Mine")},
			true},
		{TEXT("an entry the list does not know yet"), TEXT("Props"), false, FString(), {}, false, TEXT("oiled oak"), LocalTags, true},
		{TEXT("no entry of that id"), nullptr, false, TEXT("from the packer"), {TEXT("Shared")}, true, TEXT("from the packer"), {TEXT("Shared")}, true},
		{TEXT("notes refused here, over the same folder"), TEXT("Props"), true, FString(), {}, false, TEXT("oiled oak"), LocalTags, true, true},
		{TEXT("notes refused here, the entry in another category"), TEXT("Old"), true, FString(), {}, false, TEXT("oiled oak"), LocalTags, true, true},
	};
	FZellvaneManager& Manager = FZellvaneManager::Get();
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(U8(Case.Label));
		// Apart in their first eight characters, which name the entry folders.
		const FString Id = FString::Printf(TEXT("AB12CD%02d000000000000000000000000"), Index++);
		if (Case.LocalCategory != nullptr)
		{
			FZellvaneEntry Local = MakeEntry(TEXT("Chair"), Id, Case.LocalCategory);
			Local.Description = TEXT("oiled oak");
			Local.Tags = LocalTags;
			Local.bFavorite = true;
			if (Case.bLocalListed)
			{
				const FZellvaneEntryPtr Listed = AddEntry(Local, MakeNoisePng(48));
				ASSERT_TRUE(Listed.IsValid());
				if (Case.bNotesRefusedHere)
				{
					const FRecordHeldElsewhere Held(*Listed);
					Listed->Description = TEXT("refused here");
					ASSERT_FALSE(Manager.SaveEntryMetadata(*Listed));
				}
			}
			else
			{
				Local.EntryFolder = Manager.MakeEntryFolderPath(Local.Category, Local.DisplayName, Local.Id);
				FString Error;
				FDateTime Time;
				int64 Size;
				ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Local, Error, Time, Size)) << U8(Error);
			}
		}
		FZellvaneEntry Record = MakeEntry(TEXT("Chair"), Id);
		Record.Description = Case.BundleNotes;
		Record.Tags = Case.BundleTags;
		Record.bFavorite = Case.bBundleFavourite;
		FZellvaneManager::FZellvanePreparedBundle Bundle;
		FString Name, Version, Error;
		ASSERT_TRUE(FZellvaneManager::PrepareZipBundle(MakeBundle(Record, FString::Printf(TEXT("Chair%d"), Index)), LibraryDir, Bundle, Error)) << U8(Error);
		ASSERT_TRUE(Manager.CommitZipBundle(Bundle, Name, Version, Error)) << U8(Error);
		EXPECT_EQ(Bundle.bReplacedExisting, Case.LocalCategory != nullptr);

		const FZellvaneEntryPtr Imported = Manager.FindEntryById(Id);
		ASSERT_TRUE(Imported.IsValid());
		FZellvaneEntry Stored;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Imported->EntryFolder, TEXT("entry.json")), Stored));
		for (const FZellvaneEntry* Shown : {Imported.Get(), &Stored})
		{
			EXPECT_EQ(Shown->Description, Case.Notes) << U8(Shown->Description);
			EXPECT_EQ(Shown->Tags, Case.Tags) << U8(FString::Join(Shown->Tags, TEXT(", ")));
			EXPECT_EQ(Shown->bFavorite, Case.bFavourite);
		}
		EXPECT_EQ(CountEntriesWithId(Id), 1);
	}
}

// The bundle replaces only its own entry's folder. A folder at its place that holds no record of that entry (the
// user's files, another entry whose name and first id characters are the same, a record that cannot be read) is
// left byte for byte, the import is refused with the folder named, and nothing else changes.
TEST_F(BundleImport, AFolderInTheWayThatIsNotThisEntryIsLeftAndTheImportRefused)
{
	struct FCase
	{
		const TCHAR* Label;
		const TCHAR* RecordText; // entry.json in the folder; null for none
	};
	const FString OtherEntryId = TEXT("AB12CD34FFFFFFFFFFFFFFFFFFFFFFFF");
	const FString OtherRecord = FString::Printf(TEXT("{\"Id\": \"%s\", \"DisplayName\": \"Chair\"}"), *OtherEntryId);
	const FCase Cases[] = {
		{TEXT("the user's files, no record"), nullptr},
		{TEXT("another entry of the same name and first id characters"), *OtherRecord},
		{TEXT("a record that cannot be read"), TEXT("{ \"Id\": \"AB12CD34")},
	};
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntry Record = MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000A"));
	const FString ZipPath = MakeBundle(Record, TEXT("Chair"));
	const FString Target = Manager.MakeEntryFolderPath(Record.Category, Record.DisplayName, Record.Id);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(U8(Case.Label));
		IFileManager::Get().DeleteDirectory(*Target, false, true);
		WriteText(FPaths::Combine(Target, TEXT("photo.jpg")), TEXT("the user's photo"));
		if (Case.RecordText != nullptr)
		{
			WriteText(FPaths::Combine(Target, TEXT("entry.json")), Case.RecordText);
		}
		TArray<FString> Before;
		IFileManager::Get().FindFilesRecursive(Before, *Target, TEXT("*"), true, false);
		const int32 Listed = Manager.GetEntries().Num();
		FLogCapture Log;
		FString Error;
		EXPECT_FALSE(Import(ZipPath, Error));
		EXPECT_TRUE(Error.Contains(Target)) << U8(Error);
		const TArray<FCapturedLogLine> Said = Log.Find(Error);
		EXPECT_TRUE(Said.Num() == 1 && Said[0].Verbosity == ELogVerbosity::Warning) << "the refusal is a warning of the log too";
		EXPECT_EQ(ReadText(FPaths::Combine(Target, TEXT("photo.jpg"))), TEXT("the user's photo"));
		if (Case.RecordText != nullptr)
		{
			EXPECT_EQ(ReadText(FPaths::Combine(Target, TEXT("entry.json"))), Case.RecordText);
		}
		TArray<FString> After;
		IFileManager::Get().FindFilesRecursive(After, *Target, TEXT("*"), true, false);
		EXPECT_EQ(After.Num(), Before.Num()) << "nothing of the bundle lands in the folder";
		EXPECT_EQ(ImportTempFolders().Num(), 0) << "neither a trash folder nor the unpack folder is left";
		EXPECT_EQ(Manager.GetEntries().Num(), Listed);
		EXPECT_FALSE(Manager.FindEntryById(Record.Id).IsValid());
		EXPECT_FALSE(Log.Contains(TEXT("existing entry deleted before importing the bundle")));
	}
}

// Unpack folders a day old go, unless a marker says an import that may still run is filling them: one of a process
// that still runs on this host, or of another host (which cannot be asked). A marker whose process is gone does not
// keep its folder.
TEST_F(BundleImport, PrepareSweepsTempFoldersFromADayAgo)
{
	uint32 EndedPid = 0;
	FProcHandle Ended = FPlatformProcess::CreateProc(TEXT("/bin/true"), TEXT(""), false, true, true, &EndedPid, 0, nullptr, nullptr);
	FPlatformProcess::WaitForProc(Ended);
	FPlatformProcess::CloseProc(Ended);
	const FString Host = FPlatformProcess::ComputerName();
	struct FCase
	{
		const TCHAR* Name;
		double AgeHours;
		FString Marker;
		bool bKept;
	};
	const FCase Cases[] = {
		{TEXT("0123456789ABCDEF0123456789ABCDEF"), 23.0, FString(), true},
		{TEXT("trash_FEDCBA9876543210FEDCBA9876543210"), 24.0, FString(), false},
		{TEXT("11111111111111111111111111111111"), 30.0, ZellvaneWorkMarker::OwnMarkerName(), true},
		{TEXT("22222222222222222222222222222222"), 30.0, ZellvaneWorkMarker::MarkerName(TEXT("another-host.example"), EndedPid, 0), true},
		{TEXT("33333333333333333333333333333333"), 30.0, ZellvaneWorkMarker::MarkerName(Host, EndedPid, 0), false},
	};
	for (const FCase& Case : Cases)
	{
		const FString Folder = FPaths::Combine(ImportTemp(), Case.Name);
		WriteText(FPaths::Combine(Folder, TEXT("x.bin")), TEXT("x"));
		if (!Case.Marker.IsEmpty())
		{
			WriteText(FPaths::Combine(Folder, Case.Marker), TEXT("marker"));
		}
		ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Folder, FDateTime::UtcNow() - FTimespan::FromHours(Case.AgeHours)));
	}
	FLogCapture Log;
	FZellvaneManager::FZellvanePreparedBundle Bundle;
	FString Error;
	ASSERT_TRUE(FZellvaneManager::PrepareZipBundle(MakeBundle(MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000A")), TEXT("Chair")), LibraryDir, Bundle, Error));
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FPaths::DirectoryExists(FPaths::Combine(ImportTemp(), Case.Name)), Case.bKept) << U8(Case.Name);
	}
	EXPECT_TRUE(Log.Contains(TEXT("[background-delete] swept 2 stale import temp dir(s)")));
}

TEST_F(BundleImport, ThumbnailFollowUpFindsTheImportedEntryById)
{
	FZellvaneEntry Local = MakeEntry(TEXT("Chair"), TEXT("1111111100000000000000000000000F"));
	// Newer than the bundle, so a lookup by name would find this one first.
	Local.UpdatedUtc = TEXT("2099-01-01T00:00:00Z");
	AddEntry(Local, MakeNoisePng(48));
	FLogCapture Log;
	FString Error;
	ASSERT_TRUE(Import(MakeBundle(MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000A")), TEXT("Chair")), Error)) << U8(Error);
	ASSERT_EQ(FZellvaneManager::Get().GetEntries()[0]->Id, Local.Id) << "the local namesake sorts first";
	EXPECT_TRUE(Log.Contains(TEXT("[thumb] thumbnail follow-up for the imported bundle \"Chair\": AB12CD3400000000000000000000000A")));
	EXPECT_FALSE(Log.Contains(TEXT("[thumb] thumbnail follow-up for the imported bundle \"Chair\": 1111111100000000000000000000000F")));
}

TEST_F(BundleImport, MemberNamesThatClimbOutAreRefused)
{
	const TMap<FString, TArray<uint8>> Before = SnapshotOutsideLibrary();
	for (const char* Name : {"../../../escape.txt", "..\\..\\..\\escape.txt", "/tmp/escape.txt"})
	{
		const FString ZipPath = FPaths::Combine(LibraryDir, TEXT("crafted.zip"));
		SaveBytes(BuildZip({{"Bundle/entry.json", "{}"}, {Name, "owned"}}), ZipPath);
		FString Error;
		EXPECT_FALSE(Import(ZipPath, Error)) << Name;
		EXPECT_TRUE(Error.StartsWith(TEXT("unsafe path in zip: "))) << U8(Error);
		EXPECT_EQ(ImportTempFolders().Num(), 0) << "the unpack folder is removed";
	}
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(RootDir, TEXT("escape.txt"))));
	EXPECT_EQ(SnapshotOutsideLibrary().Num(), Before.Num());
}

TEST_F(BundleImport, RecordPathsThatReachOutAreRefusedBeforeAnythingIsCommitted)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Precious = FPaths::Combine(RootDir, TEXT("precious.png"));
	WriteText(Precious, TEXT("keep me"));
	struct FCase
	{
		const TCHAR* Field;
		const TCHAR* Value;
	};
	const FCase Cases[] = {
		{TEXT("ThumbnailFile"), TEXT("../precious.png")},
		{TEXT("ThumbnailFile"), TEXT("/etc/passwd")},
		{TEXT("ThumbnailFile"), TEXT("C:/Windows/x.png")},
		{TEXT("RelativePath"), TEXT("Game/../../../precious.png")},
		{TEXT("RelativePath"), TEXT("..\\..\\precious.png")},
		{TEXT("FileNameInEntry"), TEXT("../../../../precious.png")},
		{TEXT("Category"), TEXT("Props/../../..")},
	};
	const TMap<FString, TArray<uint8>> Before = SnapshotOutsideLibrary();
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		FZellvaneEntry Record = MakeEntry(TEXT("Chair"), FString::Printf(TEXT("AB12CD340000000000000000000000%02d"), Index++));
		const FString Field(Case.Field);
		FString& Slot = Field == TEXT("ThumbnailFile") ? Record.ThumbnailFile
			: Field == TEXT("Category") ? Record.Category
			: Field == TEXT("RelativePath") ? Record.Files[0].RelativePath : Record.Files[0].FileNameInEntry;
		Slot = Case.Value;
		const FString ZipPath = MakeBundle(Record, FString::Printf(TEXT("Crafted%d"), Index));
		const TMap<FString, TArray<uint8>> WithBundle = SnapshotOutsideLibrary();
		FString Error;
		EXPECT_FALSE(Import(ZipPath, Error)) << U8(Field) << " = " << U8(Case.Value);
		EXPECT_EQ(Error, FString::Printf(TEXT("unsafe path in the bundle's entry.json: %s = %s"), Case.Field, Case.Value));
		EXPECT_TRUE(SameFiles(SnapshotOutsideLibrary(), WithBundle)) << "nothing outside the library changed";
		EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(LibraryDir, TEXT("Thumbnails"), Record.Id + TEXT(".png")))) << "refused before the thumbnail was restored";
		EXPECT_EQ(ImportTempFolders().Num(), 0);
	}
	EXPECT_EQ(Manager.GetEntries().Num(), 0);
	EXPECT_EQ(ReadText(Precious), TEXT("keep me"));
	EXPECT_GE(SnapshotOutsideLibrary().Num(), Before.Num());
}

// A record that gives a file of its bundle a size the file does not have would later be taken at its word (the
// settlement of an update cut short, the library's checks): such a bundle is refused, naming the file, and the library
// is as it was, the entry of that id it would have replaced included. The same bundle with its sizes right imports.
TEST_F(BundleImport, ABundleWhoseRecordMisstatesAFileSizeIsRefused)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("AB12CD3400000000000000000000005A");
	const FZellvaneEntryPtr Listed = AddEntry(MakeEntry(TEXT("Chair"), Id), MakeNoisePng(48));
	ASSERT_TRUE(Listed.IsValid());
	const FString Folder = Listed->EntryFolder;
	const TArray<uint8> RecordBefore = LoadBytes(FPaths::Combine(Folder, TEXT("entry.json")));
	const TArray<uint8> PictureBefore = LoadBytes(FPaths::Combine(LibraryDir, Listed->ThumbnailFile));

	FZellvaneEntry Record = MakeEntry(TEXT("Chair"), Id);
	Record.Files[0].FileNameInEntry = TEXT("SM_Thing.uasset");
	Record.Files[0].SizeBytes = 9;
	Record.Description = TEXT("from the bundle");
	FString Error;
	EXPECT_FALSE(Import(MakeBundle(Record, TEXT("Misstated")), Error));
	EXPECT_EQ(U8(Error), U8(FString(TEXT("the bundle's entry.json says SM_Thing.uasset holds 9 byte(s), but that file in the bundle holds 4: its record does not ")
										 TEXT("describe its files, so the bundle was not imported"))));
	EXPECT_EQ(ImportTempFolders().Num(), 0);
	EXPECT_EQ(LoadBytes(FPaths::Combine(Folder, TEXT("entry.json"))), RecordBefore);
	EXPECT_EQ(ReadText(FPaths::Combine(Folder, TEXT("SM_Chair.uasset"))), TEXT("data"));
	EXPECT_EQ(LoadBytes(FPaths::Combine(LibraryDir, Listed->ThumbnailFile)), PictureBefore);
	EXPECT_EQ(CountEntriesWithId(Id), 1);
	EXPECT_EQ(Manager.FindEntryById(Id)->EntryFolder, Folder);

	Record.Files[0].SizeBytes = 4;
	EXPECT_TRUE(Import(MakeBundle(Record, TEXT("Stated")), Error)) << U8(Error);
	EXPECT_EQ(Manager.FindEntryById(Id)->Description, TEXT("from the bundle"));
}

TEST_F(BundleImport, IdsWithLettersBeyondAsciiGetANewGuid)
{
	const FZellvaneEntry Record = MakeEntry(TEXT("Lamp"), TEXT("椅子Ä0000000000000000000000000000"));
	FZellvaneManager::FZellvanePreparedBundle Bundle;
	FString Error;
	ASSERT_TRUE(FZellvaneManager::PrepareZipBundle(MakeBundle(Record, TEXT("Lamp")), LibraryDir, Bundle, Error)) << U8(Error);
	EXPECT_NE(Bundle.Entry.Id, Record.Id);
	FGuid Parsed;
	EXPECT_TRUE(FGuid::ParseExact(Bundle.Entry.Id, EGuidFormats::Digits, Parsed)) << U8(Bundle.Entry.Id);
	EXPECT_EQ(Bundle.Entry.Id, Bundle.Entry.Id.ToUpper());
	EXPECT_EQ(Bundle.Entry.ThumbnailFile, TEXT("Thumbnails/") + Bundle.Entry.Id + TEXT(".png")) << "the thumbnail is filed under the new id";
	EXPECT_EQ(Bundle.FileCount, 3);
	EXPECT_TRUE(Bundle.EntryFolder.StartsWith(Bundle.TempDir + TEXT("/")));
	EXPECT_GT(Bundle.PrepareStartSeconds, 0.0);
}

// A bundle over an annotated entry, failed at each of the commit's folder moves and file writes in turn: every
// failure is reported and leaves the library as it was (the entry listed in its folder with its record, notes and
// picture, the other copy of its id in its own, nothing set aside and no mark left, no line saying anything was
// deleted); the first run that nothing stops puts the bundle in place with the notes and the bundle's picture.
TEST_F(BundleImport, AFailureAfterTheEntryWentAsideReportsItAndPutsTheEntryBack)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	FZellvaneEntry Local = MakeEntry(TEXT("Chair"), Id);
	Local.Description = TEXT("oiled oak");
	const TArray<uint8> LocalPicture = MakeNoisePng(48, 11);
	ASSERT_TRUE(AddEntry(Local, LocalPicture).IsValid());
	const FString Target = Manager.MakeEntryFolderPath(TEXT("Props"), TEXT("Chair"), Id);
	// A second copy of the same entry, in another category.
	ASSERT_TRUE(AddEntry(MakeEntry(TEXT("Chair"), Id, TEXT("Old")), LocalPicture).IsValid());
	const FString OtherCopy = Manager.MakeEntryFolderPath(TEXT("Old"), TEXT("Chair"), Id);
	const FString Picture = FPaths::Combine(LibraryDir, TEXT("Thumbnails"), Id + TEXT(".png"));
	FZellvaneEntry Record = MakeEntry(TEXT("Chair"), Id);
	Record.Files[0].FileNameInEntry = TEXT("SM_Thing.uasset");
	const FString ZipPath = MakeBundle(Record, TEXT("Chair"));
	const TArray<uint8> BundlePicture = LoadBytes(FPaths::Combine(RootDir, TEXT("Src"), TEXT("Chair"), TEXT("Chair__AB12CD34"), TEXT("thumbnail.png")));
	ASSERT_NE(BundlePicture, LocalPicture);

	for (const EFileFault Kind : {EFileFault::Move, EFileFault::OpenWrite})
	{
		bool bImported = false;
		for (int32 N = 1; N <= 40 && !bImported; ++N)
		{
			SCOPED_TRACE(U8(FString::Printf(TEXT("%s call %d fails"), Kind == EFileFault::Move ? TEXT("move") : TEXT("write"), N)));
			FZellvaneManager::FZellvanePreparedBundle Bundle;
			FString Name, Version, Error;
			ASSERT_TRUE(FZellvaneManager::PrepareZipBundle(ZipPath, LibraryDir, Bundle, Error)) << U8(Error);
			FLogCapture Log;
			{
				FFaultInjectingPlatformFile Faults;
				Faults.FailNth(Kind, N);
				bImported = Manager.CommitZipBundle(Bundle, Name, Version, Error);
			}
			FZellvaneEntry Stored;
			ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Target, TEXT("entry.json")), Stored));
			EXPECT_EQ(Stored.Description, TEXT("oiled oak")) << "the notes are in the record at the entry's place";
			EXPECT_TRUE(Manager.FindEntryById(Id).IsValid());
			if (bImported)
			{
				EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Target, TEXT("SM_Thing.uasset"))));
				EXPECT_EQ(LoadBytes(Picture), BundlePicture) << "the bundle's picture once the bundle is in place";
				EXPECT_EQ(TrashFolders().Num(), 2);
				break;
			}
			EXPECT_FALSE(Error.IsEmpty());
			EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Target, TEXT("SM_Chair.uasset"))));
			EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Target, TEXT("SM_Thing.uasset"))));
			EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(OtherCopy, TEXT("entry.json"))));
			EXPECT_EQ(LoadBytes(Picture), LocalPicture) << "a failed import keeps the entry's picture";
			TArray<FString> Staged;
			IFileManager::Get().FindFiles(Staged, *FPaths::Combine(ImportTemp(), TEXT("*")), true, true);
			EXPECT_TRUE(Staged.IsEmpty()) << U8(FString::Join(Staged, TEXT(", ")));
			EXPECT_FALSE(Log.Contains(TEXT("deleted before importing the bundle")) || Log.Contains(TEXT("duplicate entry with the same id deleted")));
		}
		EXPECT_TRUE(bImported) << "the commit went through once nothing stopped it";
		// The next kind starts from the entry as it was.
		IFileManager::Get().DeleteDirectory(*ImportTemp(), false, true);
		IFileManager::Get().DeleteDirectory(*Target, false, true);
		ASSERT_TRUE(AddEntry(Local, LocalPicture).IsValid());
		ASSERT_TRUE(AddEntry(MakeEntry(TEXT("Chair"), Id, TEXT("Old")), LocalPicture).IsValid());
	}
}

// A folder the bundle would replace that holds another entry (a hand-made layout: the table's folder inside the
// crate's) is refused whole, as a delete refuses it: both entries stay, with the crate's picture.
TEST_F(BundleImport, AnEntryFolderHoldingAnotherEntryIsNotReplaced)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	for (const TCHAR* Category : {TEXT("Props"), TEXT("Old")})
	{
		SCOPED_TRACE(U8(Category));
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(LibraryDir, TEXT("Assets")), false, true);
		const TArray<uint8> LocalPicture = MakeNoisePng(48, 11);
		const FZellvaneEntryPtr Crate = AddEntry(MakeEntry(TEXT("SM_Crate"), Id, Category), LocalPicture);
		ASSERT_TRUE(Crate.IsValid());
		FZellvaneEntry Table = MakeEntry(TEXT("SM_Table"), TEXT("5555555500000000000000000000000B"));
		Table.EntryFolder = FPaths::Combine(Crate->EntryFolder, TEXT("SM_Table__55555555"));
		WriteText(FPaths::Combine(Table.EntryFolder, Table.Files[0].FileNameInEntry), TEXT("data"));
		FString Error;
		FDateTime Time;
		int64 Size;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Table, Error, Time, Size)) << U8(Error);
		Manager.RefreshLibrary();
		ASSERT_TRUE(Manager.FindEntryById(Table.Id).IsValid());

		FLogCapture Log;
		EXPECT_FALSE(Import(MakeBundle(MakeEntry(TEXT("SM_Crate"), Id), FString(TEXT("Crate")) + Category), Error));
		EXPECT_TRUE(Error.Contains(TEXT("holds other entries")) && Error.Contains(Crate->EntryFolder)) << U8(Error);
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Table.EntryFolder, TEXT("entry.json"))));
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Crate->EntryFolder, TEXT("entry.json"))));
		EXPECT_TRUE(Manager.FindEntryById(Table.Id).IsValid());
		EXPECT_EQ(LoadBytes(FPaths::Combine(LibraryDir, TEXT("Thumbnails"), Id + TEXT(".png"))), LocalPicture) << "a refused import keeps the entry's picture";
		EXPECT_TRUE(ImportTempFolders().IsEmpty());
		EXPECT_FALSE(Log.Contains(TEXT("deleted")));
	}
}

// An entry that a bundle replaced and the user then deleted stays deleted at the next start, though the folder the
// bundle replaced is still kept aside for the day.
TEST_F(BundleImport, AnEntryDeletedAfterABundleReplacedItStaysDeleted)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	ASSERT_TRUE(AddEntry(MakeEntry(TEXT("Chair"), Id), MakeNoisePng(48)).IsValid());
	FString Error;
	ASSERT_TRUE(Import(MakeBundle(MakeEntry(TEXT("Chair"), Id), TEXT("Chair")), Error)) << U8(Error);
	ASSERT_EQ(TrashFolders().Num(), 1);
	ASSERT_TRUE(Manager.DeleteEntry(*Manager.FindEntryById(Id)));
	FZellvaneManagerTestAccess::Restart(DefaultSettings());
	EXPECT_FALSE(FZellvaneManager::Get().FindEntryById(Id).IsValid());
	EXPECT_EQ(TrashFolders().Num(), 1);
}

// The swap of a bundle import cut short by an editor of this machine that is gone: the entry's folder set aside, the
// swap's mark beside it. A mark that cannot be read this time, or whose text is damaged, says nothing of what went
// aside: it is kept with the folders, and a later start (the read working again) puts the entry back.
TEST_F(BundleImport, ASwapMarkThatCannotBeReadIsKeptAndTriedAgain)
{
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	FZellvaneEntry Local = MakeEntry(TEXT("Chair"), Id);
	Local.Description = TEXT("oiled oak");
	const FZellvaneEntryPtr Chair = AddEntry(Local, MakeNoisePng(48));
	ASSERT_TRUE(Chair.IsValid());
	const FString Place = Chair->EntryFolder;
	const FString Trash = FPaths::Combine(ImportTemp(), TEXT("trash_0F4C2A9E81B34F7D9A1C55E2D8B0C3AA"));
	const FString Unpacked = FPaths::Combine(ImportTemp(), TEXT("1A2B3C4D5E6F708192A3B4C5D6E7F809"), TEXT("Chair__AB12CD34"));
	// A process id no system gives: its editor is gone.
	const FString Writer = ZellvaneWorkMarker::MarkerName(FPlatformProcess::ComputerName(), 0x7FFFFFF0u, 0);
	const FString Mark = FPaths::Combine(ImportTemp(),
		ZellvaneWorkMarker::MarkedName(TEXT("swap_00000000000000000000000000000001"), TEXT(".json"), FPlatformProcess::ComputerName(), 0x7FFFFFF0u, 0));
	const FString Whole = FString::Printf(TEXT("{\"incoming\": \"%s\", \"target\": \"%s\", \"aside\": [{\"place\": \"%s\", \"trash\": \"%s\"}]}"), *Unpacked, *Place,
		*Place, *FPaths::GetCleanFilename(Trash));
	for (const bool bDamaged : {false, true})
	{
		SCOPED_TRACE(bDamaged ? "damaged" : "a read that fails");
		IFileManager::Get().MakeDirectory(*ImportTemp(), true);
		ASSERT_TRUE(IFileManager::Get().Move(*Trash, *Place));
		WriteText(FPaths::Combine(Unpacked, TEXT("entry.json")), TEXT("{}"));
		WriteText(FPaths::Combine(FPaths::GetPath(Unpacked), Writer), TEXT("marker"));
		WriteText(Mark, bDamaged ? Whole.Left(30) : Whole);
		{
			FLogCapture Log;
			FFaultInjectingPlatformFile Faults;
			if (!bDamaged)
			{
				Faults.FailNth(EFileFault::OpenRead, 1);
			}
			FZellvaneBundleSwap::SettleInterrupted(LibraryDir);
			EXPECT_TRUE(Log.Contains(bDamaged ? TEXT("is damaged") : TEXT("could not be read")));
		}
		ZellvaneRecovery::RemoveAbandonedImportFolders(LibraryDir);
		EXPECT_TRUE(FPaths::FileExists(Mark));
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Trash, TEXT("entry.json"))));
		EXPECT_TRUE(FPaths::DirectoryExists(Unpacked)) << "what tells how far the swap got stays with its mark";
		EXPECT_FALSE(FPaths::DirectoryExists(Place));

		// Readable (the user has mended it, or the share answers again): settled.
		WriteText(Mark, Whole);
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
		EXPECT_FALSE(FPaths::FileExists(Mark));
		EXPECT_FALSE(FPaths::DirectoryExists(Trash));
		EXPECT_FALSE(FPaths::DirectoryExists(FPaths::GetPath(Unpacked)));
		const FZellvaneEntryPtr Back = FZellvaneManager::Get().FindEntryById(Id);
		ASSERT_TRUE(Back.IsValid());
		EXPECT_EQ(Back->Description, TEXT("oiled oak"));
	}
}

// The swap of a bundle import cut short (its editor gone, its unpacked bundle still there) while the entry came to live
// in a folder again: another import of it went through meanwhile, in the entry's own place or in another category. The
// folder the swap set aside is not put back beside it (one entry in two folders): it stays aside for the day-old
// sweep, and the swap's mark is settled.
TEST_F(BundleImport, ASwapCutShortPutsNothingBackOfAnEntryThatLivesInAFolderAgain)
{
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	for (const TCHAR* LivesIn : {TEXT("Props"), TEXT("Moved")})
	{
		SCOPED_TRACE(U8(LivesIn));
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(LibraryDir, TEXT("Assets")), false, true);
		IFileManager::Get().DeleteDirectory(*ImportTemp(), false, true);
		FZellvaneEntry Local = MakeEntry(TEXT("Chair"), Id);
		Local.Description = TEXT("set aside");
		const FZellvaneEntryPtr Chair = AddEntry(Local, MakeNoisePng(48));
		ASSERT_TRUE(Chair.IsValid());
		const FString Place = Chair->EntryFolder;
		const FString Trash = FPaths::Combine(ImportTemp(), TEXT("trash_0F4C2A9E81B34F7D9A1C55E2D8B0C3AA"));
		const FString Unpacked = FPaths::Combine(ImportTemp(), TEXT("1A2B3C4D5E6F708192A3B4C5D6E7F809"), TEXT("Chair__AB12CD34"));
		const FString Mark = FPaths::Combine(ImportTemp(),
			ZellvaneWorkMarker::MarkedName(TEXT("swap_00000000000000000000000000000001"), TEXT(".json"), FPlatformProcess::ComputerName(), 0x7FFFFFF0u, 0));
		IFileManager::Get().MakeDirectory(*ImportTemp(), true);
		ASSERT_TRUE(IFileManager::Get().Move(*Trash, *Place));
		WriteText(FPaths::Combine(Unpacked, TEXT("entry.json")), TEXT("{}"));
		WriteText(FPaths::Combine(FPaths::GetPath(Unpacked), ZellvaneWorkMarker::MarkerName(FPlatformProcess::ComputerName(), 0x7FFFFFF0u, 0)), TEXT("marker"));
		WriteText(Mark, FString::Printf(TEXT("{\"incoming\": \"%s\", \"target\": \"%s\", \"aside\": [{\"place\": \"%s\", \"trash\": \"%s\"}]}"), *Unpacked, *Place,
							*Place, *FPaths::GetCleanFilename(Trash)));
		FZellvaneEntry Again = MakeEntry(TEXT("Chair"), Id, LivesIn);
		Again.Description = TEXT("imported again");
		ASSERT_TRUE(AddEntry(Again, MakeNoisePng(48)).IsValid());

		FLogCapture Log;
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
		const TArray<FString> Folders = ZellvaneSubsystem::FindEntryFoldersOfId(LibraryDir, Id);
		ASSERT_EQ(Folders.Num(), 1) << U8(FString::Join(Folders, TEXT(", ")));
		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Id);
		ASSERT_TRUE(Listed.IsValid());
		EXPECT_EQ(Listed->Description, TEXT("imported again"));
		EXPECT_EQ(CountEntriesWithId(Id), 1);
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Trash, TEXT("entry.json")))) << "kept aside, not thrown away";
		EXPECT_FALSE(FPaths::FileExists(Mark));
		EXPECT_TRUE(Log.Contains(TEXT("had set aside is not put back to")));
	}
}

// The swap of a bundle import cut short, settled at a start, whose mark (outside input: any editor, of any version, or a
// hand) gives the folder it set aside a place: the folder goes back only where its own record says it belongs (a
// folder named as the entry folders of the record's id are), and never by making a folder whose name differs only in
// case from one that is there. Otherwise it stays aside, said as a warning; a mark whose folder's record did not read
// stays for the next start.
TEST_F(BundleImport, ASwapCutShortPutsAFolderBackOnlyWhereItsOwnRecordSaysItBelongs)
{
	const FString ChairId = TEXT("0F4C2A9E81B34F7D9A1C55E2D8B0C3AA");
	struct FCase
	{
		const char* Name;
		// The place the mark gives, below "Assets".
		const TCHAR* Place;
		// The set-aside folder's record is damaged.
		bool bRecordDamaged;
		bool bPutBack;
		bool bMarkStays;
		const TCHAR* Warning;
	};
	const FCase Cases[] = {
		{"its own place", TEXT("Props/Chair__0F4C2A9E"), false, true, false, nullptr},
		{"another entry's folder, but for the case of a letter", TEXT("Props/Lamp__5e6f7A8b"), false, false, false, TEXT("whose folder that is not")},
		{"a folder named for another id", TEXT("Props/Chair__5E6F7A8B"), false, false, false, TEXT("whose folder that is not")},
		{"its own name in a category spelt otherwise", TEXT("props/Chair__0F4C2A9E"), false, false, true, TEXT("differs only in case from")},
		{"a record that does not read", TEXT("Props/Chair__0F4C2A9E"), true, false, true, TEXT("its record cannot be read")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(LibraryDir, TEXT("Assets")), false, true);
		IFileManager::Get().DeleteDirectory(*ImportTemp(), false, true);
		const FZellvaneEntryPtr Lamp = AddEntry(MakeEntry(TEXT("Lamp"), TEXT("5e6f7a8b000000000000000000000000")), MakeNoisePng(48));
		ASSERT_TRUE(Lamp.IsValid());
		ASSERT_EQ(FPaths::GetCleanFilename(Lamp->EntryFolder), TEXT("Lamp__5e6f7a8b"));
		FZellvaneEntry Local = MakeEntry(TEXT("Chair"), ChairId);
		Local.Description = TEXT("set aside");
		const FZellvaneEntryPtr Chair = AddEntry(Local, MakeNoisePng(48));
		ASSERT_TRUE(Chair.IsValid());
		const FString Trash = FPaths::Combine(ImportTemp(), TEXT("trash_0F4C2A9E81B34F7D9A1C55E2D8B0C3AA"));
		const FString Unpacked = FPaths::Combine(ImportTemp(), TEXT("1A2B3C4D5E6F708192A3B4C5D6E7F809"), TEXT("Chair__0F4C2A9E"));
		const FString Mark = FPaths::Combine(ImportTemp(),
			ZellvaneWorkMarker::MarkedName(TEXT("swap_00000000000000000000000000000001"), TEXT(".json"), FPlatformProcess::ComputerName(), 0x7FFFFFF0u, 0));
		IFileManager::Get().MakeDirectory(*ImportTemp(), true);
		ASSERT_TRUE(IFileManager::Get().Move(*Trash, *Chair->EntryFolder));
		if (Case.bRecordDamaged)
		{
			WriteText(FPaths::Combine(Trash, TEXT("entry.json")), TEXT("{\"id\": "));
		}
		WriteText(FPaths::Combine(Unpacked, TEXT("entry.json")), TEXT("{}"));
		WriteText(FPaths::Combine(FPaths::GetPath(Unpacked), ZellvaneWorkMarker::MarkerName(FPlatformProcess::ComputerName(), 0x7FFFFFF0u, 0)), TEXT("marker"));
		const FString Place = FPaths::Combine(LibraryDir, TEXT("Assets"), Case.Place);
		// An older version's mark: no target, so the unpacked folder alone says the swap was cut short.
		WriteText(Mark, FString::Printf(TEXT("{\"incoming\": \"%s\", \"aside\": [{\"place\": \"%s\", \"trash\": \"%s\"}]}"), *Unpacked, *Place,
							*FPaths::GetCleanFilename(Trash)));
		const TArray<FString> Before = FoldersBelow(FPaths::Combine(LibraryDir, TEXT("Assets")));

		FLogCapture Log;
		FZellvaneBundleSwap::SettleInterrupted(LibraryDir);
		EXPECT_EQ(FPaths::FileExists(FPaths::Combine(Place, TEXT("entry.json"))), Case.bPutBack);
		EXPECT_EQ(FPaths::DirectoryExists(Trash), !Case.bPutBack) << "a folder not put back stays aside, whole";
		EXPECT_EQ(FPaths::FileExists(Mark), Case.bMarkStays);
		if (!Case.bPutBack)
		{
			EXPECT_EQ(FoldersBelow(FPaths::Combine(LibraryDir, TEXT("Assets"))), Before) << "no folder made";
			EXPECT_TRUE(Log.Contains(Case.Warning)) << U8(Case.Warning);
			EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Lamp->EntryFolder, TEXT("entry.json"))));
		}
	}
}

// The day-old sweep of "_import_zip_tmp" leaves what a swap mark names to the mark's settlement, and a folder set aside
// that holds the only record of an entry the library does not list elsewhere; a replaced copy of a listed entry goes.
TEST_F(BundleImport, TheSweepKeepsWhatASwapNamesAndTheLastFolderOfAnEntry)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Listed = AddEntry(MakeEntry(TEXT("Lamp"), TEXT("5E6F7A8B00000000000000000000000C")), MakeNoisePng(48));
	ASSERT_TRUE(Listed.IsValid());
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* RecordId;
		bool bNamedBySwap;
		bool bKept;
	};
	const FCase Cases[] = {
		{TEXT("trash_11111111111111111111111111111111"), TEXT("5E6F7A8B00000000000000000000000C"), false, false},
		{TEXT("trash_22222222222222222222222222222222"), TEXT("0F4C2A9E00000000000000000000000D"), false, true},
		{TEXT("trash_33333333333333333333333333333333"), TEXT("5E6F7A8B00000000000000000000000C"), true, true},
		{TEXT("44444444444444444444444444444444"), nullptr, true, true},
	};
	FString Aside;
	for (const FCase& Case : Cases)
	{
		const FString Folder = FPaths::Combine(ImportTemp(), Case.Name);
		FZellvaneEntry Kept = MakeEntry(TEXT("Old"), Case.RecordId ? Case.RecordId : TEXT("-"));
		Kept.EntryFolder = Folder;
		WriteText(FPaths::Combine(Folder, TEXT("x.bin")), TEXT("x"));
		FString Error;
		FDateTime Time;
		int64 Size;
		if (Case.RecordId)
		{
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Kept, Error, Time, Size)) << U8(Error);
		}
		ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Folder, FDateTime::UtcNow() - FTimespan::FromHours(30.0)));
		if (Case.bNamedBySwap)
		{
			Aside += FString::Printf(TEXT("%s{\"place\": \"%s\", \"trash\": \"%s\"}"), Aside.IsEmpty() ? TEXT("") : TEXT(", "),
				*FPaths::Combine(LibraryDir, TEXT("Assets"), TEXT("Props"), TEXT("Gone__0F4C2A9E")), Case.Name);
		}
	}
	// The mark of another machine's swap still under way, whose unpacked folder is the last case's.
	WriteText(FPaths::Combine(ImportTemp(), ZellvaneWorkMarker::MarkedName(TEXT("swap_00000000000000000000000000000002"), TEXT(".json"), TEXT("another-host.example"), 4242, 0)),
		FString::Printf(TEXT("{\"incoming\": \"%s\", \"aside\": [%s]}"), *FPaths::Combine(ImportTemp(), Cases[3].Name, TEXT("Gone__0F4C2A9E")), *Aside));

	FString Error;
	ASSERT_TRUE(Import(MakeBundle(MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000A")), TEXT("Chair")), Error)) << U8(Error);
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FPaths::DirectoryExists(FPaths::Combine(ImportTemp(), Case.Name)), Case.bKept) << U8(Case.Name);
	}
	EXPECT_TRUE(Manager.FindEntryById(Listed->Id).IsValid());
}

namespace
{
	// The computer's own name again when a test that plays other machines ends, however it ends.
	struct FComputerNameReset
	{
		~FComputerNameReset() { FPlatformProcessTestHooks::SetComputerName(FString()); }
	};

	std::string ReadWhole(const std::filesystem::path& Path)
	{
		std::ifstream In(Path, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
	}
}

// A bundle import over an entry names the entry in its mark in the library while it swaps the entry's folders. Another
// editor that finds that mark (here this process under another computer name, given what the import wrote) lists the
// entry as being changed and refuses to pack or delete it.
TEST_F(BundleImport, AnotherEditorSeesABundleImportOverAnEntryInFlight)
{
	FComputerNameReset NameReset;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	ASSERT_TRUE(AddEntry(MakeEntry(TEXT("Chair"), Id), MakeNoisePng(48)).IsValid());
	const FString ZipPath = MakeBundle(MakeEntry(TEXT("Chair"), Id), TEXT("Chair"));
	const std::filesystem::path Staging = TCHAR_TO_UTF8(*ImportTemp());
	const std::filesystem::path Busy = TCHAR_TO_UTF8(*FZellvaneLibraryLock::WorkMarksFolder(LibraryDir));
	FPlatformProcessTestHooks::SetComputerName(TEXT("李四"));
	std::string SeenInSwap;
	std::filesystem::path SeenMark;
	{
		FFaultInjectingPlatformFile Layer;
		// Before each change of the import, a look past the layer (nothing may go through it here): once a folder of
		// the entry is set aside, what the library's marks of work in flight say.
		TFunction<void()> Look;
		Look = [&]() {
			std::error_code Error;
			bool bSwapping = false;
			for (const auto& Item : std::filesystem::directory_iterator(Staging, Error))
			{
				bSwapping |= Item.path().filename().string().rfind("trash_", 0) == 0;
			}
			for (const auto& Item : std::filesystem::directory_iterator(Busy, Error))
			{
				if (bSwapping && SeenInSwap.empty() && Item.path().extension() != ".tmp")
				{
					SeenMark = Item.path();
					SeenInSwap = ReadWhole(Item.path());
				}
			}
			Layer.RunAtNthMutation(1, Look);
		};
		Layer.RunAtNthMutation(1, Look);
		FString Error;
		ASSERT_TRUE(Import(ZipPath, Error)) << U8(Error);
		Layer.RunAtNthMutation(0, nullptr);
	}
	ASSERT_FALSE(SeenInSwap.empty()) << "the import had no mark in the library while it swapped the entry's folders";
	EXPECT_NE(SeenInSwap.find(TCHAR_TO_UTF8(*(TEXT("saving=") + Id + TEXT(" Assets/Props/Chair__AB12CD34")))), std::string::npos) << SeenInSwap;

	// That moment, seen by an editor of another machine.
	std::ofstream(SeenMark, std::ios::binary) << SeenInSwap;
	FPlatformProcessTestHooks::SetComputerName(TEXT("张三"));
	FLogCapture Log;
	ZellvaneCommands::HandleVerifyLibrary();
	EXPECT_TRUE(Log.Contains(TEXT("  BEING CHANGED  \"Chair\": another editor is writing it now (process ")));
	EXPECT_FALSE(Log.Contains(TEXT("ALL COMPLETE")));
	FString Error;
	const FString Zip = FPaths::Combine(RootDir, TEXT("Chair-again.zip"));
	EXPECT_FALSE(Manager.ExportEntryToZip(*Manager.FindEntryById(Id), Zip, Error));
	EXPECT_TRUE(Error.Contains(TEXT("Another editor is saving into this entry's folder"))) << U8(Error);
	EXPECT_FALSE(FPaths::FileExists(Zip));
	EXPECT_FALSE(Manager.DeleteEntry(*Manager.FindEntryById(Id)));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Manager.FindEntryById(Id)->EntryFolder, TEXT("entry.json"))));
}

// A bundle import waits for the library's lock as saves and edits do: while an editor of another machine reorganises
// the library, an import over an entry is refused with that editor named, before anything is unpacked, and the entry
// stays as it was.
TEST_F(BundleImport, ABundleImportWaitsWhileAnotherEditorHoldsTheLibraryLock)
{
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	FZellvaneEntry Local = MakeEntry(TEXT("Chair"), Id);
	Local.Description = TEXT("oiled oak");
	const FZellvaneEntryPtr Chair = AddEntry(Local, MakeNoisePng(48));
	ASSERT_TRUE(Chair.IsValid());
	const FString Record = FPaths::Combine(Chair->EntryFolder, TEXT("entry.json"));
	const TArray<uint8> Before = LoadBytes(Record);
	FZellvaneProcessMark Li;
	Li.Host = TEXT("李四");
	Li.ProcessId = 4242;
	WriteText(FZellvaneLibraryLock::LockFilePath(LibraryDir), Li.ToText() + TEXT("operation=Oxtarra.DedupeLibrary\nsince=2026-01-02T03:04:05Z\n"));

	FString Error;
	EXPECT_FALSE(Import(MakeBundle(MakeEntry(TEXT("Chair"), Id), TEXT("Chair")), Error));
	EXPECT_TRUE(Error.Contains(TEXT("Another editor is reorganising this library (process 4242 on 李四, Oxtarra.DedupeLibrary"))) << U8(Error);
	EXPECT_EQ(LoadBytes(Record), Before);
	EXPECT_TRUE(ImportTempFolders().IsEmpty());
}

// Another editor imported a bundle of Chair into its bundle's category ("Moved") and ended a moment before this
// editor's import of Chair into "Props" claimed the entry: this editor's list does not know that folder, and the
// folder it listed is where it was. The import claims the id before it looks for the entry, and what it finds then
// includes the record that editor noted: the bundle replaces that folder, and the id lives in one folder (the two
// imports once each put it in their own).
TEST_F(BundleImport, AnImportAfterAnotherEditorsImportOfTheEntryReplacesThatFolder)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	AddEntry(MakeEntry(TEXT("Table"), TEXT("1111111100000000000000000000000F")), MakeNoisePng(48));
	FZellvaneEntry Theirs = MakeEntry(TEXT("Chair"), Id, TEXT("Moved"));
	Theirs.Description = TEXT("imported by the other editor");
	Theirs.EntryFolder = Manager.MakeEntryFolderPath(Theirs.Category, Theirs.DisplayName, Id);
	WriteText(FPaths::Combine(Theirs.EntryFolder, Theirs.Files[0].FileNameInEntry), TEXT("data"));
	FString Error;
	FDateTime Time;
	int64 Size;
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Theirs, Error, Time, Size)) << U8(Error);
	const FString Notes = FPaths::Combine(ZellvaneChangeNotes::FolderOf(LibraryDir), ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("otherbox"), 4242, 5260000000));
	WriteText(Notes, FString::Printf(TEXT("e\t%s\t%s\n"), *Id, *FPaths::Combine(Theirs.EntryFolder.RightChop(LibraryDir.Len() + 1), TEXT("entry.json"))));
	ASSERT_FALSE(Manager.FindEntryById(Id).IsValid()) << "this editor has not taken up that import yet";

	ASSERT_TRUE(Import(MakeBundle(MakeEntry(TEXT("Chair"), Id), TEXT("Chair")), Error)) << U8(Error);
	const TArray<FString> Folders = ZellvaneSubsystem::FindEntryFoldersOfId(LibraryDir, Id);
	EXPECT_EQ(Folders.Num(), 1) << U8(FString::Join(Folders, TEXT(", ")));
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Theirs.EntryFolder, TEXT("entry.json")))) << "the other editor's folder is replaced";
	EXPECT_EQ(CountEntriesWithId(Id), 1);
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Id);
	ASSERT_TRUE(Listed.IsValid());
	EXPECT_EQ(Listed->Description, TEXT("imported by the other editor")) << "its notes are kept where the bundle has none";
}

// A bundle import names no entry in its mark while it unpacks, and the entry it replaces once it commits. Where that
// rewrite of the mark cannot be written, the mark still says that the import protects no entry: the import once went
// on and swapped the entry all the same. It stops before it touches the entry, which stays as it was, and leaves
// nothing unpacked and no mark behind.
TEST_F(BundleImport, AnImportWhoseMarkCannotNameTheEntryLeavesItAlone)
{
	class FMarkStaysNarrowed : public FFaultInjectingPlatformFile
	{
	public:
		explicit FMarkStaysNarrowed(const FString& InMark) : Mark(InMark) {}

		// Once the mark names no entry, it is written no more.
		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			FString Text;
			if (FPaths::IsSamePath(Filename, Mark) && FFileHelper::LoadFileToString(Text, Filename) && Text.EndsWith(TEXT("items=0\n")))
			{
				++Refused;
				return nullptr;
			}
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		const FString Mark;
		int32 Refused = 0;
	};
	const FString Id = TEXT("AB12CD3400000000000000000000000A");
	FZellvaneEntry Local = MakeEntry(TEXT("Chair"), Id);
	Local.Description = TEXT("oiled oak");
	const FZellvaneEntryPtr Chair = AddEntry(Local, MakeNoisePng(48));
	ASSERT_TRUE(Chair.IsValid());
	const FString Folder = Chair->EntryFolder;
	const FString Record = FPaths::Combine(Folder, TEXT("entry.json"));
	const TArray<uint8> Before = LoadBytes(Record);
	const FString ZipPath = MakeBundle(MakeEntry(TEXT("Chair"), Id), TEXT("Chair"));
	const FString Mark = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(FZellvaneLibraryLock::LibraryKey(LibraryDir)), FZellvaneProcessMark::Current().ToName());

	FString Error;
	{
		FMarkStaysNarrowed Layer(Mark);
		EXPECT_FALSE(Import(ZipPath, Error));
		EXPECT_GT(Layer.Refused, 0);
	}
	EXPECT_TRUE(Error.Contains(TEXT("could not be written again to name the entry it replaces, so other editors would not know to leave that entry alone")))
		<< U8(Error);
	EXPECT_EQ(LoadBytes(Record), Before);
	EXPECT_EQ(FZellvaneManager::Get().FindEntryById(Id)->EntryFolder, Folder);
	EXPECT_EQ(CountEntriesWithId(Id), 1);
	EXPECT_TRUE(ImportTempFolders().IsEmpty());
	EXPECT_FALSE(FPaths::FileExists(Mark));
}
