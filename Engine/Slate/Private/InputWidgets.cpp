/*
 * Implements the basic Slate controls: button, check box, combo button, expandable area, tooltip,
 * image, colour block, two throbbers and progress bar. The combo button and the expandable area
 * are built around SButton and receive its click, so its press, capture and release sequence
 * drives them too. Colours, brushes and padding that depend on state are mostly bound as
 * attributes and worked out when read, so a state change needs no push to the children. The
 * painting widgets at the end compute geometry and tint and pass them to
 * FSlateDrawElement::MakeBox.
 */
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SToolTip.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Images/SThrobber.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/Text/STextBlock.h"
#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Styling/StyleColors.h"

#include <algorithm>
#include <cmath>

SButton::SButton() = default;

void SButton::Construct(const FArguments& InArgs)
{
	// The style is kept as a pointer, so one passed in must outlive the button. The same holds for
	// the other widgets here that take a style.
	Style = InArgs._ButtonStyle ? InArgs._ButtonStyle : &FAppStyle::Get().GetWidgetStyle<FButtonStyle>("Button");
	ContentPadding = InArgs._ContentPadding;
	OnClicked = InArgs._OnClicked;
	OnPressed = InArgs._OnPressed;
	OnReleased = InArgs._OnReleased;
	OnHovered = InArgs._OnHovered;
	OnUnhovered = InArgs._OnUnhovered;
	ClickMethod = InArgs._ClickMethod;
	bIsFocusable = InArgs._IsFocusable;
	ButtonForegroundColor = InArgs._ForegroundColor;
	DesiredSizeScale = InArgs._DesiredSizeScale;
	ContentScale = InArgs._ContentScale;
	BorderBackgroundColor = InArgs._ButtonColorAndOpacity;
	// The border and foreground are looked up from the pressed, hovered and enabled state on each
	// read; setting bIsPressed is enough to change the look.
	BorderImage = TAttribute<const FSlateBrush*>::CreateLambda([this]() { return GetBorderForState(); });
	ForegroundColor = TAttribute<FSlateColor>::CreateLambda([this]() {
		const FSlateColor Given = ButtonForegroundColor.Get();
		// A colour given by the caller wins in all states. Only the use-style value falls through
		// to the style, in the same order as GetBorderForState: disabled, pressed, hovered,
		// normal.
		if (Given.GetColorUseRule() != ESlateColorStylingMode::UseColor_UseStyle)
		{
			return Given;
		}
		return !IsEnabled() ? Style->DisabledForeground : bIsPressed ? Style->PressedForeground : IsHovered() ? Style->HoveredForeground : Style->NormalForeground;
	});
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(TAttribute<FMargin>::CreateLambda([this]() { return GetCombinedPadding(); }));
	// The text is only a shorthand: when content is given as well, the content wins and the text
	// is not shown.
	if (InArgs._Text.IsSet() && InArgs._Content.Widget == SNullWidget::NullWidget)
	{
		ChildSlot.AttachWidget(SNew(STextBlock).Text(InArgs._Text).TextStyle(InArgs._TextStyle));
	}
	else
	{
		ChildSlot.AttachWidget(InArgs._Content.Widget);
	}
}

// Null selects the default of FButtonStyle here, whereas Construct falls back to the application's
// "Button" style.
void SButton::SetButtonStyle(const FButtonStyle* InButtonStyle)
{
	Style = InButtonStyle ? InButtonStyle : &FButtonStyle::GetDefault();
}

FMargin SButton::GetCombinedPadding() const
{
	const FMargin StylePadding = bIsPressed ? Style->PressedPadding : Style->NormalPadding;
	// The caller's padding replaces the normal padding but keeps the shift of the pressed state.
	// With a normal left padding of 4, a pressed one of 5 and a given one of 10, the result is 10
	// at rest and 11 while pressed.
	return ContentPadding.IsSet() ? StylePadding + ContentPadding.Get() - Style->NormalPadding : StylePadding;
}

const FSlateBrush* SButton::GetBorderForState() const
{
	if (!IsEnabled())
	{
		return &Style->Disabled;
	}
	if (bIsPressed)
	{
		return &Style->Pressed;
	}
	return IsHovered() ? &Style->Hovered : &Style->Normal;
}

