// Scrolling a tile view over 10,000 and 100,000 entries from the top to the bottom, one page per frame, so that
// every frame generates a page of new rows: once through the panel's row generator (a table row holding a tile
// card) and, in the same run and the same window, through bare table rows holding one text block. The counters
// give the cost per generated row of each and their ratio; the same code runs at both sizes, so a cost that grows
// with the library shows as a higher cost per row at 100,000.
#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "Framework/Application/SlateApplication.h"
#include "Modules/ModuleManager.h"
#include "SZellvaneBrowser.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STileView.h"
#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
	constexpr int32 MaxEntries = 100000;
	const FVector2D ViewSize(1200.0, 800.0);

	struct FTileScrollFixture : FBenchmarkLibrarySandbox
	{
		TUniquePtr<FSlateTestDriver> Driver;
		TSharedPtr<SZellvaneBrowser> Panel;
		TArray<FZellvaneEntryPtr> Entries;

		FTileScrollFixture()
			: FBenchmarkLibrarySandbox("oxtarra-tilescroll")
		{
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			FModuleManager::Get().LoadModule(TEXT("AssetTools"));
			Driver = MakeUnique<FSlateTestDriver>();
			FZellvaneStyle::Initialize();
			for (int32 Index = 0; Index < MaxEntries; ++Index)
			{
				FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
				Entry->Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index);
				Entry->DisplayName = FString::Printf(TEXT("SM_Rock_%05d"), Index);
				Entry->PrimaryClass = TEXT("StaticMesh");
				Entries.Add(Entry);
			}
			Panel = SNew(SZellvaneBrowser).bNextLayout(true);
		}
	};

	FTileScrollFixture& Fixture()
	{
		static FTileScrollFixture Bench;
		return Bench;
	}

	struct FScrollRun
	{
		double Seconds = 0.0;
		int32 Rows = 0;
	};

	// A tile view of the panel's item size in a window of its own, scrolled from the top to the bottom.
	FScrollRun ScrollThrough(FTileScrollFixture& Bench, const TArray<FZellvaneEntryPtr>& Items,
		const TFunction<TSharedRef<ITableRow>(FZellvaneEntryPtr, const TSharedRef<STableViewBase>&)>& MakeRow)
	{
		FScrollRun Run;
		SZellvaneBrowser* Panel = Bench.Panel.Get();
		const TSharedRef<STileView<FZellvaneEntryPtr>> View = SNew(STileView<FZellvaneEntryPtr>)
			.ListItemsSource(&Items)
			.ItemWidth(Panel->GetTileWidth())
			.ItemHeight(Panel->GetTileHeight())
			.OnGenerateTile_Lambda([&Run, &MakeRow](FZellvaneEntryPtr Entry, const TSharedRef<STableViewBase>& Owner)
			{
				++Run.Rows;
				return MakeRow(Entry, Owner);
			});
		const TSharedRef<SWindow> Window = Bench.Driver->OpenWindow(View, ViewSize);
		Bench.Driver->Frame();
		// The view's scroll offset counts items: a page is the lines in view times the tiles per line.
		const int32 PerLine = FMath::Max(1, View->GetNumItemsPerLine());
		const float PageItems = (float)(PerLine * FMath::Max(1, (int32)(ViewSize.Y / Panel->GetTileHeight())));
		const auto Start = std::chrono::steady_clock::now();
		for (float Offset = 0.0f; Offset < (float)Items.Num(); Offset += PageItems)
		{
			View->SetScrollOffset(Offset);
			Bench.Driver->Frame();
		}
		Run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		FSlateApplication::Get().DestroyWindowImmediately(Window);
		return Run;
	}
}

// The panel's rows and the bare rows in pairs per iteration: the reported time is the panel's scroll, "us_per_row"
// its cost per generated row, "bare_us_per_row" the bare rows' and "ratio" the quotient of the two.
static void BM_TileWallScroll(benchmark::State& State)
{
	FTileScrollFixture& Bench = Fixture();
	const TSharedPtr<SZellvaneBrowser> Panel = Bench.Panel;
	TArray<FZellvaneEntryPtr> Items(Bench.Entries.GetData(), (int32)State.range(0));
	double PanelPerRow = 0.0;
	double BarePerRow = 0.0;
	int32 PanelRows = 0;
	for (auto _ : State)
	{
		const FScrollRun Tiles = ScrollThrough(Bench, Items, [Panel](FZellvaneEntryPtr Entry, const TSharedRef<STableViewBase>& Owner)
		{
			return Panel->OnGenerateTile(Entry, Owner);
		});
		const FScrollRun Bare = ScrollThrough(Bench, Items, [](FZellvaneEntryPtr Entry, const TSharedRef<STableViewBase>& Owner) -> TSharedRef<ITableRow>
		{
			return SNew(STableRow<FZellvaneEntryPtr>, Owner)[SNew(STextBlock).Text(FText::FromString(Entry->DisplayName))];
		});
		if (Tiles.Rows == 0 || Bare.Rows == 0)
		{
			State.SkipWithError("the scroll generated no rows");
			break;
		}
		State.SetIterationTime(Tiles.Seconds);
		PanelRows = Tiles.Rows;
		PanelPerRow += Tiles.Seconds / Tiles.Rows;
		BarePerRow += Bare.Seconds / Bare.Rows;
	}
	const double Iterations = (double)FMath::Max<int64>(1, State.iterations());
	State.counters["rows"] = PanelRows;
	State.counters["us_per_row"] = PanelPerRow * 1e6 / Iterations;
	State.counters["bare_us_per_row"] = BarePerRow * 1e6 / Iterations;
	State.counters["ratio"] = BarePerRow > 0.0 ? PanelPerRow / BarePerRow : 0.0;
}
BENCHMARK(BM_TileWallScroll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
