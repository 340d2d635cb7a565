/*
 * Implements text display and text input for Slate widgets, with all measuring done by
 * FTextLayoutService and text drawn by the Cairo painter. STextBlock shapes its text for wrapping
 * and overflow at paint time, and SRichTextBlock feeds it text without tags. SEditableText holds
 * the editing state: gaining focus loads the buffer, keys change it, and Enter or losing focus
 * commits it through the verify delegate. The box widgets wrap one SEditableText in a styled
 * border and pass their arguments to it. SSearchBox sits on top of that, adding delayed change
 * notices and a clear button.
 */
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Text/SRichTextBlock.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/SBoxPanel.h"
#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "HAL/PlatformTime.h"
#include "Brushes/SlateColorBrush.h"
#include "CairoPainter.h"

#include <algorithm>

using UE::StandIn::Slate::FTextLayoutService;

STextBlock::STextBlock() = default;

void STextBlock::Construct(const FArguments& InArgs)
{
	// The style is copied into the widget, and a null pointer selects the default style, so the
	// later reads of TextStyle need no null check.
	TextStyle = InArgs._TextStyle ? *InArgs._TextStyle : FTextBlockStyle::GetDefault();
	BoundText = InArgs._Text;
	Font = InArgs._Font;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	ShadowOffset = InArgs._ShadowOffset;
	ShadowColorAndOpacity = InArgs._ShadowColorAndOpacity;
	HighlightText = InArgs._HighlightText;
	WrapTextAt = InArgs._WrapTextAt;
	AutoWrapText = InArgs._AutoWrapText;
	Margin = InArgs._Margin;
	Justification = InArgs._Justification;
	MinDesiredWidth = InArgs._MinDesiredWidth;
	OverflowPolicy = InArgs._OverflowPolicy;
}

void STextBlock::SetTextStyle(const FTextBlockStyle* InTextStyle)
{
	TextStyle = InTextStyle ? *InTextStyle : FTextBlockStyle::GetDefault();
}

// A font set on the widget wins over the one in its style. Colour and shadow follow the same rule,
// so SetTextStyle has no visible effect on a property that was set explicitly.
FSlateFontInfo STextBlock::GetFont() const
{
	return Font.IsSet() ? Font.Get() : TextStyle.Font;
}

FSlateColor STextBlock::GetColorAndOpacity() const
{
	return ColorAndOpacity.IsSet() ? ColorAndOpacity.Get() : TextStyle.ColorAndOpacity;
}

// Zero or less means no wrapping. With auto wrap on, the narrower positive limit wins: WrapTextAt
// 300 and a cached width of 200 give 200, and WrapTextAt 0 also gives 200. Until Tick has stored a
// positive width, only the explicit limit counts.
float STextBlock::GetEffectiveWrapWidth() const
{
	const float Explicit = WrapTextAt.Get();
	if (AutoWrapText.Get() && CachedAutoWrapWidth > 0.0f)
	{
		return Explicit > 0.0f ? std::min(Explicit, CachedAutoWrapWidth) : CachedAutoWrapWidth;
	}
	return Explicit;
}

FVector2D STextBlock::ComputeDesiredSize(float) const
{
	const FMargin TextMargin = Margin.Get();
	const FVector2D TextSize = FTextLayoutService::Measure(BoundText.Get().ToString(), GetFont(), GetEffectiveWrapWidth());
	// The minimum applies to the text alone and the margin comes on top: text 60 wide with a
	// minimum of 100 and margins of 5 on both sides asks for 110.
	return FVector2D(std::max(TextSize.X, (double)MinDesiredWidth.Get()), TextSize.Y) + TextMargin.GetDesiredSize();
}

void STextBlock::Tick(const FGeometry& AllottedGeometry, const double, const float)
{
	if (AutoWrapText.Get())
	{
		// ComputeDesiredSize is not told the allotted width, so the width seen here is kept for
		// later measuring. Wrapping therefore follows a resize only once a tick has seen the new
		// geometry.
		CachedAutoWrapWidth = (float)(AllottedGeometry.GetLocalSize().X - Margin.Get().GetTotalSpaceAlong(Orient_Horizontal));
	}
}

