// The thumbnail worklist collected over a library of 10,000 entries that all have thumbnails (size and
// transparency of every file), against reading the same 10,000 files in a plain loop, in pairs per iteration.
#include "CoreMinimal.h"
#include "BenchmarkLibrarySandbox.h"
#include "ZellvaneSubsystem.h"

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
	constexpr int32 NumEntries = 10000;
	constexpr int32 Edge = 256;

	// A rendered thumbnail: a shaded subject cut out of a transparent background, differing per seed; every
	// eighth one opaque, so that the worklist has entries to collect.
	TArray<uint8> MakePicture(int32 Seed, bool bOpaque)
	{
		TArray<uint8> Bgra;
		Bgra.Reserve(Edge * Edge * 4);
		for (int32 Y = 0; Y < Edge; ++Y)
		{
			for (int32 X = 0; X < Edge; ++X)
			{
				const int32 DX = X - 128, DY = Y - 120 - Seed;
				const bool bInside = DX * DX + DY * DY < 90 * 90;
				const uint8 Shade = (uint8)FMath::Clamp(220 - (DX + DY) / 2, 0, 255);
				const uint8 Alpha = bInside || bOpaque ? 255 : 0;
				Bgra.Append(TArray<uint8>({(uint8)(Shade / 3), (uint8)(Shade / 2 + Seed), (uint8)(Shade ^ (X & 7)), Alpha}));
			}
		}
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
		Wrapper->SetRaw(Bgra.GetData(), Bgra.Num(), Edge, Edge, ERGBFormat::BGRA, 8);
		return Wrapper->GetCompressed();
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
				FZellvaneEntry Entry;
				Entry.Id = FString::Printf(TEXT("%08X-0000-0000-0000-%012d"), I, I);
				Entry.DisplayName = FString::Printf(TEXT("SM_%05d"), I);
				Entry.Category = TEXT("Props");
				Entry.PrimaryPackage = FString::Printf(TEXT("/Game/Props/SM_%05d"), I);
				Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
				Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
				const FString Png = FPaths::Combine(Sandbox.Library, Entry.ThumbnailFile);
				FFileHelper::SaveArrayToFile(Pictures[I % Pictures.Num()], *Png);
				ThumbnailPaths.Add(Png);
			}
			FZellvaneManager::Get().RefreshLibrary();
		}
	};

	double SecondsBetween(std::chrono::steady_clock::time_point Start, std::chrono::steady_clock::time_point End)
	{
		return std::chrono::duration<double>(End - Start).count();
	}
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