FVector2D SButton::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	return SBorder::ComputeDesiredSize(LayoutScaleMultiplier);
}

int32 SButton::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	return SBorder::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
}

void SButton::Press()
{
	bIsPressed = true;
	OnPressed.ExecuteIfBound();
}

// Mouse release, lost capture and lost focus all end up here. The check makes OnReleased run once
// for each press, whichever of them comes first.
void SButton::Release()
{
	if (bIsPressed)
	{
		bIsPressed = false;
		OnReleased.ExecuteIfBound();
	}
}

// A bound handler decides the reply; without one the click still counts as handled and goes no
// further up.
FReply SButton::ExecuteOnClick()
{
	return OnClicked.IsBound() ? OnClicked.Execute() : FReply::Handled();
}

// A key clicks at once when it goes down and never enters the pressed state, so OnPressed and
// OnReleased do not run for it.
FReply SButton::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	if (IsEnabled() && (InKeyEvent.GetKey() == EKeys::Enter || InKeyEvent.GetKey() == EKeys::SpaceBar))
	{
		return ExecuteOnClick();
	}
	return FReply::Unhandled();
}

FReply SButton::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!IsEnabled() || MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	Press();
	// In this mode the whole click happens on press, without capture or focus. The press is ended
	// before the handler runs, so the later mouse up finds bIsPressed false and is left unhandled.
	if (ClickMethod == EButtonClickMethod::MouseDown)
	{
		Release();
		return ExecuteOnClick();
	}
	// Capturing the mouse brings the release to this button even when the pointer has left it;
	// otherwise it could stay pressed.
	FReply Reply = FReply::Handled().CaptureMouse(AsShared());
	if (bIsFocusable)
	{
		Reply.SetUserFocus(AsShared(), EFocusCause::Mouse);
	}
	return Reply;
}

// The second press of a quick pair arrives as a double click. Treating it as a plain press lets
// fast clicking count every time.
FReply SButton::OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent)
{
	return OnMouseButtonDown(InMyGeometry, InMouseEvent);
}

FReply SButton::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !bIsPressed)
	{
		return FReply::Unhandled();
	}
	// The press ends before the click handler runs, so the handler sees a button that is no longer
	// pressed.
	Release();
	FReply Reply = FReply::Handled();
	// Releasing outside the button, or after it was disabled, cancels the click but still ends the
	// press.
	if (IsEnabled() && MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition()))
	{
		Reply = ExecuteOnClick();
	}
	// ExecuteOnClick may have replaced the reply with the handler's own, so the capture release is
	// added afterwards, to whichever reply is returned.
	if (HasMouseCapture())
	{
		Reply.ReleaseMouseCapture();
	}
	return Reply;
}

FReply SButton::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

void SButton::OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	SBorder::OnMouseEnter(MyGeometry, MouseEvent);
	OnHovered.ExecuteIfBound();
}

void SButton::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	SBorder::OnMouseLeave(MouseEvent);
	OnUnhovered.ExecuteIfBound();
}

// Ends the press without a click, since no release will arrive once the capture has gone.
void SButton::OnMouseCaptureLost()
{
	Release();
}

void SButton::OnFocusLost(const FFocusEvent& InFocusEvent)
{
	Release();
}

SCheckBox::SCheckBox() = default;

void SCheckBox::Construct(const FArguments& InArgs)
{
	Style = InArgs._Style ? InArgs._Style : &FAppStyle::Get().GetWidgetStyle<FCheckBoxStyle>("Checkbox");
	IsCheckboxChecked = InArgs._IsChecked;
	OnCheckStateChanged = InArgs._OnCheckStateChanged;
	UncheckedImage = InArgs._UncheckedImage;
	CheckedImage = InArgs._CheckedImage;
	UndeterminedImage = InArgs._UndeterminedImage;
	PaddingOverride = InArgs._Padding;
	HorizontalAlignment = InArgs._HAlign;
	bCheckBoxContentUsesAutoWidth = InArgs._CheckBoxContentUsesAutoWidth;
	bIsFocusable = InArgs._IsFocusable;
	// A type given by the caller overrides the one in the style.
	bIsToggleButton = (InArgs._Type.IsSet() ? InArgs._Type.GetValue() : Style->CheckBoxType) == ESlateCheckBoxType::ToggleButton;
	if (InArgs._ForegroundColor.IsSet())
	{
		ForegroundColor = InArgs._ForegroundColor;
	}
	// Comes last because BuildContent reads the style, padding, alignment and toggle flag set
	// above.
	BuildContent(InArgs._Content.Widget);
}