int32 STextBlock::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FSlateFontInfo TextFont = GetFont();
	const FMargin TextMargin = Margin.Get();
	const float WrapWidth = GetEffectiveWrapWidth();
	const double AvailableWidth = AllottedGeometry.GetLocalSize().X - TextMargin.GetTotalSpaceAlong(Orient_Horizontal);
	const double AvailableHeight = AllottedGeometry.GetLocalSize().Y - TextMargin.GetTotalSpaceAlong(Orient_Vertical);
	// A multi-line ellipsis is limited by height, a plain one by width. GetShownText also serves
	// the remaining policies, for which it hands the text back unchanged.
	const FString Text = OverflowPolicy == ETextOverflowPolicy::MultilineEllipsis
		? GetShownWrappedText(BoundText.Get().ToString(), TextFont, WrapWidth, AvailableHeight)
		: GetShownText(BoundText.Get().ToString(), TextFont, WrapWidth, AvailableWidth);
	// The shortened text is measured, not the bound one, so that justification places what is
	// really drawn.
	const FVector2D TextSize = FTextLayoutService::Measure(Text, TextFont, WrapWidth);
	double OffsetX = TextMargin.Left;
	// The block is shifted as a whole. With 200 available and text 120 wide, Free is 80, so
	// centring adds 40 and right alignment adds 80. Text wider than the room makes Free negative,
	// and the clamps below then keep it at the left margin.
	const double Free = AvailableWidth - TextSize.X;
	if (Justification.Get() == ETextJustify::Center)
	{
		OffsetX += std::max(0.0, Free * 0.5);
	}
	else if (Justification.Get() == ETextJustify::Right)
	{
		OffsetX += std::max(0.0, Free);
	}
	const ESlateDrawEffect Effect = ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
	const FLinearColor Color = GetColorAndOpacity().GetColor(InWidgetStyle) * InWidgetStyle.GetColorAndOpacityTint();
	const FVector2D Shadow = ShadowOffset.IsSet() ? ShadowOffset.Get() : TextStyle.ShadowOffset;
	const FLinearColor ShadowColor = ShadowColorAndOpacity.IsSet() ? ShadowColorAndOpacity.Get() : TextStyle.ShadowColorAndOpacity;
	const float Scale = AllottedGeometry.Scale;
	// The shadow has to be drawn before the text so that the text lies over it. Its offset is
	// added in local units, so it scales with the geometry.
	if (!Shadow.IsZero() && ShadowColor.A > 0.0f)
	{
		OutDrawElements.GetPainter().DrawText(AllottedGeometry.LocalToAbsolute(FVector2D(OffsetX, TextMargin.Top) + Shadow), Scale, Text, TextFont,
			ShadowColor * InWidgetStyle.GetColorAndOpacityTint(), WrapWidth);
	}
	FLinearColor Drawn = Color;
	if (Effect == ESlateDrawEffect::DisabledEffect)
	{
		Drawn.A *= 0.45f;
	}
	OutDrawElements.GetPainter().DrawText(AllottedGeometry.LocalToAbsolute(FVector2D(OffsetX, TextMargin.Top)), Scale, Text, TextFont, Drawn, WrapWidth);
	return LayerId;
}

namespace
{
	bool IsHighSurrogate(TCHAR Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }

	// The longest start of the line that fits in the width together with a trailing "…" (the ellipsis alone when
	// not even one character fits); a character is never cut between its two UTF-16 units.
	FString EllipsizeLine(const FString& Line, const FSlateFontInfo& Font, double Width)
	{
		if (FTextLayoutService::Measure(Line, Font).X <= Width)
		{
			return Line;
		}
		const FString Ellipsis = TEXT("\u2026");
		int32 Fits = 0;
		int32 TooLong = Line.Len();
		// Binary search between a length taken to fit and one known to be too long; the whole line
		// was already measured as too wide. If 6 of 10 characters fit, Middle goes 5, 7, 6 and the
		// loop ends with Fits 6 and TooLong 7.
		while (TooLong - Fits > 1)
		{
			const int32 Middle = (Fits + TooLong) / 2;
			(FTextLayoutService::Measure(Line.Left(Middle).TrimEnd() + Ellipsis, Font).X <= Width ? Fits : TooLong) = Middle;
		}
		// Ending on a high surrogate means its second unit was cut off, so the first one is
		// dropped too.
		if (Fits > 0 && IsHighSurrogate(Line[Fits - 1]))
		{
			--Fits;
		}
		return Line.Left(Fits).TrimEnd() + Ellipsis;
	}
}

