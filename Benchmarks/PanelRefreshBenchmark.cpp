// The panel's full refresh over a library of 10,000 entries, as every library change runs it on the next tick:
// the entry pointers copied, the focused and notes entries found again by Id, the facet options, the filter with
// its sort and recount, the warm-up start and the details check. Beside it, in the same run, a plain loop that
// copies the same entry pointers and finds the focused entry by Id: the floor any refresh pays.
#include "CoreMinimal.h"
#include "BenchmarkLibrarySandbox.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneSubsystem.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
	constexpr int32 NumEntries = 10000;
	const TCHAR* const Nouns[] = {TEXT("Chair"), TEXT("Table"), TEXT("Lamp"), TEXT("Rock"), TEXT("Tree"), TEXT("Door"), TEXT("Crate"), TEXT("Barrel")};

	struct FPanelRefreshFixture
	{
		FBenchmarkLibrarySandbox Sandbox{"oxtarra-panelbench"};
		TSharedPtr<SZellvaneBrowser> Panel;
		FString FocusedId;

		FPanelRefreshFixture()
		{
			FZellvaneManager& Manager = FZellvaneManager::Get();
			for (int32 Index = 0; Index < NumEntries; ++Index)
			{
				FZellvaneEntry Entry;
				Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index);
				Entry.DisplayName = FString::Printf(TEXT("SM_%s_%d"), Nouns[Index % 8], Index);
				Entry.Category = FString::Printf(TEXT("Props/%s"), Nouns[Index % 8]);
				Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
				Entry.Tags = {TEXT("类型:静态网格体"), TEXT("木头")};
				Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
			}
			Manager.RefreshLibrary();
			Panel = SNew(SZellvaneBrowser).bNextLayout(true);
			FocusedId = Manager.GetEntries()[NumEntries / 2]->Id;
		}
	};

	FPanelRefreshFixture& Fixture()
	{
		static FPanelRefreshFixture Bench;
		return Bench;
	}

	double PlainCopyAndRebind(const FString& FocusedId, FZellvaneEntryPtr& OutFocused)
	{
		const auto Start = std::chrono::steady_clock::now();
		TArray<FZellvaneEntryPtr> Copy;
		Copy.Append(FZellvaneManager::Get().GetEntries());
		OutFocused.Reset();
		for (const FZellvaneEntryPtr& Entry : Copy)
		{
			if (Entry.IsValid() && Entry->Id.Equals(FocusedId, ESearchCase::IgnoreCase))
			{
				OutFocused = Entry;
				break;
			}
		}
		benchmark::DoNotOptimize(Copy.GetData());
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}
}

// The refresh and the plain loop in pairs per iteration: the reported time is the refresh's, "floor_ms" the
// plain loop's and "ratio" their quotient.
static void BM_PanelRefresh(benchmark::State& State)
{
	FPanelRefreshFixture& Bench = Fixture();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	double RefreshSeconds = 0.0;
	double FloorSeconds = 0.0;
	for (auto _ : State)
	{
		Bench.Panel->FocusedEntry = Manager.FindEntryById(Bench.FocusedId);
		const auto Start = std::chrono::steady_clock::now();
		Bench.Panel->RefreshFromLibrary();
		const double Refresh = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		RefreshSeconds += Refresh;
		State.SetIterationTime(Refresh);
		FZellvaneEntryPtr Focused;
		FloorSeconds += PlainCopyAndRebind(Bench.FocusedId, Focused);
		if (Bench.Panel->AllEntries.Num() != NumEntries || Bench.Panel->FocusedEntry != Focused)
		{
			State.SkipWithError("the refresh did not take every entry or lost the focus");
		}
	}
	State.counters["entries"] = NumEntries;
	State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
	State.counters["ratio"] = RefreshSeconds / FloorSeconds;
}
BENCHMARK(BM_PanelRefresh)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
