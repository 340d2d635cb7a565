/*
 * Checks what a tile card shows: sizes and fonts, brushes and colours, the star, dot and
 * missing-files marks, the type icon colour, tooltips and painted pixels. Most tests build an
 * entry, plant the manager's in-project answer where it matters, make the tile and query its
 * getters. Others paint it into a pixel buffer and count colours. Several tests depend on when a
 * tile asks: the in-project answer is kept until the availability revision moves, file checks wait
 * for a tick or a direct question, and class colours are cached across tiles.
 */
#include "TileTestSupport.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformTime.h"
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

// The type icon box is nine tenths of the picture, so the default of 128 gives 115.2.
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
	// The sizes sit on both sides of each limit: the name area appears from 48, the small font
	// from 50 and the large font from 85. The icon box is nine tenths of the size with a lower
	// bound, so size 8 gives 8 and not 7.2, while 100 gives 90.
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
	// Captured by reference and read on each query, so one tile serves all cases. It has to be
	// declared before the tile and outlive it.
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
	// Selected and hovered together have a brush of their own; neither state hides the other. The
	// class line turns white for either state and is subdued only when both are off.
	const FCase Cases[] = {
		{true, true, "Zellvane.CBTile.ContentSelectedHover", true},
		{true, false, "Zellvane.CBTile.ContentSelected", true},
		{false, true, "Zellvane.CBTile.ContentHover", true},
		{false, false, "Zellvane.CBTile.Content", false},
	};
	for (const FCase& Case : Cases)
	{
		bSelected = Case.bSelected;
		// Hover is not a bound attribute: the tile learns it from the mouse events. The leave
		// event is sent in the other cases because the same tile still carries the hover of the
		// case before.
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
	// A file that the entry lists but that is not in its folder. Both entries get a folder below,
	// so the mark on the second one comes from this record and not from an absent folder.
	FZellvaneFileRecord Gone;
	Gone.PackageName = TEXT("/Game/Props/Rock");
	Gone.RelativePath = TEXT("Game/Props/Rock.uasset");
	Gone.FileNameInEntry = TEXT("Rock.uasset");
	Marked->Files.Add(Gone);
	GiveEntryFolder(Plain);
	GiveEntryFolder(Marked);
	// Planted before the tiles are made, since a tile keeps the answer it got until the
	// availability revision changes.
	FZellvaneManagerTestAccess::SetInProjectAnswer(RockId, true);

	const TSharedRef<SZellvaneTile> PlainTile = MakeTile(Plain);
	const TSharedRef<SZellvaneTile> MarkedTile = MakeTile(Marked);
	EXPECT_FALSE(IsShown(PlainTile->GetFavoriteVisibility()));
	EXPECT_FALSE(IsShown(PlainTile->GetInProjectDotVisibility()));
	EXPECT_FALSE(IsShown(PlainTile->GetMissingFilesVisibility()));
	EXPECT_TRUE(IsShown(MarkedTile->GetFavoriteVisibility()));
	EXPECT_TRUE(IsShown(MarkedTile->GetInProjectDotVisibility()));
	EXPECT_TRUE(IsShown(MarkedTile->GetMissingFilesVisibility())) << "its one listed file is not in the entry folder";
	// Whatever its name suggests, this is the brush drawn when the entry is in the project.
	EXPECT_EQ(MarkedTile->GetInProjectDotBrush(), ZellvaneThumbnails::GetNotInProjectBadgeBrush());
}

