/*
 * Checks the ZellvaneStyle set against one table of icons and one of boxes, and tests its life
 * cycle, font mapping and row style separately. Icon files are found through the plug-in manager,
 * so the icon tests run discovery before Initialize: the repository's folder yields images, while
 * a copy with files left out, or no folder, yields plain colours. The style set is shared by the
 * process, and the fixture shuts it down after each test. The last test paints both tables into a
 * PNG for a person to judge.
 */
#include "EditorIntegrationTestSupport.h"
#include "ZellvaneStyle.h"

#include "Brushes/SlateNoResource.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/StyleColors.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

namespace
{
	// File is how the brush's resource name must end when the image is found; Fallback is the tint
	// of the plain brush that replaces it when it is not.
	struct FIconCase
	{
		const char* Name;
		const TCHAR* File;
		FVector2D Size;
		FLinearColor Fallback;
	};

	// The order matters: OnlyTheMissingIconFileFallsBack picks the delete icon by its index, 4.
	// Size is what the brush reports, so Icon40.png is expected at 20 by 20.
	const FIconCase IconCases[] = {
		{"Oxtarra.Icon", TEXT("Icon40.png"), FVector2D(20.0, 20.0), FLinearColor(0.95f, 0.6f, 0.13f, 1.0f)},
		{"Oxtarra.Icon.Small", TEXT("Icon16.png"), FVector2D(16.0, 16.0), FLinearColor(0.95f, 0.6f, 0.13f, 1.0f)},
		{"Oxtarra.Save", TEXT("GlyphSave16.png"), FVector2D(16.0, 16.0), FLinearColor(0.28f, 0.6f, 0.95f, 1.0f)},
		{"Oxtarra.Import", TEXT("GlyphImport16.png"), FVector2D(16.0, 16.0), FLinearColor(0.3f, 0.78f, 0.38f, 1.0f)},
		{"Oxtarra.Delete", TEXT("GlyphDelete16.png"), FVector2D(16.0, 16.0), FLinearColor(0.88f, 0.28f, 0.28f, 1.0f)},
		{"Oxtarra.Folder", TEXT("GlyphFolder16.png"), FVector2D(16.0, 16.0), FLinearColor(0.75f, 0.75f, 0.78f, 1.0f)},
	};

	// OneRadius and FourRadii get the same checks, since both must end as a rounded box with 4.0
	// at each corner. Only ColourBrush is checked differently.
	enum class EBoxForm : uint8
	{
		OneRadius,
		FourRadii,
		ColourBrush
	};

	struct FBoxCase
	{
		const char* Name;
		FSlateColor Fill;
		EBoxForm Form;
		FSlateColor Outline;
		float OutlineWidth;
	};

	// A function and not a constant, so the theme colours are read when a test runs and not during
	// static initialisation, whose order across source files is not fixed.
	TArray<FBoxCase> BoxCases()
	{
		// Used with width 0 for boxes without an outline. The three border boxes do the reverse: a
		// transparent fill with a coloured outline 2.0 wide.
		const FSlateColor None = FLinearColor::Transparent;
		return {
			{"Zellvane.Placeholder", FStyleColors::Recessed, EBoxForm::OneRadius, None, 0.0f},
			{"Zellvane.PanelBackground", FStyleColors::Recessed, EBoxForm::ColourBrush, None, 0.0f},
			{"Zellvane.CBTile.Content", FStyleColors::Secondary, EBoxForm::FourRadii, None, 0.0f},
			{"Zellvane.CBTile.ContentHover", FStyleColors::Hover, EBoxForm::FourRadii, None, 0.0f},
			{"Zellvane.CBTile.ContentSelected", FStyleColors::Primary, EBoxForm::FourRadii, None, 0.0f},
			{"Zellvane.CBTile.ContentSelectedHover", FStyleColors::PrimaryHover, EBoxForm::FourRadii, None, 0.0f},
			{"Zellvane.CBTile.ThumbnailAreaBackground", FStyleColors::Recessed, EBoxForm::OneRadius, None, 0.0f},
			{"Zellvane.NotInProjectDot", FStyleColors::Error, EBoxForm::OneRadius, None, 0.0f},
			{"Zellvane.CBTile.TooltipContentBorder", FStyleColors::Panel, EBoxForm::OneRadius, None, 0.0f},
			{"Zellvane.CBTile.TooltipNonContentBorder", FStyleColors::Panel, EBoxForm::OneRadius, None, 0.0f},
			{"Zellvane.Fallback.Transparent", FLinearColor(0.0f, 0.0f, 0.0f, 0.0f), EBoxForm::ColourBrush, None, 0.0f},
			{"Zellvane.CBTile.Border", FStyleColors::Transparent, EBoxForm::FourRadii, FStyleColors::Secondary, 2.0f},
			{"Zellvane.CBTile.BorderHover", FStyleColors::Transparent, EBoxForm::FourRadii, FStyleColors::Hover, 2.0f},
			{"Zellvane.CBTile.BorderSelected", FStyleColors::Transparent, EBoxForm::FourRadii, FStyleColors::Primary, 2.0f},
			{"Zellvane.TileSelected", FStyleColors::Select, EBoxForm::OneRadius, None, 0.0f},
			{"Zellvane.TileNormal", FStyleColors::Recessed, EBoxForm::OneRadius, None, 0.0f},
			{"Zellvane.TileThumbnailArea", FStyleColors::Recessed, EBoxForm::OneRadius, None, 0.0f},
			{"Zellvane.TileThumbnailAreaHovered", FStyleColors::Hover, EBoxForm::OneRadius, None, 0.0f},
		};
	}

