#include "OxtarraTestEnvironment.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "Testing/LogCapture.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A refresh that takes its answers from the memo of the last refresh must give what working them out again
// gives. The same session of changes is made to two identical libraries: one refreshed as usual, one with the
// memo forgotten before every refresh; after each step the lists (order included) and the refresh lines match.
class RefreshMemo : public FOxtarraTestEnvironment
{
protected:
	static constexpr int32 NumEntries = 12;

	static FString IdOf(int32 I) { return FString::Printf(TEXT("%08X000000000000000000000000"), I + 1); }

	static void MakeLibrary(const FString& Library)
	{
		FZellvaneSettings::Get().SetLibraryRoot(Library);
		for (int32 I = 0; I < NumEntries; ++I)
		{
			FZellvaneEntry Entry;
			Entry.Id = IdOf(I);
			Entry.DisplayName = FString::Printf(TEXT("Prop%02d"), (I * 7) % NumEntries);
			Entry.Category = I % 2 ? TEXT("Props") : TEXT("Props/Small");
			// Three entries share each time, so the names decide among them.
			Entry.UpdatedUtc = Entry.CreatedUtc = FString::Printf(TEXT("2026-01-0%dT00:00:00Z"), 1 + I / 3);
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			FString Error;
			FDateTime Time;
			int64 Size;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size));
		}
	}

	// The list as anyone sees it, with folders relative to the library, and the refresh's summary line.
	static std::vector<std::string> Refresh(const FString& Library, bool bForgetMemo)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		if (bForgetMemo)
		{
			FZellvaneManagerTestAccess::ForgetRefreshMemo(Manager);
		}
		FLogCapture Log;
		Manager.RefreshLibrary();
		std::vector<std::string> Seen;
		for (const FCapturedLogLine& Line : Log.Find(TEXT("Library refreshed:")))
		{
			Seen.push_back(UE::StandIn::FStringToUtf8(Line.Message));
		}
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			FString Folder = Entry->EntryFolder;
			FPaths::MakePathRelativeTo(Folder, *(Library / TEXT("")));
			Seen.push_back(UE::StandIn::FStringToUtf8(Folder + TEXT("|") + Entry->DisplayName + TEXT("|") + Entry->UpdatedUtc + TEXT("|") + Entry->Id));
		}
		return Seen;
	}

	static FZellvaneEntryPtr Listed(const FString& Id) { return FZellvaneManager::Get().FindEntryById(Id); }
};

TEST_F(RefreshMemo, RefreshWithTheMemoEqualsRefreshWithout)
{
	struct FStep
	{
		const char* Name;
		std::function<void()> Change;
		// The memo answers the refresh after this change (checked in the run that keeps it).
		bool bMemoAnswers;
	};
	// An entry read anew, or an order the sort changed, makes the list differ from the one the memo was made
	// from: the refresh after it works the answers out again, and the one after that takes them from the memo.
	const FStep Steps[] = {
		{"nothing changed", [] {}, true},
		{"entry.json rewritten in place with another size",
			[] {
				const FString Json = Listed(IdOf(3))->EntryFolder / TEXT("entry.json");
				WriteText(Json, ReadText(Json).Replace(TEXT("Prop09"), TEXT("Prop09 longer")));
			},
			true},
		{"nothing changed after the rewrite", [] {}, false},
		{"nothing changed again", [] {}, true},
		{"name edited in memory, moving the entry among equal times", [] { Listed(IdOf(4))->DisplayName = TEXT("Prop99"); }, true},
		{"time edited in memory", [] { Listed(IdOf(0))->UpdatedUtc = TEXT("2027-01-01T00:00:00Z"); }, false},
		{"nothing changed after the edits", [] {}, false},
		{"nothing changed after the edits, again", [] {}, true},
		{"folder edited in memory to another entry's folder", [] { Listed(IdOf(5))->EntryFolder = Listed(IdOf(6))->EntryFolder; }, false},
		{"folder edited in memory to a folder with no entry", [] { Listed(IdOf(7))->EntryFolder += TEXT("_moved"); }, false},
		{"nothing changed after the folder edits", [] {}, false},
		{"nothing changed after the folder edits, again", [] {}, true},
		{"entry replaced in the list by a newly read one",
			[] {
				FZellvaneEntry Copy = *Listed(IdOf(8));
				EXPECT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(FZellvaneManager::Get(), Copy));
			},
			false},
		{"entry folder deleted", [] { ASSERT_TRUE(IFileManager::Get().DeleteDirectory(*Listed(IdOf(9))->EntryFolder, true, true)); }, false},
		{"nothing changed at the end", [] {}, false},
	};

	const FString Libraries[] = {RootDir / TEXT("Kept"), RootDir / TEXT("Forgotten")};
	for (const FString& Library : Libraries)
	{
		MakeLibrary(Library);
	}
	// Not a timing condition: the folders' stamps only have to lie before the walks by the margin.
	std::this_thread::sleep_for(std::chrono::duration<double>(FZellvaneLibraryListing::SettledMargin().GetTotalSeconds() + 0.5));

	std::vector<std::vector<std::string>> Runs[2];
	for (int32 Run = 0; Run < 2; ++Run)
	{
		const bool bForgetMemo = Run == 1;
		FZellvaneSettings::Get().SetLibraryRoot(Libraries[Run]);
		Refresh(Libraries[Run], bForgetMemo);
		Refresh(Libraries[Run], bForgetMemo);
		for (const FStep& Step : Steps)
		{
			SCOPED_TRACE(Step.Name);
			Step.Change();
			if (!bForgetMemo)
			{
				EXPECT_EQ(FZellvaneManagerTestAccess::RefreshMemoAnswersFor(FZellvaneManager::Get()), Step.bMemoAnswers);
			}
			Runs[Run].push_back(Refresh(Libraries[Run], bForgetMemo));
		}
	}
	for (size_t Index = 0; Index < std::size(Steps); ++Index)
	{
		SCOPED_TRACE(Steps[Index].Name);
		EXPECT_EQ(Runs[0][Index], Runs[1][Index]);
	}
	TArray<FString> OnDisk;
	IFileManager::Get().FindFilesRecursive(OnDisk, *(Libraries[0] / TEXT("Assets")), TEXT("entry.json"), true, false);
	EXPECT_EQ(OnDisk.Num(), NumEntries - 1);
	EXPECT_EQ(Runs[0].back().size(), (size_t)OnDisk.Num() + 1) << "the summary line and one line per listed entry";
}