FString STextBlock::GetShownText(const FString& Text, const FSlateFontInfo& TextFont, float WrapWidth, double AvailableWidth) const
{
	// Wrapped text is left alone here, since cutting lines by width only makes sense when they
	// cannot wrap.
	if (OverflowPolicy != ETextOverflowPolicy::Ellipsis || WrapWidth > 0.0f || Text.IsEmpty())
	{
		return Text;
	}
	TArray<FString> Lines;
	// Passing false keeps empty lines, so blank lines in the text survive the split and join and
	// the lines after them stay at their height.
	Text.ParseIntoArray(Lines, TEXT("\n"), false);
	for (FString& Line : Lines)
	{
		Line = EllipsizeLine(Line, TextFont, std::max(AvailableWidth, 0.0));
	}
	return FString::Join(Lines, TEXT("\n"));
}

FString STextBlock::GetShownWrappedText(const FString& Text, const FSlateFontInfo& TextFont, float WrapWidth, double AvailableHeight) const
{
	// The half unit of tolerance keeps a tiny difference between measured and allotted height from
	// cutting text that fits. The search below uses the same tolerance.
	if (WrapWidth <= 0.0f || Text.IsEmpty() || FTextLayoutService::Measure(Text, TextFont, WrapWidth).Y <= AvailableHeight + 0.5)
	{
		return Text;
	}
	// The longest start of the text that, with a trailing "…", still wraps into the height; at least one line.
	const FString Ellipsis = TEXT("\u2026");
	const double LineHeight = FTextLayoutService::GetLineHeight(TextFont);
	// The height is raised to one line so that something is shown even in a flat widget. With a
	// line height of 16, an available height of 10 becomes 16, while 40 stays and leaves room for
	// two lines.
	const double Height = std::max(AvailableHeight, LineHeight);
	int32 Fits = 0;
	int32 TooLong = Text.Len();
	// The same halving search as in EllipsizeLine, but each candidate is wrapped and judged by its
	// height rather than its width.
	while (TooLong - Fits > 1)
	{
		const int32 Middle = (Fits + TooLong) / 2;
		(FTextLayoutService::Measure(Text.Left(Middle).TrimEnd() + Ellipsis, TextFont, WrapWidth).Y <= Height + 0.5 ? Fits : TooLong) = Middle;
	}
	if (Fits > 0 && IsHighSurrogate(Text[Fits - 1]))
	{
		--Fits;
	}
	return Text.Left(Fits).TrimEnd() + Ellipsis;
}

// Everything from a '<' to the next '>' counts as a tag, whatever it contains: "a <Bold>b</> c"
// becomes "a b c".
FString SRichTextBlock::StripMarkup(const FString& RichText)
{
	// Runs look like <Style>text</>; the stand-in keeps the text and drops the tags.
	FString Result;
	int32 Index = 0;
	while (Index < RichText.Len())
	{
		const TCHAR C = RichText[Index];
		if (C == '<')
		{
			const int32 Close = RichText.Find(TEXT(">"), ESearchCase::CaseSensitive, ESearchDir::FromStart, Index);
			// A '<' with no '>' after it is not a tag; it falls through and is kept as an ordinary
			// character.
			if (Close != INDEX_NONE)
			{
				Index = Close + 1;
				continue;
			}
		}
		Result.AppendChar(C);
		++Index;
	}
	return Result;
}

// Construct binds this as the text of the inner block, so the markup is stripped again whenever
// that block reads its text and a changing source is followed.
FText SRichTextBlock::GetPlainText() const
{
	return FText::FromString(StripMarkup(BoundText.Get().ToString()));
}

void SRichTextBlock::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	ChildSlot
	[
		SNew(STextBlock)
		.Text(this, &SRichTextBlock::GetPlainText)
		.TextStyle(InArgs._TextStyle)
		.AutoWrapText(InArgs._AutoWrapText)
		.WrapTextAt(InArgs._WrapTextAt)
		.Justification(InArgs._Justification)
		.Margin(InArgs._Margin)
	];
}

SEditableText::SEditableText() = default;