void SCheckBox::SetContent(const TSharedRef<SWidget>& InContent)
{
	BuildContent(InContent);
}

// A toggle button draws the check image as a border around the content; a normal check box puts it
// in front of the content. Both paths replace the child slot, so SetContent can call this again at
// any time after Construct.
void SCheckBox::BuildContent(const TSharedRef<SWidget>& InContent)
{
	const TAttribute<FMargin> ContentPadding = PaddingOverride.IsSet() ? PaddingOverride : TAttribute<FMargin>(Style->Padding);
	if (bIsToggleButton)
	{
		ChildSlot[SNew(SBorder).BorderImage(this, &SCheckBox::GetCheckImage).Padding(ContentPadding).HAlign(HorizontalAlignment)[InContent]];
		return;
	}
	TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(SImage).Image(this, &SCheckBox::GetCheckImage)];
	// Without content no second slot is added, so neither its padding nor its fill width takes up
	// room beside the image.
	if (InContent != SNullWidget::NullWidget)
	{
		if (bCheckBoxContentUsesAutoWidth)
		{
			Row->AddSlot().AutoWidth().VAlign(VAlign_Center).HAlign(HorizontalAlignment).Padding(ContentPadding)[InContent];
		}
		else
		{
			Row->AddSlot().FillWidth(1.0f).VAlign(VAlign_Center).HAlign(HorizontalAlignment).Padding(ContentPadding)[InContent];
		}
	}
	ChildSlot[Row];
}

// An image given by the caller wins over the style's, state by state, so it is possible to
// override just one of the three.
const FSlateBrush* SCheckBox::GetCheckImage() const
{
	switch (IsCheckboxChecked.Get())
	{
	case ECheckBoxState::Checked:
		return CheckedImage ? CheckedImage : &Style->CheckedImage;
	case ECheckBoxState::Undetermined:
		return UndeterminedImage ? UndeterminedImage : &Style->UndeterminedImage;
	default:
		return UncheckedImage ? UncheckedImage : &Style->UncheckedImage;
	}
}

void SCheckBox::ToggleCheckedState()
{
	// Checked goes to unchecked; unchecked and undetermined go to checked.
	const ECheckBoxState NewState = IsCheckboxChecked.Get() == ECheckBoxState::Checked ? ECheckBoxState::Unchecked : ECheckBoxState::Checked;
	// A bound state belongs to whoever bound it, so it is not overwritten. The new state goes out
	// through OnCheckStateChanged, and the box changes only when the bound getter returns it. An
	// unbound state is stored here before the delegate runs.
	if (!IsCheckboxChecked.IsBound())
	{
		IsCheckboxChecked.Set(NewState);
	}
	OnCheckStateChanged.ExecuteIfBound(NewState);
}

// Toggles when the key comes up, so holding it down does not flip the state repeatedly.
FReply SCheckBox::OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	if (IsEnabled() && (InKeyEvent.GetKey() == EKeys::SpaceBar || InKeyEvent.GetKey() == EKeys::Enter))
	{
		ToggleCheckedState();
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

FReply SCheckBox::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!IsEnabled() || MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	bIsPressed = true;
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SCheckBox::OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent)
{
	return OnMouseButtonDown(InMyGeometry, InMouseEvent);
}

// The box toggles only if the press began on it and the pointer is still over it; dragging off
// before the release leaves the state alone, though the capture is released either way.
FReply SCheckBox::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !bIsPressed)
	{
		return FReply::Unhandled();
	}
	bIsPressed = false;
	if (IsEnabled() && MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition()))
	{
		ToggleCheckedState();
	}
	return FReply::Handled().ReleaseMouseCapture();
}

SComboButton::SComboButton() = default;

SComboButton::~SComboButton()
{
	// The menu can outlive the button, so its dismissal handlers are removed here.
	if (OpenMenu.IsValid())
	{
		OpenMenu->GetOnMenuDismissed().Clear();
	}
}

