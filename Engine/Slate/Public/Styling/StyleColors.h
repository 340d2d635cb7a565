/*
 * Names the theme's colours in one place, so that style code shares constants instead of repeating
 * numbers. Only declarations are here; the values are defined once in a source file and can change
 * without touching this header. Code that runs during static initialisation in another source file
 * may read them before they are set, so use them from start-up functions instead.
 */
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateColor.h"

// The editor's dark theme colours.
struct FStyleColors
{
	// As FSlateColor values these can be assigned straight to style record fields;
	// GetSpecifiedColor gives the stored linear colour.
	static const FSlateColor Transparent;
	static const FSlateColor Black;
	static const FSlateColor Title;
	static const FSlateColor WindowBorder;
	static const FSlateColor Foldout;
	static const FSlateColor Input;
	static const FSlateColor InputOutline;
	static const FSlateColor Recessed;
	static const FSlateColor Background;
	static const FSlateColor Panel;
	static const FSlateColor Header;
	static const FSlateColor Dropdown;
	static const FSlateColor DropdownOutline;
	static const FSlateColor Hover;
	static const FSlateColor Hover2;
	static const FSlateColor White;
	static const FSlateColor White25;
	static const FSlateColor Highlight;
	static const FSlateColor Primary;
	static const FSlateColor PrimaryHover;
	static const FSlateColor PrimaryPress;
	static const FSlateColor Secondary;
	// FSlateColor::UseForeground() is the separate way to ask for the painting widget's own
	// foreground.
	static const FSlateColor Foreground;
	static const FSlateColor ForegroundHover;
	static const FSlateColor ForegroundInverted;
	static const FSlateColor ForegroundHeader;
	static const FSlateColor Select;
	static const FSlateColor SelectInactive;
	static const FSlateColor SelectParent;
	static const FSlateColor SelectHover;
	static const FSlateColor Notifications;
	static const FSlateColor AccentBlue;
	static const FSlateColor AccentGreen;
	static const FSlateColor AccentRed;
	static const FSlateColor AccentYellow;
	static const FSlateColor AccentOrange;
	static const FSlateColor AccentGray;
	static const FSlateColor AccentWhite;
	static const FSlateColor Warning;
	static const FSlateColor Error;
	static const FSlateColor Success;
};