	class FZellvaneStyleTest : public FOxtarraTestEnvironment
	{
	protected:
		void TearDown() override
		{
			// Also runs after tests that already called Shutdown or never called Initialize; a
			// Shutdown with nothing registered has no effect.
			FZellvaneStyle::Shutdown();
			FOxtarraTestEnvironment::TearDown();
		}

		FString ProjectFile() const { return FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")); }

		// A copy of the plug-in descriptor in a folder of its own, with only the icon files given.
		FString MakePluginCopy(const TArray<const TCHAR*>& IconFiles, bool bWithResources)
		{
			const FString PluginsDir = FPaths::Combine(RootDir, TEXT("Plugins"));
			const FString PluginDir = FPaths::Combine(PluginsDir, TEXT("Oxtarra"));
			IFileManager::Get().MakeDirectory(*PluginDir, true);
			// Copy takes the destination first. With its own descriptor the folder is discovered
			// as the Oxtarra plug-in, and icons are then looked for beside this copy and not in
			// the repository.
			IFileManager::Get().Copy(*FPaths::Combine(PluginDir, TEXT("Oxtarra.uplugin")),
				*FPaths::Combine(RepositoryPluginsDir(), TEXT("Oxtarra"), TEXT("Oxtarra.uplugin")));
			// Separates two situations: no Resources folder at all, and a folder that lacks a
			// file. Callers that list icon files pass true.
			if (bWithResources)
			{
				IFileManager::Get().MakeDirectory(*FPaths::Combine(PluginDir, TEXT("Resources")), true);
			}
			for (const TCHAR* File : IconFiles)
			{
				IFileManager::Get().Copy(*FPaths::Combine(PluginDir, TEXT("Resources"), File),
					*FPaths::Combine(RepositoryPluginsDir(), TEXT("Oxtarra"), TEXT("Resources"), File));
			}
			return PluginsDir;
		}

		// A failed ASSERT leaves only this helper, so the calling loop still checks the remaining
		// icons.
		static void ExpectColourFallback(const FIconCase& Icon)
		{
			const FSlateBrush* Brush = FZellvaneStyle::GetBrush(Icon.Name);
			ASSERT_NE(Brush, nullptr) << Icon.Name;
			EXPECT_TRUE(Brush->GetResourceName().IsNone()) << Icon.Name << " falls back to a plain colour";
			EXPECT_EQ(Brush->TintColor.GetSpecifiedColor(), Icon.Fallback) << Icon.Name;
		}
	};
}

TEST_F(FZellvaneStyleTest, RegistersEveryIconAsAnImageOfItsSizeWithWhiteTint)
{
	// Stops here if discovery fails, as every icon would then fall back to a colour and hide the
	// real cause.
	ASSERT_TRUE(DiscoverOxtarraPlugin(ProjectFile(), {RepositoryPluginsDir()}));
	FZellvaneStyle::Initialize();
	ASSERT_NE(FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle"), nullptr);
	for (const FIconCase& Icon : IconCases)
	{
		const FSlateBrush* Brush = FZellvaneStyle::GetBrush(Icon.Name);
		ASSERT_NE(Brush, nullptr) << Icon.Name;
		// Only the end of the name is compared, because the path before it depends on where the
		// repository lies.
		EXPECT_TRUE(Brush->GetResourceName().ToString().EndsWith(FString(TEXT("Resources/")) + Icon.File)) << Icon.Name;
		EXPECT_EQ(Brush->GetImageSize(), Icon.Size) << Icon.Name;
		// The tint multiplies the image's colours, so white leaves them as they are in the file.
		EXPECT_EQ(Brush->TintColor.GetSpecifiedColor(), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)) << Icon.Name;
		EXPECT_EQ(Brush->Tiling, ESlateBrushTileType::NoTile) << Icon.Name;
		EXPECT_EQ(Brush->GetImageType(), ESlateBrushImageType::FullColor) << Icon.Name;
	}
}

TEST_F(FZellvaneStyleTest, RegistersTheBoxesWithTheirThemeColoursRadiiAndOutlines)
{
	// No discovery is needed, since the boxes use no image files.
	FZellvaneStyle::Initialize();
	for (const FBoxCase& Case : BoxCases())
	{
		const FSlateBrush* Brush = FZellvaneStyle::GetBrush(Case.Name);
		ASSERT_NE(Brush, nullptr) << Case.Name;
		// Compares the colour as specified and not its resolved value, so a brush that had copied
		// today's theme colour into a fixed one would not match.
		EXPECT_EQ(Brush->TintColor, Case.Fill) << Case.Name << " fill follows the theme colour";
		// A plain colour brush has no corners or outline to check, so the rounded box checks are
		// skipped.
		if (Case.Form == EBoxForm::ColourBrush)
		{
			EXPECT_EQ(Brush->GetDrawType(), ESlateBrushDrawType::Image) << Case.Name;
			EXPECT_TRUE(Brush->GetResourceName().IsNone()) << Case.Name;
			continue;
		}
		EXPECT_EQ(Brush->GetDrawType(), ESlateBrushDrawType::RoundedBox) << Case.Name;
		EXPECT_EQ(Brush->GetImageSize(), FVector2D(0.0, 0.0)) << Case.Name;
		EXPECT_EQ(Brush->OutlineSettings.CornerRadii, FVector4(4.0, 4.0, 4.0, 4.0)) << Case.Name;
		EXPECT_EQ(Brush->OutlineSettings.RoundingType, ESlateBrushRoundingType::FixedRadius) << Case.Name;
		EXPECT_EQ(Brush->OutlineSettings.Color, Case.Outline) << Case.Name;
		EXPECT_EQ(Brush->OutlineSettings.Width, Case.OutlineWidth) << Case.Name;
	}
	// The registered row style is compared with the shared object through one brush that is
	// cleared and one that keeps its default, so both kinds are covered.
	const FTableRowStyle& Registered = FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle")->GetWidgetStyle<FTableRowStyle>("Zellvane.TileTableRow");
	EXPECT_EQ(Registered.ActiveBrush, FZellvaneStyle::GetTileRowStyle().ActiveBrush);
	EXPECT_EQ(Registered.DropIndicator_Onto, FZellvaneStyle::GetTileRowStyle().DropIndicator_Onto);
}

TEST_F(FZellvaneStyleTest, IsRegisteredOnlyBetweenInitializeAndShutdown)
{
	EXPECT_EQ(FZellvaneStyle::GetBrush("Oxtarra.Icon"), nullptr) << "before Initialize";
	FZellvaneStyle::Shutdown();
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle"), nullptr) << "Shutdown without Initialize does nothing";

	FZellvaneStyle::Initialize();
	// These pointers belong to the current set and are compared only before Shutdown releases it.
	const ISlateStyle* First = FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle");
	const FSlateBrush* FirstBrush = FZellvaneStyle::GetBrush("Zellvane.TileNormal");
	FZellvaneStyle::Initialize();
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle"), First) << "a second Initialize changes nothing";
	EXPECT_EQ(FZellvaneStyle::GetBrush("Zellvane.TileNormal"), FirstBrush);

	FZellvaneStyle::Shutdown();
	EXPECT_EQ(FZellvaneStyle::GetBrush("Oxtarra.Icon"), nullptr) << "after Shutdown";
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle"), nullptr);

	FZellvaneStyle::Initialize();
	EXPECT_NE(FZellvaneStyle::GetBrush("Oxtarra.Icon"), nullptr) << "a later Initialize registers a new set";
}

TEST_F(FZellvaneStyleTest, IconsFallBackToTheirColourWithoutResourcesFolder)
{
	// The plug-in itself is found here; only its Resources folder is missing.
	ASSERT_TRUE(DiscoverOxtarraPlugin(ProjectFile(), {MakePluginCopy({}, false)}));
	FZellvaneStyle::Initialize();
	for (const FIconCase& Icon : IconCases)
	{
		ExpectColourFallback(Icon);
	}
}

TEST_F(FZellvaneStyleTest, IconsFallBackToTheirColourWhenThePluginIsUnknown)
{
	// Discovery without folders still succeeds, it just finds nothing. The next check makes sure
	// that no earlier discovery left the plug-in known.
	ASSERT_TRUE(DiscoverOxtarraPlugin(ProjectFile(), {}));
	ASSERT_FALSE(IPluginManager::Get().FindPlugin(TEXT("Oxtarra")).IsValid());
	FZellvaneStyle::Initialize();
	for (const FIconCase& Icon : IconCases)
	{
		ExpectColourFallback(Icon);
	}
}

TEST_F(FZellvaneStyleTest, OnlyTheMissingIconFileFallsBack)
{
	// Copies five of the six icon files and leaves out GlyphDelete16.png, which belongs to
	// IconCases[4], Oxtarra.Delete.
	ASSERT_TRUE(DiscoverOxtarraPlugin(ProjectFile(), {MakePluginCopy({TEXT("Icon40.png"), TEXT("Icon16.png"), TEXT("GlyphSave16.png"),
		TEXT("GlyphImport16.png"), TEXT("GlyphFolder16.png")}, true)}));
	FZellvaneStyle::Initialize();
	ExpectColourFallback(IconCases[4]);
	EXPECT_FALSE(FZellvaneStyle::GetBrush("Oxtarra.Folder")->GetResourceName().IsNone());
	EXPECT_FALSE(FZellvaneStyle::GetBrush("Oxtarra.Icon")->GetResourceName().IsNone());
}

TEST_F(FZellvaneStyleTest, MapsTileFontNamesToApplicationFonts)
{
	// Each pair holds the name asked for and the application font it must give. The last two rows
	// are names without a mapping and end at NormalFont. Initialize is not called, so the mapping
	// has to work without a registered set.
	const TPair<const char*, const char*> Cases[] = {
		{"Zellvane.CBTile.TooltipNameFont", "BoldFont"},
		{"Zellvane.CBTile.ClassFont", "ContentBrowser.ClassFont"},
		{"Zellvane.CBTile.NameFont", "ContentBrowser.AssetTileViewNameFont"},
		{"Zellvane.CBTile.NameFontSmall", "ContentBrowser.AssetTileViewNameFont"},
		{"Zellvane.CBTile.NameFontVerySmall", "ContentBrowser.AssetTileViewNameFont"},
		{"Zellvane.Anything.Else", "NormalFont"},
		{"", "NormalFont"},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FZellvaneStyle::GetFontStyle(Case.Key), FAppStyle::Get().GetFontStyle(Case.Value)) << Case.Key;
	}
	// Guards the loop above: if the application style gave one font for every name, all rows would
	// match whatever the mapping did.
	EXPECT_FALSE(FAppStyle::Get().GetFontStyle("BoldFont") == FAppStyle::Get().GetFontStyle("NormalFont")) << "the table tells fonts apart";
}

