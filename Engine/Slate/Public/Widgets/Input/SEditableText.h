/*
 * Declares the text editing widget that the text boxes wrap. Focus, character, key and mouse
 * events work on one buffer, a caret index and a few flags, while the text, the look and most
 * options are attributes that may be bound. The owner follows the edit through delegates: one for
 * changes, one that can refuse a text, and one for the commit.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"

// In the verify delegate the bool is the answer, and the second, non-const FText& lets the handler
// write a text back to the caller.
DECLARE_DELEGATE_OneParam(FOnTextChanged, const FText&)
DECLARE_DELEGATE_TwoParams(FOnTextCommitted, const FText&, ETextCommit::Type)
DECLARE_DELEGATE_RetVal_TwoParams(bool, FOnVerifyTextChanged, const FText&, FText&)
DECLARE_DELEGATE_RetVal_TwoParams(FReply, FOnKeyDown, const FGeometry&, const FKeyEvent&)
DECLARE_DELEGATE_RetVal_OneParam(bool, FOnIsTypedCharValid, const TCHAR)

// The editing core of the text boxes: a caret in a buffer that starts from the text attribute when focus
// arrives. Typing changes the buffer (OnTextChanged); Enter commits it (in one-line mode) unless the verify
// handler refuses it, and losing focus commits it too.
class SEditableText : public SLeafWidget
{
public:
	// By default a commit gives up keyboard focus, while selecting all on focus and reverting on
	// Escape have to be asked for.
	SLATE_BEGIN_ARGS(SEditableText)
		: _Style(nullptr), _IsReadOnly(false), _IsPassword(false), _SelectAllTextWhenFocused(false), _ClearKeyboardFocusOnCommit(true),
		  _RevertTextOnEscape(false), _MinDesiredWidth(0.0f), _IsMultiLine(false)
		{
		}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_STYLE_ARGUMENT(FEditableTextBoxStyle, Style)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(bool, IsReadOnly)
		SLATE_ATTRIBUTE(bool, IsPassword)
		SLATE_ATTRIBUTE(bool, SelectAllTextWhenFocused)
		SLATE_ATTRIBUTE(bool, ClearKeyboardFocusOnCommit)
		SLATE_ATTRIBUTE(bool, RevertTextOnEscape)
		SLATE_ATTRIBUTE(float, MinDesiredWidth)
		SLATE_ARGUMENT(bool, IsMultiLine)
		SLATE_ATTRIBUTE(bool, AutoWrapText)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
		SLATE_EVENT(FOnVerifyTextChanged, OnVerifyTextChanged)
		SLATE_EVENT(FOnKeyDown, OnKeyDownHandler)
		SLATE_ARGUMENT(FOnIsTypedCharValid, OnIsTypedCharValid)
	SLATE_END_ARGS()

	SEditableText();
	void Construct(const FArguments& InArgs);

	FText GetText() const;
	// Takes an attribute, so a call can put a fixed text in place of a binding or the other way
	// round.
	void SetText(const TAttribute<FText>& InNewText);
	void SetHintText(const TAttribute<FText>& InHintText) { HintText = InHintText; }
	FText GetHintText() const { return HintText.Get(); }
	void SetIsReadOnly(TAttribute<bool> InIsReadOnly) { bIsReadOnly = InIsReadOnly; }
	// Asks the attribute on each call, so a bound field can become read-only in the middle of an
	// edit.
	bool IsTextReadOnly() const { return bIsReadOnly.Get(); }
	void SetFont(const TAttribute<FSlateFontInfo>& InFont) { Font = InFont; }
	void SetColorAndOpacity(const TAttribute<FSlateColor>& InColor) { ColorAndOpacity = InColor; }
	void SelectAllText();
	// Moves the caret (and ends a selection); one-line texts have one line, so the line ends are the document's.
	void GoTo(ETextLocation NewLocation);
	// A selection is all or nothing: there is one flag and no start or end index. The buffer is
	// tested too, because the flag can be set with nothing to select: with the flag set, "abc"
	// gives true and an empty buffer gives false.
	bool AnyTextSelected() const { return bAllSelected && !EditBuffer.IsEmpty(); }
	bool IsEditing() const { return bIsEditing; }
	int32 GetCaretPosition() const { return CaretPosition; }
	void SetOnKeyDownHandler(FOnKeyDown InHandler) { OnKeyDownHandler = InHandler; }

	bool SupportsKeyboardFocus() const override { return true; }
	bool IsInteractable() const override { return IsEnabled(); }
	FReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) override;
	void OnFocusLost(const FFocusEvent& InFocusEvent) override;
	FReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) override;
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

	// These three are public, so an owner can rebind them after construction; the key handler is
	// private and goes through SetOnKeyDownHandler.
	FOnTextChanged OnTextChanged;
	FOnTextCommitted OnTextCommitted;
	FOnVerifyTextChanged OnVerifyTextChanged;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	void InsertAtCaret(const FString& Inserted);
	void DeleteSelectionOrRange(int32 From, int32 To);
	void BufferChanged();
	// Commits the buffer for the cause; returns false when the verify handler refused it.
	bool CommitBuffer(ETextCommit::Type CommitType);
	FString GetDisplayString() const;

	// The owner's text, held apart from EditBuffer: during an edit the two can differ, so take
	// care which one a change should read.
	TAttribute<FText> BoundText;
	TAttribute<FText> HintText;
	TAttribute<FSlateFontInfo> Font;
	TAttribute<FSlateColor> ColorAndOpacity;
	TAttribute<bool> bIsReadOnly;
	TAttribute<bool> bIsPassword;
	TAttribute<bool> bSelectAllTextWhenFocused;
	TAttribute<bool> bClearKeyboardFocusOnCommit;
	TAttribute<bool> bRevertTextOnEscape;
	TAttribute<float> MinDesiredWidth;
	TAttribute<bool> bAutoWrapText;
	FOnKeyDown OnKeyDownHandler;
	FOnIsTypedCharValid OnIsTypedCharValid;
	// The working copy, a plain string of the widget's own. Editing it does not by itself alter
	// the owner's text; the owner learns of the edit through the delegates.
	FString EditBuffer;
	FString OriginalText;
	// An index into EditBuffer, so it must be brought back into range whenever the buffer shrinks
	// or is replaced: in "abc" the caret can stand at 0 to 3.
	int32 CaretPosition = 0;
	bool bIsEditing = false;
	bool bAllSelected = false;
	// A plain flag and not an attribute, unlike most of the options above, so it cannot follow a
	// binding.
	bool bIsMultiLine = false;
	bool bCommitPending = false;
};