TEST_F(FTileTest, EntrylessAndManagerlessTilesShowWhatTheyCan)
{
	FLogCapture Log;
	// The default verbosity could filter out the tile's source line. That would make the check for
	// its absence pass for nothing and the later count fail.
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
	// The manager would answer yes, yet the tile made below has no manager to ask, so its flags
	// must keep their false defaults.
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

TEST_F(FTileTest, ProjectCopyIsFoundAtTheRecordedPathOrInEitherCopyFolderOfTheEntry)
{
	struct FCase
	{
		const char* Name;
		const TCHAR* DisplayName;
		const TCHAR* Id;
		// Where the project holds the mesh; empty when it holds none.
		const TCHAR* MeshPackage;
		bool bCopy;
	};
	// Every entry was saved from /Game/Props/<display name without blanks>.
	const FCase Cases[] = {
		{ "at the recorded path", TEXT("Rock"), TEXT("0C0C0C0C000000000000000000000001"), TEXT("/Game/Props/Rock"), true },
		{ "in the copy folder", TEXT("Stone"), TEXT("0D0D0D0D000000000000000000000002"), TEXT("/Game/Oxtarra/Stone__0D0D0D0D/Props/Stone"), true },
		{ "in the older copy folder", TEXT("Pebble"), TEXT("0E0E0E0E000000000000000000000003"), TEXT("/Game/Oxtarra/Pebble/Props/Pebble"), true },
		{ "in the copy folder of a name with a blank", TEXT("Oak Chair"), TEXT("0F0F0F0F000000000000000000000004"), TEXT("/Game/Oxtarra/Oak_Chair__0F0F0F0F/Props/OakChair"), true },
		{ "in another entry's copy folder", TEXT("Boulder"), TEXT("1A1A1A1A000000000000000000000005"), TEXT("/Game/Oxtarra/Rock__0C0C0C0C/Props/Boulder"), false },
		{ "nowhere", TEXT("Gravel"), TEXT("1B1B1B1B000000000000000000000006"), TEXT(""), false },
	};
	FLogCapture Log;
	LogOxtarra.SetVerbosity(ELogVerbosity::Verbose);
	for (const FCase& Case : Cases)
	{
		const FZellvaneEntryPtr Entry = MakeEntry(Case.DisplayName, Case.Id);
		if (*Case.MeshPackage)
		{
			// Adding the mesh records its location in the entry, so the saved paths are written
			// afterwards. In the other order the entry would point straight at the copy and each
			// case would pass by the recorded path.
			AddProjectMesh(Entry, Case.MeshPackage);
		}
		// Oak Chair gives /Game/Props/OakChair as the package and /Game/Props/OakChair.OakChair as
		// the object path.
		const FString Saved = TEXT("/Game/Props/") + FString(Case.DisplayName).Replace(TEXT(" "), TEXT(""));
		Entry->PrimaryPackage = Saved;
		Entry->PrimaryObjectPath = Saved + TEXT(".") + FPaths::GetBaseFilename(Saved);
		const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
		EXPECT_EQ(Tile->bHasProjectCopy, Case.bCopy) << Case.Name;
		const FString Line = FString::Printf(TEXT("tile \"%s\": thumbnail source = %s"), Case.DisplayName,
			Case.bCopy ? TEXT("PROJECT COPY") : TEXT("LIBRARY PNG / external asset"));
		// The capture spans all cases, but the display names differ, so a count of 1 belongs to
		// this case.
		EXPECT_EQ(Log.Count(*Line), 1) << Case.Name;
	}
}

TEST_F(FTileTest, TypeColourIsComputedOncePerClassAndOnlyFromLoadedAssetTools)
{
	FLogCapture Log;
	LogOxtarra.SetVerbosity(ELogVerbosity::Verbose);
	// A precondition: with the module already loaded, the grey expected next would not be the
	// result. That grey is then cached for Material, which the check after the module load relies
	// on.
	ASSERT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("AssetTools")));
	EXPECT_EQ(SZellvaneTile::ComputeTypeColor(TEXT("Material")), FLinearColor(0.35f, 0.35f, 0.35f, 1.0f)) << "the asset tools are never loaded here";
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("AssetTools")));
	EXPECT_EQ(Log.Count(TEXT("[typecolor] class=\"Material\" foundClass=1 foundActions=0")), 1);

	FModuleManager::Get().LoadModule(TEXT("AssetTools"));
	const TSharedRef<SZellvaneTile> First = MakeTile(MakeEntry(TEXT("Oak"), OakId, TEXT("StaticMesh")));
	// The lower-case spelling must find the cache entry of StaticMesh. A case-sensitive key would
	// add a third [typecolor] line.
	const TSharedRef<SZellvaneTile> Second = MakeTile(MakeEntry(TEXT("Rock"), RockId, TEXT("staticmesh")));
	EXPECT_EQ(First->GetTypeColor(), FLinearColor(0.0f, 1.0f, 1.0f, 1.0f)) << "the asset type actions' cyan, sRGB to linear";
	EXPECT_EQ(Second->GetTypeColor(), First->GetTypeColor());
	EXPECT_EQ(Log.Count(TEXT("[typecolor] class=\"StaticMesh\" foundClass=1 foundActions=1")), 1);
	EXPECT_EQ(Log.Count(TEXT("[typecolor]")), 2) << "the second tile and the second paint find the cache";
	EXPECT_EQ(SZellvaneTile::ComputeTypeColor(TEXT("Material")), FLinearColor(0.35f, 0.35f, 0.35f, 1.0f)) << "a class keeps its first colour";

	// An empty class and an unknown one both end in the same grey as a class without asset type
	// actions.
	for (const TCHAR* Grey : {TEXT(""), TEXT("NoSuchClass")})
	{
		EXPECT_EQ(SZellvaneTile::ComputeTypeColor(Grey), FLinearColor(0.35f, 0.35f, 0.35f, 1.0f)) << TCHAR_TO_UTF8(Grey);
	}
	EXPECT_EQ(Log.Count(TEXT("[typecolor] class=\"NoSuchClass\" foundClass=0 foundActions=0")), 1);
}

