#include "TileTestSupport.h"

#include "Modules/ModuleManager.h"
#include "StandIn/SlatePainting.h"
#include "Styling/StyleColors.h"
#include "Testing/LogCapture.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"

namespace
{
	const TCHAR* const OakId = TEXT("0A0A0A0A000000000000000000000001");
	const TCHAR* const RockId = TEXT("0B0B0B0B000000000000000000000002");

}

TEST_F(FTileTest, WithoutSizeTheThumbnailAreaIs128AndTheNameUsesTheLargeFont)
{
	const TSharedRef<SZellvaneTile> Tile = MakeTile(MakeEntry(TEXT("Oak"), OakId));
	EXPECT_EQ(Tile->GetThumbnailSize().Get(), 128.0f);
	EXPECT_EQ(Tile->GetNameFontName(), FName("Zellvane.CBTile.NameFont"));
	EXPECT_EQ(Tile->GetTypeIconBoxSize().Get(), 128.0f * 0.9f);
}

TEST_F(FTileTest, SizeDecidesNameAreaFontAndTypeIconBox)
{
	struct FCase
	{
		float Size;
		bool bNameArea;
		const char* Font;
		float IconBox;
	};
	const FCase Cases[] = {
		{8.0f, false, "Zellvane.CBTile.NameFontVerySmall", 8.0f},
		{47.0f, false, "Zellvane.CBTile.NameFontVerySmall", 47.0f * 0.9f},
		{48.0f, true, "Zellvane.CBTile.NameFontVerySmall", 48.0f * 0.9f},
		{49.9f, true, "Zellvane.CBTile.NameFontVerySmall", 49.9f * 0.9f},
		{50.0f, true, "Zellvane.CBTile.NameFontSmall", 45.0f},
		{84.9f, true, "Zellvane.CBTile.NameFontSmall", 84.9f * 0.9f},
		{85.0f, true, "Zellvane.CBTile.NameFont", 85.0f * 0.9f},
		{100.0f, true, "Zellvane.CBTile.NameFont", 90.0f},
	};
	float Size = 0.0f;
	const TSharedRef<SZellvaneTile> Tile = MakeTile(MakeEntry(TEXT("Oak"), OakId), &FZellvaneManager::Get(), TAttribute<float>::CreateLambda([&Size]() { return Size; }));
	for (const FCase& Case : Cases)
	{
		Size = Case.Size;
		EXPECT_EQ(Tile->GetThumbnailSize().Get(), Case.Size) << "bound, not copied";
		EXPECT_EQ(IsShown(Tile->GetNameAreaVisibility()), Case.bNameArea) << Case.Size;
		EXPECT_EQ(Tile->GetNameFontName(), FName(Case.Font)) << Case.Size;
		EXPECT_FLOAT_EQ(Tile->GetTypeIconBoxSize().Get(), Case.IconBox) << Case.Size;
	}
}

TEST_F(FTileTest, SelectionAndHoverPickTheContentBrushAndClassLineColour)
{
	bool bSelected = false;
	const TSharedRef<SZellvaneTile> Tile = MakeTile(MakeEntry(TEXT("Oak"), OakId), &FZellvaneManager::Get(), TAttribute<float>(),
		TAttribute<bool>::CreateLambda([&bSelected]() { return bSelected; }));
	struct FCase
	{
		bool bSelected;
		bool bHovered;
		const char* Brush;
		bool bWhiteClassLine;
	};
	const FCase Cases[] = {
		{true, true, "Zellvane.CBTile.ContentSelectedHover", true},
		{true, false, "Zellvane.CBTile.ContentSelected", true},
		{false, true, "Zellvane.CBTile.ContentHover", true},
		{false, false, "Zellvane.CBTile.Content", false},
	};
	for (const FCase& Case : Cases)
	{
		bSelected = Case.bSelected;
		if (Case.bHovered)
		{
			Tile->OnMouseEnter(FGeometry(), FPointerEvent());
		}
		else
		{
			Tile->OnMouseLeave(FPointerEvent());
		}
		EXPECT_EQ(Tile->GetContentBrush(), FZellvaneStyle::GetBrush(Case.Brush)) << Case.Brush;
		EXPECT_EQ(Tile->GetClassLineColor() == FStyleColors::White, Case.bWhiteClassLine) << Case.Brush;
		EXPECT_EQ(Tile->GetClassLineColor() == FSlateColor::UseSubduedForeground(), !Case.bWhiteClassLine) << Case.Brush;
		EXPECT_TRUE(Tile->GetNameColor() == FStyleColors::White) << Case.Brush;
	}

	const TSharedRef<SZellvaneTile> Unbound = MakeTile(MakeEntry(TEXT("Oak"), OakId));
	EXPECT_EQ(Unbound->GetContentBrush(), FZellvaneStyle::GetBrush("Zellvane.CBTile.Content")) << "without a selection binding: never selected";
}

