// The panel's filter run over a library of 10,000 entries, as every filter change and keystroke runs it: the
// entry test of every entry, the natural-order sort of the result and the facet recount (five entry tests per
// entry and the category tree's counts). Beside it, in the same run, a plain loop that compares each entry's
// category and name with a string: the floor any filter over these entries pays.
#include "CoreMinimal.h"
#include "ZellvaneBrowserFilter.h"
#include "ZellvaneSettings.h"
#include "ZellvaneTypes.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
	constexpr int32 NumEntries = 10000;

	const TCHAR* const Nouns[] = {TEXT("Chair"), TEXT("Table"), TEXT("Lamp"), TEXT("Rock"), TEXT("Tree"), TEXT("Door"), TEXT("Crate"), TEXT("Barrel")};
	const TCHAR* const Classes[] = {TEXT("StaticMesh"), TEXT("Material"), TEXT("Texture2D"), TEXT("Blueprint")};
	const TCHAR* const TypeTags[] = {TEXT("类型:静态网格体"), TEXT("类型:材质"), TEXT("类型:贴图"), TEXT("类型:蓝图")};
	const TCHAR* const Faces[] = {TEXT("面数:低"), TEXT("面数:中"), TEXT("面数:高")};
	const TCHAR* const UserTags[] = {TEXT("木头"), TEXT("金属"), TEXT("石头"), TEXT("Outdoor"), TEXT("Interior")};
	const TCHAR* const Sources[] = {TEXT("CityKit"), TEXT("ForestPack"), TEXT("")};
	const TCHAR* const Versions[] = {TEXT("5.3.2-29314046+++UE5+Release-5.3"), TEXT("5.2.1"), TEXT("5.4.0"), TEXT("")};

	// The settings live in a folder of the run's own, so that the user's are neither read nor written.
	struct FScratchSettings
	{
		FString Root;

		FScratchSettings()
		{
			char Template[] = "/tmp/oxtarra-filterbench-XXXXXX";
			Root = UE::StandIn::Utf8ToFString(mkdtemp(Template));
			setenv("XDG_CONFIG_HOME", TCHAR_TO_UTF8(*FPaths::Combine(Root, TEXT("config"))), 1);
			setenv("HOME", TCHAR_TO_UTF8(*Root), 1);
			FZellvaneSettings::Get().Load();
		}

		~FScratchSettings() { IFileManager::Get().DeleteDirectory(*Root, false, true); }
	};

	void UseScratchSettings()
	{
		static FScratchSettings Scratch;
	}

	// Entries shaped like a saved library: categories two levels deep (some empty or "Uncategorized"), some ten
	// tags each, four engine versions and three sources (one of them none).
	TArray<FZellvaneEntryPtr> MakeLibrary()
	{
		TArray<FZellvaneEntryPtr> Entries;
		Entries.Reserve(NumEntries);
		for (int32 Index = 0; Index < NumEntries; ++Index)
		{
			FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
			const FString Noun = Nouns[Index % 8];
			Entry->Id = FString::Printf(TEXT("%08x"), Index);
			Entry->DisplayName = FString::Printf(TEXT("SM_%s_%d"), *Noun, Index);
			Entry->PrimaryClass = Classes[Index % 4];
			Entry->Category = Index % 50 == 0 ? FString() : Index % 51 == 0 ? FString(TEXT("Uncategorized")) : FString::Printf(TEXT("Props/%s"), *Noun);
			Entry->SourceProjectName = Sources[Index % 3];
			Entry->EngineVersion = Versions[Index % 4];
			Entry->bFavorite = Index % 7 == 0;
			Entry->Tags = {TypeTags[Index % 4], FString(TEXT("源:")) + Entry->SourceProjectName, FString(TEXT("路径:Props/")) + Noun, TEXT("体积:小"),
				TEXT("版本:5.3"), Faces[Index % 3], TEXT("LOD:3级"), TEXT("Nanite:关"), TEXT("材质数:单"), UserTags[Index % 5]};
			Entries.Add(Entry);
		}
		return Entries;
	}

	const TArray<FZellvaneEntryPtr>& Library()
	{
		static const TArray<FZellvaneEntryPtr> Entries = MakeLibrary();
		return Entries;
	}

	// The category tree as the panel builds it: the all item, Props and one child per noun.
	TArray<FZellvaneCategoryItemPtr> MakeTree()
	{
		FZellvaneCategoryItemPtr All = MakeShared<FZellvaneCategoryItem>();
		All->bIsAll = true;
		FZellvaneCategoryItemPtr Props = MakeShared<FZellvaneCategoryItem>();
		Props->FullPath = TEXT("Props");
		for (const TCHAR* Noun : Nouns)
		{
			FZellvaneCategoryItemPtr Child = MakeShared<FZellvaneCategoryItem>();
			Child->FullPath = FString(TEXT("Props/")) + Noun;
			Props->Children.Add(Child);
		}
		return {All, Props};
	}

	void ReportPerEntry(benchmark::State& State, int32 Shown)
	{
		State.counters["shown"] = Shown;
		State.counters["per_entry"] = benchmark::Counter(double(State.iterations()) * NumEntries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	}

	// What the panel's ApplyFilter runs: parse once, test every entry, sort by name, recount the facets.
	void RunApplyFilter(benchmark::State& State, FZellvaneFilterState Filters)
	{
		UseScratchSettings();
		const TArray<FZellvaneEntryPtr>& Entries = Library();
		const TArray<FZellvaneCategoryItemPtr> Tree = MakeTree();
		TArray<FZellvaneEntryPtr> Filtered;
		for (auto _ : State)
		{
			const FZellvaneFilterQuery Query = ZellvaneBrowserFilter::BuildQuery(Filters);
			ZellvaneBrowserFilter::CollectPassingEntries(Entries, Query, Filters, nullptr, Filtered);
			ZellvaneBrowserFilter::SortByName(Filtered);
			ZellvaneBrowserFilter::RecomputeFacetCounts(Entries, Filters, nullptr, Tree);
			benchmark::DoNotOptimize(Filtered.GetData());
		}
		ReportPerEntry(State, Filtered.Num());
	}

	void ApplyFilterNoFilter(benchmark::State& State)
	{
		FZellvaneFilterState Filters;
		Filters.SelectedCategory = TEXT("__ALL__");
		RunApplyFilter(State, Filters);
	}

	void ApplyFilterSearchTagsCategory(benchmark::State& State)
	{
		FZellvaneFilterState Filters;
		// The category is held but not applied while the search text is not empty, as on the panel.
		Filters.SelectedCategory = TEXT("Props/Chair");
		Filters.SearchText = TEXT("面数:高 sm chair");
		Filters.TagFilter = {TEXT("木头"), TEXT("类型:静态网格体")};
		RunApplyFilter(State, Filters);
	}

	void PlainLoopCategoryAndName(benchmark::State& State)
	{
		UseScratchSettings();
		const TArray<FZellvaneEntryPtr>& Entries = Library();
		const FString Category = TEXT("Props/Chair");
		const FString Name = TEXT("SM_Chair_8");
		int32 Shown = 0;
		for (auto _ : State)
		{
			Shown = 0;
			for (const FZellvaneEntryPtr& Entry : Entries)
			{
				Shown += Entry->Category.Equals(Category, ESearchCase::IgnoreCase) || Entry->DisplayName.Equals(Name, ESearchCase::IgnoreCase) ? 1 : 0;
			}
			benchmark::DoNotOptimize(Shown);
		}
		ReportPerEntry(State, Shown);
	}
}

BENCHMARK(ApplyFilterNoFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(ApplyFilterSearchTagsCategory)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLoopCategoryAndName)->Unit(benchmark::kMicrosecond);