void SEditableText::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	HintText = InArgs._HintText;
	const FEditableTextBoxStyle* Style = InArgs._Style ? InArgs._Style : &FEditableTextBoxStyle::GetDefault();
	// An unset font falls back to the style's here, so painting and measuring can call Font.Get()
	// without looking at the style again.
	Font = InArgs._Font.IsSet() ? InArgs._Font : TAttribute<FSlateFontInfo>(Style->TextStyle.Font);
	ColorAndOpacity = InArgs._ColorAndOpacity;
	bIsReadOnly = InArgs._IsReadOnly;
	bIsPassword = InArgs._IsPassword;
	bSelectAllTextWhenFocused = InArgs._SelectAllTextWhenFocused;
	bClearKeyboardFocusOnCommit = InArgs._ClearKeyboardFocusOnCommit;
	bRevertTextOnEscape = InArgs._RevertTextOnEscape;
	MinDesiredWidth = InArgs._MinDesiredWidth;
	bAutoWrapText = InArgs._AutoWrapText;
	bIsMultiLine = InArgs._IsMultiLine;
	OnTextChanged = InArgs._OnTextChanged;
	OnTextCommitted = InArgs._OnTextCommitted;
	OnVerifyTextChanged = InArgs._OnVerifyTextChanged;
	OnKeyDownHandler = InArgs._OnKeyDownHandler;
	OnIsTypedCharValid = InArgs._OnIsTypedCharValid;
	// The buffer is filled at once because GetText returns it for unbound text even before the
	// first focus.
	EditBuffer = BoundText.Get().ToString();
}

FText SEditableText::GetText() const
{
	// While editing the buffer is the text; otherwise a bound text follows its source.
	if (bIsEditing || !BoundText.IsBound())
	{
		return FText::FromString(EditBuffer);
	}
	return BoundText.Get();
}

// Replaces the source and the buffer without calling OnTextChanged; a caller that wants listeners
// told must do so itself, as SSearchBox::HandleClearClicked does. The caret is pulled back if the
// new text is shorter.
void SEditableText::SetText(const TAttribute<FText>& InNewText)
{
	BoundText = InNewText;
	EditBuffer = BoundText.Get().ToString();
	CaretPosition = std::min(CaretPosition, EditBuffer.Len());
}

// Selection is all or nothing: a single flag stands for the whole buffer, and there is no partial
// range to maintain.
void SEditableText::SelectAllText()
{
	bAllSelected = true;
	CaretPosition = EditBuffer.Len();
}

void SEditableText::GoTo(ETextLocation NewLocation)
{
	bAllSelected = false;
	const bool bStart = NewLocation == ETextLocation::BeginningOfDocument || NewLocation == ETextLocation::BeginningOfLine;
	CaretPosition = bStart ? 0 : EditBuffer.Len();
}

FReply SEditableText::OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent)
{
	// This must run before bIsEditing is set. Until then GetText still asks a bound source,
	// whereas afterwards it would return the old buffer.
	EditBuffer = GetText().ToString();
	// This snapshot is what Escape and a refused commit on focus loss go back to.
	OriginalText = EditBuffer;
	bIsEditing = true;
	CaretPosition = EditBuffer.Len();
	bAllSelected = bSelectAllTextWhenFocused.Get();
	return FReply::Handled();
}

void SEditableText::OnFocusLost(const FFocusEvent& InFocusEvent)
{
	// Committing with Enter may already have ended the editing, and this check then prevents a
	// second commit when the focus goes.
	if (!bIsEditing)
	{
		return;
	}
	bIsEditing = false;
	bAllSelected = false;
	// With no more editing to correct it, a refused text is replaced by the last accepted one.
	if (!CommitBuffer(ETextCommit::OnUserMovedFocus))
	{
		EditBuffer = OriginalText;
	}
}

// Returns false, with nothing stored or announced, when the verify delegate refuses the text. On
// success OriginalText moves forward, so a later Escape returns to this commit and not to the text
// from when focus arrived.
bool SEditableText::CommitBuffer(ETextCommit::Type CommitType)
{
	const FText NewText = FText::FromString(EditBuffer);
	FText Error;
	if (OnVerifyTextChanged.IsBound() && !OnVerifyTextChanged.Execute(NewText, Error))
	{
		return false;
	}
	// A bound source is not overwritten, as that would break the binding; its owner is expected to
	// take the new value from OnTextCommitted.
	if (!BoundText.IsBound())
	{
		BoundText.Set(NewText);
	}
	OriginalText = EditBuffer;
	OnTextCommitted.ExecuteIfBound(NewText, CommitType);
	return true;
}

// Both edit helpers end here. It clears the selection flag, so they must look at that flag before
// calling it.
void SEditableText::BufferChanged()
{
	bAllSelected = false;
	OnTextChanged.ExecuteIfBound(FText::FromString(EditBuffer));
}

// Replaces the selection if there is one. Inserting "X" into "abcd" at caret 2 gives "abXcd" with
// the caret at 3.
void SEditableText::InsertAtCaret(const FString& Inserted)
{
	if (bAllSelected)
	{
		EditBuffer.Empty();
		CaretPosition = 0;
	}
	EditBuffer = EditBuffer.Left(CaretPosition) + Inserted + EditBuffer.Mid(CaretPosition);
	CaretPosition += Inserted.Len();
	BufferChanged();
}