// A class the engine knows gets its spaced display name, an unknown one is shown as recorded, and
// an empty one becomes the word Asset.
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
	// The card takes 64 of the 320 pixels and the rest of the row stays empty, so text that is not
	// clipped has black space to run into and be seen.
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
	// Starting at row 64 skips the picture area, which leaves the name and class lines. Columns 0
	// to 63 belong to the card and 64 to 319 lie beside it; a pixel counts as ink when any channel
	// is above 40.
	for (int32 Y = (int32)Size; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			const FColor Pixel = Pixels[Y * Width + X];
			const bool bInk = Pixel.R > 40 || Pixel.G > 40 || Pixel.B > 40;
			(X < (int32)Size ? InkInside : InkBeside) += bInk ? 1 : 0;
		}
	}
	// Guards the check below, which an entirely blank picture would also pass.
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
	// The answer is planted after the invalidation, because emptying the cache would discard one
	// planted before it.
	FZellvaneManagerTestAccess::SetInProjectAnswer(OakId, false);
	EXPECT_FALSE(IsShown(Tile->GetInProjectDotVisibility()));
	Manager.InvalidateAvailabilityCache();
	FZellvaneManagerTestAccess::SetInProjectAnswer(OakId, true);
	EXPECT_TRUE(IsShown(Tile->GetInProjectDotVisibility()));
}

