/*
 * Small sets of choices shared by widgets and their arguments, such as alignment, commit reasons,
 * menu placement and clipping. Each is one byte wide and numbered implicitly from zero, so
 * inserting a value in the middle renumbers those after it.
 */
#pragma once

#include "CoreMinimal.h"

// Unscoped, so HAlign_Fill is written without the enum's name; the prefix keeps it from clashing
// with VAlign_Fill, which has the same value 0 but another type.
enum EHorizontalAlignment : uint8
{
	HAlign_Fill,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right
};

enum EVerticalAlignment : uint8
{
	VAlign_Fill,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom
};

enum EOrientation : uint8
{
	Orient_Horizontal,
	Orient_Vertical
};

enum class ETextLocation : uint8
{
	BeginningOfDocument,
	EndOfDocument,
	BeginningOfLine,
	EndOfLine,
};

namespace ETextCommit
{
	// The namespace gives short names such as Default a scope, while the value still converts
	// implicitly to an integer, which an enum class would not allow. Variables are declared as
	// ETextCommit::Type.
	enum Type : uint8
	{
		Default,
		OnEnter,
		OnUserMovedFocus,
		OnCleared
	};
}

namespace ESelectInfo
{
	enum Type : uint8
	{
		OnKeyPress,
		OnNavigation,
		OnMouseClick,
		Direct
	};
}

namespace ETextJustify
{
	enum Type : uint8
	{
		Left,
		Center,
		Right
	};
}

namespace ESelectionMode
{
	enum Type : uint8
	{
		None,
		Single,
		SingleToggle,
		Multi
	};
}

enum EMenuPlacement : uint8
{
	MenuPlacement_BelowAnchor,
	MenuPlacement_CenteredBelowAnchor,
	MenuPlacement_BelowRightAnchor,
	MenuPlacement_ComboBox,
	MenuPlacement_ComboBoxRight,
	MenuPlacement_MenuRight,
	MenuPlacement_AboveAnchor,
	MenuPlacement_CenteredAboveAnchor,
	MenuPlacement_AboveRightAnchor,
	MenuPlacement_MenuLeft,
	MenuPlacement_Center,
	MenuPlacement_RightLeftCenter,
	MenuPlacement_MatchBottomLeft
};

enum class EFocusCause : uint8
{
	Mouse,
	Navigation,
	SetDirectly,
	Cleared,
	OtherWidgetLostFocus,
	WindowActivate
};

enum class EWidgetClipping : uint8
{
	Inherit,
	ClipToBounds,
	ClipToBoundsWithoutIntersecting,
	ClipToBoundsAlways,
	OnDemand
};

enum class EScrollDirection : uint8
{
	Scroll_Down,
	Scroll_Up
};

enum class EConsumeMouseWheel : uint8
{
	WhenScrollingPossible,
	Always,
	Never
};

enum class EStretch : uint8
{
	None,
	Fill,
	ScaleToFit,
	ScaleToFitX,
	ScaleToFitY,
	ScaleToFill,
	ScaleBySafeZone,
	UserSpecified
};

enum class EFlowDirectionPreference : uint8
{
	Inherit,
	Culture,
	LeftToRight,
	RightToLeft
};

enum class ETextOverflowPolicy : uint8
{
	Clip,
	// A line longer than the widget ends in "…" (one-line texts).
	Ellipsis,
	// Wrapped text that does not fit the widget's height ends in "…" on its last line that fits.
	MultilineEllipsis
};
