/*
 * Puts a border around the editing widget and passes most calls straight to it. Text, hint, caret
 * and selection live in the inner SEditableText; the box adds a style, an error text and its own
 * commit and verify delegates. The forwarding methods use the inner pointer without a null test,
 * so the box must be constructed before they are called.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"

// A one-line text field in a bordered box. A verify handler that refuses the text keeps Enter from
// committing; the box then shows no error of its own.
class SEditableTextBox : public SBorder
{
public:
	// Matches the inner widget's defaults where the two share an option: the text is editable and
	// shown plainly, and a commit gives up keyboard focus.
	SLATE_BEGIN_ARGS(SEditableTextBox)
		: _Style(nullptr), _IsReadOnly(false), _IsPassword(false), _SelectAllTextWhenFocused(false), _RevertTextOnEscape(false),
		  _ClearKeyboardFocusOnCommit(true), _MinDesiredWidth(0.0f), _SelectAllTextOnCommit(false), _Justification(ETextJustify::Left)
		{
		}
		SLATE_STYLE_ARGUMENT(FEditableTextBoxStyle, Style)
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ATTRIBUTE(FText, SearchText)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(FSlateColor, BackgroundColor)
		SLATE_ATTRIBUTE(FSlateColor, ReadOnlyForegroundColor)
		SLATE_ATTRIBUTE(bool, IsReadOnly)
		SLATE_ATTRIBUTE(bool, IsPassword)
		SLATE_ATTRIBUTE(bool, SelectAllTextWhenFocused)
		SLATE_ATTRIBUTE(bool, RevertTextOnEscape)
		SLATE_ATTRIBUTE(bool, ClearKeyboardFocusOnCommit)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(float, MinDesiredWidth)
		SLATE_ATTRIBUTE(bool, SelectAllTextOnCommit)
		SLATE_ATTRIBUTE(ETextJustify::Type, Justification)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
		SLATE_EVENT(FOnVerifyTextChanged, OnVerifyTextChanged)
		SLATE_EVENT(FOnKeyDown, OnKeyDownHandler)
		SLATE_ARGUMENT(FOnIsTypedCharValid, OnIsTypedCharValid)
	SLATE_END_ARGS()

	SEditableTextBox();
	void Construct(const FArguments& InArgs);

	FText GetText() const { return EditableText->GetText(); }
	void SetText(const TAttribute<FText>& InNewText) { EditableText->SetText(InNewText); }
	void SetHintText(const TAttribute<FText>& InHintText) { EditableText->SetHintText(InHintText); }
	FText GetHintText() const { return EditableText->GetHintText(); }
	void SetIsReadOnly(TAttribute<bool> InIsReadOnly) { EditableText->SetIsReadOnly(InIsReadOnly); }
	void SetIsPassword(TAttribute<bool>) {}
	void SetFont(const TAttribute<FSlateFontInfo>& InFont) { EditableText->SetFont(InFont); }
	// Reaches the inner widget as its ColorAndOpacity and replaces whatever value or binding was
	// there.
	void SetTextBoxForegroundColor(const TAttribute<FSlateColor>& InColor) { EditableText->SetColorAndOpacity(InColor); }
	// Stores the message and touches neither the text nor the commit path. An empty text clears
	// the error: after "Too long" HasError gives true, after FText() it gives false.
	void SetError(const FText& InError) { ErrorText = InError; }
	// Converts the string so that both overloads share one field; the string is taken as it stands
	// and not looked up for translation.
	void SetError(const FString& InError) { ErrorText = FText::FromString(InError); }
	bool HasError() const { return !ErrorText.IsEmpty(); }
	FText GetError() const { return ErrorText; }
	void SelectAllText() { EditableText->SelectAllText(); }
	void GoTo(ETextLocation NewLocation) { EditableText->GoTo(NewLocation); }
	bool AnyTextSelected() const { return EditableText->AnyTextSelected(); }
	// Shares ownership of the inner widget. Changes made through it act on the same text that the
	// box's own methods use.
	TSharedPtr<SEditableText> GetEditableText() const { return EditableText; }
	void SetOnKeyDownHandler(FOnKeyDown InHandler) { EditableText->SetOnKeyDownHandler(InHandler); }

	// The box and the inner widget both accept focus, so a caller may give it to either one; code
	// that asks where the focus is has to allow for both.
	bool SupportsKeyboardFocus() const override { return true; }
	bool HasKeyboardFocus() const;
	FReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) override;

protected:
	// Takes this class's FArguments, so a derived box with its own argument list has to copy its
	// values into one of these first. ExtraRightContent is a TSharedPtr and may be null, which a
	// TSharedRef could not express.
	void ConstructBox(const FArguments& InArgs, bool bMultiLine, const TSharedPtr<SWidget>& ExtraRightContent);

	TSharedPtr<SEditableText> EditableText;
	// Not owned; the style must outlive the box.
	const FEditableTextBoxStyle* Style = nullptr;
	FText ErrorText;
	FOnTextCommitted OnTextCommitted;
	FOnVerifyTextChanged OnVerifyTextChanged;
};