TEST_F(FZellvaneStyleTest, TileRowStyleDrawsNoRowBrushesAndKeepsTheRestDefault)
{
	const FTableRowStyle& Style = FZellvaneStyle::GetTileRowStyle();
	EXPECT_EQ(&Style, &FZellvaneStyle::GetTileRowStyle()) << "the same object on every call, before Initialize too";
	// These nine brushes are what a row would paint behind a tile, so all of them must draw
	// nothing. The highlight and drop brushes are left out and compared with the defaults below.
	const FSlateBrush* Cleared[] = {&Style.SelectorFocusedBrush, &Style.ActiveBrush, &Style.ActiveHoveredBrush, &Style.InactiveBrush,
		&Style.InactiveHoveredBrush, &Style.EvenRowBackgroundBrush, &Style.EvenRowBackgroundHoveredBrush, &Style.OddRowBackgroundBrush,
		&Style.OddRowBackgroundHoveredBrush};
	for (const FSlateBrush* Brush : Cleared)
	{
		EXPECT_EQ(Brush->GetDrawType(), ESlateBrushDrawType::NoDrawType);
		EXPECT_EQ(Brush->GetImageSize(), FVector2D(0.0, 0.0));
	}
	// Compares with a freshly built style and not with written-out values, so the test follows the
	// defaults of the engine it runs on.
	const FTableRowStyle Default;
	EXPECT_EQ(Style.ActiveHighlightedBrush, Default.ActiveHighlightedBrush);
	EXPECT_EQ(Style.InactiveHighlightedBrush, Default.InactiveHighlightedBrush);
	EXPECT_EQ(Style.DropIndicator_Above, Default.DropIndicator_Above);
	EXPECT_EQ(Style.DropIndicator_Onto, Default.DropIndicator_Onto);
	EXPECT_EQ(Style.DropIndicator_Below, Default.DropIndicator_Below);
	EXPECT_EQ(Style.TextColor, Default.TextColor);
	EXPECT_EQ(Style.SelectedTextColor, Default.SelectedTextColor);
	EXPECT_EQ(Style.bUseParentRowBrush, Default.bUseParentRowBrush);
}

