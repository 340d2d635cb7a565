#include "OxtarraTestEnvironment.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "Algo/Reverse.h"
#include "HAL/FileManager.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/TestClock.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A start from the index (no list in memory, an index file on disk) must give exactly what a start that parses
// every entry.json gives, whatever happened to the library or to the index since the index was written.
class IndexStart : public FOxtarraTestEnvironment
{
protected:
	static constexpr int32 NumEntries = 14;

	static FString IdOf(int32 I) { return FString::Printf(TEXT("%08X000000000000000000000000"), I + 1); }

	// Entries spread over nested categories. With bTies, some share their time and, but for letter case, their
	// name: then no order of them is the only sorted one.
	static void MakeLibrary(const FString& Library, bool bTies)
	{
		FZellvaneSettings::Get().SetLibraryRoot(Library);
		for (int32 I = 0; I < NumEntries; ++I)
		{
			FZellvaneEntry Entry;
			Entry.Id = IdOf(I);
			Entry.DisplayName = FString::Printf(TEXT("Prop%02d"), (I * 5) % NumEntries);
			if (bTies && (I % 4 == 1 || I % 4 == 2))
			{
				Entry.DisplayName = I % 4 == 1 ? TEXT("twin") : TEXT("TWIN");
			}
			Entry.Category = I % 3 == 0 ? TEXT("Props") : (I % 3 == 1 ? TEXT("Props/Small") : TEXT("Walls"));
			const int32 Day = bTies ? 1 + I / 4 : 1 + I % 9;
			Entry.UpdatedUtc = Entry.CreatedUtc = FString::Printf(TEXT("2026-01-%02dT00:00:%02dZ"), Day, bTies ? 0 : I);
			FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
			File.PackageName = TEXT("/Game/") + Entry.DisplayName;
			File.RelativePath = Entry.DisplayName + TEXT(".uasset");
			File.FileNameInEntry = File.RelativePath;
			File.SizeBytes = 3 + I;
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			FString Error;
			FDateTime Time;
			int64 Size;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size));
		}
	}

	// The manager as at editor start: no list in memory (another, empty library was scanned), then Library set.
	void StartWithoutList(const FString& Library) const
	{
		const FString Empty = RootDir / TEXT("Empty");
		IFileManager::Get().MakeDirectory(*Empty, true);
		FZellvaneSettings::Get().SetLibraryRoot(Empty);
		FZellvaneManager::Get().RefreshLibrary();
		FZellvaneSettings::Get().SetLibraryRoot(Library);
		FZellvaneManager::Get().RefreshLibrary();
	}

	// The list as anyone sees it: order and every field the list shows, folders relative to the library.
	static std::vector<std::string> Listed(const FString& Library)
	{
		std::vector<std::string> Seen;
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			FString Folder = Entry->EntryFolder;
			FPaths::MakePathRelativeTo(Folder, *(Library / TEXT("")));
			Seen.push_back(UE::StandIn::FStringToUtf8(FString::Printf(TEXT("%s|%s|%s|%s|%s|%d|%lld"), *Folder, *Entry->DisplayName, *Entry->UpdatedUtc,
				*Entry->Id, *Entry->Category, Entry->Files.Num(), (long long)Entry->EntryJsonSize)));
		}
		return Seen;
	}

	static FString IndexPath() { return FZellvaneManager::Get().GetLibraryIndexFilePath(); }

	static FZellvaneEntryPtr EntryWithId(const FString& Id) { return FZellvaneManager::Get().FindEntryById(Id); }

	static FString JsonOf(const FString& Id) { return EntryWithId(Id)->EntryFolder / TEXT("entry.json"); }
};

