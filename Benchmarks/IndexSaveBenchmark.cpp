// The library index save at 10,000 and 100,000 entries: what the game thread pays to start it (the records taken
// from the list, the worker given the file to write), against the whole save as it used to run on the game thread
// (the same records, the file written and renamed into place). The saves run one after another: each start waits
// for nothing, since the previous save was waited for outside the timed part. Every entry changed since the last
// save (each record made anew), or one entry changed (the rest of the records kept with their entries).
#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"

#include "HAL/FileManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
	const TCHAR* const Nouns[] = {TEXT("Chair"), TEXT("Table"), TEXT("Lamp"), TEXT("Rock"), TEXT("Tree"), TEXT("Door"), TEXT("Crate"), TEXT("Barrel")};

	// Entries shaped like saved meshes: ten tags, a package with its two companion files.
	FZellvaneEntryPtr MakeEntry(const FString& Library, int32 Index)
	{
		const FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		const FString Noun = Nouns[Index % 8];
		Entry->Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index);
		Entry->DisplayName = FString::Printf(TEXT("SM_%s_%d"), *Noun, Index);
		Entry->Category = FString::Printf(TEXT("Set %d/%s"), Index % 5, *Noun);
		Entry->PrimaryClass = TEXT("StaticMesh");
		Entry->PrimaryPackage = FString::Printf(TEXT("/Game/Props/%s/%s"), *Noun, *Entry->DisplayName);
		Entry->PrimaryObjectPath = Entry->PrimaryPackage + TEXT(".") + Entry->DisplayName;
		Entry->EngineVersion = TEXT("5.3.2-29314046+++UE5+Release-5.3");
		Entry->CreatedUtc = Entry->UpdatedUtc = TEXT("2026-12-16T00:00:00Z");
		Entry->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id);
		for (int32 Tag = 0; Tag < 10; ++Tag)
		{
			Entry->Tags.Add(FString::Printf(TEXT("类型:静态网格体%d"), (Index + Tag) % 40));
		}
		for (const TCHAR* Extension : {TEXT("uasset"), TEXT("uexp"), TEXT("ubulk")})
		{
			FZellvaneFileRecord& File = Entry->Files.AddDefaulted_GetRef();
			File.PackageName = Entry->PrimaryPackage;
			File.ClassName = TEXT("StaticMesh");
			File.RelativePath = FString::Printf(TEXT("Game/Props/%s/%s.%s"), *Noun, *Entry->DisplayName, Extension);
			File.FileNameInEntry = FString::Printf(TEXT("%s.%s"), *Entry->DisplayName, Extension);
			File.SizeBytes = 40000;
		}
		Entry->EntryFolder = FPaths::Combine(Library, TEXT("Assets"), Entry->Category, Entry->DisplayName);
		return Entry;
	}

	struct FIndexSaveFixture
	{
		std::unique_ptr<FBenchmarkLibrarySandbox> Sandbox;
		TArray<FZellvaneEntryPtr> List;
		int32 NumEntries = 0;

		explicit FIndexSaveFixture(int32 InNumEntries) : NumEntries(InNumEntries)
		{
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			Sandbox = std::make_unique<FBenchmarkLibrarySandbox>("oxtarra-indexsave");
			IFileManager::Get().MakeDirectory(*Sandbox->Library, true);
			FZellvaneManager::Get();
			for (int32 Index = 0; Index < NumEntries; ++Index)
			{
				List.Add(MakeEntry(Sandbox->Library, Index));
			}
			// The first save of a process reads its file back once; that is not what is measured.
			FZellvaneManager::Get().SaveLibraryIndex(Sandbox->Library, List);
		}
	};

	FIndexSaveFixture& Fixture(int32 NumEntries)
	{
		static std::unique_ptr<FIndexSaveFixture> Current;
		if (!Current || Current->NumEntries != NumEntries)
		{
			Current.reset();
			Current = std::make_unique<FIndexSaveFixture>(NumEntries);
		}
		return *Current;
	}

	void MarkAllChanged(const TArray<FZellvaneEntryPtr>& List)
	{
		for (const FZellvaneEntryPtr& Entry : List)
		{
			Entry->MarkChanged();
		}
	}

	// An edit of one entry as the manager makes it: a field changed in place, then its metadata saved (which
	// marks the entry changed; the file write itself is left out).
	void EditOne(const TArray<FZellvaneEntryPtr>& List, int32 Iteration)
	{
		FZellvaneEntry& Entry = *List[(Iteration * 7919) % List.Num()];
		Entry.bFavorite = !Entry.bFavorite;
		Entry.MarkChanged();
	}

	// Reported: the start's game-thread time; "whole_ms" the save waited for to its end, as the game thread used to
	// pay it; "ratio" the start against the whole.
	void ReportSaves(benchmark::State& State, const FIndexSaveFixture& Bench, double Seconds, double WholeSeconds)
	{
		const double Iterations = (double)FMath::Max<int64>(1, State.iterations());
		State.counters["entries"] = Bench.NumEntries;
		State.counters["us_per_entry"] = Seconds * 1e6 / Iterations / Bench.NumEntries;
		State.counters["whole_ms"] = WholeSeconds * 1000.0 / Iterations;
		State.counters["ratio"] = WholeSeconds > 0.0 ? Seconds / WholeSeconds : 0.0;
	}

	template <typename FunctionType>
	double TimeOf(FunctionType&& Function)
	{
		const auto Start = std::chrono::steady_clock::now();
		Function();
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}
}