// Removes the units from From up to but not including To, unless everything is selected, in which
// case the given range is ignored. For "abcd", the range 1 to 2 leaves "acd" with the caret at 1.
void SEditableText::DeleteSelectionOrRange(int32 From, int32 To)
{
	if (bAllSelected)
	{
		From = 0;
		To = EditBuffer.Len();
	}
	From = std::clamp(From, 0, EditBuffer.Len());
	To = std::clamp(To, From, EditBuffer.Len());
	// An empty range, such as Backspace at the start of the text, changes nothing and so sends no
	// change notice.
	if (From == To)
	{
		return;
	}
	EditBuffer = EditBuffer.Left(From) + EditBuffer.Mid(To);
	CaretPosition = From;
	BufferChanged();
}

namespace
{
	// The caret position one character before (Direction -1) or after (+1) Position. A character outside the
	// basic plane is two code units; the caret never stops between them, so no edit splits it.
	int32 NeighbourCaretPosition(const FString& Text, int32 Position, int32 Direction)
	{
		const int32 Next = std::clamp(Position + Direction, 0, Text.Len());
		// Take "a", a two-unit character and "b": moving right from 1 lands on 2, inside the pair,
		// and goes on to 3. Moving left from 3 also meets 2 and ends at 1.
		const bool bInsidePair = Next > 0 && Next < Text.Len() && Text[Next - 1] >= 0xD800 && Text[Next - 1] <= 0xDBFF && Text[Next] >= 0xDC00 && Text[Next] <= 0xDFFF;
		return bInsidePair ? std::clamp(Next + Direction, 0, Text.Len()) : Next;
	}
}

FReply SEditableText::OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent)
{
	const TCHAR Character = InCharacterEvent.GetCharacter();
	// Control characters are refused because Enter, Backspace and Delete are handled in OnKeyDown;
	// accepting them here would also insert them as text.
	if (bIsReadOnly.Get() || !bIsEditing || Character < 0x20 || Character == 0x7F)
	{
		return FReply::Unhandled();
	}
	if (OnIsTypedCharValid.IsBound() && !OnIsTypedCharValid.Execute(Character))
	{
		return FReply::Unhandled();
	}
	InsertAtCaret(FString::Chr(Character));
	return FReply::Handled();
}

FReply SEditableText::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	// The owner's handler sees each key first, and a key it handles never reaches the built-in
	// editing below.
	if (OnKeyDownHandler.IsBound())
	{
		FReply Reply = OnKeyDownHandler.Execute(MyGeometry, InKeyEvent);
		if (Reply.IsEventHandled())
		{
			return Reply;
		}
	}
	const FKey Key = InKeyEvent.GetKey();
	const bool bReadOnly = bIsReadOnly.Get();
	if (Key == EKeys::Enter)
	{
		// In a multi-line text Enter adds a line and Ctrl+Enter commits. A read-only one still
		// consumes Enter, so the key does not travel on to a parent.
		if (bIsMultiLine && !InKeyEvent.IsControlDown())
		{
			if (!bReadOnly)
			{
				InsertAtCaret(TEXT("\n"));
			}
			return FReply::Handled();
		}
		// A refused text keeps the editing going: nothing is committed and no error is shown.
		if (CommitBuffer(ETextCommit::OnEnter) && bClearKeyboardFocusOnCommit.Get())
		{
			// Cleared before the focus goes, so that OnFocusLost does not commit the same text
			// again.
			bIsEditing = false;
			return FReply::Handled().ClearUserFocus();
		}
		return FReply::Handled();
	}
	if (Key == EKeys::Escape)
	{
		if (bRevertTextOnEscape.Get() && EditBuffer != OriginalText)
		{
			EditBuffer = OriginalText;
			BufferChanged();
		}
		// When reverting is switched off, Escape is passed on so that a parent can react to it.
		return bRevertTextOnEscape.Get() ? FReply::Handled() : FReply::Unhandled();
	}
	if (Key == EKeys::BackSpace && !bReadOnly)
	{
		// The range starts at the neighbouring caret position, so a two-unit character disappears
		// as a whole. Delete does the same in the other direction.
		DeleteSelectionOrRange(NeighbourCaretPosition(EditBuffer, CaretPosition, -1), CaretPosition);
		return FReply::Handled();
	}
	if (Key == EKeys::Delete && !bReadOnly)
	{
		DeleteSelectionOrRange(CaretPosition, NeighbourCaretPosition(EditBuffer, CaretPosition, 1));
		return FReply::Handled();
	}
	// Moving the caret and selecting all do not check for read-only, as neither changes the text.
	if (Key == EKeys::Left || Key == EKeys::Right || Key == EKeys::Home || Key == EKeys::End)
	{
		bAllSelected = false;
		CaretPosition = Key == EKeys::Home ? 0 : Key == EKeys::End ? EditBuffer.Len() : NeighbourCaretPosition(EditBuffer, CaretPosition, Key == EKeys::Left ? -1 : 1);
		return FReply::Handled();
	}
	if (Key == EKeys::A && InKeyEvent.IsControlDown())
	{
		SelectAllText();
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

FReply SEditableText::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	FReply Reply = FReply::Handled();
	// Focus is requested only when it is not already held, because gaining it runs
	// OnFocusReceived, which reloads the buffer and takes a new snapshot for reverting.
	if (!HasKeyboardFocus())
	{
		Reply.SetUserFocus(AsShared(), EFocusCause::Mouse);
	}
	return Reply;
}

