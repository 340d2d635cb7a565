// Reading and writing the library's "entry.json" records at the scale of a large library: 10,000 entries
// of about 2 KB each, as the full scan and the save pipeline meet them.
#include "EntryRecordFixture.h"
#include "JsonObjectConverter.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr int32 EntryCount = 10000;

	const TArray<FString>& EntryTexts()
	{
		static const TArray<FString> Texts = []
		{
			TArray<FString> Result;
			for (int32 Index = 0; Index < EntryCount; ++Index)
			{
				FString Json;
				FJsonObjectConverter::UStructToJsonObjectString(EntryRecordFixture::MakeRealisticEntry(Index), Json, 0, 0, 4);
				Result.Add(MoveTemp(Json));
			}
			return Result;
		}();
		return Texts;
	}

	int64 TotalUtf8Bytes(const TArray<FString>& Texts)
	{
		int64 Bytes = 0;
		for (const FString& Text : Texts)
		{
			Bytes += (int64)UE::StandIn::FStringToUtf8(Text).size();
		}
		return Bytes;
	}

	void SetCounters(benchmark::State& State, int64 BytesPerIteration)
	{
		State.SetItemsProcessed(State.iterations() * EntryCount);
		State.SetBytesProcessed(State.iterations() * BytesPerIteration);
		State.counters["entries"] = EntryCount;
	}
}

// Text to FJsonObject to FZellvaneEntry-shaped struct, as the scan reads each "entry.json".
static void BM_ParseAndConvertEntries(benchmark::State& State)
{
	const TArray<FString>& Texts = EntryTexts();
	for (auto _ : State)
	{
		for (const FString& Text : Texts)
		{
			FTestEntry Entry;
			const bool bOk = FJsonObjectConverter::JsonObjectStringToUStruct(Text, &Entry);
			benchmark::DoNotOptimize(bOk);
		}
	}
	SetCounters(State, TotalUtf8Bytes(Texts));
}
BENCHMARK(BM_ParseAndConvertEntries)->Unit(benchmark::kMillisecond);

// The parse alone, without the struct conversion.
static void BM_ParseEntriesToJsonObjects(benchmark::State& State)
{
	const TArray<FString>& Texts = EntryTexts();
	for (auto _ : State)
	{
		for (const FString& Text : Texts)
		{
			TSharedPtr<FJsonObject> Object;
			const bool bOk = FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object);
			benchmark::DoNotOptimize(bOk);
		}
	}
	SetCounters(State, TotalUtf8Bytes(Texts));
}
BENCHMARK(BM_ParseEntriesToJsonObjects)->Unit(benchmark::kMillisecond);

// Struct to pretty-printed text at indent level 4, as every entry save writes it.
static void BM_WriteEntries(benchmark::State& State)
{
	TArray<FTestEntry> Entries;
	for (int32 Index = 0; Index < EntryCount; ++Index)
	{
		Entries.Add(EntryRecordFixture::MakeRealisticEntry(Index));
	}
	for (auto _ : State)
	{
		for (const FTestEntry& Entry : Entries)
		{
			FString Json;
			FJsonObjectConverter::UStructToJsonObjectString(Entry, Json, 0, 0, 4);
			benchmark::DoNotOptimize(Json.Len());
		}
	}
	SetCounters(State, TotalUtf8Bytes(EntryTexts()));
}
BENCHMARK(BM_WriteEntries)->Unit(benchmark::kMillisecond);

// The tagged binary form of the same records, as the index cache stores and loads them.
static void BM_BinaryRoundTripEntries(benchmark::State& State)
{
	TArray<TArray<uint8>> Bodies;
	for (int32 Index = 0; Index < EntryCount; ++Index)
	{
		FTestEntry Entry = EntryRecordFixture::MakeRealisticEntry(Index);
		FMemoryWriter Writer(Bodies.AddDefaulted_GetRef(), true);
		FTestEntry::StaticStruct()->SerializeItem(Writer, &Entry, nullptr);
	}
	int64 Bytes = 0;
	for (const TArray<uint8>& Body : Bodies)
	{
		Bytes += Body.Num();
	}
	for (auto _ : State)
	{
		for (const TArray<uint8>& Body : Bodies)
		{
			FTestEntry Entry;
			FMemoryReader Reader(Body, true);
			FTestEntry::StaticStruct()->SerializeItem(Reader, &Entry, nullptr);
			benchmark::DoNotOptimize(Reader.IsError());
		}
	}
	SetCounters(State, Bytes);
}
BENCHMARK(BM_BinaryRoundTripEntries)->Unit(benchmark::kMillisecond);
