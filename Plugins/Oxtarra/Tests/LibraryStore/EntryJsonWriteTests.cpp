/*
 * Checks how an entry's JSON file is written, replaced and guarded against changes made by others,
 * using real files under the test library folder. The fixture writes an entry and reads it back,
 * which gives the entry the folder, size and time that later saves compare with the disk. The
 * tests then alter the file, make platform calls fail or hold them midway, and look at the result,
 * the reason given and the bytes left behind. Some go through the manager, which refuses changed
 * or deleted entries, and others call the writing functions below it directly.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneEntryJsonOverMark.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/PlatformFileManager.h"
#include "JsonObjectConverter.h"
#include "Misc/FileHelper.h"
#include "Misc/Timespan.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class EntryJsonWrite : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		// Settings are loaded first and the root set afterwards, so the test folder is the root
		// that stands.
		FZellvaneSettings::Get().Load();
		FZellvaneSettings::Get().SetLibraryRoot(LibraryDir);
	}

	// Writes an entry the way a save would and reads it back the way a scan would.
	FZellvaneEntry WriteAndRead(const TCHAR* Name)
	{
		FZellvaneEntry Entry;
		Entry.Id = TEXT("0123456789ABCDEF0123456789ABCDEF");
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		FString Error;
		FDateTime Time;
		int64 Size = -1;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		// The entry read back is returned, not the one written, because the tests need the
		// EntryFolder, EntryJsonSize and EntryJsonTimestamp that reading fills in.
		FZellvaneEntry Read;
		EXPECT_TRUE(FZellvaneManager::ReadEntryJson(JsonPath(Entry), Read));
		return Read;
	}

	static FString JsonPath(const FZellvaneEntry& Entry) { return FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")); }

	static void ShiftFileTime(const FString& Path, double Seconds)
	{
		// Now is the file's own time, not the clock's, so the shift is exact relative to the stamp
		// and a negative one makes the file older.
		const FDateTime Now = IFileManager::Get().GetTimeStamp(*Path);
		IFileManager::Get().SetTimeStamp(*Path, Now + FTimespan::FromSeconds(Seconds));
	}
};

TEST_F(EntryJsonWrite, SavesTwiceInARowAfterARead)
{
	FZellvaneEntry Entry = WriteAndRead(TEXT("Chair"));
	Entry.Description = TEXT("第一次");
	EXPECT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(Entry));
	Entry.Description = TEXT("second, a little longer");
	// This passes only if the first save left its new time and size in Entry. The description
	// alone added nine UTF-8 bytes, so the stamps from the read no longer fit the file.
	EXPECT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(Entry)) << "the stamps come from this process's own write";
	FZellvaneEntry Again;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(JsonPath(Entry), Again));
	EXPECT_TRUE(Again.Description.Equals(TEXT("second, a little longer")));
	EXPECT_FALSE(FPaths::FileExists(ZellvaneWorkMarker::TemporaryPathFor(JsonPath(Entry))));
}

// A time kept to the second (the file system's, or a copying tool's) may be rounded either way and matches within a
// second; a time with a finer part is compared exactly, so that a rewrite within the same second is seen.
TEST_F(EntryJsonWrite, ChangeOnDiskIsRefusedByTimeAndSize)
{
	// ShiftSeconds moves the file's time after the entry was read, bToTheSecond first gives both
	// sides a whole-second time, and bGrow adds a byte. With a loaded time ending in 07 seconds, a
	// file at 07.5 is accepted and one at 08.5 is refused. A file 1.5 seconds older is refused
	// too, under the same "newer" wording.
	struct FCase
	{
		double ShiftSeconds;
		bool bToTheSecond;
		bool bGrow;
		bool bRefused;
		const TCHAR* Reason;
	};
	const FCase Cases[] = {
		{0.5, true, false, false, TEXT("")},
		{0.5, false, false, true, TEXT("entry.json on disk is newer: ")},
		{1.5, true, false, true, TEXT("entry.json on disk is newer: ")},
		{-1.5, false, false, true, TEXT("entry.json on disk is newer: ")},
		{0.0, false, true, true, TEXT("entry.json size changed (")},
	};
	for (const FCase& Case : Cases)
	{
		// A capture for each case lets the count of refusal lines below start from zero.
		FLogCapture Log;
		FZellvaneEntry Entry = WriteAndRead(TEXT("Lamp"));
		if (Case.bToTheSecond)
		{
			ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*JsonPath(Entry), FDateTime(2026, 3, 4, 5, 6, 7)));
			// The entry is read again to take over the whole-second time. With its earlier stamp
			// the save would be judged against the time of writing.
			ASSERT_TRUE(FZellvaneManager::ReadEntryJson(JsonPath(Entry), Entry));
		}
		if (Case.bGrow)
		{
			const FString Text = ReadText(JsonPath(Entry));
			WriteText(JsonPath(Entry), Text + TEXT(" "));
			// Putting the time back leaves the size as the only difference, so the refusal has to
			// name the size.
			IFileManager::Get().SetTimeStamp(*JsonPath(Entry), Entry.EntryJsonTimestamp);
		}
		if (Case.ShiftSeconds != 0.0)
		{
			ShiftFileTime(JsonPath(Entry), Case.ShiftSeconds);
		}
		// Taken after the file was altered, so the comparison below shows that a refused save
		// leaves the other writer's bytes alone.
		const FString Before = ReadText(JsonPath(Entry));
		Entry.Description = TEXT("edit");
		const bool bSaved = FZellvaneManager::Get().SaveEntryMetadata(Entry);
		EXPECT_EQ(bSaved, !Case.bRefused) << Case.ShiftSeconds;
		if (Case.bRefused)
		{
			EXPECT_TRUE(ReadText(JsonPath(Entry)).Equals(Before, ESearchCase::CaseSensitive));
			EXPECT_TRUE(Log.Contains(TEXT("[save-refused] \"Lamp\": your edit was NOT saved - the entry.json on disk differs from what we loaded (")));
			// Only lines of this category are counted, so the same reason logged under another one
			// does not break the rule of one line.
			const TArray<FCapturedLogLine> Said = Log.Find(Case.Reason).FilterByPredicate([](const FCapturedLogLine& Line) { return Line.Category == FName(TEXT("LogOxtarra")); });
			EXPECT_EQ(Said.Num(), 1) << TCHAR_TO_UTF8(Case.Reason) << ": one refusal, one line";
			EXPECT_TRUE(FZellvaneManager::Get().GetLastWarnings().Last().Contains(Case.Reason));
			EXPECT_TRUE(Entry.Description.Equals(TEXT("edit"))) << "the edit stays in memory";
		}
	}
}

TEST_F(EntryJsonWrite, GrowthByOneByteReportsBothSizes)
{
	FZellvaneEntry Entry = WriteAndRead(TEXT("Desk"));
	const int64 Size = Entry.EntryJsonSize;
	// The time is not put back here, yet the reason expected is still the size: a size difference
	// is reported as such even when the time moved too.
	WriteText(JsonPath(Entry), ReadText(JsonPath(Entry)) + TEXT("\n"));
	FString Reason;
	ASSERT_TRUE(FZellvaneManager::Get().HasEntryChangedOnDisk(Entry, Reason));
	EXPECT_TRUE(Reason.Equals(FString::Printf(TEXT("entry.json size changed (%lld -> %lld bytes)"), (long long)Size, (long long)(Size + 1))));
}

TEST_F(EntryJsonWrite, FailedMoveLeavesNoTempAndNoChange)
{
	FZellvaneEntry Entry = WriteAndRead(TEXT("Sofa"));
	const FString Before = ReadText(JsonPath(Entry));
	FZellvaneEntry Changed = Entry;
	Changed.Description = TEXT("never lands");
	FString Error;
	FDateTime Time;
	int64 Size = -1;
	{
		// The faults last as long as this object, and the inner braces end them before the checks
		// below look at the disk.
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::Move);
		EXPECT_FALSE(FZellvaneManager::WriteEntryJsonFile(Changed, Error, Time, Size));
	}
	EXPECT_TRUE(Error.StartsWith(TEXT("cannot replace ")));
	EXPECT_FALSE(FPaths::FileExists(ZellvaneWorkMarker::TemporaryPathFor(JsonPath(Entry))));
	EXPECT_TRUE(ReadText(JsonPath(Entry)).Equals(Before, ESearchCase::CaseSensitive));
	// A failed write leaves the size it was given untouched, so a caller cannot take it for a
	// fresh stamp.
	EXPECT_EQ(Size, -1);
}

// A first "entry.json" in each state a folder can be in after a crash or beside a full disk: it lands whole, with
// the bytes a replacement writes, or not at all with the reason; no temporary file is ever left behind.
TEST_F(EntryJsonWrite, FirstWriteLandsWholeOrNotAtAll)
{
	enum class EState : uint8
	{
		Empty,
		StaleTemp,
		ReadOnlyStaleTemp,
		NoFolder,
		FolderNamedEntryJson,
		ReadOnlyFolder,
		WriteFails,
		MoveFails,
		MoveFailsOnce,
	};
	struct FCase
	{
		// A null ErrorStart marks a state in which the write must succeed. Otherwise it is how the
		// error has to begin, and no file may appear.
		EState State;
		const TCHAR* Name;
		const TCHAR* ErrorStart;
	};
	const FCase Cases[] = {
		{EState::Empty, TEXT("Empty"), nullptr},
		{EState::StaleTemp, TEXT("StaleTemp"), nullptr},
		{EState::ReadOnlyStaleTemp, TEXT("ReadOnlyStaleTemp"), nullptr},
		{EState::NoFolder, TEXT("NoFolder"), nullptr},
		{EState::FolderNamedEntryJson, TEXT("FolderNamedEntryJson"), TEXT("cannot replace ")},
		{EState::ReadOnlyFolder, TEXT("ReadOnlyFolder"), TEXT("cannot write ")},
		{EState::WriteFails, TEXT("WriteFails"), TEXT("cannot write ")},
		{EState::MoveFails, TEXT("MoveFails"), TEXT("cannot replace ")},
		{EState::MoveFailsOnce, TEXT("MoveFailsOnce"), nullptr},
	};
	// Fetched before a fault object exists, so preparing and restoring the folders is not subject
	// to the injected failures.
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	for (const FCase& Case : Cases)
	{
		FZellvaneEntry Entry;
		Entry.Id = TEXT("00112233445566778899AABBCCDDEEFF");
		Entry.DisplayName = Case.Name;
		Entry.Description = TEXT("第一次写入 \"quoted\"");
		Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/First"), Case.Name);
		const FString Json = JsonPath(Entry);
		const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(Json);
		// Without a folder WriteEntryJsonFile has to create it. The manager's WriteEntryJson,
		// tested further down, refuses to do that for a deleted entry.
		if (Case.State != EState::NoFolder)
		{
			IFileManager::Get().MakeDirectory(*Entry.EntryFolder, true);
		}
		if (Case.State == EState::StaleTemp || Case.State == EState::ReadOnlyStaleTemp)
		{
			WriteText(Temp, TEXT("{ half a record from a crash"));
			// One call serves both states: the flag is set for ReadOnlyStaleTemp and cleared for
			// StaleTemp. Either way the leftover must not block the write.
			PlatformFile.SetReadOnly(*Temp, Case.State == EState::ReadOnlyStaleTemp);
		}
		if (Case.State == EState::FolderNamedEntryJson)
		{
			IFileManager::Get().MakeDirectory(*Json, true);
		}
		if (Case.State == EState::ReadOnlyFolder)
		{
			PlatformFile.SetReadOnly(*Entry.EntryFolder, true);
		}
		FString Error;
		FDateTime Time;
		int64 Size = -1;
		bool bWritten = false;
		{
			FFaultInjectingPlatformFile Faults;
			if (Case.State == EState::WriteFails)
			{
				Faults.FailAll(EFileFault::Write);
			}
			if (Case.State == EState::MoveFails || Case.State == EState::MoveFailsOnce)
			{
				// Both states fail the first move. The last argument is true for MoveFails alone,
				// and with false the writer must succeed by trying again.
				Faults.FailNth(EFileFault::Move, 1, Case.State == EState::MoveFails);
			}
			bWritten = FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
		}
		// Cleared before the first check, since a failed ASSERT below leaves the test at once and
		// would otherwise leave a read-only folder behind.
		PlatformFile.SetReadOnly(*Entry.EntryFolder, false);
		EXPECT_FALSE(FPaths::FileExists(Temp)) << TCHAR_TO_UTF8(Case.Name);
		if (Case.ErrorStart)
		{
			EXPECT_FALSE(bWritten) << TCHAR_TO_UTF8(Case.Name);
			EXPECT_TRUE(Error.StartsWith(Case.ErrorStart)) << TCHAR_TO_UTF8(Case.Name) << ": " << TCHAR_TO_UTF8(*Error);
			// This also holds when a folder is named entry.json, because FileExists answers false
			// for a directory.
			EXPECT_FALSE(FPaths::FileExists(Json)) << TCHAR_TO_UTF8(Case.Name);
			EXPECT_EQ(Size, -1) << TCHAR_TO_UTF8(Case.Name);
			continue;
		}
		ASSERT_TRUE(bWritten) << TCHAR_TO_UTF8(Case.Name) << ": " << TCHAR_TO_UTF8(*Error);
		FString Text;
		ASSERT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(Entry, Text, 0, 0, 4, nullptr, true));
		// The conversion object owns the UTF-8 bytes that Get points to, so it is kept in a
		// variable until the comparison is done.
		const FTCHARToUTF8 Expected(*Text);
		TArray<uint8> OnDisk;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(OnDisk, *Json));
		EXPECT_EQ(OnDisk, TArray<uint8>(reinterpret_cast<const uint8*>(Expected.Get()), Expected.Length())) << TCHAR_TO_UTF8(Case.Name);
		const FFileStatData Stat = IFileManager::Get().GetStatData(*Json);
		EXPECT_EQ(Size, Stat.FileSize) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Time, Stat.ModificationTime) << TCHAR_TO_UTF8(Case.Name);
	}
}

TEST_F(EntryJsonWrite, ReadOnlyEntryJsonIsReplaced)
{
	FZellvaneEntry Entry = WriteAndRead(TEXT("Bench"));
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*JsonPath(Entry), true);
	// Setting the flag changed neither size nor modification time, so the check for changes on
	// disk has nothing to refuse.
	Entry.Description = TEXT("through read-only");
	EXPECT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(Entry));
	EXPECT_TRUE(ReadText(JsonPath(Entry)).Contains(TEXT("through read-only")));
}

TEST_F(EntryJsonWrite, NothingWritesIntoADeletedEntryFolder)
{
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = WriteAndRead(TEXT("Stool"));
	// The copy is taken before the deletion and plays a background job that still holds the entry
	// and its old folder path.
	FZellvaneEntry Late = Entry;
	ASSERT_TRUE(Manager.DeleteEntry(Entry));
	EXPECT_FALSE(FPaths::DirectoryExists(Entry.EntryFolder));

	Late.Description = TEXT("late thumbnail job");
	EXPECT_FALSE(Manager.SaveEntryMetadata(Late));
	EXPECT_FALSE(Manager.WriteEntryJson(Late));
	EXPECT_FALSE(FPaths::DirectoryExists(Entry.EntryFolder));
	EXPECT_TRUE(Log.Contains(TEXT("[delete-race] skipping metadata save for a deleted entry: 'Stool'")));
	EXPECT_TRUE(Log.Contains(TEXT("[delete-race] refusing to write entry.json into a deleted entry folder: 'Stool'")));

	// A folder removed by hand is never recreated either.
	FZellvaneEntry Other = WriteAndRead(TEXT("Table"));
	// The folder goes without the manager being told, so the refusal has to come from the folder
	// being absent, and it has its own message.
	IFileManager::Get().DeleteDirectory(*Other.EntryFolder, false, true);
	EXPECT_FALSE(Manager.WriteEntryJson(Other));
	EXPECT_FALSE(FPaths::DirectoryExists(Other.EntryFolder));
	EXPECT_TRUE(Log.Contains(TEXT("[delete-race] refusing to recreate entry.json for a deleted entry: 'Table'")));
}

// A new entry's record is written over its work mark, which is then renamed into place: whatever the mark held (its
// own text, nothing, more bytes than the record has), "entry.json" is the record alone, and the stamps given back are
// the file's.
TEST_F(EntryJsonWrite, RecordOverAWorkMarkIsTheRecordWhateverTheMarkHeld)
{
	struct FCase
	{
		const TCHAR* Name;
		// -1: the text the mark is made with.
		int32 MarkBytes;
	};
	// 64 KiB is far longer than this small record, so any part of the mark left after the record's
	// end would show in the byte comparison.
	const FCase Cases[] = {{TEXT("AsMarked"), -1}, {TEXT("EmptyMark"), 0}, {TEXT("LongMark"), 64 * 1024}};
	for (const FCase& Case : Cases)
	{
		FZellvaneEntry Entry;
		Entry.Id = TEXT("0123456789ABCDEF0123456789ABCDEF");
		Entry.DisplayName = Case.Name;
		Entry.Category = TEXT("Props");
		Entry.Tags = {TEXT("a"), TEXT("b")};
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		ASSERT_TRUE(ZellvaneWorkMarker::MarkFolder(Entry.EntryFolder));
		const FString Mark = FPaths::Combine(Entry.EntryFolder, ZellvaneWorkMarker::OwnMarkerName());
		// Zero passes this test and empties the mark, while -1 leaves it as MarkFolder made it.
		if (Case.MarkBytes >= 0)
		{
			TArray<uint8> Bytes;
			Bytes.Init((uint8)'x', Case.MarkBytes);
			ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Mark));
		}
		FString Error;
		FDateTime Time;
		int64 Size = -1;
		bool bMarkGone = false;
		ASSERT_TRUE(ZellvaneEntryJsonWrite::WriteEndingMark(Entry, Error, Time, Size, bMarkGone)) << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(bMarkGone) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_FALSE(FPaths::FileExists(Mark)) << TCHAR_TO_UTF8(Case.Name);

		FString Expected;
		ASSERT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(Entry, Expected, 0, 0, 4, nullptr, true));
		const FTCHARToUTF8 ExpectedUtf8(*Expected);
		TArray<uint8> OnDisk;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(OnDisk, *JsonPath(Entry)));
		// Lengths are given on both sides, so a leftover tail or a zero byte counts as a
		// difference and does not end the comparison early.
		EXPECT_EQ(std::string((const char*)OnDisk.GetData(), OnDisk.Num()), std::string(ExpectedUtf8.Get(), ExpectedUtf8.Length())) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Size, (int64)OnDisk.Num()) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Time, IFileManager::Get().GetTimeStamp(*JsonPath(Entry))) << TCHAR_TO_UTF8(Case.Name);
	}
}

// A save that found its mark lost right after it wrote its record puts back the record it wrote over, only while
// "entry.json" still holds what it wrote: looked at before the old bytes go to their temporary file, and again right
// before the rename. A record another editor renamed into place while those bytes were written (the writer held as it opens its temporary file)
// is that editor's, and stays; with nobody writing meanwhile, the old record is back.
TEST_F(EntryJsonWrite, APutBackLeavesARecordRenamedInWhileItsTemporaryIsWritten)
{
	const struct
	{
		const char* What;
		bool bOtherEditorWrites;
	} Cases[] = {{"nobody writes meanwhile", false}, {"another editor renames its record in meanwhile", true}};
	int32 Number = 0;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		FZellvaneEntry Entry;
		// The counter ends the ids in 01 and 02, so the two cases do not share an entry.
		Entry.Id = FString::Printf(TEXT("0123456789ABCDEF0123456789ABCD%02d"), ++Number);
		Entry.DisplayName = TEXT("Chair");
		Entry.Category = TEXT("Props");
		Entry.Description = TEXT("before the save");
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		FString Error;
		FDateTime Time;
		int64 Size = -1;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		TArray<uint8> Before;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Before, *JsonPath(Entry)));
		Entry.Description = TEXT("what the save wrote");
		// Entry now describes the record on disk, and Before holds the bytes it replaced.
		// PutBackIfStillWritten needs both: the first to recognise its own record, the second to
		// restore.
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		const FString OthersText = TEXT("{\"id\": \"the other editor's record\"}");

		// Created after the two writes above, so that the first matching open for writing is the
		// put-back's and not one of theirs.
		FFaultInjectingPlatformFile AtTemporary;
		AtTemporary.HoldNthOn(EFileFault::OpenWrite, 1, TEXT("entry.json.oxtarra@"));
		std::atomic<bool> bEnded{false};
		std::atomic<bool> bHeld{false};
		// The put-back blocks this thread while its open is held, so the other editor needs a
		// thread of its own.
		std::thread OtherEditor([&]() {
			const auto Cap = std::chrono::steady_clock::now() + std::chrono::seconds((int64)FTestFrames::GenerousWaitSeconds);
			// The wait ends when the open is held, when the put-back has returned without opening
			// its temporary file, or at the time limit, so the test cannot hang here.
			while (!AtTemporary.IsHolding() && !bEnded && std::chrono::steady_clock::now() < Cap)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
			bHeld = AtTemporary.IsHolding();
			if (bHeld && Case.bOtherEditorWrites)
			{
				const FString Temp = JsonPath(Entry) + TEXT(".other");
				WriteText(Temp, OthersText);
				// Move takes the destination first. The record is complete under its other name
				// before the rename, so entry.json does not hold a partial text.
				EXPECT_TRUE(IFileManager::Get().Move(*JsonPath(Entry), *Temp));
			}
			// Released whether or not the other editor wrote, since the put-back would otherwise
			// stay blocked in its open.
			AtTemporary.ReleaseHeld();
		});
		const bool bPutBack = ZellvaneEntryJsonWrite::PutBackIfStillWritten(Entry, &Before);
		bEnded = true;
		// The join comes before the ASSERT below, because leaving the function with a joinable
		// thread would terminate the program.
		OtherEditor.join();
		ASSERT_TRUE(bHeld) << "the put-back did not write its temporary file (it returned " << bPutBack << ")";
		EXPECT_EQ(bPutBack, !Case.bOtherEditorWrites);
		if (Case.bOtherEditorWrites)
		{
			EXPECT_EQ(ReadText(JsonPath(Entry)), OthersText);
		}
		else
		{
			TArray<uint8> After;
			ASSERT_TRUE(FFileHelper::LoadFileToArray(After, *JsonPath(Entry)));
			EXPECT_EQ(After, Before);
		}
		TArray<FString> Left;
		IFileManager::Get().FindFiles(Left, *FPaths::Combine(Entry.EntryFolder, TEXT("*")), true, false);
		// The exact list also shows that the other editor's file was renamed and not copied.
		EXPECT_EQ(FString::Join(Left, TEXT(" ")), TEXT("entry.json")) << "no temporary file is left";
	}
}