void SComboButton::Construct(const FArguments& InArgs)
{
	ConstructComboButton(InArgs);
}

void SComboButton::ConstructComboButton(const FArguments& InArgs)
{
	Style = InArgs._ComboButtonStyle ? InArgs._ComboButtonStyle : &FAppStyle::Get().GetWidgetStyle<FComboButtonStyle>("ComboButton");
	MenuContent = InArgs._MenuContent.Widget;
	OnGetMenuContent = InArgs._OnGetMenuContent;
	OnMenuOpenChanged = InArgs._OnMenuOpenChanged;
	OnComboBoxOpened = InArgs._OnComboBoxOpened;
	MenuPlacement = InArgs._MenuPlacement;
	// The content sits in a box of its own, so SetButtonContent can swap it without rebuilding the
	// arrow or the button.
	SAssignNew(ButtonContentBox, SBox)[InArgs._ButtonContent.Widget];
	TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox) + SHorizontalBox::Slot().FillWidth(1.0f).HAlign(InArgs._HAlign).VAlign(InArgs._VAlign)[ButtonContentBox.ToSharedRef()];
	if (InArgs._HasDownArrow)
	{
		Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(Style->DownArrowPadding)[SNew(SImage).Image(&Style->DownArrowImage)];
	}
	// The caller's colours, padding and button style are used where set, otherwise those of the
	// combo style or plain defaults. OnClicked is taken by this class to open and close the menu.
	SAssignNew(Button, SButton)
		.ButtonStyle(InArgs._ButtonStyle ? InArgs._ButtonStyle : &Style->ButtonStyle)
		.ContentPadding(InArgs._ContentPadding.IsSet() ? InArgs._ContentPadding : TAttribute<FMargin>(Style->ContentPadding))
		.ForegroundColor(InArgs._ForegroundColor.IsSet() ? InArgs._ForegroundColor : TAttribute<FSlateColor>(FSlateColor::UseStyle()))
		.ButtonColorAndOpacity(InArgs._ButtonColorAndOpacity.IsSet() ? InArgs._ButtonColorAndOpacity : TAttribute<FSlateColor>(FLinearColor::White))
		.IsFocusable(InArgs._IsFocusable)
		.OnClicked(this, &SComboButton::OnButtonClicked)
		[
			Row
		];
	ChildSlot[Button.ToSharedRef()];
}

void SComboButton::SetButtonContent(const TSharedRef<SWidget>& InButtonContent)
{
	ButtonContentBox->SetContent(InButtonContent);
}

FReply SComboButton::OnButtonClicked()
{
	if (!IsOpen())
	{
		// SetIsOpen reports OnMenuOpenChanged first, so OnComboBoxOpened follows it. It runs only
		// for a click, not when code calls SetIsOpen directly.
		SetIsOpen(true);
		OnComboBoxOpened.ExecuteIfBound();
	}
	else
	{
		SetIsOpen(false);
	}
	return FReply::Handled();
}

