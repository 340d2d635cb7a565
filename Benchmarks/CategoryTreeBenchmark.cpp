// The drawer's category tree rebuilt over a library of 10,000 entries filed in 300 category folders, as every
// refresh and every keystroke in the category filter box rebuilds it: the count per entry, the walk of the
// "Assets" folder (which looks for "entry.json" in every subfolder), the segment tree and its natural-order sort.
// Beside it, in the same run, a bare recursive listing of the same "Assets" tree: the floor of any folder walk.
#include "BenchmarkLibrarySandbox.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneTypes.h"

#include "Framework/Application/SlateApplication.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr int32 NumEntries = 10000;
	constexpr int32 NumTop = 20;
	constexpr int32 NumChildrenEach = 14;

	FString LeafCategory(int32 Index)
	{
		const int32 Leaf = Index % (NumTop * NumChildrenEach);
		return FString::Printf(TEXT("Group %d/Kind %d"), Leaf / NumChildrenEach, Leaf % NumChildrenEach);
	}

	// One panel over one library folder for the whole run; made once, since the folders take a while to write.
	struct FCategoryLibrary
	{
		FBenchmarkLibrarySandbox Sandbox{"oxtarra-categorybench"};
		TSharedPtr<SZellvaneBrowser> Panel;

		FCategoryLibrary()
		{
			FSlateApplication::Create();
			Panel = SNew(SZellvaneBrowser).bNextLayout(true);
			const FString Assets = FPaths::Combine(Sandbox.Library, TEXT("Assets"));
			for (int32 Index = 0; Index < NumEntries; ++Index)
			{
				const FString Category = LeafCategory(Index);
				const FString EntryDir = FPaths::Combine(Assets, Category, FString::Printf(TEXT("Entry_%05d"), Index));
				IFileManager::Get().MakeDirectory(*EntryDir, true);
				FFileHelper::SaveStringToFile(TEXT("{}"), *FPaths::Combine(EntryDir, TEXT("entry.json")));
				FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
				Entry->Id = FString::Printf(TEXT("id-%d"), Index);
				Entry->Category = Category;
				Panel->AllEntries.Add(Entry);
			}
		}

		FString AssetsDir() const { return FPaths::Combine(Sandbox.Library, TEXT("Assets")); }
	};

	FCategoryLibrary& Library()
	{
		static FCategoryLibrary Instance;
		return Instance;
	}

	void BM_RebuildCategoryTree(benchmark::State& State)
	{
		SZellvaneBrowser& Panel = *Library().Panel;
		for (auto _ : State)
		{
			Panel.RebuildCategoryTree();
			benchmark::DoNotOptimize(Panel.CategoryRootItems.Num());
		}
		State.counters["top_level"] = Panel.CategoryRootItems.Num() - 1;
		State.counters["all_count"] = Panel.CategoryRootItems[0]->Count;
	}
	BENCHMARK(BM_RebuildCategoryTree)->Unit(benchmark::kMillisecond);

	void BM_RecursiveListingOfAssets(benchmark::State& State)
	{
		const FString Assets = Library().AssetsDir();
		for (auto _ : State)
		{
			int32 Directories = 0;
			IFileManager::Get().IterateDirectoryRecursively(*Assets, [&Directories](const TCHAR*, bool bIsDirectory) {
				Directories += bIsDirectory ? 1 : 0;
				return true;
			});
			benchmark::DoNotOptimize(Directories);
		}
	}
	BENCHMARK(BM_RecursiveListingOfAssets)->Unit(benchmark::kMillisecond);
}