TEST_F(FTileTest, StarDotAndMissingMarkFollowTheEntry)
{
	const FZellvaneEntryPtr Plain = MakeEntry(TEXT("Oak"), OakId);
	const FZellvaneEntryPtr Marked = MakeEntry(TEXT("Rock"), RockId);
	Marked->bFavorite = true;
	FZellvaneFileRecord Gone;
	Gone.PackageName = TEXT("/Game/Props/Rock");
	Gone.RelativePath = TEXT("Game/Props/Rock.uasset");
	Gone.FileNameInEntry = TEXT("Rock.uasset");
	Marked->Files.Add(Gone);
	GiveEntryFolder(Plain);
	GiveEntryFolder(Marked);
	FZellvaneManagerTestAccess::SetInProjectAnswer(RockId, true);

	const TSharedRef<SZellvaneTile> PlainTile = MakeTile(Plain);
	const TSharedRef<SZellvaneTile> MarkedTile = MakeTile(Marked);
	EXPECT_FALSE(IsShown(PlainTile->GetFavoriteVisibility()));
	EXPECT_FALSE(IsShown(PlainTile->GetInProjectDotVisibility()));
	EXPECT_FALSE(IsShown(PlainTile->GetMissingFilesVisibility()));
	EXPECT_TRUE(IsShown(MarkedTile->GetFavoriteVisibility()));
	EXPECT_TRUE(IsShown(MarkedTile->GetInProjectDotVisibility()));
	EXPECT_TRUE(IsShown(MarkedTile->GetMissingFilesVisibility())) << "its one listed file is not in the entry folder";
	EXPECT_EQ(MarkedTile->GetInProjectDotBrush(), ZellvaneThumbnails::GetNotInProjectBadgeBrush());
}

TEST_F(FTileTest, EntrylessAndManagerlessTilesShowWhatTheyCan)
{
	FLogCapture Log;
	LogOxtarra.SetVerbosity(ELogVerbosity::Verbose);
	const TSharedRef<SZellvaneTile> Empty = MakeTile(nullptr);
	EXPECT_TRUE(Empty->GetNameText().IsEmpty());
	EXPECT_TRUE(SZellvaneTile::GetClassText(nullptr).IsEmpty());
	EXPECT_EQ(Empty->GetTypeColor(), FLinearColor(0.35f, 0.35f, 0.35f, 1.0f));
	EXPECT_EQ(Empty->GetFallbackThumbnailBrush(), FZellvaneStyle::GetBrush("Zellvane.Placeholder"));
	for (EVisibility Visibility : {Empty->GetFavoriteVisibility(), Empty->GetInProjectDotVisibility(), Empty->GetMissingFilesVisibility(),
			 Empty->GetTypeIconVisibility(), Empty->GetStatusVisibility(), Empty->GetProjectThumbnailVisibility()})
	{
		EXPECT_FALSE(IsShown(Visibility));
	}
	EXPECT_FALSE(Log.Contains(TEXT("tile \""))) << "no log line without an entry";

	const FZellvaneEntryPtr Rock = MakeEntry(TEXT("Rock"), RockId);
	Rock->PrimaryPackage = TEXT("/Game/Props/Rock");
	FZellvaneManagerTestAccess::SetInProjectAnswer(RockId, true);
	const TSharedRef<SZellvaneTile> Loose = MakeTile(Rock, nullptr);
	EXPECT_FALSE(Loose->bInProject);
	EXPECT_FALSE(Loose->bHasMissingFiles);
	EXPECT_FALSE(Loose->bThumbnailFileMissing);
	EXPECT_FALSE(Loose->ProjectAssetData.IsValid());
	EXPECT_FALSE(IsShown(Loose->GetInProjectDotVisibility()));
	EXPECT_EQ(Loose->GetNameText().ToString(), TEXT("Rock"));
	EXPECT_EQ(Loose->GetFallbackThumbnailBrush(), FZellvaneStyle::GetBrush("Zellvane.Placeholder"));
	EXPECT_EQ(Log.Count(TEXT("tile \"Rock\": thumbnail source = LIBRARY PNG / external asset")), 1);
}

