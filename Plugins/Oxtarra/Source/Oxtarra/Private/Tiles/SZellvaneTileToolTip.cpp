/*
 * Ties a tile to its tooltip: Construct picks the outer frame once, and each opening pins the weak
 * owner and takes a new body from the tile's BuildTooltipContent. That body comes back here for
 * its parts, as it adds its rows through MakeInfoRow and asks for the content and non-content
 * brushes. Brush names are looked up in the application style before the module style.
 */
#include "SZellvaneTileToolTip.h"

#include "SZellvaneTile.h"
#include "ZellvaneStyle.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	const FLinearColor TooltipHighlightColor(1.0f, 0.5f, 0.0f, 1.0f);

	// The application style's brush when it defines the name, else the module style's.
	const FSlateBrush* AppOrModuleBrush(const FName& AppName, const FName& ModuleName)
	{
		// HasBrush has to be asked first: a Slate style answers an unknown name with its default
		// brush, so the result of GetBrush alone would not show that the name is missing.
		return FAppStyle::Get().HasBrush(AppName) ? FAppStyle::Get().GetBrush(AppName) : FZellvaneStyle::GetBrush(ModuleName);
	}
}

void SZellvaneTileToolTip::Construct(const FArguments& InArgs)
{
	OwnerTile = InArgs._OwnerTile;
	float TextMargin = 1.0f;
	// GetFrameBrush also writes TextMargin, so it must run before the base arguments are put
	// together.
	const FSlateBrush* Frame = GetFrameBrush(TextMargin);
	SToolTip::Construct(SToolTip::FArguments().BorderImage(Frame).TextMargin(FMargin(TextMargin)));
}

const FSlateBrush* SZellvaneTileToolTip::GetFrameBrush(float& OutTextMargin)
{
	const ISlateStyle& App = FAppStyle::Get();
	OutTextMargin = 1.0f;
	if (App.HasBrush("AssetThumbnail.Tooltip.Border"))
	{
		// Only this first frame goes without a margin; the later choices keep the 1.0 set above.
		OutTextMargin = 0.0f;
		return App.GetBrush("AssetThumbnail.Tooltip.Border");
	}
	if (App.HasBrush("ContentBrowser.TileViewTooltip.ToolTipBorder"))
	{
		return App.GetBrush("ContentBrowser.TileViewTooltip.ToolTipBorder");
	}
	if (const FSlateBrush* Module = FZellvaneStyle::GetBrush("Zellvane.CBTile.TooltipContentBorder"))
	{
		return Module;
	}
	return App.GetBrush("ToolTip.Background");
}

const FSlateBrush* SZellvaneTileToolTip::GetContentBrush()
{
	return AppOrModuleBrush("ContentBrowser.TileViewTooltip.ContentBorder", "Zellvane.CBTile.TooltipContentBorder");
}

const FSlateBrush* SZellvaneTileToolTip::GetNonContentBrush()
{
	return AppOrModuleBrush("ContentBrowser.TileViewTooltip.NonContentBorder", "Zellvane.CBTile.TooltipNonContentBorder");
}

bool SZellvaneTileToolTip::IsEmpty() const
{
	return !OwnerTile.IsValid();
}

void SZellvaneTileToolTip::OnOpening()
{
	// The pinned pointer keeps the tile alive while it builds the body; with the tile gone, the
	// content is left as it was.
	if (const TSharedPtr<SZellvaneTile> Tile = OwnerTile.Pin())
	{
		SetContentWidget(Tile->BuildTooltipContent());
	}
}

void SZellvaneTileToolTip::MakeInfoRow(const TSharedRef<SVerticalBox>& InfoBox, const FText& KeyText, const FText& ValueText, bool bImportant)
{
	// Importance colours key and value alike. Only the value wraps, at 700 units, so a long path
	// grows downwards instead of widening the tooltip without limit.
	InfoBox->AddSlot()
		.AutoHeight()
		.Padding(FMargin(0.0f, 1.0f))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
			[
				SNew(STextBlock)
				.Text(FText::Format(NSLOCTEXT("OxtarraTooltips", "AssetViewTooltipFormat", "{0}:"), KeyText))
				.ColorAndOpacity(bImportant ? FSlateColor(TooltipHighlightColor) : FSlateColor::UseSubduedForeground())
			]
			+ SHorizontalBox::Slot().AutoWidth()
			[
				SNew(STextBlock)
				.Text(ValueText)
				.ColorAndOpacity(bImportant ? FSlateColor(TooltipHighlightColor) : FSlateColor::UseForeground())
				.WrapTextAt(700.0f)
			]
		];
}