void SComboButton::SetIsOpen(bool bInIsOpen, bool bFocusMenu, int32 FocusUserIndex)
{
	// Asking for the state the menu is already in does nothing, so neither a second menu nor a
	// repeated OnMenuOpenChanged results.
	if (bInIsOpen == IsOpen() || !FSlateApplication::IsInitialized())
	{
		return;
	}
	if (!bInIsOpen)
	{
		// OpenMenu is cleared and the handlers are removed before Dismiss, so that
		// HandleMenuDismissed does not also react and report the closing twice. The local pointer
		// keeps the menu alive through the call.
		TSharedPtr<IMenu> Menu = OpenMenu;
		OpenMenu.Reset();
		Menu->GetOnMenuDismissed().Clear();
		Menu->Dismiss();
		OnMenuOpenChanged.ExecuteIfBound(false);
		return;
	}
	// Runs before the content is fetched, so an override can still prepare what the menu will
	// show.
	OnMenuOpening();
	// The menu is built each time it opens when a builder is bound.
	ShownMenuContent = OnGetMenuContent.IsBound() ? OnGetMenuContent.Execute() : MenuContent;
	if (!ShownMenuContent.IsValid())
	{
		ShownMenuContent = SNullWidget::NullWidget;
	}
	const FGeometry& MyGeometry = GetCachedGeometry();
	// In combo box placement the menu is at least as wide as the button, and wider content can
	// stretch it. Other placements set no minimum.
	const FOptionalSize MinWidth = MenuPlacement.Get() == MenuPlacement_ComboBox ? FOptionalSize(MyGeometry.GetLocalSize().X) : FOptionalSize();
	TSharedRef<SWidget> Wrapped = SNew(SBox).MinDesiredWidth(MinWidth)
		[
			SNew(SBorder).BorderImage(&Style->MenuBorderBrush).Padding(Style->MenuBorderPadding)[ShownMenuContent.ToSharedRef()]
		];
	// The menu starts at the lower left corner of the button: a button at (200, 100) that is 24
	// high gives (200, 124).
	const FVector2D Below = MyGeometry.GetAbsolutePosition() + FVector2D(0.0, MyGeometry.GetAbsoluteSize().Y);
	OpenMenu = FSlateApplication::Get().PushMenu(AsShared(), FWidgetPath(), Wrapped, Below, FPopupTransitionEffect(FPopupTransitionEffect::ComboButton), bFocusMenu,
		MyGeometry.GetAbsoluteSize());
	// PushMenu may return no menu; then no handler is added and no opening is reported.
	if (OpenMenu.IsValid())
	{
		OpenMenu->GetOnMenuDismissed().AddSP(this, &SComboButton::HandleMenuDismissed);
		OnMenuOpenChanged.ExecuteIfBound(true);
	}
}

void SComboButton::HandleMenuDismissed(TSharedRef<IMenu> Menu)
{
	// Handles a menu closed from elsewhere, such as by a click outside it. The comparison ignores
	// a late message from a menu that is no longer the current one.
	if (OpenMenu.Get() == &Menu.Get())
	{
		OpenMenu.Reset();
		OnMenuOpenChanged.ExecuteIfBound(false);
	}
}

void SExpandableArea::Construct(const FArguments& InArgs)
{
	Style = InArgs._Style ? InArgs._Style : &FAppStyle::Get().GetWidgetStyle<FExpandableAreaStyle>("ExpandableArea");
	bAreaCollapsed = InArgs._InitiallyCollapsed;
	OnAreaExpansionChanged = InArgs._OnAreaExpansionChanged;
	TSharedRef<SWidget> HeaderContent = InArgs._HeaderContent.Widget;
	// The title and its font are used only when no header content is given.
	if (HeaderContent == SNullWidget::NullWidget)
	{
		HeaderContent = SNew(STextBlock).Text(InArgs._AreaTitle).Font(InArgs._AreaTitleFont.IsSet() ? InArgs._AreaTitleFont : TAttribute<FSlateFontInfo>(FAppStyle::Get().GetFontStyle("BoldFont")));
	}
	ChildSlot
	[
		SNew(SBorder)
		.BorderImage(InArgs._BorderImage ? InArgs._BorderImage : FAppStyle::Get().GetBrush("NoBorder"))
		.BorderBackgroundColor(InArgs._BorderBackgroundColor)
		.Padding(0.0f)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()
			[
				SNew(SButton)
				.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
				.ContentPadding(InArgs._HeaderPadding.IsSet() ? InArgs._HeaderPadding : TAttribute<FMargin>(FMargin(4.0f, 2.0f)))
				.OnClicked(this, &SExpandableArea::OnHeaderClicked)
				.AddMetaData<FTagMetaData>(FName(TEXT("ExpandableArea.Header")))
				[
					SNew(SHorizontalBox)
					+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 4.0f, 0.0f)[SNew(SImage).Image(this, &SExpandableArea::GetChevronImage)]
					+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[HeaderContent]
				]
			]
			// The body fills what the area is given below its header: a list in it gets the space on screen, not
			// the height of all its rows.
			+ SVerticalBox::Slot().FillHeight(1.0f)
			[
				SNew(SBorder)
				.Visibility(this, &SExpandableArea::GetBodyVisibility)
				.BorderImage(InArgs._BodyBorderImage ? InArgs._BodyBorderImage : FAppStyle::Get().GetBrush("NoBorder"))
				.Padding(InArgs._Padding.IsSet() ? InArgs._Padding : TAttribute<FMargin>(FMargin(0.0f)))
				[
					InArgs._BodyContent.Widget
				]
			]
		]
	];
}

