#include "ChangeNoteAppends.h"
#include "LibraryStore/OneLibraryTestEnvironment.h"

#include "ZellvaneChangeNotes.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"

#include <atomic>
#include <unistd.h>

// Another editor's notes of what it changed in the library, as this editor takes them up.
class FChangeNotesTest : public FOneLibraryTestEnvironment
{
protected:
	void SetUp() override
	{
		FOneLibraryTestEnvironment::SetUp();
		Chair.Id = TEXT("AAAAAAAA000000000000000000000001");
		Chair.DisplayName = TEXT("Chair");
		Chair.Category = TEXT("Props");
		Chair.Description = TEXT("as listed");
		Chair.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Chair.Category, Chair.DisplayName, Chair.Id);
		Write(Chair);
		FZellvaneManager::Get().RefreshLibrary();
		Relative = Chair.EntryFolder.RightChop(LibraryDir.Len() + 1) + TEXT("/entry.json");
	}

	static void Write(const FZellvaneEntry& Entry)
	{
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}

	// The notes file of an editor on another machine.
	FString OtherEditorsNotes() const
	{
		return FPaths::Combine(ZellvaneChangeNotes::FolderOf(LibraryDir), ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), 4242, 5260000000));
	}

	void AppendNotes(const FString& Text) const
	{
		const FString Path = OtherEditorsNotes();
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append));
	}

	static FString OwnNotes(const FString& Library) { return FChangeNoteAppends::OwnNotes(Library); }
	static int32 CountRecordNotes(const FString& NotesFile) { return FChangeNoteAppends::CountRecordNotes(NotesFile); }

	static FString ListedDescription()
	{
		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(TEXT("AAAAAAAA000000000000000000000001"));
		return Listed.IsValid() ? Listed->Description : FString(TEXT("<not listed>"));
	}

	FZellvaneEntry Chair;
	FString Relative;
};

// What a note names is outside input: only a whole line naming a record below the library's "Assets" is taken up,
// by looking at that record on disk.
TEST_F(FChangeNotesTest, OnlyWholeLinesNamingARecordBelowAssetsAreTakenUp)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Chair.Description = TEXT("changed by the other editor");
	Write(Chair);
	const FString Id = Chair.Id;
	const TCHAR* const Refused[] = {
		TEXT("../Library/%s"),
		TEXT("/%s"),
		TEXT("Assets/../%s"),
		TEXT("Assets\\Props\\%s"),
		TEXT("Thumbnails/entry.json"),
		TEXT("Assets/Props/Chair__AAAAAAAA/thumbnail.png"),
	};
	for (const TCHAR* Path : Refused)
	{
		AppendNotes(FString::Printf(TEXT("e\t%s\t%s\n"), *Id, *FString::Printf(Path, *Relative)));
	}
	AppendNotes(TEXT("x\tnothing\n\n"));
	AppendNotes(FString::Printf(TEXT("e\t%s\t%s"), *Id, *Relative));
	EXPECT_FALSE(Manager.ApplyOtherEditorsChanges());
	EXPECT_EQ(ListedDescription(), TEXT("as listed")) << "a line not yet ended is not taken";

	AppendNotes(TEXT("\n"));
	EXPECT_TRUE(Manager.ApplyOtherEditorsChanges());
	EXPECT_EQ(ListedDescription(), TEXT("changed by the other editor"));
	EXPECT_FALSE(Manager.ApplyOtherEditorsChanges()) << "read once";

	// Noted again with nothing changed since: one look at the record, no change.
	AppendNotes(FString::Printf(TEXT("e\t%s\t%s\n"), *Id, *Relative));
	EXPECT_FALSE(Manager.ApplyOtherEditorsChanges());
}