// Every record made anew at each save.
static void BM_IndexSaveStart(benchmark::State& State)
{
	FIndexSaveFixture& Bench = Fixture((int32)State.range(0));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	double Seconds = 0.0;
	double WholeSeconds = 0.0;
	for (auto _ : State)
	{
		MarkAllChanged(Bench.List);
		const double Took = TimeOf([&]() { Manager.StartLibraryIndexSave(Bench.Sandbox->Library, Bench.List); });
		State.SetIterationTime(Took);
		Seconds += Took;
		Manager.WaitForLibraryIndexSave();
		MarkAllChanged(Bench.List);
		WholeSeconds += TimeOf([&]() { Manager.SaveLibraryIndex(Bench.Sandbox->Library, Bench.List); });
	}
	ReportSaves(State, Bench, Seconds, WholeSeconds);
}
BENCHMARK(BM_IndexSaveStart)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_IndexSaveStart)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// One entry edited since the last save: "whole_ms" is the same save waited for to its end (the file still written
// whole by the worker).
static void BM_IndexSaveStartOneChanged(benchmark::State& State)
{
	FIndexSaveFixture& Bench = Fixture((int32)State.range(0));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Every record kept once, as after the first save of a session.
	Manager.SaveLibraryIndex(Bench.Sandbox->Library, Bench.List);
	double Seconds = 0.0;
	double WholeSeconds = 0.0;
	int32 Iteration = 0;
	for (auto _ : State)
	{
		EditOne(Bench.List, Iteration++);
		const double Took = TimeOf([&]() { Manager.StartLibraryIndexSave(Bench.Sandbox->Library, Bench.List); });
		State.SetIterationTime(Took);
		Seconds += Took;
		Manager.WaitForLibraryIndexSave();
		EditOne(Bench.List, Iteration++);
		WholeSeconds += TimeOf([&]() { Manager.SaveLibraryIndex(Bench.Sandbox->Library, Bench.List); });
	}
	ReportSaves(State, Bench, Seconds, WholeSeconds);
	// What the kept records hold in memory: the records of the index file, its header aside.
	State.counters["index_mb"] = (double)IFileManager::Get().FileSize(*FPaths::Combine(Bench.Sandbox->Library, FPaths::GetCleanFilename(Manager.GetLibraryIndexFilePath()))) / (1024.0 * 1024.0);
}
BENCHMARK(BM_IndexSaveStartOneChanged)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_IndexSaveStartOneChanged)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