FReply SExpandableArea::OnHeaderClicked()
{
	ToggleExpansion();
	return FReply::Handled();
}

// The stored flag means collapsed while the delegate receives expanded, hence the negation. The
// flag is changed first, so a handler that queries the area sees the new state.
void SExpandableArea::ToggleExpansion()
{
	bAreaCollapsed = !bAreaCollapsed;
	OnAreaExpansionChanged.ExecuteIfBound(!bAreaCollapsed);
}

const FSlateBrush* SExpandableArea::GetChevronImage() const
{
	return bAreaCollapsed ? &Style->CollapsedImage : &Style->ExpandedImage;
}

void SToolTip::Construct(const FArguments& InArgs)
{
	TextContent = InArgs._Text;
	Font = InArgs._Font.IsSet() ? InArgs._Font : TAttribute<FSlateFontInfo>(FCoreStyle::Get().GetFontStyle("ToolTip.Font"));
	TextMargin = InArgs._TextMargin.IsSet() ? InArgs._TextMargin : TAttribute<FMargin>(FMargin(8.0f));
	// The brush is tested once, at construction: a bound attribute that returns null at that
	// moment is replaced for good by the default background.
	BorderImage = InArgs._BorderImage.IsSet() && InArgs._BorderImage.Get() ? InArgs._BorderImage : TAttribute<const FSlateBrush*>(FCoreStyle::Get().GetBrush("ToolTip.Background"));
	bIsInteractive = InArgs._IsInteractive;
	if (InArgs._Content.Widget != SNullWidget::NullWidget)
	{
		WidgetContent = InArgs._Content.Widget;
	}
	SetContentWidget(WidgetContent.IsValid() ? WidgetContent.ToSharedRef() : SNullWidget::NullWidget);
}

// With widget content in place, the text is only stored, ready for ResetContentWidget. Otherwise
// the text body is rebuilt to use the new text.
void SToolTip::SetText(const TAttribute<FText>& InText)
{
	TextContent = InText;
	if (!WidgetContent.IsValid())
	{
		SetContentWidget(SNullWidget::NullWidget);
	}
}

TSharedRef<SWidget> SToolTip::GetContentWidget()
{
	return ChildSlot.GetWidget();
}

// The null widget stands for no content and switches back to the text body, which wraps at a width
// of 400. WidgetContent is thus valid only while a real widget is shown, and SetText and IsEmpty
// rely on that.
void SToolTip::SetContentWidget(const TSharedRef<SWidget>& InContentWidget)
{
	if (InContentWidget != SNullWidget::NullWidget)
	{
		WidgetContent = InContentWidget;
		ChildSlot[SNew(SBorder).BorderImage(BorderImage).Padding(TextMargin)[InContentWidget]];
		return;
	}
	WidgetContent.Reset();
	ChildSlot[SNew(SBorder).BorderImage(BorderImage).Padding(TextMargin)[SNew(STextBlock).Text(TextContent).Font(Font).WrapTextAt(400.0f)]];
}

void SToolTip::ResetContentWidget()
{
	SetContentWidget(SNullWidget::NullWidget);
}

// Widget content counts as something to show even when the text is empty.
bool SToolTip::IsEmpty() const
{
	return !WidgetContent.IsValid() && TextContent.Get().IsEmpty();
}

void SImage::Construct(const FArguments& InArgs)
{
	Image = InArgs._Image;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	DesiredSizeOverride = InArgs._DesiredSizeOverride;
	OnMouseButtonDownHandler = InArgs._OnMouseButtonDown;
}

// The override wins over the brush's own size, and no brush at all means zero size. The size only
// affects layout; OnPaint stretches the brush over whatever area is allotted.
FVector2D SImage::ComputeDesiredSize(float) const
{
	const TOptional<FVector2D> Override = DesiredSizeOverride.Get();
	if (Override.IsSet())
	{
		return Override.GetValue();
	}
	const FSlateBrush* Brush = Image.Get();
	return Brush ? Brush->ImageSize : FVector2D(0.0, 0.0);
}