FReply SEditableText::OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	SelectAllText();
	return FReply::Handled();
}

FString SEditableText::GetDisplayString() const
{
	const FString Text = GetText().ToString();
	// One star per UTF-16 unit keeps the masked text as long as the real one, so CaretPosition is
	// a valid index into both.
	return bIsPassword.Get() ? FString::ChrN(Text.Len(), TEXT('*')) : Text;
}

FVector2D SEditableText::ComputeDesiredSize(float) const
{
	const FSlateFontInfo TextFont = Font.Get();
	const FString Display = GetDisplayString();
	// An empty field is measured by its hint, so that the hint has room to show.
	const FVector2D TextSize = FTextLayoutService::Measure(Display.IsEmpty() ? HintText.Get().ToString() : Display, TextFont);
	const double Height = std::max(TextSize.Y, (double)FTextLayoutService::GetLineHeight(TextFont));
	// The 2 extra units leave room for the caret, which is 1 wide and may stand after the last
	// character. The height is at least one line, so an empty field without a hint does not
	// collapse.
	return FVector2D(std::max(TextSize.X + 2.0, (double)MinDesiredWidth.Get()), Height);
}

int32 SEditableText::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FSlateFontInfo TextFont = Font.Get();
	const FString Display = GetDisplayString();
	const float Scale = AllottedGeometry.Scale;
	const FLinearColor Foreground = (ColorAndOpacity.IsSet() ? ColorAndOpacity.Get() : FSlateColor::UseForeground()).GetColor(InWidgetStyle);
	// This clip must be matched by the PopClip at the end, so an early return added in between
	// would leave it on the stack.
	OutDrawElements.PushClip(AllottedGeometry.GetLayoutBoundingRect());
	if (AnyTextSelected())
	{
		const FVector2D TextSize = FTextLayoutService::Measure(Display, TextFont);
		// The brush's own colour is the tint: the text stays readable on it in its foreground colour.
		FSlateColorBrush Selection(FLinearColor(0.0f, 0.25f, 0.7f, 0.8f));
		// Drawn before the text so that it lies behind it, and as wide as the whole display text
		// because selection covers everything.
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(TextSize, FVector2D(0.0, 0.0)), &Selection,
			ESlateDrawEffect::None, Selection.GetTint(InWidgetStyle) * InWidgetStyle.GetColorAndOpacityTint());
	}
	if (Display.IsEmpty())
	{
		OutDrawElements.GetPainter().DrawText(AllottedGeometry.GetAbsolutePosition(), Scale, HintText.Get().ToString(), TextFont, Foreground * FLinearColor(1, 1, 1, 0.5f));
	}
	else
	{
		OutDrawElements.GetPainter().DrawText(AllottedGeometry.GetAbsolutePosition(), Scale, Display, TextFont, Foreground);
	}
	if (HasKeyboardFocus())
	{
		// The offset is measured in the displayed string, not the buffer, so the caret lines up
		// with the stars of a password.
		const float CaretX = FTextLayoutService::GetCaretOffset(Display, TextFont, CaretPosition);
		const float LineHeight = FTextLayoutService::GetLineHeight(TextFont);
		FSlateColorBrush Caret(Foreground);
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1, AllottedGeometry.ToPaintGeometry(FVector2D(1.0, LineHeight), FVector2D(CaretX, 0.0)), &Caret,
			ESlateDrawEffect::None, Foreground);
	}
	OutDrawElements.PopClip();
	// The caret was drawn one layer up, so that layer is reported as the highest used.
	return LayerId + 1;
}

