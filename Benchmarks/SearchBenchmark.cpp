// Search over a library of 10,000 entries, as the panel runs it on every change of the query: parse once,
// then the filter test for every entry and, with free text, the score of every entry that passes.
#include "CoreMinimal.h"
#include "ZellvaneTypes.h"
#include "ZellvaneUtils.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr int32 NumEntries = 10000;

	const TCHAR* const Nouns[] = {TEXT("Chair"), TEXT("Table"), TEXT("Lamp"), TEXT("Rock"), TEXT("Tree"), TEXT("Door"), TEXT("Crate"), TEXT("Barrel")};
	const TCHAR* const Classes[] = {TEXT("StaticMesh"), TEXT("Material"), TEXT("Texture2D"), TEXT("Blueprint")};
	const TCHAR* const TypeTags[] = {TEXT("类型:静态网格体"), TEXT("类型:材质"), TEXT("类型:贴图"), TEXT("类型:蓝图")};
	const TCHAR* const Faces[] = {TEXT("面数:低"), TEXT("面数:中"), TEXT("面数:高")};
	const TCHAR* const UserTags[] = {TEXT("木头"), TEXT("金属"), TEXT("石头"), TEXT("Outdoor"), TEXT("Interior")};

	// Entries shaped like a saved library: a name and package, a category path, a description, the engine
	// version text and some ten tags, most of them automatic.
	TArray<FZellvaneEntry> MakeLibrary()
	{
		TArray<FZellvaneEntry> Entries;
		Entries.Reserve(NumEntries);
		for (int32 Index = 0; Index < NumEntries; ++Index)
		{
			FZellvaneEntry& Entry = Entries.AddDefaulted_GetRef();
			const FString Noun = Nouns[Index % 8];
			Entry.DisplayName = FString::Printf(TEXT("SM_%s_%04d"), *Noun, Index);
			Entry.PrimaryPackage = FString::Printf(TEXT("/Game/Props/%s/%s"), *Noun, *Entry.DisplayName);
			Entry.PrimaryClass = Classes[Index % 4];
			Entry.Category = FString::Printf(TEXT("道具/%s"), *Noun);
			Entry.Description = TEXT("Saved from the city kit; uses the shared trim sheet");
			Entry.SourceProjectName = Index % 3 == 0 ? TEXT("CityKit") : TEXT("ForestPack");
			Entry.EngineVersion = TEXT("5.3.2-29314046+++UE5+Release-5.3");
			Entry.bFavorite = Index % 7 == 0;
			Entry.Tags = {TypeTags[Index % 4], FString(TEXT("源:")) + Entry.SourceProjectName, FString(TEXT("路径:Props/")) + Noun, TEXT("体积:小"),
				TEXT("版本:5.3"), Faces[Index % 3], TEXT("LOD:3级"), TEXT("Nanite:关"), TEXT("材质数:单"), UserTags[Index % 5]};
		}
		return Entries;
	}

	const TArray<FZellvaneEntry>& Library()
	{
		static const TArray<FZellvaneEntry> Entries = MakeLibrary();
		return Entries;
	}

	void RunQuery(benchmark::State& State, const TCHAR* Query)
	{
		const TArray<FZellvaneEntry>& Entries = Library();
		int32 Shown = 0;
		for (auto _ : State)
		{
			TArray<ZellvanePaths::FZellvaneSearchFilter> Filters;
			TArray<FString> Tokens;
			ZellvanePaths::ParseSearchFilters(Query, Filters, Tokens);
			Shown = 0;
			for (const FZellvaneEntry& Entry : Entries)
			{
				if (ZellvanePaths::EntryMatchesSearchFilters(Entry, Filters, false)
					&& (Tokens.Num() == 0 || ZellvanePaths::ScoreEntryForSearch(Entry, Tokens) > 0))
				{
					++Shown;
				}
			}
			benchmark::DoNotOptimize(Shown);
		}
		State.SetItemsProcessed(State.iterations() * Entries.Num());
		State.counters["shown"] = Shown;
		State.counters["ns_per_entry"] = benchmark::Counter(double(State.iterations()) * Entries.Num(),
			benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	}
}

BENCHMARK_CAPTURE(RunQuery, Word, TEXT("chair"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunQuery, TwoWords, TEXT("chair city"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunQuery, MissingWord, TEXT("zzz"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunQuery, TwoKeyValueFilters, TEXT("类型:mesh 面数:高"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunQuery, Tag, TEXT("标签:木头"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunQuery, FilterAndWord, TEXT("类型:mesh chair"))->Unit(benchmark::kMillisecond);