TEST_F(IndexStart, GivesWhatAStartThatParsesEveryEntryGives)
{
	struct FCase
	{
		const char* Name;
		// Called with the library listed from its files and the index written from that list; may rewrite the index.
		std::function<void(const FString& Library)> Change;
	};
	const FCase Cases[] = {
		{"nothing changed", [](const FString&) {}},
		{"entry added",
			[](const FString& Library) {
				const FString Folder = Library / TEXT("Assets/Props/New__0000FFFF");
				WriteText(Folder / TEXT("entry.json"), ReadText(JsonOf(IdOf(2))).Replace(*IdOf(2), TEXT("0000FFFF000000000000000000000000")));
			}},
		{"entry folder removed", [](const FString&) { ASSERT_TRUE(IFileManager::Get().DeleteDirectory(*EntryWithId(IdOf(4))->EntryFolder, true, true)); }},
		{"entry.json edited to another time and name",
			[](const FString&) {
				const FString Json = JsonOf(IdOf(6));
				const FZellvaneEntryPtr Entry = EntryWithId(IdOf(6));
				WriteText(Json, ReadText(Json).Replace(*Entry->UpdatedUtc, TEXT("2027-05-05T00:00:00Z")).Replace(*Entry->DisplayName, TEXT("Renamed and longer")));
			}},
		{"entry.json damaged", [](const FString&) { WriteText(JsonOf(IdOf(7)), TEXT("{\"Id\": ")); }},
		{"entry folder renamed",
			[](const FString&) {
				const FString Folder = EntryWithId(IdOf(8))->EntryFolder;
				ASSERT_TRUE(IFileManager::Get().Move(*(Folder + TEXT("_moved")), *Folder));
			}},
		{"category folder renamed",
			[](const FString& Library) { ASSERT_TRUE(IFileManager::Get().Move(*(Library / TEXT("Assets/Walls2")), *(Library / TEXT("Assets/Walls")))); }},
		{"index damaged within its records",
			[](const FString&) {
				TArray<uint8> Bytes;
				ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *IndexPath()));
				Bytes.SetNum(Bytes.Num() * 2 / 3);
				ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *IndexPath()));
			}},
		{"index written from a list out of order",
			[](const FString& Library) {
				TArray<FZellvaneEntryPtr> Reversed = FZellvaneManager::Get().GetEntries();
				Algo::Reverse(Reversed);
				FZellvaneManager::Get().SaveLibraryIndex(Library, Reversed);
			}},
		{"index with entries that sort alike in the other order",
			[](const FString& Library) {
				TArray<FZellvaneEntryPtr> Swapped = FZellvaneManager::Get().GetEntries();
				for (int32 Index = 1; Index < Swapped.Num(); ++Index)
				{
					if (Swapped[Index]->UpdatedUtc == Swapped[Index - 1]->UpdatedUtc && Swapped[Index]->DisplayName.Equals(Swapped[Index - 1]->DisplayName, ESearchCase::IgnoreCase))
					{
						Swap(Swapped[Index], Swapped[Index - 1]);
					}
				}
				FZellvaneManager::Get().SaveLibraryIndex(Library, Swapped);
			}},
		{"folder listing kept from the last walk damaged",
			[](const FString&) {
				const FString Kept = FZellvaneManager::Get().GetLibraryFoldersFilePath();
				TArray<uint8> Bytes;
				if (FFileHelper::LoadFileToArray(Bytes, *Kept))
				{
					Bytes[Bytes.Num() / 2] ^= 0x20;
					ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Kept));
				}
			}},
		{"index holding one entry twice",
			[](const FString& Library) {
				TArray<FZellvaneEntryPtr> Twice = FZellvaneManager::Get().GetEntries();
				Twice.Insert(Twice[3], 4);
				Twice.RemoveAt(Twice.Num() - 1);
				FZellvaneManager::Get().SaveLibraryIndex(Library, Twice);
			}},
	};

	const auto UnixSeconds = [](FDateTime Time) { return (Time - FDateTime(1970, 1, 1)).GetTotalSeconds(); };
	const auto RealUnixSeconds = [] { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); };
	int32 Made = 0;
	for (const bool bListingKept : {false, true})
	for (const bool bTies : {false, true})
	{
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(std::string(Case.Name) + (bTies ? " (ties)" : "") + (bListingKept ? " (folder listing kept)" : ""));
			const FString Library = RootDir / FString::Printf(TEXT("Library%d"), ++Made);
			MakeLibrary(Library, bTies);
			// With the clock long after the library was made, the walk vouches for its folders and is kept for the next start.
			if (bListingKept)
			{
				FTestClock::FreezeAt(UnixSeconds(FDateTime::UtcNow() + FTimespan::FromHours(1.0)));
			}
			StartWithoutList(Library);
			ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), NumEntries);
			FZellvaneManager::Get().SaveLibraryIndex(Library, FZellvaneManager::Get().GetEntries());
			// The clock goes on from the real time.
			FTestClock::FreezeAt(RealUnixSeconds());
			FTestClock::Unfreeze();
			// Changes come at a later clock tick than the stamps the walk took, as they would in real use.
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			Case.Change(Library);

			FFaultInjectingPlatformFile Counted;
			StartWithoutList(Library);
			if (bListingKept && std::string(Case.Name) == "nothing changed")
			{
				EXPECT_EQ(Counted.GetCount(EFileFault::ListDirectory), 0) << "the folders the index vouches for are not walked again";
			}
			const std::vector<std::string> FromIndex = Listed(Library);
			IFileManager::Get().Delete(*IndexPath(), false, true, true);
			IFileManager::Get().Delete(*FZellvaneManager::Get().GetLibraryFoldersFilePath(), false, true, true);
			StartWithoutList(Library);
			const std::vector<std::string> FromFiles = Listed(Library);
			EXPECT_EQ(FromIndex, FromFiles);
			EXPECT_FALSE(FromIndex.empty());
		}
	}
}
