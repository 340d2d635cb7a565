// 200 entries moved to another category, renamed, and deleted, each as one batch of the panel's (the selection's
// move, its delete job): in a library of those 200 entries, the time of the whole batch ("batch_ms", the median of
// the rounds, wall time) and per entry ("entry_ms"). Each entry's change writes its record, moves or removes its
// folder and notes it for the other editors; the batch claims its entries for those changes in one write of this
// editor's mark in "_library.busy", where each entry once cost a write, a rewrite and a removal of it (and as many
// looks at the other editors' marks), each a round trip on a network share. Every round starts from a library
// written anew and flushed to disk, untimed.
#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#if __has_include("ZellvaneEntryClaim.h")
#include "ZellvaneEntryClaim.h"
#define OXTARRA_BENCH_BATCH_CLAIM 1
#else
#define OXTARRA_BENCH_BATCH_CLAIM 0
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
	constexpr int32 BatchEntries = 200;

	enum class EBatch : int32
	{
		Move,
		Rename,
		Delete
	};

	FZellvaneEntry MakeBatchEntry(int32 Index)
	{
		FZellvaneEntry Entry;
		Entry.Id = FString::Printf(TEXT("%08X0000000000000000000000BA"), 0x10000000 + Index);
		Entry.DisplayName = FString::Printf(TEXT("SM_Batch_%d"), Index);
		Entry.PrimaryClass = TEXT("StaticMesh");
		Entry.PrimaryPackage = FString::Printf(TEXT("/Game/Batch/%s"), *Entry.DisplayName);
		Entry.Category = FString::Printf(TEXT("Kit/Set %d"), Index % 4);
		Entry.EngineVersion = TEXT("5.3.2");
		Entry.UpdatedUtc = TEXT("2025-06-01T10:00:00Z");
		Entry.CreatedUtc = Entry.UpdatedUtc;
		Entry.Tags = {TEXT("类型:静态网格体"), TEXT("batch")};
		FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
		File.PackageName = Entry.PrimaryPackage;
		File.RelativePath = FString::Printf(TEXT("Game/Batch/%s.uasset"), *Entry.DisplayName);
		File.FileNameInEntry = Entry.DisplayName + TEXT(".uasset");
		File.SizeBytes = 4096;
		return Entry;
	}

	// The sandbox, and a fresh library for each round: the settings name it, the manager lists its 200 entries.
	struct FBatchSandbox
	{
		std::unique_ptr<FBenchmarkLibrarySandbox> Sandbox;
		int32 Round = 0;

		FBatchSandbox()
		{
			Sandbox = std::make_unique<FBenchmarkLibrarySandbox>("oxtarra-entrybatchbench");
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			FZellvaneSettings::Get().SelfContainedOnSave = false;
		}

		TArray<FZellvaneEntryPtr> FreshLibrary()
		{
			const FString Library = FPaths::Combine(Sandbox->Root, FString::Printf(TEXT("Library%d"), Round++));
			FZellvaneSettings::Get().SetLibraryRoot(Library);
			FZellvaneManager& Manager = FZellvaneManager::Get();
			TArray<uint8> Package;
			Package.SetNumZeroed(4096);
			for (int32 Index = 0; Index < BatchEntries; ++Index)
			{
				FZellvaneEntry Entry = MakeBatchEntry(Index);
				Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
				IFileManager::Get().MakeDirectory(*Entry.EntryFolder, true);
				FFileHelper::SaveArrayToFile(Package, *FPaths::Combine(Entry.EntryFolder, Entry.Files[0].FileNameInEntry));
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
			}
			sync();
			// As a library the editor starts on: written a while before the scan, whose walk then vouches for its folders.
			std::this_thread::sleep_for(std::chrono::milliseconds(3500));
			Manager.RefreshLibrary();
			TArray<FZellvaneEntryPtr> Listed;
			for (int32 Index = 0; Index < BatchEntries; ++Index)
			{
				if (const FZellvaneEntryPtr Entry = Manager.FindEntryById(MakeBatchEntry(Index).Id))
				{
					Listed.Add(Entry);
				}
			}
			return Listed;
		}
	};

	FBatchSandbox& Sandbox()
	{
		static FBatchSandbox Holder;
		return Holder;
	}

	// The batch as the panel runs it; the count of entries changed.
	int32 RunBatch(EBatch Batch, const TArray<FZellvaneEntryPtr>& Entries)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
#if OXTARRA_BENCH_BATCH_CLAIM
		const EZellvaneEntryWork Work = Batch == EBatch::Move ? EZellvaneEntryWork::Move : Batch == EBatch::Rename ? EZellvaneEntryWork::Rename : EZellvaneEntryWork::Delete;
		const TUniquePtr<FZellvaneEntryClaim> Claim = Manager.ClaimEntriesForBatch(Entries, Work);
#endif
		int32 Changed = 0;
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			switch (Batch)
			{
			case EBatch::Move:
				Changed += Manager.MoveEntryToCategory(*Entry, TEXT("Moved/There")) ? 1 : 0;
				break;
			case EBatch::Rename:
				Changed += Manager.RenameEntry(*Entry, Entry->DisplayName + TEXT("_Renamed")) ? 1 : 0;
				break;
			default:
				Changed += Manager.DeleteEntry(*Entry) ? 1 : 0;
				break;
			}
		}
		return Changed;
	}

	double Median(std::vector<double> Values)
	{
		if (Values.empty())
		{
			return 0.0;
		}
		std::sort(Values.begin(), Values.end());
		const size_t Middle = Values.size() / 2;
		return Values.size() % 2 == 1 ? Values[Middle] : (Values[Middle - 1] + Values[Middle]) / 2.0;
	}

	void RunBatchBenchmark(benchmark::State& State, EBatch Batch)
	{
		std::vector<double> Seconds;
		for (auto _ : State)
		{
			const TArray<FZellvaneEntryPtr> Entries = Sandbox().FreshLibrary();
			if (Entries.Num() != BatchEntries)
			{
				State.SkipWithError("the library did not list its 200 entries");
				break;
			}
			const auto Start = std::chrono::steady_clock::now();
			const int32 Changed = RunBatch(Batch, Entries);
			const double Took = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
			State.SetIterationTime(Took);
			Seconds.push_back(Took);
			if (Changed != BatchEntries)
			{
				State.SkipWithError("not every entry of the batch was changed");
				break;
			}
		}
		const double Milliseconds = Median(Seconds) * 1000.0;
		State.counters["entries"] = BatchEntries;
		State.counters["batch_ms"] = Milliseconds;
		State.counters["entry_ms"] = Milliseconds / BatchEntries;
	}
}

static void BM_MoveBatchOf200(benchmark::State& State)
{
	RunBatchBenchmark(State, EBatch::Move);
}

static void BM_RenameBatchOf200(benchmark::State& State)
{
	RunBatchBenchmark(State, EBatch::Rename);
}

static void BM_DeleteBatchOf200(benchmark::State& State)
{
	RunBatchBenchmark(State, EBatch::Delete);
}

BENCHMARK(BM_MoveBatchOf200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_RenameBatchOf200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_DeleteBatchOf200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
