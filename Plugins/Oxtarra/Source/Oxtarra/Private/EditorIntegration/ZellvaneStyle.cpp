/*
 * Builds the plugin's Slate style set, registers it and answers lookups of brushes and fonts.
 * Initialize fills a new set with icons from the plugin's Resources folder and with colour-based
 * brushes, registers it, and then stores it in StyleInstance, so a valid StyleInstance stands for
 * a registered set. GetBrush depends on that instance. GetFontStyle reads the application style
 * instead, and GetTileRowStyle returns a static, so both work without it.
 */
#include "ZellvaneStyle.h"

#include "Brushes/SlateNoResource.h"
#include "HAL/FileManager.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/StyleColors.h"

TSharedPtr<FSlateStyleSet, ESPMode::ThreadSafe> FZellvaneStyle::StyleInstance;

namespace
{
	FString GetResourcesDir()
	{
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Oxtarra"));
		// An empty result means the plugin was not found; AddImageBrushOrColor then uses the
		// fallback colour for each icon.
		return Plugin.IsValid() ? FPaths::Combine(Plugin->GetBaseDir(), TEXT("Resources")) : FString();
	}

	// Every icon name exists once the set is registered: a missing file falls back to a plain colour, so
	// menus never show an empty slot.
	void AddImageBrushOrColor(FSlateStyleSet& Style, const FString& ResourcesDir, FName Name, const TCHAR* File, const FVector2D& Size,
		const FLinearColor& Fallback)
	{
		const FString Path = ResourcesDir.IsEmpty() ? FString() : FPaths::Combine(ResourcesDir, File);
		if (!Path.IsEmpty() && IFileManager::Get().FileExists(*Path))
		{
			// The style set takes ownership of a brush passed by pointer and deletes it with
			// itself. The white tint leaves the image's own colours unchanged.
			Style.Set(Name, new FSlateImageBrush(Path, Size, FSlateColor(FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)), ESlateBrushTileType::NoTile,
				ESlateBrushImageType::FullColor));
			return;
		}
		// Size is not applied here: a colour brush keeps its default image size, and the widget
		// decides how much area it fills.
		Style.Set(Name, new FSlateColorBrush(Fallback));
	}

	void AddIcons(FSlateStyleSet& Style)
	{
		const FString Dir = GetResourcesDir();
		const FVector2D Icon16(16.0, 16.0);
		AddImageBrushOrColor(Style, Dir, "Oxtarra.Icon", TEXT("Icon40.png"), FVector2D(20.0, 20.0), FLinearColor(0.95f, 0.6f, 0.13f, 1.0f));
		AddImageBrushOrColor(Style, Dir, "Oxtarra.Icon.Small", TEXT("Icon16.png"), Icon16, FLinearColor(0.95f, 0.6f, 0.13f, 1.0f));
		AddImageBrushOrColor(Style, Dir, "Oxtarra.Save", TEXT("GlyphSave16.png"), Icon16, FLinearColor(0.28f, 0.6f, 0.95f, 1.0f));
		AddImageBrushOrColor(Style, Dir, "Oxtarra.Import", TEXT("GlyphImport16.png"), Icon16, FLinearColor(0.3f, 0.78f, 0.38f, 1.0f));
		AddImageBrushOrColor(Style, Dir, "Oxtarra.Delete", TEXT("GlyphDelete16.png"), Icon16, FLinearColor(0.88f, 0.28f, 0.28f, 1.0f));
		AddImageBrushOrColor(Style, Dir, "Oxtarra.Folder", TEXT("GlyphFolder16.png"), Icon16, FLinearColor(0.75f, 0.75f, 0.78f, 1.0f));
	}

	// Returns a new brush on each call, which the caller must hand to an owner such as a style
	// set; one brush must not be set under two names.
	FSlateRoundedBoxBrush* RoundedBox(const FSlateColor& Fill) { return new FSlateRoundedBoxBrush(Fill, 4.0f); }
	// The four-radii form: the same look, kept apart because the tile brushes are given that way.
	FSlateRoundedBoxBrush* RoundedBox4(const FSlateColor& Fill) { return new FSlateRoundedBoxBrush(Fill, FVector4(4.0, 4.0, 4.0, 4.0)); }
	// The fill is transparent and only a 2-unit outline is drawn, so this border can lie over tile
	// content without hiding it.
	FSlateRoundedBoxBrush* OutlineBox4(const FSlateColor& Outline)
	{
		return new FSlateRoundedBoxBrush(FStyleColors::Transparent, FVector4(4.0, 4.0, 4.0, 4.0), Outline, 2.0f);
	}

	void AddBrushes(FSlateStyleSet& Style)
	{
		Style.Set("Zellvane.Placeholder", RoundedBox(FStyleColors::Recessed));
		Style.Set("Zellvane.PanelBackground", new FSlateColorBrush(FStyleColors::Recessed));
		Style.Set("Zellvane.CBTile.Content", RoundedBox4(FStyleColors::Secondary));
		Style.Set("Zellvane.CBTile.ContentHover", RoundedBox4(FStyleColors::Hover));
		Style.Set("Zellvane.CBTile.ContentSelected", RoundedBox4(FStyleColors::Primary));
		Style.Set("Zellvane.CBTile.ContentSelectedHover", RoundedBox4(FStyleColors::PrimaryHover));
		Style.Set("Zellvane.CBTile.ThumbnailAreaBackground", RoundedBox(FStyleColors::Recessed));
		Style.Set("Zellvane.NotInProjectDot", RoundedBox(FStyleColors::Error));
		Style.Set("Zellvane.CBTile.TooltipContentBorder", RoundedBox(FStyleColors::Panel));
		Style.Set("Zellvane.CBTile.TooltipNonContentBorder", RoundedBox(FStyleColors::Panel));
		Style.Set("Zellvane.Fallback.Transparent", new FSlateColorBrush(FLinearColor(0.0f, 0.0f, 0.0f, 0.0f)));
		// Runs while StyleInstance is still null, which works because GetTileRowStyle does not
		// read it. The set stores its own copy of the row style.
		Style.Set("Zellvane.TileTableRow", FZellvaneStyle::GetTileRowStyle());
		Style.Set("Zellvane.CBTile.Border", OutlineBox4(FStyleColors::Secondary));
		Style.Set("Zellvane.CBTile.BorderHover", OutlineBox4(FStyleColors::Hover));
		Style.Set("Zellvane.CBTile.BorderSelected", OutlineBox4(FStyleColors::Primary));
		Style.Set("Zellvane.TileSelected", RoundedBox(FStyleColors::Select));
		Style.Set("Zellvane.TileNormal", RoundedBox(FStyleColors::Recessed));
		Style.Set("Zellvane.TileThumbnailArea", RoundedBox(FStyleColors::Recessed));
		Style.Set("Zellvane.TileThumbnailAreaHovered", RoundedBox(FStyleColors::Hover));
	}

	FTableRowStyle BuildTileRowStyle()
	{
		FTableRowStyle Style;
		const FSlateNoResource None(FVector2D(0.0, 0.0));
		// The setters copy the brush, so the local None may go out of scope. Row brushes not set
		// here, such as the drop indicators, keep their defaults.
		Style.SetEvenRowBackgroundBrush(None)
			.SetEvenRowBackgroundHoveredBrush(None)
			.SetOddRowBackgroundBrush(None)
			.SetOddRowBackgroundHoveredBrush(None)
			.SetSelectorFocusedBrush(None)
			.SetActiveBrush(None)
			.SetActiveHoveredBrush(None)
			.SetInactiveBrush(None)
			.SetInactiveHoveredBrush(None);
		return Style;
	}

	// Translates a tile font name into one the application style knows. The three tile name sizes
	// share one font: "Zellvane.CBTile.NameFontSmall" gives
	// "ContentBrowser.AssetTileViewNameFont", just as the normal size does.
	FName MapFontName(FName Requested)
	{
		static const TMap<FName, FName> Fonts = {
			{"Zellvane.CBTile.TooltipNameFont", "BoldFont"},
			{"Zellvane.CBTile.ClassFont", "ContentBrowser.ClassFont"},
			{"Zellvane.CBTile.NameFont", "ContentBrowser.AssetTileViewNameFont"},
			{"Zellvane.CBTile.NameFontSmall", "ContentBrowser.AssetTileViewNameFont"},
			{"Zellvane.CBTile.NameFontVerySmall", "ContentBrowser.AssetTileViewNameFont"},
		};
		const FName* Mapped = Fonts.Find(Requested);
		return Mapped != nullptr ? *Mapped : FName("NormalFont");
	}
}