// The notes of an editor that no longer writes go once they have had ten minutes to be read, whichever editor
// finds them, also one that has followed them: of this machine once its process is gone, of another machine once its
// file has not been written for that long (its process id means nothing here). Those of a running editor of this
// machine, young ones, and files that are not notes stay.
TEST_F(FChangeNotesTest, NotesOfAnEditorThatNoLongerWritesAreRemovedOnceStale)
{
	uint32 Ended = 0;
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/true"), TEXT(""), false, true, true, &Ended, 0, nullptr, nullptr);
	FPlatformProcess::WaitForProc(Handle);
	FPlatformProcess::CloseProc(Handle);
	const FString Folder = ZellvaneChangeNotes::FolderOf(LibraryDir);
	const FString Host = FPlatformProcess::ComputerName();
	const uint32 Running = (uint32)getppid();
	const uint32 Own = FPlatformProcess::GetCurrentProcessId();
	const struct
	{
		FString Name;
		double AgeMinutes;
		bool bKept;
	} Cases[] = {
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), Host, Ended, 0), 11.0, false},
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), Host, Ended, 0) + TEXT(".log"), 11.0, true},
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), Host, Ended + 1000000, 1), 5.0, true},
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), Host, Running, 0), 60.0, true},
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), Ended, 0), 600.0, false},
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), Own, 0), 11.0, false},
		{ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), Ended, 2), 5.0, true},
		{ZellvaneWorkMarker::MarkedName(TEXT("notes"), TEXT(".log"), Host, Ended, 0), 11.0, true},
	};
	for (const auto& Case : Cases)
	{
		WriteText(FPaths::Combine(Folder, Case.Name), TEXT("i\t100\n"));
	}
	FZellvaneManager::Get().ApplyOtherEditorsChanges();
	for (const auto& Case : Cases)
	{
		ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*FPaths::Combine(Folder, Case.Name), FDateTime::UtcNow() - FTimespan::FromMinutes(Case.AgeMinutes)));
	}
	FZellvaneManager::Get().ApplyOtherEditorsChanges();
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FPaths::FileExists(FPaths::Combine(Folder, Case.Name)), Case.bKept) << TCHAR_TO_UTF8(*Case.Name);
	}
}

// A note names a path; the list's entry is the one at its own record. Another spelling of that record's name or
// folder, or a way to it through a link, neither takes the entry out of the list nor puts it there again under the
// other path.
TEST_F(FChangeNotesTest, ANoteNamingAListedRecordAnotherWayLeavesTheListingAsItIs)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Alias = FPaths::Combine(LibraryDir, TEXT("Assets/Alias"));
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*FPaths::GetPath(Chair.EntryFolder)), TCHAR_TO_UTF8(*Alias)), 0);
	FZellvaneEntry OnDisk = Chair;
	OnDisk.Description = TEXT("changed on disk");
	Write(OnDisk);
	const FString Folder = FPaths::GetCleanFilename(Chair.EntryFolder);
	const FString Ways[] = {
		FPaths::GetPath(Relative) + TEXT("/ENTRY.JSON"),
		TEXT("Assets/PROPS/") + Folder + TEXT("/entry.json"),
		TEXT("Assets/Alias/") + Folder + TEXT("/entry.json"),
	};
	for (const FString& Way : Ways)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(*Way));
		AppendNotes(FString::Printf(TEXT("e\t%s\t%s\n"), *Chair.Id, *Way));
		Manager.ApplyOtherEditorsChanges();
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Chair.Id);
		ASSERT_TRUE(Listed.IsValid()) << "still listed";
		EXPECT_EQ(Listed->EntryFolder, Chair.EntryFolder);
		EXPECT_EQ(Listed->Description, TEXT("as listed"));
	}
	EXPECT_EQ(Manager.GetEntries().Num(), 1);
}

// A change is noted in the library it was made in, as it is made: a switch right after it neither loses the note
// nor writes it into the library when switching (where the self-test, say, promises to change nothing), and a
// record written in the first library after the switch is still noted there.
TEST_F(FChangeNotesTest, EachChangeIsNotedInItsOwnLibraryWhenItIsMade)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Second = FPaths::Combine(RootDir, TEXT("Second"));
	IFileManager::Get().MakeDirectory(*Second, true);
	Manager.AddLibrary(TEXT("Second"), Second);
	const FString Notes = OwnNotes(LibraryDir);
	const int32 Before = CountRecordNotes(Notes);
	ASSERT_TRUE(Manager.ToggleFavorite(*Manager.FindEntryById(Chair.Id)));
	EXPECT_EQ(CountRecordNotes(Notes), Before + 1) << "noted with the change";
	EXPECT_FALSE(ZellvaneChangeNotes::HasPending());

	ASSERT_TRUE(Manager.SetActiveLibrary(TEXT("Second")));
	EXPECT_EQ(CountRecordNotes(Notes), Before + 1) << "the switch notes nothing more";
	EXPECT_EQ(CountRecordNotes(OwnNotes(Second)), 0);
	Chair.Description = TEXT("written late");
	Write(Chair);
	EXPECT_EQ(CountRecordNotes(Notes), Before + 2);
	EXPECT_EQ(CountRecordNotes(OwnNotes(Second)), 0);
}