SEditableTextBox::SEditableTextBox() = default;

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	ConstructBox(InArgs, false, nullptr);
}

// Common construction for the single-line, multi-line and search boxes. ExtraRightContent may be
// null, in which case the text has the row to itself.
void SEditableTextBox::ConstructBox(const FArguments& InArgs, bool bMultiLine, const TSharedPtr<SWidget>& ExtraRightContent)
{
	// Only the pointer is kept, and the border lambda reads it long after construction, so a style
	// passed in must outlive the widget.
	Style = InArgs._Style ? InArgs._Style : &FAppStyle::Get().GetWidgetStyle<FEditableTextBoxStyle>("NormalEditableTextBox");
	OnTextCommitted = InArgs._OnTextCommitted;
	OnVerifyTextChanged = InArgs._OnVerifyTextChanged;
	SAssignNew(EditableText, SEditableText)
		.Text(InArgs._Text)
		.HintText(InArgs._HintText)
		.Style(Style)
		.Font(InArgs._Font.IsSet() ? InArgs._Font : TAttribute<FSlateFontInfo>(Style->TextStyle.Font))
		.ColorAndOpacity(InArgs._ForegroundColor.IsSet() ? InArgs._ForegroundColor : TAttribute<FSlateColor>(Style->ForegroundColor))
		.IsReadOnly(InArgs._IsReadOnly)
		.IsPassword(InArgs._IsPassword)
		.SelectAllTextWhenFocused(InArgs._SelectAllTextWhenFocused)
		.RevertTextOnEscape(InArgs._RevertTextOnEscape)
		.ClearKeyboardFocusOnCommit(InArgs._ClearKeyboardFocusOnCommit)
		.MinDesiredWidth(InArgs._MinDesiredWidth)
		.IsMultiLine(bMultiLine)
		.OnTextChanged(InArgs._OnTextChanged)
		.OnTextCommitted(InArgs._OnTextCommitted)
		.OnVerifyTextChanged(InArgs._OnVerifyTextChanged)
		.OnKeyDownHandler(InArgs._OnKeyDownHandler)
		.OnIsTypedCharValid(InArgs._OnIsTypedCharValid);

	TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox) + SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[EditableText.ToSharedRef()];
	if (ExtraRightContent.IsValid())
	{
		Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(4.0f, 0.0f, 0.0f, 0.0f)[ExtraRightContent.ToSharedRef()];
	}
	// Evaluated whenever the brush is read, so the border follows the state without any events.
	// Focus takes precedence over hovering.
	BorderImage = TAttribute<const FSlateBrush*>::CreateLambda([this]() {
		return EditableText->HasKeyboardFocus() ? &Style->BackgroundImageFocused : IsHovered() ? &Style->BackgroundImageHovered : &Style->BackgroundImageNormal;
	});
	BorderBackgroundColor = InArgs._BackgroundColor.IsSet() ? InArgs._BackgroundColor : TAttribute<FSlateColor>(Style->BackgroundColor);
	ForegroundColor = Style->ForegroundColor;
	ChildSlot.Padding(InArgs._Padding.IsSet() ? InArgs._Padding : TAttribute<FMargin>(Style->Padding));
	ChildSlot.AttachWidget(Row);
}

// The box counts as focused when its inner text is, since OnFocusReceived passes focus on. The
// validity check covers calls made before EditableText exists.
bool SEditableTextBox::HasKeyboardFocus() const
{
	return EditableText.IsValid() && EditableText->HasKeyboardFocus();
}

FReply SEditableTextBox::OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent)
{
	// The box hands focus to its text.
	return FReply::Handled().SetUserFocus(EditableText.ToSharedRef(), InFocusEvent.GetCause());
}