// The card paints its marks itself: each shows exactly when the entry calls for it, in its corner of the picture.
TEST_F(FTileTest, StarDotAndMissingMarkArePaintedInTheirCorners)
{
	struct FCase
	{
		bool bFavorite;
		bool bMissing;
		bool bInProject;
	};
	const FCase Cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
	const float Size = 96.0f;
	// The card is two pixels wider and 47 taller than its picture, so size 96 gives 98 by 143.
	const FVector2D Area(Size + 2.0f, Size + 47.0f);
	// How many pixels of a colour (within a tolerance) lie in a corner of the picture area.
	const auto CountNear = [](const TArray<FColor>& Pixels, int32 Width, int32 X0, int32 Y0, int32 X1, int32 Y1, FColor Wanted)
	{
		int32 Count = 0;
		for (int32 Y = Y0; Y < Y1; ++Y)
		{
			for (int32 X = X0; X < X1; ++X)
			{
				const FColor P = Pixels[Y * Width + X];
				Count += FMath::Abs(P.R - Wanted.R) < 40 && FMath::Abs(P.G - Wanted.G) < 40 && FMath::Abs(P.B - Wanted.B) < 40 ? 1 : 0;
			}
		}
		return Count;
	};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		// Each case has its own id, so an in-project answer planted for one case cannot reach
		// another.
		const FString Id = FString::Printf(TEXT("0C0C0C0C00000000000000000000000%d"), Index++);
		const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Lamp"), Id);
		Entry->bFavorite = Case.bFavorite;
		// Without an entry folder the files count as missing, which is how a case asks for that
		// mark.
		if (!Case.bMissing)
		{
			GiveEntryFolder(Entry);
		}
		FZellvaneManagerTestAccess::SetInProjectAnswer(Id, Case.bInProject);
		const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry, &FZellvaneManager::Get(), Size);
		TArray<FColor> Pixels;
		ASSERT_TRUE(UE::StandIn::Slate::PaintWidgetToPixels(SNew(SBox).WidthOverride(Area.X).HeightOverride(Area.Y)[Tile], Area, Pixels));
		const int32 W = (int32)Area.X;
		const FString What = FString::Printf(TEXT("favourite %d, missing %d, in project %d"), Case.bFavorite, Case.bMissing, Case.bInProject);
		// Each comparison works both ways: enough pixels of the colour when the flag is set, too
		// few when it is not. The wanted colours are converted to sRGB to match the painted
		// pixels, and the thresholds leave room for smoothed edges.
		EXPECT_EQ(CountNear(Pixels, W, 0, 0, 24, 24, FLinearColor(1.0f, 0.78f, 0.16f, 1.0f).ToFColor(true)) > 10, Case.bFavorite) << TCHAR_TO_UTF8(*What) << ": the star, top left";
		// With size 96 this is the area from (78, 72) to (98, 96).
		EXPECT_EQ(CountNear(Pixels, W, W - 20, (int32)Size - 24, W, (int32)Size, FLinearColor(1.0f, 0.45f, 0.2f, 1.0f).ToFColor(true)) > 5, Case.bMissing)
			<< TCHAR_TO_UTF8(*What) << ": the mark, bottom right";
		// The badge's green.
		const FColor DotColour = FLinearColor(0.22f, 0.78f, 0.32f, 1.0f).ToFColor(true);
		EXPECT_EQ(CountNear(Pixels, W, W - 14, 2, W - 2, 14, DotColour) > 10, Case.bInProject) << TCHAR_TO_UTF8(*What) << ": the dot, top right";
	}
}

// The missing-files mark explains itself: with the pointer on it the card offers the mark's tooltip, elsewhere its
// own; the two are made when first asked for.
TEST_F(FTileTest, MissingMarkHasATooltipOfItsOwn)
{
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Rock"), RockId);
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry, &FZellvaneManager::Get(), 96.0f);
	ASSERT_TRUE(IsShown(Tile->GetMissingFilesVisibility())) << "no entry folder: its files are missing";
	const FVector2D Area(98.0, 143.0);
	TArray<FColor> Pixels;
	ASSERT_TRUE(UE::StandIn::Slate::PaintWidgetToPixels(SNew(SBox).WidthOverride(Area.X).HeightOverride(Area.Y)[Tile], Area, Pixels));
	// A root geometry at scale 1 makes local and screen positions equal, so one vector can serve
	// as both in the event.
	const FGeometry Geometry = FGeometry::MakeRoot(Area, 1.0f);
	const auto MoveTo = [&](const FVector2D& Local)
	{
		Tile->OnMouseMove(Geometry, FPointerEvent(Local, Local, TSet<FKey>(), FKey(), 0.0f, FModifierKeysState()));
	};
	// The point (40, 40) lies well inside the picture, away from the corners where marks are
	// drawn.
	MoveTo(FVector2D(40.0, 40.0));
	const TSharedPtr<IToolTip> CardTip = Tile->GetToolTip();
	ASSERT_TRUE(CardTip.IsValid());
	EXPECT_EQ(CardTip, Tile->GetToolTip()) << "made once";
	// This is (92, 86), inside the bottom right corner where the missing-files mark is painted at
	// this size.
	MoveTo(FVector2D(Area.X - 6.0, 96.0 - 10.0));
	const TSharedPtr<IToolTip> MarkTip = Tile->GetToolTip();
	ASSERT_TRUE(MarkTip.IsValid());
	EXPECT_NE(MarkTip, CardTip);
	const TSharedRef<SWidget> MarkBody = MarkTip->AsWidget();
	bool bFound = false;
	// The text may sit at any depth of the tooltip, so the widget tree is walked with a stack
	// until the sentence about missing listed files turns up.
	TArray<TSharedRef<SWidget>> Stack = {MarkBody};
	while (Stack.Num() > 0 && !bFound)
	{
		const TSharedRef<SWidget> Widget = Stack.Pop();
		bFound = FSlateTestDriver::GetWidgetText(Widget) == TEXT("entry.json 里列的文件有缺失");
		for (int32 Child = 0; Widget->GetChildren() && Child < Widget->GetChildren()->Num(); ++Child)
		{
			Stack.Add(Widget->GetChildren()->GetChildAt(Child));
		}
	}
	EXPECT_TRUE(bFound) << "the mark's tooltip tells what it means";
	Tile->OnMouseLeave(FPointerEvent());
	EXPECT_EQ(Tile->GetToolTip(), CardTip) << "off the card, the card's own again";
}

