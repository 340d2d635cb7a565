// The transparent matte of a sample mesh at 256 px beside the stock thumbnail render of the same mesh at 512 px
// (the matte renders two stock thumbnails at 256 and two plates at 512), and the matte arithmetic over two
// 512 x 512 plates beside a plain loop over the same pixels. The pairs are timed in the same iteration: the reported
// time is the project's, "floor_ms" the floor's and "ratio" the quotient of the two.
#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "Misc/ObjectThumbnail.h"
#include "ObjectTools.h"
#include "StandIn/EditorEngineLifetime.h"
#include "ZellvaneLog.h"
#include "ZellvaneThumbnailMatte.h"
#include "ZellvaneThumbnails.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace
{
	constexpr int32 PlateSize = 512;

	struct FMatteFixture : FBenchmarkLibrarySandbox
	{
		UObject* Mesh = nullptr;
		TArray<FColor> PlateA;
		TArray<FColor> PlateB;
		TArray<uint8> Stock;

		FMatteFixture()
			: FBenchmarkLibrarySandbox("oxtarra-mattebench")
		{
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			std::filesystem::copy(std::filesystem::path(OXTARRA_SOURCE_DIR) / "Samples/DemoProject/Content", TCHAR_TO_UTF8(*FPaths::Combine(Project, TEXT("Content"))),
				std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
			UE::StandIn::Editor::StartEditorEngine();
			Mesh = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Props/SM_Crate.SM_Crate"));
			MakePlates();
		}

		// A lit disc over black and over white, with a few noisy pixels at its rim, as a preview scene renders.
		void MakePlates()
		{
			for (int32 Y = 0; Y < PlateSize; ++Y)
			{
				for (int32 X = 0; X < PlateSize; ++X)
				{
					const int32 DX = X - PlateSize / 2, DY = Y - PlateSize / 2;
					const bool bSubject = DX * DX + DY * DY < 180 * 180;
					const FColor Lit((uint8)(80 + X / 4), (uint8)(60 + Y / 4), 90, 255);
					PlateA.Add(bSubject ? Lit : FColor(0, 0, 0, 255));
					PlateB.Add(bSubject ? Lit : FColor(255, 255, 255, 255));
					Stock.Append({90, (uint8)(60 + Y / 4), (uint8)(80 + X / 4), 255});
				}
			}
		}
	};

	FMatteFixture& Fixture()
	{
		static FMatteFixture Instance;
		return Instance;
	}

	double SecondsSince(const std::chrono::steady_clock::time_point& Start)
	{
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}

	void ReportAgainstFloor(benchmark::State& State, double ProjectSeconds, double FloorSeconds)
	{
		State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
		State.counters["ratio"] = FloorSeconds > 0.0 ? ProjectSeconds / FloorSeconds : 0.0;
	}
}

static void BM_MatteRender256AgainstStock512(benchmark::State& State)
{
	FMatteFixture& Bench = Fixture();
	if (!Bench.Mesh)
	{
		State.SkipWithError("the sample mesh did not load");
		return;
	}
	double ProjectSeconds = 0.0, FloorSeconds = 0.0;
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		TArray<uint8> Png;
		const bool bMatte = ZellvaneThumbnails::RenderTransparentThumbnail(Bench.Mesh, 256, Png);
		const double Project = SecondsSince(Start);
		const auto FloorStart = std::chrono::steady_clock::now();
		FObjectThumbnail Thumbnail;
		ThumbnailTools::RenderThumbnail(Bench.Mesh, 512, 512, ThumbnailTools::EThumbnailTextureFlushMode::AlwaysFlush, nullptr, &Thumbnail);
		FloorSeconds += SecondsSince(FloorStart);
		ProjectSeconds += Project;
		State.SetIterationTime(Project);
		if (!bMatte || Thumbnail.GetUncompressedImageData().Num() != 512 * 512 * 4)
		{
			State.SkipWithError("a render failed");
			return;
		}
	}
	ReportAgainstFloor(State, ProjectSeconds, FloorSeconds);
}

static void BM_MatteMath512AgainstPlainLoop(benchmark::State& State)
{
	FMatteFixture& Bench = Fixture();
	double ProjectSeconds = 0.0, FloorSeconds = 0.0;
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		TArray<uint8> Mask;
		TArray<FColor> Pixels;
		ZellvaneThumbnails::FZellvaneMatteStats Stats;
		const bool bMasked = ZellvaneThumbnails::MaskFromPlates(Bench.PlateA, Bench.PlateB, PlateSize, Mask);
		ZellvaneThumbnails::ComposeMattePixels(Mask, PlateSize, Bench.Stock.GetData(), PlateSize, PlateSize, PlateSize / 2, Pixels, Stats);
		const double Project = SecondsSince(Start);

		// The floor: one pass over the same plate pixels taking the largest channel difference of each pair.
		const auto FloorStart = std::chrono::steady_clock::now();
		TArray<uint8> Plain;
		Plain.SetNumUninitialized(PlateSize * PlateSize);
		for (int32 Index = 0; Index < PlateSize * PlateSize; ++Index)
		{
			const FColor& A = Bench.PlateA[Index];
			const FColor& B = Bench.PlateB[Index];
			const int32 Difference = FMath::Max3(FMath::Abs((int32)A.B - B.B), FMath::Abs((int32)A.G - B.G), FMath::Abs((int32)A.R - B.R));
			Plain[Index] = Difference < 128 ? 1 : 0;
		}
		benchmark::DoNotOptimize(Plain.GetData());
		FloorSeconds += SecondsSince(FloorStart);
		ProjectSeconds += Project;
		State.SetIterationTime(Project);
		if (!bMasked || Stats.SubjectCount == 0)
		{
			State.SkipWithError("the matte found no subject");
			return;
		}
	}
	ReportAgainstFloor(State, ProjectSeconds, FloorSeconds);
}

BENCHMARK(BM_MatteRender256AgainstStock512)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_MatteMath512AgainstPlainLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