TEST_F(FTileTest, TypeColourIsComputedOncePerClassAndOnlyFromLoadedAssetTools)
{
	FLogCapture Log;
	LogOxtarra.SetVerbosity(ELogVerbosity::Verbose);
	ASSERT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("AssetTools")));
	EXPECT_EQ(SZellvaneTile::ComputeTypeColor(TEXT("Material")), FLinearColor(0.35f, 0.35f, 0.35f, 1.0f)) << "the asset tools are never loaded here";
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("AssetTools")));
	EXPECT_EQ(Log.Count(TEXT("[typecolor] class=\"Material\" foundClass=1 foundActions=0")), 1);

	FModuleManager::Get().LoadModule(TEXT("AssetTools"));
	const TSharedRef<SZellvaneTile> First = MakeTile(MakeEntry(TEXT("Oak"), OakId, TEXT("StaticMesh")));
	const TSharedRef<SZellvaneTile> Second = MakeTile(MakeEntry(TEXT("Rock"), RockId, TEXT("staticmesh")));
	EXPECT_EQ(First->GetTypeColor(), FLinearColor(0.0f, 1.0f, 1.0f, 1.0f)) << "the asset type actions' cyan, sRGB to linear";
	EXPECT_EQ(Second->GetTypeColor(), First->GetTypeColor());
	EXPECT_EQ(Log.Count(TEXT("[typecolor] class=\"StaticMesh\" foundClass=1 foundActions=1")), 1);
	EXPECT_EQ(Log.Count(TEXT("[typecolor]")), 2) << "the second tile and the second paint find the cache";
	EXPECT_EQ(SZellvaneTile::ComputeTypeColor(TEXT("Material")), FLinearColor(0.35f, 0.35f, 0.35f, 1.0f)) << "a class keeps its first colour";

	for (const TCHAR* Grey : {TEXT(""), TEXT("NoSuchClass")})
	{
		EXPECT_EQ(SZellvaneTile::ComputeTypeColor(Grey), FLinearColor(0.35f, 0.35f, 0.35f, 1.0f)) << TCHAR_TO_UTF8(Grey);
	}
	EXPECT_EQ(Log.Count(TEXT("[typecolor] class=\"NoSuchClass\" foundClass=0 foundActions=0")), 1);
}

TEST_F(FTileTest, ClassTextIsTheDisplayNameOrTheStringOrAsset)
{
	EXPECT_EQ(SZellvaneTile::GetClassText(MakeEntry(TEXT("Oak"), OakId, TEXT("StaticMesh"))).ToString(), TEXT("Static Mesh"));
	EXPECT_EQ(SZellvaneTile::GetClassText(MakeEntry(TEXT("Oak"), OakId, TEXT("FoliageThing"))).ToString(), TEXT("FoliageThing"));
	EXPECT_EQ(SZellvaneTile::GetClassText(MakeEntry(TEXT("Oak"), OakId, TEXT(""))).ToString(), TEXT("Asset"));
}

// Names and class lines wider than the card end in an ellipsis inside it: nothing is drawn where the next tile's
// card begins.
TEST_F(FTileTest, LongNameAndClassLineStayInsideTheCard)
{
	const float Size = 64.0f;
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("MI_Wood_Dark_Weathered_Planks"), OakId, TEXT("MaterialInstanceConstant"));
	ASSERT_EQ(SZellvaneTile::GetClassText(Entry).ToString(), TEXT("Material Instance Constant"));
	const TSharedRef<SWidget> Row = SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().AutoWidth()
		[
			SNew(SBox).WidthOverride(Size)[MakeTile(Entry, &FZellvaneManager::Get(), Size)]
		];
	const int32 Width = 320;
	const int32 Height = 160;
	TArray<FColor> Pixels;
	ASSERT_TRUE(UE::StandIn::Slate::PaintWidgetToPixels(Row, FVector2D(Width, Height), Pixels, 1.0f, FLinearColor::Black));
	int32 InkBeside = 0;
	int32 InkInside = 0;
	for (int32 Y = (int32)Size; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			const FColor Pixel = Pixels[Y * Width + X];
			const bool bInk = Pixel.R > 40 || Pixel.G > 40 || Pixel.B > 40;
			(X < (int32)Size ? InkInside : InkBeside) += bInk ? 1 : 0;
		}
	}
	EXPECT_GT(InkInside, 0) << "the name area is painted";
	EXPECT_EQ(InkBeside, 0) << "text ran past the card's right edge";
}

TEST_F(FTileTest, InProjectDotFollowsTheAvailabilityRevisionWithoutARebuild)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneManagerTestAccess::SetInProjectAnswer(OakId, true);
	const TSharedRef<SZellvaneTile> Tile = MakeTile(MakeEntry(TEXT("Oak"), OakId));
	EXPECT_TRUE(IsShown(Tile->GetInProjectDotVisibility()));

	// While the revision stays and nothing is dirty the tile does not ask again: a changed answer is not seen.
	FZellvaneManagerTestAccess::SetInProjectAnswer(OakId, false);
	EXPECT_TRUE(IsShown(Tile->GetInProjectDotVisibility()));
	EXPECT_EQ(Tile->InProjectStamp, Manager.GetAvailabilityRevision());

	// A moved revision (the cache emptied) is followed at the next paint.
	Manager.InvalidateAvailabilityCache();
	FZellvaneManagerTestAccess::SetInProjectAnswer(OakId, false);
	EXPECT_FALSE(IsShown(Tile->GetInProjectDotVisibility()));
	Manager.InvalidateAvailabilityCache();
	FZellvaneManagerTestAccess::SetInProjectAnswer(OakId, true);
	EXPECT_TRUE(IsShown(Tile->GetInProjectDotVisibility()));
}
