#pragma once

#include "PanelTestSupport.h"
#include "ZellvaneSubsystem.h"

#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"

// The id of the "Chair" entry that the notes tests and the two-editor tests write.
inline constexpr const TCHAR* ChairId = TEXT("AAAAAAAA000000000000000000000001");

// A panel over real entries on disk (entry.json written, then the library rescanned), with the clock frozen so
// tickers run exactly as the frames moved it.
class FZellvanePanelLibraryTest : public FZellvanePanelTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelTest::SetUp();
		FTestClock::Freeze();
	}

	void TearDown() override
	{
		FZellvanePanelTest::TearDown();
		FTestClock::Unfreeze();
	}

	// Writes the entry's entry.json without rescanning; the caller rescans once for several entries.
	FZellvaneEntry WriteEntry(const FString& Name, const FString& Id, const FString& Description = FString())
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.Description = Description;
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Name, Id);
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		return Entry;
	}

	FZellvaneEntryPtr AddEntry(const FString& Name, const FString& Id, const FString& Description = FString())
	{
		WriteEntry(Name, Id, Description);
		FZellvaneManager::Get().RefreshLibrary();
		return FZellvaneManager::Get().FindEntryById(Id);
	}

	// The Description stored in the entry's entry.json on disk.
	static FString StoredDescription(const FZellvaneEntryPtr& Entry)
	{
		FZellvaneEntry Stored;
		const FString Path = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("entry.json"));
		return FZellvaneManager::ReadEntryJson(Path, Stored) ? Stored.Description : FString(TEXT("<unreadable>"));
	}
};