// A line that does not end (another editor cut off while writing it, or damage) is read once: later looks read
// only what was added, and a line past the longest note is passed over up to its end.
TEST_F(FChangeNotesTest, ALineWithoutAnEndIsReadOnce)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	AppendNotes(FString::ChrN(200 * 1024, TEXT('x')));
	EXPECT_FALSE(Manager.ApplyOtherEditorsChanges());
	{
		FFaultInjectingPlatformFile Files;
		EXPECT_FALSE(Manager.ApplyOtherEditorsChanges());
		EXPECT_EQ(Files.GetCount(EFileFault::OpenRead), 0) << "nothing new to read";
	}
	Chair.Description = TEXT("changed by the other editor");
	Write(Chair);
	AppendNotes(FString::Printf(TEXT("still the long line\ne\t%s\t%s\n"), *Chair.Id, *Relative));
	EXPECT_TRUE(Manager.ApplyOtherEditorsChanges());
	EXPECT_EQ(ListedDescription(), TEXT("changed by the other editor"));
}

// An append cut short (a full disk, a share gone) leaves part of a line without its end; the next note this editor
// writes begins on a line of its own, so another editor reads it rather than a line joined to the piece and passed
// over with it.
TEST_F(FChangeNotesTest, TheNoteAfterAnAppendCutShortIsReadOnALineOfItsOwn)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString JsonPath = FPaths::Combine(Chair.EntryFolder, TEXT("entry.json"));
	// What the notes said before already names the record: only what follows is passed on.
	const int32 NotedBefore = ReadText(OwnNotes(LibraryDir)).Len();
	{
		FFaultInjectingPlatformFile Files;
		Files.SetFreeSpace(10);
		ZellvaneChangeNotes::NoteEntryRecord(Chair.Id, JsonPath);
		ASSERT_EQ(Files.GetFreeSpace(), 0) << "the append was cut short";
	}
	Chair.Description = TEXT("changed after the cut");
	Write(Chair);
	// This editor's notes as another editor finds them.
	AppendNotes(ReadText(OwnNotes(LibraryDir)).Mid(NotedBefore));
	EXPECT_TRUE(Manager.ApplyOtherEditorsChanges());
	EXPECT_EQ(ListedDescription(), TEXT("changed after the cut"));
}

// The notes folder as a link out of the library (to a folder of the user's, another library's notes) is not
// written through, read or cleaned up.
TEST_F(FChangeNotesTest, ANotesFolderThatLeadsOutOfTheLibraryIsLeftAlone)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Folder = ZellvaneChangeNotes::FolderOf(LibraryDir);
	const FString Outside = FPaths::Combine(RootDir, TEXT("Outside"));
	const FString Theirs = FPaths::Combine(Outside, FPaths::GetCleanFilename(OtherEditorsNotes()));
	Chair.Description = TEXT("changed by the other editor");
	Write(Chair);
	WriteText(Theirs, FString::Printf(TEXT("e\t%s\t%s\n"), *Chair.Id, *Relative));
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Theirs, FDateTime::UtcNow() - FTimespan::FromMinutes(30.0)));
	IFileManager::Get().DeleteDirectory(*Folder, false, true);
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*Outside), TCHAR_TO_UTF8(*Folder)), 0);

	FLogCapture Log;
	ASSERT_TRUE(Manager.ToggleFavorite(*Manager.FindEntryById(Chair.Id)));
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Outside, FPaths::GetCleanFilename(OwnNotes(LibraryDir))))) << "not written through";
	EXPECT_FALSE(Manager.ApplyOtherEditorsChanges());
	EXPECT_EQ(ListedDescription(), TEXT("as listed")) << "not read";
	EXPECT_TRUE(FPaths::FileExists(Theirs)) << "not cleaned up";
	EXPECT_EQ(Log.Count(TEXT("is a link that leads out of the library")), 1);
}

// The index another editor notes it writes is told by its size and its file time together: a note of the size alone
// (as older editors wrote), or of another time, does not make a change of the index its write.
TEST_F(FChangeNotesTest, AnIndexChangeIsExplainedByTheSizeAndTimeNotedTogether)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Index = Manager.GetLibraryIndexFilePath();
	const struct
	{
		bool bTimeNoted;
		double NotedSecondsOff;
		bool bExplained;
	} Cases[] = {
		{false, 0.0, false},
		{true, 5.0, false},
		{true, 0.0, true},
	};
	int32 Size = 1000;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.NotedSecondsOff);
		const FDateTime Time(2026, 3, 1, 10, 0, ++Size % 60);
		const long long NotedTicks = (Time + FTimespan::FromSeconds(Case.NotedSecondsOff)).GetTicks();
		AppendNotes(Case.bTimeNoted ? FString::Printf(TEXT("i\t%d\t%lld\n"), Size, NotedTicks) : FString::Printf(TEXT("i\t%d\n"), Size));
		WriteText(Index, FString::ChrN(Size, TEXT('x')));
		ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Index, Time));
		EXPECT_EQ(Manager.IsLibraryIndexChangeExplained(), Case.bExplained);
	}
}

