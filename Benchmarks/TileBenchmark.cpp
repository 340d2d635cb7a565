// A wall of 200 tile cards of 20 asset classes painted headless (every bound attribute evaluated, the class
// text, type colour and in-project caches warm), against 200 plain cards of one image over two text blocks.
#include "BenchmarkLibrarySandbox.h"
#include "CoreMinimal.h"
#include "Modules/ModuleManager.h"
#include "SZellvaneTile.h"
#include "StandIn/SlatePainting.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr int32 Columns = 20;
	constexpr int32 Rows = 10;
	constexpr float TileEdge = 96.0f;
	// Each cell adds the slot's 4 units of padding on both sides to the 96 of the picture, so the
	// wall is 20 * 104 = 2080 wide; 60 extra units per row leave room for padding and text, giving
	// 10 * 156 = 1560 high.
	const FVector2D WallSize(Columns * (TileEdge + 8.0f), Rows * (TileEdge + 60.0f));

	// The fixture indexes this with Index % 20, so the list must keep at least 20 names. As a row
	// also has 20 columns, each column shows one class.
	const TCHAR* const Classes[] = {TEXT("StaticMesh"), TEXT("SkeletalMesh"), TEXT("Material"), TEXT("MaterialInstanceConstant"),
		TEXT("MaterialFunction"), TEXT("Texture2D"), TEXT("TextureCube"), TEXT("Blueprint"), TEXT("World"), TEXT("SoundWave"),
		TEXT("SoundCue"), TEXT("AnimSequence"), TEXT("AnimBlueprint"), TEXT("PhysicsAsset"), TEXT("Skeleton"), TEXT("NiagaraSystem"),
		TEXT("ParticleSystem"), TEXT("DataTable"), TEXT("CurveFloat"), TEXT("LevelSequence")};

	// A wall of Rows x Columns cells, each made by MakeCell from its index.
	TSharedRef<SWidget> MakeWall(const TFunction<TSharedRef<SWidget>(int32)>& MakeCell)
	{
		TSharedRef<SVerticalBox> Wall = SNew(SVerticalBox);
		for (int32 Row = 0; Row < Rows; ++Row)
		{
			TSharedRef<SHorizontalBox> Line = SNew(SHorizontalBox);
			for (int32 Column = 0; Column < Columns; ++Column)
			{
				// Cells are numbered row by row: row 2, column 3 asks for cell 2 * 20 + 3 = 43.
				// MakeCell runs right here, so it is not needed once the wall is returned.
				Line->AddSlot().AutoWidth().Padding(4.0f)[MakeCell(Row * Columns + Column)];
			}
			Wall->AddSlot().AutoHeight()[Line];
		}
		return Wall;
	}

	// Entries is declared before the walls, so the walls are released first on destruction, and
	// the sandbox base outlives them all.
	struct FTileWallFixture : FBenchmarkLibrarySandbox
	{
		TArray<FZellvaneEntryPtr> Entries;
		TSharedPtr<SWidget> TileWall;
		TSharedPtr<SWidget> PlainWall;

		FTileWallFixture()
			: FBenchmarkLibrarySandbox("oxtarra-tilebench")
		{
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			FModuleManager::Get().LoadModule(TEXT("AssetTools"));
			FZellvaneStyle::Initialize();
			// All entries must exist before the walls are made, because both cell lambdas look
			// them up by index.
			for (int32 Index = 0; Index < Rows * Columns; ++Index)
			{
				FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
				Entry->Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index);
				Entry->DisplayName = FString::Printf(TEXT("Asset_%03d_%s"), Index, Classes[Index % 20]);
				Entry->PrimaryClass = Classes[Index % 20];
				// Indices 0, 7, up to 196 are favorites, 29 of the 200, so both states of the tile
				// are painted.
				Entry->bFavorite = Index % 7 == 0;
				Entries.Add(Entry);
			}
			FZellvaneManager* Manager = &FZellvaneManager::Get();
			TileWall = MakeWall([this, Manager](int32 Index) -> TSharedRef<SWidget>
			{
				// One tile alone, the fourth of the first row, is painted as selected.
				return SNew(SZellvaneTile).Entry(Entries[Index]).Manager(Manager).ThumbnailSize(TileEdge).IsSelected(Index == 3);
			});
			PlainWall = MakeWall([this](int32 Index) -> TSharedRef<SWidget>
			{
				// The plain card keeps the picture size and shows the same name and class, so the
				// difference in time comes from what the tile does beyond that.
				return SNew(SVerticalBox)
					+ SVerticalBox::Slot().AutoHeight()
					[
						SNew(SBox).WidthOverride(TileEdge).HeightOverride(TileEdge)
						[
							SNew(SImage).Image(ZellvaneThumbnails::GetTypeIconBrush(Entries[Index]->PrimaryClass))
						]
					]
					+ SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(FText::FromString(Entries[Index]->DisplayName))]
					+ SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(FText::FromString(Entries[Index]->PrimaryClass)).ColorAndOpacity(FSlateColor::UseSubduedForeground())];
			});
			// Warm: the first paint fills the class text, type colour and in-project caches.
			TArray<FColor> Pixels;
			UE::StandIn::Slate::PaintWidgetToPixels(TileWall.ToSharedRef(), WallSize, Pixels);
			UE::StandIn::Slate::PaintWidgetToPixels(PlainWall.ToSharedRef(), WallSize, Pixels);
		}
	};

	// Built on the first call and shared by both benchmarks. The callers fetch it before PaintWall
	// starts its loop, so the setup and warming paints are not timed.
	FTileWallFixture& Fixture()
	{
		static FTileWallFixture Instance;
		return Instance;
	}

	void PaintWall(benchmark::State& State, const TSharedPtr<SWidget>& Wall)
	{
		TArray<FColor> Pixels;
		for (auto _ : State)
		{
			UE::StandIn::Slate::PaintWidgetToPixels(Wall.ToSharedRef(), WallSize, Pixels);
			benchmark::DoNotOptimize(Pixels.GetData());
		}
		// Counts cards rather than walls, 200 per iteration, which makes the rates of the two
		// benchmarks directly comparable.
		State.SetItemsProcessed(State.iterations() * Rows * Columns);
	}
}

static void BM_PaintTileWall(benchmark::State& State)
{
	PaintWall(State, Fixture().TileWall);
}
BENCHMARK(BM_PaintTileWall)->Unit(benchmark::kMillisecond);

static void BM_PaintPlainCards(benchmark::State& State)
{
	PaintWall(State, Fixture().PlainWall);
}
BENCHMARK(BM_PaintPlainCards)->Unit(benchmark::kMillisecond);
