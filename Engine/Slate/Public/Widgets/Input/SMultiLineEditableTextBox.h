/*
 * Declares the variant of the bordered text box for several lines. It adds an argument list and a
 * Construct of its own, while the getters, setters and inner editing widget come from the base.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Input/SEditableTextBox.h"

// A text field of several lines: Enter starts a new line; the text is committed when focus leaves.
class SMultiLineEditableTextBox : public SEditableTextBox
{
public:
	// Unlike in the one-line box, a commit keeps the keyboard focus by default. These defaults
	// stand apart from the base's, so a change there does not reach them.
	SLATE_BEGIN_ARGS(SMultiLineEditableTextBox)
		: _Style(nullptr), _IsReadOnly(false), _AutoWrapText(false), _SelectAllTextWhenFocused(false), _RevertTextOnEscape(false),
		  _ClearKeyboardFocusOnCommit(false), _AllowMultiLine(true)
		{
		}
		// This list replaces the base's and does not extend it: IsPassword and MinDesiredWidth
		// cannot be given here, while AutoWrapText and WrapTextAt can.
		SLATE_STYLE_ARGUMENT(FEditableTextBoxStyle, Style)
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(FSlateColor, BackgroundColor)
		SLATE_ATTRIBUTE(bool, IsReadOnly)
		SLATE_ATTRIBUTE(bool, AutoWrapText)
		SLATE_ATTRIBUTE(float, WrapTextAt)
		SLATE_ATTRIBUTE(bool, SelectAllTextWhenFocused)
		SLATE_ATTRIBUTE(bool, RevertTextOnEscape)
		SLATE_ATTRIBUTE(bool, ClearKeyboardFocusOnCommit)
		SLATE_ATTRIBUTE(bool, AllowMultiLine)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(FMargin, Margin)
		SLATE_ATTRIBUTE(ETextJustify::Type, Justification)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
		SLATE_EVENT(FOnVerifyTextChanged, OnVerifyTextChanged)
		SLATE_EVENT(FOnKeyDown, OnKeyDownHandler)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
};
