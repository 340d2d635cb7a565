// The drawer's tag panel rebuilt over a library of 10,000 entries carrying 500 distinct tags (250 of the user's,
// 250 automatic ones over the sixteen groups): the tag options, the counts, the grouping, the sort and every row.
// Beside it, in the same run, the manager's tag count alone over the same library: the floor of any rebuild.
#include "CoreMinimal.h"
#include "BenchmarkLibrarySandbox.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTagPanelModel.h"

#include "Widgets/SBoxPanel.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
	constexpr int32 NumEntries = 10000;
	constexpr int32 NumUserTags = 250;
	constexpr int32 NumAutoTags = 250;

	// Four tags per entry; tag n of each kind lands on entries spread over the library, so counts vary from a
	// handful to a few hundred and most rows are listed, not collapsed.
	TArray<FString> TagsOfEntry(int32 Index)
	{
		const TArray<FString>& Prefixes = ZellvaneTagPanel::GroupOrder();
		TArray<FString> Tags;
		for (int32 Slot = 0; Slot < 2; ++Slot)
		{
			const int32 User = (Index * 7 + Slot * 131) % NumUserTags;
			const int32 Auto = (Index * 11 + Slot * 97) % NumAutoTags;
			Tags.Add(FString::Printf(TEXT("Tag%03d"), User));
			Tags.Add(FString::Printf(TEXT("%s:v%03d"), *Prefixes[Auto % Prefixes.Num()], Auto));
		}
		return Tags;
	}

	struct FTagPanelFixture
	{
		FBenchmarkLibrarySandbox Sandbox{"oxtarra-tagpanelbench"};
		TSharedPtr<SZellvaneBrowser> Panel;

		FTagPanelFixture()
		{
			FZellvaneManager& Manager = FZellvaneManager::Get();
			for (int32 Index = 0; Index < NumEntries; ++Index)
			{
				FZellvaneEntry Entry;
				Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index);
				Entry.DisplayName = FString::Printf(TEXT("SM_Prop_%d"), Index);
				Entry.Category = TEXT("Props");
				Entry.Tags = TagsOfEntry(Index);
				Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
			}
			Manager.RefreshLibrary();
			Panel = SNew(SZellvaneBrowser).bNextLayout(true);
		}
	};

	FTagPanelFixture& Fixture()
	{
		static FTagPanelFixture Bench;
		return Bench;
	}
}

// The rebuild and the bare count in pairs per iteration: the reported time is the rebuild's, "floor_ms" the
// count's and "ratio" their quotient.
static void BM_TagPanelRebuild(benchmark::State& State)
{
	FTagPanelFixture& Bench = Fixture();
	double RebuildSeconds = 0.0;
	double FloorSeconds = 0.0;
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		Bench.Panel->RebuildTagPanel();
		const double Rebuild = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		RebuildSeconds += Rebuild;
		State.SetIterationTime(Rebuild);
		const auto CountStart = std::chrono::steady_clock::now();
		const TMap<FString, int32> Counts = FZellvaneManager::Get().ComputeTagCounts();
		FloorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - CountStart).count();
		if (Bench.Panel->AllTagItems.Num() != NumUserTags + NumAutoTags || Counts.Num() != NumUserTags + NumAutoTags)
		{
			State.SkipWithError("the library does not hold the 500 tags");
		}
	}
	State.counters["entries"] = NumEntries;
	State.counters["tags"] = NumUserTags + NumAutoTags;
	State.counters["rows"] = Bench.Panel->TagPanelBox.IsValid() ? Bench.Panel->TagPanelBox->GetChildren()->Num() : 0;
	State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
	State.counters["ratio"] = RebuildSeconds / FloorSeconds;
}
BENCHMARK(BM_TagPanelRebuild)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
