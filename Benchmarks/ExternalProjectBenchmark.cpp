// The dump of another project with 100,000 assets, as the browsing editor reads it when the child is done: the
// strict reader and the folder tree, against loading and splitting the lines of the same file. The strict reader
// is also polled while the child still writes, on a dump without its DONE line, against one read of the file.
#include "BenchmarkTempFolder.h"
#include "CoreMinimal.h"
#include "ExternalProjectSource.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
	constexpr int32 NumAssets = 100000;

	// Picked by Index % 4, so each class gets a quarter of the assets, and every StaticMesh row
	// lies directly in its area folder.
	const TCHAR* const Classes[] = {TEXT("/Script/Engine.StaticMesh"), TEXT("/Script/Engine.Material"), TEXT("/Script/Engine.Texture2D"),
		TEXT("/Script/Engine.MaterialInstanceConstant")};

	// Packages spread over 20 areas of 25 sub-folders each, two or three levels below the content root.
	FString MakeDumpText(bool bComplete)
	{
		FString Text = TEXT("PROJECT\tCityKit\t/p/City Kit/CityKit.uproject\r\n");
		// Rows run from 98 to 125 characters and average just under 110, so one reservation holds
		// nearly the whole text without regrowing it.
		Text.Reserve(NumAssets * 110);
		for (int32 Index = 0; Index < NumAssets; ++Index)
		{
			// Index 4 gives /Game/Area04/Asset_000004; index 45 gives
			// /Game/Area05/Sub02/Asset_000045. Because 4 divides 20, areas 00, 04, 08, 12 and 16
			// hold assets only directly, and the other 15 hold them only in sub-folders.
			const FString Package = Index % 4 == 0 ? FString::Printf(TEXT("/Game/Area%02d/Asset_%06d"), Index % 20, Index)
				: FString::Printf(TEXT("/Game/Area%02d/Sub%02d/Asset_%06d"), Index % 20, (Index / 20) % 25, Index);
			Text += FString::Printf(TEXT("%s\t%s\t%s.Asset_%06d\t%d\r\n"), Classes[Index % 4], *Package, *Package, Index, 20000 + Index);
		}
		if (bComplete)
		{
			// Without this closing line the strict reader is expected to answer DumpNotReady,
			// which BM_StrictReaderWithoutDone relies on.
			Text += FString::Printf(TEXT("DONE\t%d\r\n"), NumAssets);
		}
		return Text;
	}

	// The first call writes both dumps, whichever one is asked for; later calls only choose a
	// path. Calling it before a timed loop therefore keeps the writing out of the figures.
	const FString& DumpPath(bool bComplete)
	{
		static const FString Dir = []()
		{
			// A writable array, since mkdtemp replaces the X characters in place.
			char Template[] = "/tmp/oxtarra-extdump-XXXXXX";
			return UE::StandIn::Utf8ToFString(mkdtemp(Template));
		}();
		static const FBenchmarkTempFolderRemoval Removal(UE::StandIn::FStringToUtf8(Dir));
		static const FString Complete = FPaths::Combine(Dir, TEXT("complete-dump.tsv"));
		static const FString Partial = FPaths::Combine(Dir, TEXT("partial-dump.tsv"));
		static const bool bWritten = FFileHelper::SaveStringToFile(MakeDumpText(true), *Complete, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM) &&
			FFileHelper::SaveStringToFile(MakeDumpText(false), *Partial, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
		(void)bWritten;
		return bComplete ? Complete : Partial;
	}

	void BM_StrictReaderAndFolderTree(benchmark::State& State)
	{
		DumpPath(true);
		for (auto _ : State)
		{
			// Made anew in each iteration, so the time also covers allocating and releasing all
			// the items and the tree.
			FExternalProjectSource Source;
			FString Name, Error;
			const int32 Result = OxtarraExternalProjectUI::ParseExternalProjectDump(DumpPath(true), Source.Items, Name, Error);
			Source.BuildFolderTree();
			// The order matters: FolderRoots[0] is reached only once the read has succeeded with
			// all items. Every package lies under /Game, so the first root must count all 100,000,
			// those in sub-folders included.
			if (Result != OxtarraExternalProjectUI::DumpRead || Source.Items.Num() != NumAssets || Source.FolderRoots[0]->Count != NumAssets)
			{
				State.SkipWithError("the dump did not read whole");
				// SkipWithError does not leave the loop by itself.
				break;
			}
			benchmark::DoNotOptimize(Source.FolderRoots.Num());
		}
		State.SetItemsProcessed(State.iterations() * NumAssets);
	}
	BENCHMARK(BM_StrictReaderAndFolderTree)->Unit(benchmark::kMillisecond);

	// The tree alone, over items already read.
	void BM_FolderTree(benchmark::State& State)
	{
		FExternalProjectSource Source;
		FString Name, Error;
		// Read once outside the timing; each iteration then rebuilds the tree on this same object.
		OxtarraExternalProjectUI::ParseExternalProjectDump(DumpPath(true), Source.Items, Name, Error);
		for (auto _ : State)
		{
			Source.BuildFolderTree();
			benchmark::DoNotOptimize(Source.FolderRoots.Num());
		}
		State.SetItemsProcessed(State.iterations() * NumAssets);
	}
	BENCHMARK(BM_FolderTree)->Unit(benchmark::kMillisecond);

	void BM_LoadAndSplitLines(benchmark::State& State)
	{
		DumpPath(true);
		for (auto _ : State)
		{
			TArray<FString> Lines;
			FFileHelper::LoadFileToStringArray(Lines, *DumpPath(true));
			int32 Fields = 0;
			for (const FString& Line : Lines)
			{
				TArray<FString> Parts;
				// Empty pieces are dropped. The whole dump adds up to 400,005 fields: 3 in the
				// header, 4 in each of 100,000 rows and 2 in the DONE line.
				Fields += Line.ParseIntoArray(Parts, TEXT("\t"), true);
			}
			benchmark::DoNotOptimize(Fields);
		}
		State.SetItemsProcessed(State.iterations() * NumAssets);
	}
	BENCHMARK(BM_LoadAndSplitLines)->Unit(benchmark::kMillisecond);

	void BM_StrictReaderWithoutDone(benchmark::State& State)
	{
		DumpPath(false);
		for (auto _ : State)
		{
			TArray<FExternalAssetItemPtr> Items;
			FString Name, Error;
			const int32 Result = OxtarraExternalProjectUI::ParseExternalProjectDump(DumpPath(false), Items, Name, Error);
			if (Result != OxtarraExternalProjectUI::DumpNotReady)
			{
				State.SkipWithError("a dump without DONE was taken as ready");
				break;
			}
		}
	}
	BENCHMARK(BM_StrictReaderWithoutDone)->Unit(benchmark::kMillisecond);

	// The floor for BM_StrictReaderWithoutDone: it loads the same partial dump but does not look
	// at its lines.
	void BM_ReadFileToString(benchmark::State& State)
	{
		for (auto _ : State)
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *DumpPath(false));
			benchmark::DoNotOptimize(Text.Len());
		}
	}
	BENCHMARK(BM_ReadFileToString)->Unit(benchmark::kMillisecond);
}