// A new card does not look at its entry's files while the wall generates it: it does so when it ticks after being
// shown, at most eight cards of the wall per window of 16 ms, and at once when someone asks for the mark.
TEST_F(FTileTest, CardsLookAtTheirFilesAfterTheyAreShownAFewAtATime)
{
	TArray<TSharedRef<SZellvaneTile>> Tiles;
	for (int32 Index = 0; Index < 12; ++Index)
	{
		// No entry folder: the files are missing.
		Tiles.Add(MakeTile(MakeEntry(FString::Printf(TEXT("Crate%d"), Index), FString::Printf(TEXT("0D0D0D0D0000000000000000000000%02d"), Index))));
		EXPECT_FALSE(Tiles.Last()->bFilesChecked) << "not while it is made";
	}
	// A moment of its own, far from any window an earlier card used.
	const double Now = FPlatformTime::Seconds() + 1000.0;
	// All cards tick with the same time, as they would in one frame, so they compete for the same
	// window.
	const auto TickAll = [&Tiles](double Time)
	{
		for (const TSharedRef<SZellvaneTile>& Tile : Tiles)
		{
			Tile->Tick(FGeometry(), Time, 1.0f / 60.0f);
		}
	};
	const auto CountChecked = [&Tiles]()
	{
		int32 Checked = 0;
		for (const TSharedRef<SZellvaneTile>& Tile : Tiles)
		{
			Checked += Tile->bFilesChecked ? 1 : 0;
			// Every entry here lacks its folder, so a card that has looked must report missing
			// files, and one that has not must still say false.
			EXPECT_EQ(Tile->bHasMissingFiles, Tile->bFilesChecked);
		}
		return Checked;
	};
	// Twelve cards tick and eight get a turn. One millisecond later the 16 ms window is still open
	// and full; at 20 ms a new one begins and takes the remaining four.
	TickAll(Now);
	EXPECT_EQ(CountChecked(), 8);
	TickAll(Now + 0.001);
	EXPECT_EQ(CountChecked(), 8) << "the window is used up";
	TickAll(Now + 0.02);
	EXPECT_EQ(CountChecked(), 12) << "the next window takes the rest";

	const TSharedRef<SZellvaneTile> Asked = MakeTile(MakeEntry(TEXT("Rock"), RockId));
	EXPECT_TRUE(IsShown(Asked->GetMissingFilesVisibility())) << "asked directly, answered at once";
	EXPECT_TRUE(Asked->bFilesChecked);

	// A card made again for an entry whose files were looked at takes the manager's answer while it is made.
	const TSharedRef<SZellvaneTile> Again = MakeTile(Tiles[11]->Entry);
	EXPECT_TRUE(Again->bFilesChecked);
	EXPECT_TRUE(Again->bHasMissingFiles);
}

