// The external asset view's filter as it runs on every keystroke: 100,000 items of another project, a two-letter
// search text and a folder, against a plain loop doing the same substring and prefix tests over the same strings.
#include "CoreMinimal.h"
#include "ExternalAssetFilter.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr int32 NumItems = 100000;

	const TArray<FExternalAssetItemPtr>& Items()
	{
		static const TArray<FExternalAssetItemPtr> All = []()
		{
			const TCHAR* const Classes[] = {TEXT("StaticMesh"), TEXT("Material"), TEXT("Texture2D"), TEXT("MaterialInstanceConstant")};
			TArray<FExternalAssetItemPtr> Made;
			Made.Reserve(NumItems);
			for (int32 Index = 0; Index < NumItems; ++Index)
			{
				const FExternalAssetItemPtr Item = MakeShared<FExternalAssetItem>();
				Item->ClassName = Classes[Index % 4];
				Item->AssetName = FString::Printf(TEXT("Asset_%06d"), Index);
				Item->PackageName = FString::Printf(TEXT("/Game/Area%02d/Sub%02d/%s"), Index % 20, (Index / 20) % 25, *Item->AssetName);
				Item->SearchText = (Item->AssetName + TEXT(" ") + Item->ClassName + TEXT(" ") + Item->PackageName).ToLower();
				Made.Add(Item);
			}
			return Made;
		}();
		return All;
	}

	const TCHAR* const Search = TEXT("b0");
	const TCHAR* const Folder = TEXT("/Game/Area07");

	void BM_FilterExternalAssets(benchmark::State& State)
	{
		OxtarraExternalProjectUI::FExternalAssetFilter Filter;
		Filter.SearchText = Search;
		Filter.FolderPath = Folder;
		TArray<FExternalAssetItemPtr> Shown;
		// Made before timing starts: the items stand for a project already open.
		Items();
		for (auto _ : State)
		{
			OxtarraExternalProjectUI::FilterExternalAssets(Items(), Filter, Shown);
			benchmark::DoNotOptimize(Shown.Num());
		}
		State.SetItemsProcessed(State.iterations() * NumItems);
	}
	BENCHMARK(BM_FilterExternalAssets)->Unit(benchmark::kMicrosecond);

	// The floor: the same two tests on the same strings, without the filter's trimming, case rules or null checks.
	void BM_PlainSubstringAndPrefixLoop(benchmark::State& State)
	{
		const FString Needle(Search);
		const FString Prefix = FString(Folder) + TEXT("/");
		TArray<FExternalAssetItemPtr> Shown;
		Items();
		for (auto _ : State)
		{
			Shown.Reset();
			for (const FExternalAssetItemPtr& Item : Items())
			{
				if (Item->SearchText.Contains(Needle, ESearchCase::CaseSensitive) && Item->PackageName.StartsWith(Prefix, ESearchCase::CaseSensitive))
				{
					Shown.Add(Item);
				}
			}
			benchmark::DoNotOptimize(Shown.Num());
		}
		State.SetItemsProcessed(State.iterations() * NumItems);
	}
	BENCHMARK(BM_PlainSubstringAndPrefixLoop)->Unit(benchmark::kMicrosecond);
}