void SMultiLineEditableTextBox::Construct(const FArguments& InArgs)
{
	SEditableTextBox::FArguments BoxArgs;
	BoxArgs.Style(InArgs._Style)
		.Text(InArgs._Text)
		.HintText(InArgs._HintText)
		.Font(InArgs._Font)
		.ForegroundColor(InArgs._ForegroundColor)
		.BackgroundColor(InArgs._BackgroundColor)
		.IsReadOnly(InArgs._IsReadOnly)
		.SelectAllTextWhenFocused(InArgs._SelectAllTextWhenFocused)
		.RevertTextOnEscape(InArgs._RevertTextOnEscape)
		.ClearKeyboardFocusOnCommit(InArgs._ClearKeyboardFocusOnCommit)
		.Padding(InArgs._Padding)
		.OnTextChanged(InArgs._OnTextChanged)
		.OnTextCommitted(InArgs._OnTextCommitted)
		.OnVerifyTextChanged(InArgs._OnVerifyTextChanged)
		.OnKeyDownHandler(InArgs._OnKeyDownHandler);
	// The true makes the inner text multi-line, which changes what Enter does there.
	ConstructBox(BoxArgs, true, nullptr);
}

void SSearchBox::Construct(const FArguments& InArgs)
{
	const FSearchBoxStyle& SearchStyle = InArgs._Style ? *InArgs._Style : FAppStyle::Get().GetWidgetStyle<FSearchBoxStyle>("SearchBox");
	OnSearchTextChanged = InArgs._OnTextChanged;
	bDelayChangeNotifications = InArgs._DelayChangeNotificationsWhileTyping;
	// The delay is read once, here, whereas the switch for delaying stays an attribute and is
	// asked at each change.
	DelaySeconds = InArgs._DelayChangeNotificationsWhileTypingSeconds.Get();
	// The inner text reports changes to HandleTextChanged and not straight to the caller, whose
	// delegate is kept in OnSearchTextChanged; that detour is what makes delaying possible.
	SEditableTextBox::FArguments BoxArgs;
	BoxArgs.Style(&SearchStyle.TextBoxStyle)
		.Text(InArgs._InitialText)
		.HintText(InArgs._HintText)
		.Font(InArgs._Font)
		.SelectAllTextWhenFocused(InArgs._SelectAllTextWhenFocused)
		.MinDesiredWidth(InArgs._MinDesiredWidth)
		.ClearKeyboardFocusOnCommit(false)
		.OnTextChanged(FOnTextChanged::CreateSP(this, &SSearchBox::HandleTextChanged))
		.OnTextCommitted(InArgs._OnTextCommitted)
		.OnVerifyTextChanged(InArgs._OnVerifyTextChanged)
		.OnKeyDownHandler(InArgs._OnKeyDownHandler);
	TSharedRef<SWidget> ClearButton = SNew(SButton)
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
		.ContentPadding(FMargin(0.0f))
		.Visibility(this, &SSearchBox::GetClearButtonVisibility)
		.OnClicked(this, &SSearchBox::HandleClearClicked)
		.AddMetaData<FTagMetaData>(FName(TEXT("SearchBox.Clear")))
		[
			SNew(SImage).Image(&SearchStyle.ClearImage)
		];
	ConstructBox(BoxArgs, false, ClearButton);
}

void SSearchBox::HandleTextChanged(const FText& NewText)
{
	if (bDelayChangeNotifications.Get())
	{
		bNotifyPending = true;
		// Each change moves the deadline. With a delay of 0.3 seconds, changes at 10.0 and 10.2
		// lead to a single notice, in the first Tick at or after 10.5.
		PendingNotifyAt = FPlatformTime::Seconds() + DelaySeconds;
		return;
	}
	OnSearchTextChanged.ExecuteIfBound(NewText);
}

void SSearchBox::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	if (bNotifyPending && FPlatformTime::Seconds() >= PendingNotifyAt)
	{
		// Cleared before the call, so that a change made inside the handler can schedule a notice
		// of its own. The text is read now, which gives the latest state and not the one that
		// started the wait.
		bNotifyPending = false;
		OnSearchTextChanged.ExecuteIfBound(GetText());
	}
}

FReply SSearchBox::HandleClearClicked()
{
	EditableText->SetText(FText::GetEmpty());
	// A notice still waiting is dropped, or Tick would report the cleared text a second time. The
	// listeners are called directly and without delay, because SetText is silent.
	bNotifyPending = false;
	OnSearchTextChanged.ExecuteIfBound(FText::GetEmpty());
	OnTextCommitted.ExecuteIfBound(FText::GetEmpty(), ETextCommit::OnCleared);
	return FReply::Handled();
}

EVisibility SSearchBox::GetClearButtonVisibility() const
{
	// Collapsed takes up no space, so the text gets the full row while the box is empty. GetText
	// reads the buffer during editing, so the button appears with the first typed character.
	return GetText().IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible;
}