// The six icons and the boxes in a row, painted as the panel will draw them, kept for review.
TEST_F(FZellvaneStyleTest, PaintsIconsAndBoxesForReview)
{
	ASSERT_TRUE(DiscoverOxtarraPlugin(ProjectFile(), {RepositoryPluginsDir()}));
	// As a local, the driver goes away before TearDown shuts the style down, so no widget is left
	// pointing at released brushes.
	FSlateTestDriver Driver;
	FZellvaneStyle::Initialize();
	TSharedRef<SHorizontalBox> Icons = SNew(SHorizontalBox);
	for (const FIconCase& Icon : IconCases)
	{
		Icons->AddSlot().AutoWidth().Padding(6.0f).VAlign(VAlign_Center)[SNew(SImage).Image(FZellvaneStyle::GetBrush(Icon.Name))];
	}
	// Shows the main icon once more at 40 by 40, twice its brush size, to reveal how it scales.
	Icons->AddSlot().AutoWidth().Padding(6.0f).VAlign(VAlign_Center)
		[SNew(SBox).WidthOverride(40.0f).HeightOverride(40.0f)[SNew(SImage).Image(FZellvaneStyle::GetBrush("Oxtarra.Icon"))]];
	TSharedRef<SHorizontalBox> Boxes = SNew(SHorizontalBox);
	for (const FBoxCase& Case : BoxCases())
	{
		// The box brushes have no size of their own and the borders are empty, so a fixed 30 by 40
		// gives them something to fill.
		Boxes->AddSlot().AutoWidth().Padding(3.0f)
			[SNew(SBox).WidthOverride(30.0f).HeightOverride(40.0f)[SNew(SBorder).BorderImage(FZellvaneStyle::GetBrush(Case.Name))]];
	}
	// The window leaves room for both rows: 18 boxes of 30 plus 3 padding on each side take 648,
	// and the outer padding of 8 per side makes 664 of the 780.
	const TSharedRef<SWindow> Window = Driver.OpenWindow(
		SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Panel")).Padding(8.0f)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[Icons]
			+ SVerticalBox::Slot().AutoHeight()[Boxes]
		],
		FVector2D(780.0, 140.0), FText::FromString(TEXT("ZellvaneStyle")));
	Driver.Frame();
	const FString PngPath = ReviewPngPath(TEXT("ZellvaneStyle.png"));
	ASSERT_TRUE(Driver.PaintWindowToPng(Window, PngPath));
	// Catches only a missing or nearly empty file; FileSize gives -1 when there is none. How the
	// picture looks is left to the person viewing it.
	EXPECT_GT(IFileManager::Get().FileSize(*PngPath), 2000);
}
