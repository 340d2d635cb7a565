/*
 * Declares a search field on top of the editable text box, adding a clear button and change
 * notifications that can be held back while the user types. A due time and a pending flag are kept
 * beside the Tick override, so a notification can wait across frames.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Input/SEditableTextBox.h"

// A text box for searching: a magnifier, a hint that reads "Search" by default, and a clear button that
// appears once there is text.
class SSearchBox : public SEditableTextBox
{
public:
	enum SearchDirection : uint8
	{
		Previous,
		Next
	};
	DECLARE_DELEGATE_OneParam(FOnSearch, SSearchBox::SearchDirection)

	SLATE_BEGIN_ARGS(SSearchBox)
		: _Style(nullptr), _HintText(NSLOCTEXT("SearchBox", "HelpHint", "Search")), _SelectAllTextWhenFocused(true), _MinDesiredWidth(0.0f),
		  _DelayChangeNotificationsWhileTyping(false), _DelayChangeNotificationsWhileTypingSeconds(0.25f)
		{
		}
		// Starts as null, so Construct has to handle a caller that names no style.
		SLATE_STYLE_ARGUMENT(FSearchBoxStyle, Style)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ATTRIBUTE(FText, InitialText)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
		SLATE_EVENT(FOnVerifyTextChanged, OnVerifyTextChanged)
		SLATE_EVENT(FOnKeyDown, OnKeyDownHandler)
		SLATE_EVENT(FOnSearch, OnSearch)
		SLATE_ATTRIBUTE(bool, SelectAllTextWhenFocused)
		SLATE_ATTRIBUTE(float, MinDesiredWidth)
		SLATE_ATTRIBUTE(bool, DelayChangeNotificationsWhileTyping)
		SLATE_ATTRIBUTE(float, DelayChangeNotificationsWhileTypingSeconds)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;

private:
	void HandleTextChanged(const FText& NewText);
	FReply HandleClearClicked();
	EVisibility GetClearButtonVisibility() const;

	FOnTextChanged OnSearchTextChanged;
	// Held as an attribute, so a bound function can change the answer between reads.
	TAttribute<bool> bDelayChangeNotifications;
	float DelaySeconds = 0.25f;
	// A double like the time passed to Tick; a float would lose fractions of a second on a large
	// clock value.
	double PendingNotifyAt = 0.0;
	bool bNotifyPending = false;
};