int32 SImage::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FSlateBrush* Brush = Image.Get();
	if (Brush && Brush->DrawAs != ESlateBrushDrawType::NoDrawType)
	{
		// The three tints multiply, so any of them can darken or fade the image: alphas of 0.5, 1
		// and 0.5 give 0.25.
		const FLinearColor Tint = InWidgetStyle.GetColorAndOpacityTint() * ColorAndOpacity.Get().GetColor(InWidgetStyle) * Brush->GetTint(InWidgetStyle);
		const ESlateDrawEffect Effect = ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Brush, Effect, Tint);
	}
	return LayerId;
}

FReply SImage::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return OnMouseButtonDownHandler.IsBound() ? OnMouseButtonDownHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

void SColorBlock::Construct(const FArguments& InArgs)
{
	Color = InArgs._Color;
	ColorIsHSV = InArgs._ColorIsHSV;
	Size = InArgs._Size;
	OnMouseButtonDownHandler = InArgs._OnMouseButtonDown;
}

int32 SColorBlock::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// With ColorIsHSV set, the colour's channels are hue, saturation and value, and they must be
	// converted before the tint is applied.
	const FLinearColor Block = ColorIsHSV.Get() ? Color.Get().HSVToLinearRGB() : Color.Get();
	const ESlateDrawEffect Effect = ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), FCoreStyle::Get().GetBrush("WhiteBrush"), Effect,
		InWidgetStyle.GetColorAndOpacityTint() * Block);
	return LayerId;
}

FReply SColorBlock::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return OnMouseButtonDownHandler.IsBound() ? OnMouseButtonDownHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

void SThrobber::Construct(const FArguments& InArgs)
{
	PieceImage = InArgs._PieceImage ? InArgs._PieceImage : FCoreStyle::Get().GetBrush("Throbber.Chunk");
	// At least one piece is kept, so that a count of zero or less still gives the throbber a
	// width.
	NumPieces = std::max(1, InArgs._NumPieces);
	Animate = InArgs._Animate;
	ColorAndOpacity = InArgs._ColorAndOpacity.IsSet() ? InArgs._ColorAndOpacity : TAttribute<FSlateColor>(FSlateColor::UseForeground());
}

FVector2D SThrobber::ComputeDesiredSize(float) const
{
	return FVector2D(PieceImage->ImageSize.X * NumPieces, PieceImage->ImageSize.Y);
}

int32 SThrobber::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool) const
{
	const double Time = Args.GetCurrentTime();
	const FLinearColor Color = ColorAndOpacity.Get().GetColor(InWidgetStyle) * InWidgetStyle.GetColorAndOpacityTint();
	for (int32 Piece = 0; Piece < NumPieces; ++Piece)
	{
		// Each piece runs a quarter of a cycle behind the one before it, so the pulse travels
		// along the row. At time 1.0, piece 0 has phase 0.5, pulse 0.5 and alpha factor 0.65,
		// while piece 1 has phase 0.25, pulse 1 and factor 1. Just after time 0 the phase can be
		// negative, which the sine takes without a jump.
		const double Phase = std::fmod(Time * 1.5 - Piece * 0.25, 1.0);
		const float Pulse = (float)(0.5 + 0.5 * std::sin(Phase * 2.0 * M_PI));
		FLinearColor PieceColor = Color;
		// Without the opacity flag the pieces are drawn steadily in the full colour.
		if (Animate & Opacity)
		{
			PieceColor.A *= 0.3f + 0.7f * Pulse;
		}
		const FVector2D Offset(PieceImage->ImageSize.X * Piece, 0.0);
		// Pieces are spaced at their full width but drawn at 0.8 of their size, which leaves gaps:
		// 16 wide pieces start at 0, 16 and 32 and are 12.8 wide.
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(PieceImage->ImageSize * 0.8, Offset), PieceImage, ESlateDrawEffect::None, PieceColor);
	}
	return LayerId;
}

void SCircularThrobber::Construct(const FArguments& InArgs)
{
	PieceImage = InArgs._PieceImage ? InArgs._PieceImage : FCoreStyle::Get().GetBrush("Throbber.Chunk");
	// The minimum of one also keeps the divisions by NumPieces in OnPaint valid.
	NumPieces = std::max(1, InArgs._NumPieces);
	Period = InArgs._Period;
	Radius = InArgs._Radius;
	ColorAndOpacity = InArgs._ColorAndOpacity.IsSet() ? InArgs._ColorAndOpacity : TAttribute<FSlateColor>(FSlateColor::UseForeground());
}