void FZellvaneStyle::Initialize()
{
	if (StyleInstance.IsValid())
	{
		return;
	}
	TSharedRef<FSlateStyleSet, ESPMode::ThreadSafe> Style = MakeShared<FSlateStyleSet, ESPMode::ThreadSafe>(GetStyleSetName());
	AddIcons(*Style);
	AddBrushes(*Style);
	// The registry keeps a plain pointer and no ownership, so StyleInstance has to hold the set
	// until Shutdown unregisters it.
	FSlateStyleRegistry::RegisterSlateStyle(*Style);
	StyleInstance = Style;
}

void FZellvaneStyle::Shutdown()
{
	if (!StyleInstance.IsValid())
	{
		return;
	}
	// Must come before the reset, which may destroy the set while the registry still points to it.
	FSlateStyleRegistry::UnRegisterSlateStyle(*StyleInstance);
	StyleInstance.Reset();
}

FName FZellvaneStyle::GetStyleSetName()
{
	// Independent of StyleInstance, so an FSlateIcon can be made from this name before the set is
	// registered; the icon looks its brush up by name later.
	static const FName StyleSetName(TEXT("ZellvaneStyle"));
	return StyleSetName;
}

const FSlateBrush* FZellvaneStyle::GetBrush(FName PropertyName)
{
	return StyleInstance.IsValid() ? StyleInstance->GetBrush(PropertyName) : nullptr;
}

FSlateFontInfo FZellvaneStyle::GetFontStyle(FName PropertyName)
{
	return FAppStyle::Get().GetFontStyle(MapFontName(PropertyName));
}

const FTableRowStyle& FZellvaneStyle::GetTileRowStyle()
{
	// Built once and never rebuilt, so the returned reference stays valid across Shutdown and a
	// later Initialize.
	static const FTableRowStyle TileRowStyle = BuildTileRowStyle();
	return TileRowStyle;
}
