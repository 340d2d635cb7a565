// Growth of the stand-in's TArray one element at a time through each path that adds elements, beside Add, and
// the refusal of a damaged package whose reading appends thousands of ids one by one.
#include "CoreMinimal.h"
#include "UObject/PackageFileInfo.h"
#include "UObject/StandInPackageWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
	// Six one-line benchmarks hand a growth step to one shared loop, which runs it a million times
	// on an array that starts empty, so they differ in the step alone. The last benchmark gets its
	// input from a builder that writes a valid package, reads it back to learn its offsets and
	// then damages one count in it. What it times is the reader's refusal, so an empty buffer or a
	// successful read ends it with an error.
	constexpr int32 Count = 1000000;

	template <typename AddOne>
	void AppendOneAtATime(benchmark::State& State, AddOne&& Add)
	{
		for (auto _ : State)
		{
			// Declared inside the timed loop, so each round pays for growth from empty and for
			// freeing the array; declared outside, it would carry over the last round's elements
			// and capacity.
			TArray<int32> Array;
			for (int32 I = 0; I < Count; ++I)
			{
				Add(Array);
			}
			benchmark::DoNotOptimize(Array.GetData());
		}
		State.SetItemsProcessed(State.iterations() * Count);
	}
}

static void BM_ArrayAdd(benchmark::State& State) { AppendOneAtATime(State, [](TArray<int32>& A) { A.Add(1); }); }
BENCHMARK(BM_ArrayAdd)->Unit(benchmark::kMillisecond);
static void BM_ArrayAddDefaulted(benchmark::State& State) { AppendOneAtATime(State, [](TArray<int32>& A) { A.AddDefaulted(); }); }
BENCHMARK(BM_ArrayAddDefaulted)->Unit(benchmark::kMillisecond);
static void BM_ArrayAddZeroedGetRef(benchmark::State& State) { AppendOneAtATime(State, [](TArray<int32>& A) { A.AddZeroed_GetRef() = 1; }); }
BENCHMARK(BM_ArrayAddZeroedGetRef)->Unit(benchmark::kMillisecond);
static void BM_ArrayAddUninitialized(benchmark::State& State) { AppendOneAtATime(State, [](TArray<int32>& A) { A.AddUninitialized(); }); }
BENCHMARK(BM_ArrayAddUninitialized)->Unit(benchmark::kMillisecond);
static void BM_ArraySetNumGrowing(benchmark::State& State) { AppendOneAtATime(State, [](TArray<int32>& A) { A.SetNum(A.Num() + 1); }); }
BENCHMARK(BM_ArraySetNumGrowing)->Unit(benchmark::kMillisecond);
static void BM_ArrayAppendOne(benchmark::State& State)
{
	AppendOneAtATime(State, [](TArray<int32>& A) { const int32 One = 1; A.Append(&One, 1); });
}
BENCHMARK(BM_ArrayAppendOne)->Unit(benchmark::kMillisecond);

// A small package padded to 130 KB whose chunk id count says 21,000: the reader reads every id, then refuses it.
static TArray<uint8> DamagedPackage()
{
	FStandInPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/M_Red");
	FStandInPackageAsset& Asset = Desc.Assets.AddDefaulted_GetRef();
	Asset.Name = TEXT("M_Red");
	Asset.ClassPath = TEXT("/Script/Engine.Material");
	TArray<uint8> Bytes;
	FString Error;
	FPackageFileInfo Info;
	if (!UE::StandIn::WriteStandInPackage(Desc, Bytes, Error) || !ReadPackageFileInfo(Bytes, Info, Error))
	{
		return {};
	}
	// The byte pattern to find in the header: three offsets fill 4 + 8 + 4 bytes, and the last
	// four stay zero to match a chunk count of 0.
	uint8 Trailer[20] = {};
	std::memcpy(Trailer, &Info.Summary.AssetRegistryDataOffset, 4);
	std::memcpy(Trailer + 4, &Info.Summary.BulkDataStartOffset, 8);
	std::memcpy(Trailer + 12, &Info.Summary.WorldTileInfoDataOffset, 4);
	for (int64 At = 0; At + 20 <= Info.Summary.TotalHeaderSize; ++At)
	{
		if (std::memcmp(Bytes.GetData() + At, Trailer, sizeof(Trailer)) == 0)
		{
			const int32 ChunkCount = 21000;
			// The count follows 16 bytes of offsets: a match at byte 500 has its count at byte
			// 516.
			std::memcpy(Bytes.GetData() + At + 16, &ChunkCount, 4);
			// Zeros up to 133,120 bytes give the reader data to take the ids from; the package
			// written above must be smaller than that.
			Bytes.AddZeroed(130 * 1024 - Bytes.Num());
			return Bytes;
		}
	}
	return {};
}

static void BM_RefuseDamagedPackageWith21000ChunkIds(benchmark::State& State)
{
	const TArray<uint8> Bytes = DamagedPackage();
	if (Bytes.IsEmpty())
	{
		State.SkipWithError("could not build the damaged package");
		return;
	}
	for (auto _ : State)
	{
		FPackageFileInfo Info;
		FString Error;
		if (ReadPackageFileInfo(Bytes, Info, Error))
		{
			State.SkipWithError("the damaged package was read");
			return;
		}
	}
}
BENCHMARK(BM_RefuseDamagedPackageWith21000ChunkIds)->Unit(benchmark::kMicrosecond);