// Captures and benchmarks paint cards into pictures with no Slate application running: the card measures its texts
// all the same.
TEST_F(FTileTest, ACardPaintsWithoutASlateApplication)
{
	// Dropping the driver ends the Slate application, which the next line confirms before the tile
	// is made.
	Driver.Reset();
	ASSERT_FALSE(FSlateApplication::IsInitialized());
	const TSharedRef<SZellvaneTile> Tile = MakeTile(MakeEntry(TEXT("Oak"), OakId), &FZellvaneManager::Get(), 64.0f);
	const FVector2D Area(66.0, 111.0);
	TArray<FColor> Pixels;
	ASSERT_TRUE(UE::StandIn::Slate::PaintWidgetToPixels(SNew(SBox).WidthOverride(Area.X).HeightOverride(Area.Y)[Tile], Area, Pixels));
	// The picture alone accounts for 64, so a height above 67 needs text that was really measured.
	EXPECT_GT(Tile->GetDesiredSize().Y, 64.0 + 3.0) << "the name area was measured";
}

// The wall makes a tile for each entry scrolled into view. Looking for the entry's asset in the project adds no
// names when it is not there: names are kept for the life of the process, and a few per tile grew the name table
// by hundreds of thousands over one scroll through a big library, with a long frame at each doubling of the table.
TEST_F(FTileTest, ATileLooksForItsAssetInTheProjectWithoutAddingNames)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// The asset name must be used nowhere else in the process. Names are not removed again, so any
	// earlier FName of it would make the lookups below fail.
	const FZellvaneEntryPtr Outside = MakeEntry(TEXT("SM_TileNameOutside"), TEXT("4E414D45000000000000000000000001"));
	Outside->PrimaryPackage = TEXT("/Game/Props/TileNames/SM_TileNameOutside");
	Outside->PrimaryObjectPath = Outside->PrimaryPackage + TEXT(".SM_TileNameOutside");
	const TSharedRef<SZellvaneTile> OutsideTile = MakeTile(Outside);
	EXPECT_FALSE(OutsideTile->ProjectAssetData.IsValid());
	EXPECT_FALSE(OutsideTile->bInProject);
	EXPECT_FALSE(Manager.IsEntryAvailableInProject(*Outside));
	// The recorded package, the asset name and the path in the older copy folder are the strings a
	// lookup would be tempted to turn into names. The manager's own availability query ran above,
	// so it is covered as well.
	for (const TCHAR* Name : {TEXT("/Game/Props/TileNames/SM_TileNameOutside"), TEXT("SM_TileNameOutside"),
			 TEXT("/Game/Oxtarra/SM_TileNameOutside/Props/TileNames/SM_TileNameOutside")})
	{
		// FNAME_Find returns None for an unknown string instead of adding it, so the check does
		// not create the names it looks for.
		EXPECT_TRUE(FName(Name, FNAME_Find).IsNone()) << TCHAR_TO_UTF8(Name);
	}

	// An entry whose asset is in the project finds it as before.
	const FZellvaneEntryPtr Inside = MakeEntry(TEXT("SM_TileNameInside"), TEXT("4E414D45000000000000000000000002"));
	ASSERT_TRUE(AddProjectMesh(Inside, TEXT("/Game/Props/TileNames/SM_TileNameInside")).IsValid());
	const TSharedRef<SZellvaneTile> InsideTile = MakeTile(Inside);
	// The counterpart: avoiding new names must not cost a tile an asset that really is in the
	// project.
	EXPECT_EQ(InsideTile->ProjectAssetData.GetObjectPathString(), Inside->PrimaryObjectPath);
	EXPECT_TRUE(InsideTile->bInProject);
	EXPECT_TRUE(Manager.IsEntryAvailableInProject(*Inside));
}
