// Search over a library of 10,000 entries, as the panel runs it on every change of the query: parse once,
// then the filter test for every entry and, with free text, the score of every entry that passes.
#include "CoreMinimal.h"
#include "ZellvaneTypes.h"
#include "ZellvaneUtils.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string_view>
#include <vector>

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

namespace
{
	// The floor of free-text search: each entry's eight scored fields kept lower-case in one text, made before
	// timing, and a plain substring search of each token in it.
	std::vector<std::u16string> LowerCaseTexts(const TArray<FZellvaneEntry>& Entries)
	{
		std::vector<std::u16string> Texts;
		for (const FZellvaneEntry& Entry : Entries)
		{
			FString Text = FString::Join(TArray<FString>{Entry.DisplayName, Entry.PrimaryPackage, Entry.PrimaryClass, Entry.Category,
				Entry.Description, Entry.SourceProjectName, Entry.EngineVersion, FString::Join(Entry.Tags, TEXT(" "))}, TEXT("\n"));
			Texts.emplace_back(*Text.ToLower(), (size_t)Text.Len());
		}
		return Texts;
	}

	// The project's free-text search and the substring floor over the same entries, timed in pairs in every
	// iteration: the reported time is the project's, "floor_ms" the floor's, "ratio" their quotient.
	void FreeTextAgainstFloor(benchmark::State& State, const TCHAR* Query)
	{
		const TArray<FZellvaneEntry>& Entries = Library();
		static const std::vector<std::u16string> Texts = LowerCaseTexts(Entries);
		double ProjectSeconds = 0.0;
		double FloorSeconds = 0.0;
		int32 Shown = 0;
		int32 FloorShown = 0;
		for (auto _ : State)
		{
			const auto Start = std::chrono::steady_clock::now();
			TArray<ZellvanePaths::FZellvaneSearchFilter> Filters;
			TArray<FString> Tokens;
			ZellvanePaths::ParseSearchFilters(Query, Filters, Tokens);
			Shown = 0;
			for (const FZellvaneEntry& Entry : Entries)
			{
				Shown += ZellvanePaths::ScoreEntryForSearch(Entry, Tokens) > 0 ? 1 : 0;
			}
			const auto Middle = std::chrono::steady_clock::now();
			TArray<FString> FloorTokens;
			ZellvanePaths::TokenizeSearchQuery(Query, FloorTokens);
			std::vector<std::u16string_view> Views;
			for (const FString& Token : FloorTokens)
			{
				Views.emplace_back(*Token, (size_t)Token.Len());
			}
			FloorShown = 0;
			for (const std::u16string& Text : Texts)
			{
				bool bAll = true;
				for (const std::u16string_view Token : Views)
				{
					bAll = bAll && Text.find(Token) != std::u16string::npos;
				}
				FloorShown += bAll ? 1 : 0;
			}
			const auto End = std::chrono::steady_clock::now();
			benchmark::DoNotOptimize(Shown + FloorShown);
			const double Project = std::chrono::duration<double>(Middle - Start).count();
			ProjectSeconds += Project;
			FloorSeconds += std::chrono::duration<double>(End - Middle).count();
			State.SetIterationTime(Project);
		}
		State.counters["shown"] = Shown;
		State.counters["floor_shown"] = FloorShown;
		State.counters["ns_per_entry"] = ProjectSeconds * 1e9 / ((double)State.iterations() * Entries.Num());
		State.counters["floor_ms"] = FloorSeconds * 1000.0 / (double)State.iterations();
		State.counters["ratio"] = ProjectSeconds / FloorSeconds;
	}
}

// "shown" can exceed "floor_shown": the score also accepts a token whose characters occur in order with gaps.
BENCHMARK_CAPTURE(FreeTextAgainstFloor, Word, TEXT("chair"))->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(FreeTextAgainstFloor, TwoWords, TEXT("chair city"))->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(FreeTextAgainstFloor, MissingWord, TEXT("zzz"))->Unit(benchmark::kMillisecond)->UseManualTime();