FVector2D SCircularThrobber::ComputeDesiredSize(float) const
{
	return FVector2D(Radius * 2.0f, Radius * 2.0f);
}

int32 SCircularThrobber::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool) const
{
	const FLinearColor Color = ColorAndOpacity.Get().GetColor(InWidgetStyle) * InWidgetStyle.GetColorAndOpacityTint();
	// The part of a turn completed so far, from 0 up to 1. The lower limit on the period avoids
	// dividing by zero.
	const double Turn = std::fmod(Args.GetCurrentTime() / std::max(0.01f, Period), 1.0);
	for (int32 Piece = 0; Piece < NumPieces; ++Piece)
	{
		const double Angle = 2.0 * M_PI * ((double)Piece / NumPieces + Turn);
		// Pieces circle at 0.7 of the radius and are 0.4 of it wide, so they stay inside the
		// desired square. With radius 20, a piece at angle 0 is centred on (34, 20), is 8 wide and
		// ends at X 38 of 40.
		const FVector2D Center(Radius + std::cos(Angle) * Radius * 0.7, Radius + std::sin(Angle) * Radius * 0.7);
		const FVector2D PieceSize(Radius * 0.4, Radius * 0.4);
		// Later pieces are more opaque; with four of them the alpha factors are 0.3, 0.475, 0.65
		// and 0.825. As the angle grows with both the piece and time, the brightest one leads and
		// the others fade out behind it.
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(PieceSize, Center - PieceSize * 0.5), PieceImage, ESlateDrawEffect::None,
			Color * FLinearColor(1, 1, 1, 0.3f + 0.7f * (float)Piece / NumPieces));
	}
	return LayerId;
}

void SProgressBar::Construct(const FArguments& InArgs)
{
	Style = InArgs._Style ? InArgs._Style : &FAppStyle::Get().GetWidgetStyle<FProgressBarStyle>("ProgressBar");
	Percent = InArgs._Percent;
	FillColorAndOpacity = InArgs._FillColorAndOpacity;
	BackgroundImage = InArgs._BackgroundImage;
	FillImage = InArgs._FillImage;
}

// A fixed small size that ignores the brushes; a wider bar comes from the layout around it.
FVector2D SProgressBar::ComputeDesiredSize(float) const
{
	return FVector2D(16.0, 8.0);
}

int32 SProgressBar::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool) const
{
	// A brush attribute that is unset or yields null falls back to the style, and this is decided
	// again on each paint.
	const FSlateBrush* Background = BackgroundImage.Get() ? BackgroundImage.Get() : &Style->BackgroundImage;
	const FSlateBrush* Fill = FillImage.Get() ? FillImage.Get() : &Style->FillImage;
	const FLinearColor Tint = InWidgetStyle.GetColorAndOpacityTint();
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Background, ESlateDrawEffect::None, Tint);
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const TOptional<float> Fraction = Percent.Get();
	// Without a fraction a marquee a quarter of the width sweeps across.
	const double Start = Fraction.IsSet() ? 0.0 : std::fmod(Args.GetCurrentTime(), 1.0) * Size.X * 0.75;
	// A fraction is clamped, so 1.3 fills the bar and a negative one draws no fill. Without one, a
	// bar 200 wide at time 2.5 gets a 50 wide marquee starting at 75; its start stays below 150,
	// so it never passes the right edge.
	const double Width = Fraction.IsSet() ? Size.X * std::clamp(Fraction.GetValue(), 0.0f, 1.0f) : Size.X * 0.25;
	if (Width > 0.0)
	{
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1, AllottedGeometry.ToPaintGeometry(FVector2D(Width, Size.Y), FVector2D(Start, 0.0)), Fill,
			ESlateDrawEffect::None, FillColorAndOpacity.Get().GetColor(InWidgetStyle) * Tint);
	}
	// The fill's layer is returned even if no fill was drawn, so the result does not depend on the
	// progress.
	return LayerId + 1;
}
