// A tag rename over a library of 1,000 entries, as an editor makes it that notes its changes for the other editors on
// the library (Arg 1, "notes"), against the same rename where the appends to the notes file are answered without
// touching the disk (Arg 0, "no notes": what the rename costs when noting it costs nothing). Every round renames the
// tag on every entry and the next renames it back, so each writes 1,000 records. Both run through the same counting
// file layer, which costs them alike; "appends" is the number of appends to the notes per rename (each is a look at
// the notes folder, a look for a link and an open, write and close of the file: round trips on a network share).
#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "ZellvaneChangeNotes.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"

#include "Misc/Paths.h"
#include "Testing/FaultInjectingPlatformFile.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include <unistd.h>

namespace
{
	constexpr int32 NumNoteBenchEntries = 1000;

	// Takes whatever is written and keeps nothing.
	class FDiscardedNotesHandle final : public IFileHandle
	{
	public:
		int64 Tell() override { return Written; }
		bool Seek(int64 NewPosition) override { return NewPosition == Written; }
		bool SeekFromEnd(int64 NewPositionRelativeToEnd) override { return NewPositionRelativeToEnd == 0; }
		bool Read(uint8*, int64 BytesToRead) override { return BytesToRead == 0; }
		bool Write(const uint8*, int64 BytesToWrite) override
		{
			Written += BytesToWrite;
			return true;
		}
		bool Flush(const bool) override { return true; }
		bool Truncate(int64) override { return false; }
		int64 Size() override { return Written; }

	private:
		int64 Written = 0;
	};

	// Counts the appends to the notes of the library; with bDiscard, answers them without touching the disk.
	class FNotesAppendLayer : public FFaultInjectingPlatformFile
	{
	public:
		FNotesAppendLayer(const FString& Library, bool bInDiscard) : Folder(ZellvaneChangeNotes::FolderOf(Library) + TEXT("/")), bDiscard(bInDiscard) {}

		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			if (bAppend && FString(Filename).StartsWith(Folder))
			{
				++Appends;
				if (bDiscard)
				{
					return new FDiscardedNotesHandle();
				}
			}
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		const FString Folder;
		const bool bDiscard;
		std::atomic<int64> Appends{0};
	};

	struct FNotesBenchLibrary
	{
		FBenchmarkLibrarySandbox Sandbox{"oxtarra-notesbench"};

		FNotesBenchLibrary()
		{
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			FZellvaneManager& Manager = FZellvaneManager::Get();
			for (int32 Index = 0; Index < NumNoteBenchEntries; ++Index)
			{
				FZellvaneEntry Entry;
				Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index);
				Entry.DisplayName = FString::Printf(TEXT("SM_Prop_%d"), Index);
				Entry.Category = FString::Printf(TEXT("Set %d"), Index % 10);
				Entry.Tags = {TEXT("Wood"), FString::Printf(TEXT("Tag%03d"), Index % 200)};
				Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
			}
			// Written back now, not while the rounds run.
			sync();
			Manager.RefreshLibrary();
		}
	};

	FNotesBenchLibrary& NotesBenchLibrary()
	{
		static FNotesBenchLibrary Library;
		return Library;
	}
}

static void BM_TagRenameOver1000Entries(benchmark::State& State)
{
	const bool bNotes = State.range(0) != 0;
	FNotesBenchLibrary& Bench = NotesBenchLibrary();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FNotesAppendLayer Layer(Bench.Sandbox.Library, !bNotes);
	int64 Round = 0;
	for (auto _ : State)
	{
		const bool bForth = Round++ % 2 == 0;
		const int32 Renamed = Manager.RenameTag(bForth ? TEXT("Wood") : TEXT("Oak"), bForth ? TEXT("Oak") : TEXT("Wood"));
		if (Renamed != NumNoteBenchEntries)
		{
			State.SkipWithError("the rename did not reach every entry");
			break;
		}
	}
	State.counters["entries"] = NumNoteBenchEntries;
	State.counters["appends"] = (double)Layer.Appends.load() / (double)FMath::Max<int64>(1, State.iterations());
	State.SetLabel(bNotes ? "notes" : "no notes");
}

BENCHMARK(BM_TagRenameOver1000Entries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
