// The thumbnail cache turning 1,000 thumbnail PNGs of 256 x 256 into tile brushes (request, background decode,
// texture and brush on the game thread), against a plain loop decoding the same files with the image wrapper.
#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace
{
	constexpr int32 NumThumbnails = 1000;
	constexpr int32 Edge = 256;

	TArray<uint8> MakePng(int32 Seed)
	{
		TArray<uint8> Bgra;
		Bgra.SetNumUninitialized(Edge * Edge * 4);
		for (int32 Y = 0; Y < Edge; ++Y)
		{
			for (int32 X = 0; X < Edge; ++X)
			{
				// A lit subject on a clear background, varied per file so no two compress alike.
				const bool bInside = (X - 128) * (X - 128) + (Y - 128) * (Y - 128) < 90 * 90;
				uint8* P = &Bgra[(Y * Edge + X) * 4];
				P[0] = (uint8)(X + Seed);
				P[1] = (uint8)(Y * 2 + Seed);
				P[2] = (uint8)((X + Y) / 2);
				P[3] = bInside ? 255 : 0;
			}
		}
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
		Wrapper->SetRaw(Bgra.GetData(), Bgra.Num(), Edge, Edge, ERGBFormat::BGRA, 8);
		return Wrapper->GetCompressed();
	}

	struct FThumbnailFixture : FBenchmarkLibrarySandbox
	{
		TArray<FZellvaneEntry> Entries;

		FThumbnailFixture()
			: FBenchmarkLibrarySandbox("oxtarra-thumbbench")
		{
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			for (int32 Index = 0; Index < NumThumbnails; ++Index)
			{
				FZellvaneEntry& Entry = Entries.AddDefaulted_GetRef();
				Entry.Id = FString::Printf(TEXT("%08X-0000-0000-0000-000000000000"), Index);
				Entry.PrimaryClass = TEXT("StaticMesh");
				Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
				FFileHelper::SaveArrayToFile(MakePng(Index), *FPaths::Combine(Library, Entry.ThumbnailFile));
			}
		}
	};

	FThumbnailFixture& Fixture()
	{
		static FThumbnailFixture Instance;
		return Instance;
	}
}

static void BM_CacheRequestToBrush(benchmark::State& State)
{
	FThumbnailFixture& Bench = Fixture();
	FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
	const FString Root = FZellvaneManager::Get().GetLibraryRoot();
	int32 Decoded = 0;
	const FDelegateHandle Handle = Cache.GetThumbnailDecodedEvent().AddLambda([&Decoded]() { ++Decoded; });
	for (auto _ : State)
	{
		Cache.Clear();
		Decoded = 0;
		// Every frame asks for each picture as a wall drawing them all would: the cache keeps a frame's worth of
		// decoded pictures waiting and gives the oldest up, to be asked for again when drawn.
		std::chrono::steady_clock::time_point LastProgress = std::chrono::steady_clock::now();
		int32 DecodedBefore = 0;
		while (Decoded < NumThumbnails)
		{
			for (const FZellvaneEntry& Entry : Bench.Entries)
			{
				Cache.GetBrushForEntry(Entry, Root);
			}
			UE::StandIn::RunFrame(0.0f);
			if (Decoded != DecodedBefore)
			{
				DecodedBefore = Decoded;
				LastProgress = std::chrono::steady_clock::now();
			}
			else if (std::chrono::steady_clock::now() - LastProgress > std::chrono::seconds(30))
			{
				State.SkipWithError("the cache stopped decoding before every picture had a brush");
				break;
			}
		}
		if (Decoded < NumThumbnails)
		{
			break;
		}
	}
	Cache.GetThumbnailDecodedEvent().Remove(Handle);
	State.counters["thumbnails/s"] = benchmark::Counter(NumThumbnails, benchmark::Counter::kIsIterationInvariantRate);
}

static void BM_PlainDecodeLoop(benchmark::State& State)
{
	FThumbnailFixture& Bench = Fixture();
	IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	for (auto _ : State)
	{
		for (const FZellvaneEntry& Entry : Bench.Entries)
		{
			TArray<uint8> Png;
			FFileHelper::LoadFileToArray(Png, *FPaths::Combine(Bench.Library, Entry.ThumbnailFile));
			const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
			TArray<uint8> Bgra;
			Wrapper->SetCompressed(Png.GetData(), Png.Num());
			Wrapper->GetRaw(ERGBFormat::BGRA, 8, Bgra);
			benchmark::DoNotOptimize(Bgra.GetData());
		}
	}
	State.counters["thumbnails/s"] = benchmark::Counter(NumThumbnails, benchmark::Counter::kIsIterationInvariantRate);
}

// Few iterations: every pass makes 1,000 textures, and the stand-in keeps transient objects for the whole process.
BENCHMARK(BM_CacheRequestToBrush)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainDecodeLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
