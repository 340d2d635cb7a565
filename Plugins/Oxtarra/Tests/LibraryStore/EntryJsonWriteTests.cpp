#include "OxtarraTestEnvironment.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "HAL/PlatformFileManager.h"
#include "Misc/Timespan.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"

class EntryJsonWrite : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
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
		FZellvaneEntry Read;
		EXPECT_TRUE(FZellvaneManager::ReadEntryJson(JsonPath(Entry), Read));
		return Read;
	}

	static FString JsonPath(const FZellvaneEntry& Entry) { return FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")); }

	static void ShiftFileTime(const FString& Path, double Seconds)
	{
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
	EXPECT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(Entry)) << "the stamps come from this process's own write";
	FZellvaneEntry Again;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(JsonPath(Entry), Again));
	EXPECT_TRUE(Again.Description.Equals(TEXT("second, a little longer")));
	EXPECT_FALSE(FPaths::FileExists(JsonPath(Entry) + TEXT(".tmp")));
}

TEST_F(EntryJsonWrite, ChangeOnDiskIsRefusedByTimeAndSize)
{
	struct FCase
	{
		double ShiftSeconds;
		bool bGrow;
		bool bRefused;
		const TCHAR* Reason;
	};
	const FCase Cases[] = {
		{0.5, false, false, TEXT("")},
		{1.5, false, true, TEXT("entry.json on disk is newer: ")},
		{-1.5, false, true, TEXT("entry.json on disk is newer: ")},
		{0.0, true, true, TEXT("entry.json size changed (")},
	};
	for (const FCase& Case : Cases)
	{
		FLogCapture Log;
		FZellvaneEntry Entry = WriteAndRead(TEXT("Lamp"));
		if (Case.bGrow)
		{
			const FString Text = ReadText(JsonPath(Entry));
			WriteText(JsonPath(Entry), Text + TEXT(" "));
			IFileManager::Get().SetTimeStamp(*JsonPath(Entry), Entry.EntryJsonTimestamp);
		}
		if (Case.ShiftSeconds != 0.0)
		{
			ShiftFileTime(JsonPath(Entry), Case.ShiftSeconds);
		}
		const FString Before = ReadText(JsonPath(Entry));
		Entry.Description = TEXT("edit");
		const bool bSaved = FZellvaneManager::Get().SaveEntryMetadata(Entry);
		EXPECT_EQ(bSaved, !Case.bRefused) << Case.ShiftSeconds;
		if (Case.bRefused)
		{
			EXPECT_TRUE(ReadText(JsonPath(Entry)).Equals(Before, ESearchCase::CaseSensitive));
			EXPECT_TRUE(Log.Contains(TEXT("[save-refused] \"Lamp\": your edit was NOT saved - the entry.json on disk differs from what we loaded (")));
			EXPECT_TRUE(Log.Contains(Case.Reason)) << TCHAR_TO_UTF8(Case.Reason);
			EXPECT_TRUE(FZellvaneManager::Get().GetLastWarnings().Last().Contains(Case.Reason));
			EXPECT_TRUE(Entry.Description.Equals(TEXT("edit"))) << "the edit stays in memory";
		}
	}
}

TEST_F(EntryJsonWrite, GrowthByOneByteReportsBothSizes)
{
	FZellvaneEntry Entry = WriteAndRead(TEXT("Desk"));
	const int64 Size = Entry.EntryJsonSize;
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
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::Move);
		EXPECT_FALSE(FZellvaneManager::WriteEntryJsonFile(Changed, Error, Time, Size));
	}
	EXPECT_TRUE(Error.StartsWith(TEXT("cannot replace ")));
	EXPECT_FALSE(FPaths::FileExists(JsonPath(Entry) + TEXT(".tmp")));
	EXPECT_TRUE(ReadText(JsonPath(Entry)).Equals(Before, ESearchCase::CaseSensitive));
	EXPECT_EQ(Size, -1);
}

TEST_F(EntryJsonWrite, ReadOnlyEntryJsonIsReplaced)
{
	FZellvaneEntry Entry = WriteAndRead(TEXT("Bench"));
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*JsonPath(Entry), true);
	Entry.Description = TEXT("through read-only");
	EXPECT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(Entry));
	EXPECT_TRUE(ReadText(JsonPath(Entry)).Contains(TEXT("through read-only")));
}

TEST_F(EntryJsonWrite, NothingWritesIntoADeletedEntryFolder)
{
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = WriteAndRead(TEXT("Stool"));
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
	IFileManager::Get().DeleteDirectory(*Other.EntryFolder, false, true);
	EXPECT_FALSE(Manager.WriteEntryJson(Other));
	EXPECT_FALSE(FPaths::DirectoryExists(Other.EntryFolder));
	EXPECT_TRUE(Log.Contains(TEXT("[delete-race] refusing to recreate entry.json for a deleted entry: 'Table'")));
}
