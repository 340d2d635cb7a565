// The repair of library thumbnails from other projects' thumbnail maps over 10,000 entries whose thumbnails are
// already right (the state after every library change, when the panel's library watch runs it), against stat of
// the same 10,000 thumbnail files, in pairs per iteration.
#include "CoreMinimal.h"
#include "BenchmarkLibrarySandbox.h"
#include "BenchmarkThumbnailLibrary.h"
#include "ExternalProjectRuns.h"
#include "OxtarraExternalProject.h"
#include "ZellvaneSubsystem.h"

#include <benchmark/benchmark.h>

using namespace BenchmarkThumbnailLibrary;

namespace
{
	constexpr int32 NumEntries = 10000;

	// A picture like a rendered thumbnail: a shaded disc on a flat background, differing per seed.
	TArray<uint8> MakePicture(int32 Seed)
	{
		return MakeDiscPicture(Seed, [Seed](bool bInside, uint8 Shade, int32) {
			return bInside ? TArray<uint8>({(uint8)(Shade / 3), (uint8)(Shade / 2 + Seed), Shade, 255}) : TArray<uint8>({48, 48, 48, 255});
		});
	}

	// Entries of another project with a thumbnail map naming each of their packages, repaired once, so every
	// thumbnail is the mapped picture.
	struct FRepairFixture
	{
		FBenchmarkLibrarySandbox Sandbox{"oxtarra-thumbrepair"};
		TArray<FString> ThumbnailPaths;

		FRepairFixture()
		{
			const FString OtherProject = FPaths::Combine(Sandbox.Root, TEXT("City Kit"), TEXT("CityKit.uproject"));
			const FString PngDir = OxtarraExternalProjectUI::GetThumbnailDir(OtherProject);
			IFileManager::Get().MakeDirectory(*PngDir, true);
			TArray<TArray<uint8>> Pictures;
			for (int32 Seed = 0; Seed < 16; ++Seed)
			{
				Pictures.Add(MakePicture(Seed));
			}
			FString Map;
			for (int32 I = 0; I < NumEntries; ++I)
			{
				FZellvaneEntry Entry = MakeNumberedMeshEntry(I);
				Entry.SourceProjectName = TEXT("CityKit");
				WriteEntry(Entry);
				const FString Png = FPaths::Combine(PngDir, FString::Printf(TEXT("%05d.png"), I));
				FFileHelper::SaveArrayToFile(Pictures[I % Pictures.Num()], *Png);
				Map += Entry.PrimaryPackage + TEXT("\t") + Png + TEXT("\r\n");
				ThumbnailPaths.Add(FPaths::Combine(Sandbox.Library, TEXT("Thumbnails"), Entry.Id + TEXT(".png")));
			}
			Map += FString::Printf(TEXT("DONE\t%d\r\n"), NumEntries);
			FFileHelper::SaveStringToFile(Map, *OxtarraExternalProjectUI::GetThumbnailMapPath(OtherProject), FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
			FZellvaneManager::Get().RefreshLibrary();
			OxtarraExternalProjectUI::RepairLibraryThumbnailsFromIndexes(false);
		}
	};
}

static void BM_RepairOfRightThumbnailsAgainstStat(benchmark::State& State)
{
	static FRepairFixture Fixture;
	double RepairSeconds = 0.0;
	double StatSeconds = 0.0;
	int32 Repaired = 0;
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		Repaired += OxtarraExternalProjectUI::RepairLibraryThumbnailsFromIndexes(false);
		const auto Middle = std::chrono::steady_clock::now();
		int64 Total = 0;
		for (const FString& Path : Fixture.ThumbnailPaths)
		{
			Total += IFileManager::Get().GetStatData(*Path).FileSize;
		}
		benchmark::DoNotOptimize(Total);
		const auto End = std::chrono::steady_clock::now();
		RepairSeconds += SecondsBetween(Start, Middle);
		StatSeconds += SecondsBetween(Middle, End);
		State.SetIterationTime(SecondsBetween(Start, Middle));
	}
	const double Iterations = (double)State.iterations();
	State.counters["entries"] = FZellvaneManager::Get().GetEntries().Num();
	State.counters["repaired"] = Repaired;
	State.counters["repair_ms"] = RepairSeconds * 1e3 / Iterations;
	State.counters["stat_ms"] = StatSeconds * 1e3 / Iterations;
	State.counters["ratio"] = RepairSeconds / StatSeconds;
}
BENCHMARK(BM_RepairOfRightThumbnailsAgainstStat)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
