// The thumbnail worklist collected over a library of 10,000 entries that all have thumbnails (size and
// transparency of every file), against reading the same 10,000 files in a plain loop, in pairs per iteration.
#include "CoreMinimal.h"
#include "BenchmarkLibrarySandbox.h"
#include "BenchmarkThumbnailLibrary.h"
#include "ZellvaneSubsystem.h"

#include <benchmark/benchmark.h>

using namespace BenchmarkThumbnailLibrary;

namespace
{
	constexpr int32 NumEntries = 10000;

	// A rendered thumbnail: a shaded subject cut out of a transparent background, differing per seed; every
	// eighth one opaque, so that the worklist has entries to collect.
	TArray<uint8> MakePicture(int32 Seed, bool bOpaque)
	{
		return MakeDiscPicture(Seed, [Seed, bOpaque](bool bInside, uint8 Shade, int32 X) {
			const uint8 Alpha = bInside || bOpaque ? 255 : 0;
			return TArray<uint8>({(uint8)(Shade / 3), (uint8)(Shade / 2 + Seed), (uint8)(Shade ^ (X & 7)), Alpha});
		});
	}

	struct FWorklistFixture
	{
		FBenchmarkLibrarySandbox Sandbox{"oxtarra-worklist"};
		TArray<FString> ThumbnailPaths;

		FWorklistFixture()
		{
			TArray<TArray<uint8>> Pictures;
			for (int32 Seed = 0; Seed < 16; ++Seed)
			{
				Pictures.Add(MakePicture(Seed, Seed % 8 == 7));
			}
			const FString ThumbnailDir = FPaths::Combine(Sandbox.Library, TEXT("Thumbnails"));
			IFileManager::Get().MakeDirectory(*ThumbnailDir, true);
			for (int32 I = 0; I < NumEntries; ++I)
			{
				FZellvaneEntry Entry = MakeNumberedMeshEntry(I);
				Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
				WriteEntry(Entry);
				const FString Png = FPaths::Combine(Sandbox.Library, Entry.ThumbnailFile);
				FFileHelper::SaveArrayToFile(Pictures[I % Pictures.Num()], *Png);
				ThumbnailPaths.Add(Png);
			}
			FZellvaneManager::Get().RefreshLibrary();
		}
	};
}

static void BM_ThumbnailWorklistAgainstReadingTheFiles(benchmark::State& State)
{
	static FWorklistFixture Fixture;
	double WorklistSeconds = 0.0;
	double ReadSeconds = 0.0;
	int32 Collected = 0;
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		Collected = FZellvaneManager::Get().StartThumbnailWorklist();
		const auto Middle = std::chrono::steady_clock::now();
		int64 Total = 0;
		for (const FString& Path : Fixture.ThumbnailPaths)
		{
			TArray<uint8> Bytes;
			FFileHelper::LoadFileToArray(Bytes, *Path);
			Total += Bytes.Num();
		}
		benchmark::DoNotOptimize(Total);
		const auto End = std::chrono::steady_clock::now();
		WorklistSeconds += SecondsBetween(Start, Middle);
		ReadSeconds += SecondsBetween(Middle, End);
		State.SetIterationTime(SecondsBetween(Start, Middle));
	}
	FZellvaneManager::Get().CancelThumbnailWorklist();
	const double Iterations = (double)State.iterations();
	State.counters["entries"] = FZellvaneManager::Get().GetEntries().Num();
	State.counters["collected"] = Collected;
	State.counters["worklist_ms"] = WorklistSeconds * 1e3 / Iterations;
	State.counters["read_ms"] = ReadSeconds * 1e3 / Iterations;
	State.counters["ratio"] = WorklistSeconds / ReadSeconds;
}
BENCHMARK(BM_ThumbnailWorklistAgainstReadingTheFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
