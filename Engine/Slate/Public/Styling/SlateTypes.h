/*
 * Defines the records that describe how widgets look, which a style set copies in by name and
 * hands out by type. Each record declares its own type name and default instance through
 * OXT_SLATE_STYLE_TYPE, and those two need definitions in a source file. Larger records hold
 * smaller ones by value, as a search box holds a text box style that holds a text style, so the
 * smaller must be defined first and changing the original later does not reach the copy. Setters
 * return the record and run in order, so one that replaces a whole nested record discards earlier
 * changes inside it.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Layout/Margin.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"
#include "Styling/SlateWidgetStyle.h"
#include "Fonts/SlateFontInfo.h"

// Three states, so do not convert to bool: Undetermined has the value 2 and would count as true.
enum class ECheckBoxState : uint8
{
	Unchecked,
	Checked,
	Undetermined
};

namespace ESlateCheckBoxType
{
	enum Type : uint8
	{
		CheckBox,
		ToggleButton
	};
}

struct FTextBlockStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FTextBlockStyle)

	FSlateFontInfo Font;
	FSlateColor ColorAndOpacity = FSlateColor::UseForeground();
	// With a zero offset and a transparent colour, text has no visible shadow until both are set.
	FVector2D ShadowOffset = FVector2D(0.0, 0.0);
	FLinearColor ShadowColorAndOpacity = FLinearColor::Transparent;
	FSlateColor SelectedBackgroundColor = FLinearColor(0.0f, 0.3f, 0.9f, 1.0f);
	FSlateColor HighlightColor = FLinearColor(0.02f, 0.3f, 0.0f, 1.0f);

	OXT_STYLE_SETTER(FSlateFontInfo, Font)
	OXT_STYLE_SETTER(FSlateColor, ColorAndOpacity)
	OXT_STYLE_SETTER(FVector2D, ShadowOffset)
	OXT_STYLE_SETTER(FLinearColor, ShadowColorAndOpacity)
	FTextBlockStyle& SetFontSize(float InSize)
	{
		// Changes only the size in the current font, so call it after SetFont. SetFont with a size
		// 10 font and then SetFontSize(14) gives 14; the other order gives 10.
		Font.Size = InSize;
		return *this;
	}
	FTextBlockStyle& SetTypefaceFontName(const FName& InName)
	{
		Font.TypefaceFontName = InName;
		return *this;
	}
};

// One brush and one text colour for each interaction state. A brush left unfilled is not empty: a
// default FSlateBrush draws as an image with a white tint and its IsSet() is true. To draw
// nothing, give it a brush whose draw type is NoDrawType.
struct FButtonStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FButtonStyle)

	FSlateBrush Normal;
	FSlateBrush Hovered;
	FSlateBrush Pressed;
	FSlateBrush Disabled;
	FSlateColor NormalForeground = FSlateColor::UseForeground();
	FSlateColor HoveredForeground = FSlateColor::UseForeground();
	FSlateColor PressedForeground = FSlateColor::UseForeground();
	FSlateColor DisabledForeground = FSlateColor::UseForeground();
	FMargin NormalPadding;
	// Keep left plus right and top plus bottom equal to NormalPadding if the padded size must not
	// change on a press. For example, (4, 2, 4, 2) and (4, 3, 4, 1) both add 8 by 4 units, and the
	// second puts the content one unit lower.
	FMargin PressedPadding;

	OXT_STYLE_SETTER(FSlateBrush, Normal)
	OXT_STYLE_SETTER(FSlateBrush, Hovered)
	OXT_STYLE_SETTER(FSlateBrush, Pressed)
	OXT_STYLE_SETTER(FSlateBrush, Disabled)
	OXT_STYLE_SETTER(FSlateColor, NormalForeground)
	OXT_STYLE_SETTER(FSlateColor, HoveredForeground)
	OXT_STYLE_SETTER(FSlateColor, PressedForeground)
	OXT_STYLE_SETTER(FSlateColor, DisabledForeground)
	OXT_STYLE_SETTER(FMargin, NormalPadding)
	OXT_STYLE_SETTER(FMargin, PressedPadding)
};

struct FComboButtonStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FComboButtonStyle)

	FButtonStyle ButtonStyle;
	FSlateBrush DownArrowImage;
	FVector2D ShadowOffset = FVector2D(0.0, 0.0);
	FLinearColor ShadowColorAndOpacity = FLinearColor::Transparent;
	FSlateBrush MenuBorderBrush;
	FMargin MenuBorderPadding;
	// Two arguments mean horizontal then vertical: 4 on the left and right, 2 on the top and
	// bottom.
	FMargin ContentPadding = FMargin(4.0f, 2.0f);
	// Four arguments go left, top, right, bottom, so the only gap is 2 units on the left.
	FMargin DownArrowPadding = FMargin(2.0f, 0.0f, 0.0f, 0.0f);
	EVerticalAlignment DownArrowAlign = VAlign_Center;

	OXT_STYLE_SETTER(FButtonStyle, ButtonStyle)
	OXT_STYLE_SETTER(FSlateBrush, DownArrowImage)
	OXT_STYLE_SETTER(FSlateBrush, MenuBorderBrush)
	OXT_STYLE_SETTER(FMargin, MenuBorderPadding)
	OXT_STYLE_SETTER(FMargin, ContentPadding)
	OXT_STYLE_SETTER(FMargin, DownArrowPadding)
};

struct FComboBoxStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FComboBoxStyle)

	FComboButtonStyle ComboButtonStyle;
	// Separate from ComboButtonStyle.ContentPadding; setting one leaves the other as it was.
	FMargin ContentPadding = FMargin(4.0f, 2.0f);
	FMargin MenuRowPadding = FMargin(8.0f, 2.0f);

	OXT_STYLE_SETTER(FComboButtonStyle, ComboButtonStyle)
	OXT_STYLE_SETTER(FMargin, ContentPadding)
	OXT_STYLE_SETTER(FMargin, MenuRowPadding)
	FComboBoxStyle& SetButtonStyle(const FButtonStyle& InStyle)
	{
		// Reaches into the nested record, so a later SetComboButtonStyle overwrites this button
		// style.
		ComboButtonStyle.ButtonStyle = InStyle;
		return *this;
	}
};

struct FCheckBoxStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FCheckBoxStyle)

	ESlateCheckBoxType::Type CheckBoxType = ESlateCheckBoxType::CheckBox;
	// Nine images cover three check states by three interactions. Only the three plain ones have
	// setters, and setting one does not fill its hovered and pressed versions, which must be
	// assigned directly.
	FSlateBrush UncheckedImage;
	FSlateBrush UncheckedHoveredImage;
	FSlateBrush UncheckedPressedImage;
	FSlateBrush CheckedImage;
	FSlateBrush CheckedHoveredImage;
	FSlateBrush CheckedPressedImage;
	FSlateBrush UndeterminedImage;
	FSlateBrush UndeterminedHoveredImage;
	FSlateBrush UndeterminedPressedImage;
	FSlateBrush BackgroundImage;
	FMargin Padding = FMargin(4.0f, 0.0f, 0.0f, 0.0f);
	FSlateColor ForegroundColor = FSlateColor::UseForeground();
	FSlateColor CheckedForeground = FSlateColor::UseForeground();
	FSlateColor BorderBackgroundColor = FLinearColor::White;

	OXT_STYLE_SETTER(FSlateBrush, UncheckedImage)
	OXT_STYLE_SETTER(FSlateBrush, CheckedImage)
	OXT_STYLE_SETTER(FSlateBrush, UndeterminedImage)
	OXT_STYLE_SETTER(FMargin, Padding)
	OXT_STYLE_SETTER(FSlateColor, ForegroundColor)
	FCheckBoxStyle& SetCheckBoxType(ESlateCheckBoxType::Type InType)
	{
		CheckBoxType = InType;
		return *this;
	}
};

struct FEditableTextBoxStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FEditableTextBoxStyle)

	FSlateBrush BackgroundImageNormal;
	FSlateBrush BackgroundImageHovered;
	FSlateBrush BackgroundImageFocused;
	FSlateBrush BackgroundImageReadOnly;
	FMargin Padding = FMargin(4.0f, 3.0f);
	FTextBlockStyle TextStyle;
	// Kept apart from TextStyle.ColorAndOpacity, so SetTextStyle does not change it.
	FSlateColor ForegroundColor = FSlateColor::UseForeground();
	FSlateColor BackgroundColor = FLinearColor::White;
	FSlateColor ReadOnlyForegroundColor = FSlateColor::UseForeground();
	FSlateColor FocusedForegroundColor = FSlateColor::UseForeground();

	OXT_STYLE_SETTER(FSlateBrush, BackgroundImageNormal)
	OXT_STYLE_SETTER(FSlateBrush, BackgroundImageHovered)
	OXT_STYLE_SETTER(FSlateBrush, BackgroundImageFocused)
	OXT_STYLE_SETTER(FMargin, Padding)
	OXT_STYLE_SETTER(FTextBlockStyle, TextStyle)
	OXT_STYLE_SETTER(FSlateColor, ForegroundColor)
	OXT_STYLE_SETTER(FSlateColor, BackgroundColor)
	FEditableTextBoxStyle& SetFont(const FSlateFontInfo& InFont)
	{
		// The font lives in the nested text style, so call this after SetTextStyle, which would
		// replace it.
		TextStyle.Font = InFont;
		return *this;
	}
};

struct FSearchBoxStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FSearchBoxStyle)

	FEditableTextBoxStyle TextBoxStyle;
	// Independent of the font in TextBoxStyle, so a font change there must be repeated here if the
	// two should match.
	FSlateFontInfo ActiveFontInfo;
	FSlateBrush GlassImage;
	FSlateBrush ClearImage;
	FMargin ImagePadding = FMargin(4.0f, 0.0f);
	bool bLeftAlignButtons = false;

	OXT_STYLE_SETTER(FEditableTextBoxStyle, TextBoxStyle)
};

struct FProgressBarStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FProgressBarStyle)

	FSlateBrush BackgroundImage;
	FSlateBrush FillImage;
	FSlateBrush MarqueeImage;

	OXT_STYLE_SETTER(FSlateBrush, BackgroundImage)
	OXT_STYLE_SETTER(FSlateBrush, FillImage)
	OXT_STYLE_SETTER(FSlateBrush, MarqueeImage)
};

struct FExpandableAreaStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FExpandableAreaStyle)

	FSlateBrush CollapsedImage;
	FSlateBrush ExpandedImage;
	float RolloutAnimationSeconds = 0.1f;

	OXT_STYLE_SETTER(FSlateBrush, CollapsedImage)
	OXT_STYLE_SETTER(FSlateBrush, ExpandedImage)
};

// Has no setters, so the brushes are assigned directly; give an unwanted shadow a NoDrawType
// brush, as a default one still counts as set.
struct FScrollBoxStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FScrollBoxStyle)

	FSlateBrush TopShadowBrush;
	FSlateBrush BottomShadowBrush;
	FSlateBrush LeftShadowBrush;
	FSlateBrush RightShadowBrush;
};

struct FSplitterStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FSplitterStyle)

	FSlateBrush HandleNormalBrush;
	FSlateBrush HandleHighlightBrush;
};

// The look of a row of a list, tile or tree view (the views themselves come with a later change).
struct FTableRowStyle : public FSlateWidgetStyle
{
	// The brushes are independent fields with no fallback between them in this record, so fill
	// every one a row may show.
	OXT_SLATE_STYLE_TYPE(FTableRowStyle)

	FSlateBrush SelectorFocusedBrush;
	FSlateBrush ActiveHoveredBrush;
	FSlateBrush ActiveBrush;
	FSlateBrush ActiveHighlightedBrush;
	FSlateBrush InactiveHoveredBrush;
	FSlateBrush InactiveBrush;
	FSlateBrush InactiveHighlightedBrush;
	FSlateBrush EvenRowBackgroundHoveredBrush;
	FSlateBrush EvenRowBackgroundBrush;
	FSlateBrush OddRowBackgroundHoveredBrush;
	FSlateBrush OddRowBackgroundBrush;
	FSlateColor TextColor = FSlateColor::UseForeground();
	FSlateColor SelectedTextColor = FSlateColor::UseForeground();
	// The three drop indicators have no setters and are assigned directly.
	FSlateBrush DropIndicator_Above;
	FSlateBrush DropIndicator_Onto;
	FSlateBrush DropIndicator_Below;
	bool bUseParentRowBrush = false;

	OXT_STYLE_SETTER(FSlateBrush, SelectorFocusedBrush)
	OXT_STYLE_SETTER(FSlateBrush, ActiveHoveredBrush)
	OXT_STYLE_SETTER(FSlateBrush, ActiveBrush)
	OXT_STYLE_SETTER(FSlateBrush, ActiveHighlightedBrush)
	OXT_STYLE_SETTER(FSlateBrush, InactiveHoveredBrush)
	OXT_STYLE_SETTER(FSlateBrush, InactiveBrush)
	OXT_STYLE_SETTER(FSlateBrush, InactiveHighlightedBrush)
	OXT_STYLE_SETTER(FSlateBrush, EvenRowBackgroundHoveredBrush)
	OXT_STYLE_SETTER(FSlateBrush, EvenRowBackgroundBrush)
	OXT_STYLE_SETTER(FSlateBrush, OddRowBackgroundHoveredBrush)
	OXT_STYLE_SETTER(FSlateBrush, OddRowBackgroundBrush)
	OXT_STYLE_SETTER(FSlateColor, TextColor)
	OXT_STYLE_SETTER(FSlateColor, SelectedTextColor)
};

struct FWindowStyle : public FSlateWidgetStyle
{
	OXT_SLATE_STYLE_TYPE(FWindowStyle)

	FSlateBrush BackgroundBrush;
	FSlateBrush TitleBarBrush;
	FSlateBrush OutlineBrush;
	// A full copy of a text style, so its font and colour are set here for titles alone.
	FTextBlockStyle TitleTextStyle;
};