// Another editor moves the chair to a new category while this editor's scan walks the library: after the walk has
// listed "Assets" and before it lists "Props". The walk finds the chair in neither (the scan once left it unlisted, and
// a bundle import of it made it a second folder); the note the other editor wrote after its move lists it where it is.
TEST_F(FChangeNotesTest, AnEntryMovedWhileTheScanWalksIsListedWhereItWentByItsNote)
{
	class FMoveWhileWalked : public FFaultInjectingPlatformFile
	{
	public:
		FMoveWhileWalked(const FString& InWatched, TFunction<void(IPlatformFile&)> InMove) : Watched(InWatched), Move(MoveTemp(InMove)) {}

		bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override
		{
			if (FPaths::IsSamePath(Directory, Watched) && !bMoved.exchange(true))
			{
				Move(*GetLowerLevel());
			}
			return FFaultInjectingPlatformFile::IterateDirectory(Directory, Visitor);
		}

		std::atomic<bool> bMoved = false;

	private:
		const FString Watched;
		const TFunction<void(IPlatformFile&)> Move;
	};

	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Props = FPaths::GetPath(Chair.EntryFolder);
	const FString Moved = FPaths::Combine(FPaths::GetPath(Props), TEXT("Moved"));
	const FString MovedFolder = FPaths::Combine(Moved, FPaths::GetCleanFilename(Chair.EntryFolder));
	{
		FMoveWhileWalked Walked(Props, [&](IPlatformFile& Lower) {
			ASSERT_TRUE(Lower.CreateDirectory(*Moved));
			ASSERT_TRUE(Lower.MoveFile(*MovedFolder, *Chair.EntryFolder));
			Chair.Category = TEXT("Moved");
			Chair.EntryFolder = MovedFolder;
			Write(Chair);
			AppendNotes(FString::Printf(TEXT("e\t%s\t%s\n"), *Chair.Id, *(MovedFolder.RightChop(LibraryDir.Len() + 1) + TEXT("/entry.json"))));
		});
		Manager.RefreshLibrary();
		ASSERT_TRUE(Walked.bMoved) << "the walk did not come to Props";
	}
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Chair.Id);
	ASSERT_TRUE(Listed.IsValid()) << "the chair is missing from the list";
	EXPECT_TRUE(FPaths::IsSamePath(Listed->EntryFolder, MovedFolder)) << TCHAR_TO_UTF8(*Listed->EntryFolder);
	EXPECT_EQ(Listed->Category, TEXT("Moved"));
}

// This editor's scan reads the chair, finds a thumbnail.png in its folder not yet in its record, and records it; right
// before that write, another editor writes its notes into the chair's record. The record keeps the other editor's
// notes (the scan's write once went over them with the record it had read a moment before); the picture is recorded
// at a later scan, once the entry has been read again.
TEST_F(FChangeNotesTest, ThePictureAScanFindsNeverWritesOverARecordWrittenSinceItWasRead)
{
	class FBeforeRecordWrite : public FFaultInjectingPlatformFile
	{
	public:
		FBeforeRecordWrite(const FString& InFolder, TFunction<void()> InAction) : Folder(InFolder), Action(MoveTemp(InAction)) {}

		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override
		{
			const FString Path(Filename);
			if (Action && FPaths::GetPath(Path) == Folder && Path.EndsWith(TEXT(".tmp")))
			{
				const TFunction<void()> Run = MoveTemp(Action);
				Action = nullptr;
				Run();
			}
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		bool HasRun() const { return !Action; }

	private:
		const FString Folder;
		TFunction<void()> Action;
	};

	FZellvaneManager& Manager = FZellvaneManager::Get();
	WriteText(FPaths::Combine(Chair.EntryFolder, TEXT("thumbnail.png")), TEXT("png"));
	const FString Record = FPaths::Combine(Chair.EntryFolder, TEXT("entry.json"));
	{
		FBeforeRecordWrite Other(Chair.EntryFolder, [this]() {
			Chair.Description = TEXT("the other editor's notes");
			Write(Chair);
		});
		Manager.RefreshLibrary();
		ASSERT_TRUE(Other.HasRun()) << "the scan did not record the picture";
	}
	FZellvaneEntry OnDisk;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, OnDisk));
	EXPECT_EQ(OnDisk.Description, TEXT("the other editor's notes"));
	Manager.RefreshLibrary();
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, OnDisk));
	EXPECT_EQ(OnDisk.Description, TEXT("the other editor's notes"));
	EXPECT_EQ(OnDisk.ThumbnailFile, Chair.EntryFolder.RightChop(LibraryDir.Len() + 1) + TEXT("/thumbnail.png"));
	EXPECT_EQ(ListedDescription(), TEXT("the other editor's notes"));
}
