/*
 * Builds a top-level window as a widget tree and keeps its position, size and visibility.
 * Construct wraps an overlay around a column with an optional title bar and the content box; later
 * content goes into that box and extra layers into the overlay. Geometry is worked out on request
 * from the stored client size, or from the measured content when the window is autosized.
 * Activation and destruction requests go through the application object if one exists, and
 * NotifyWindowBeingDestroyed tells listeners at most once.
 */
#include "Widgets/SWindow.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/SBoxPanel.h"
#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "GenericPlatform/GenericWindow.h"
#include "StandIn/SlateWindowedHost.h"

namespace
{
	// Asks the windowed host each time: the same Slate window is shown in an SDL window only while the host runs.
	class FStandInNativeWindow : public FGenericWindow
	{
	public:
		explicit FStandInNativeWindow(const SWindow& InWindow) : Window(&InWindow) {}
		void* GetOSWindowHandle() const override { return UE::StandIn::Slate::GetHostOSWindowHandle(*Window); }

	private:
		// The owning SWindow keeps this object, so the pointer never outlives it unless a caller holds the
		// native window past the Slate window, which the engine does not support either.
		const SWindow* Window;
	};
}

SWindow::SWindow() = default;

SWindow::~SWindow() = default;

void SWindow::Construct(const FArguments& InArgs)
{
	Type = InArgs._Type;
	Title = InArgs._Title;
	AutoCenterRule = InArgs._AutoCenter;
	SizingRule = InArgs._SizingRule;
	ScreenPosition = InArgs._ScreenPosition;
	ClientSize = InArgs._ClientSize;
	bCreateTitleBar = InArgs._CreateTitleBar && !InArgs._UseOSWindowBorder;
	bHasCloseButton = InArgs._HasCloseButton;
	bHasMaximizeButton = InArgs._SupportsMaximize;
	bHasMinimizeButton = InArgs._SupportsMinimize;
	bIsTopmostWindow = InArgs._IsTopmostWindow;
	SAssignNew(ContentBox, SBox)[InArgs._Content.Widget];
	TSharedRef<SVerticalBox> Frame = SNew(SVerticalBox);
	// The arguments must be stored before this point, because MakeTitleBar reads Title and
	// bHasCloseButton while it builds the bar.
	if (HasTitleBar())
	{
		Frame->AddSlot().AutoHeight()[MakeTitleBar()];
	}
	Frame->AddSlot().FillHeight(1.0f)[ContentBox.ToSharedRef()];
	SAssignNew(WindowOverlay, SOverlay) + SOverlay::Slot()[Frame];
	ChildSlot[WindowOverlay.ToSharedRef()];
}

// The bar is forced to TitleBarHeight, the same value GetSizeInScreen adds to the client area, so
// the two must stay in step. The title slot fills the free width and so pushes the close button to
// the far end.
TSharedRef<SWidget> SWindow::MakeTitleBar()
{
	TSharedRef<SHorizontalBox> Bar = SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center).Padding(10.0f, 0.0f)
		[
			SNew(STextBlock).Text(Title).Font(FAppStyle::Get().GetFontStyle("NormalFont"))
		];
	if (bHasCloseButton)
	{
		Bar->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 4.0f, 0.0f)
			[
				SAssignNew(CloseButton, SButton)
				.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
				.IsFocusable(false)
				.OnClicked(this, &SWindow::OnCloseButtonClicked)
				.AddMetaData<FTagMetaData>(FName(TEXT("SWindow.CloseButton")))
				[
					SNew(SImage).Image(FAppStyle::Get().GetBrush("Icons.X"))
				]
			];
	}
	return SNew(SBox).HeightOverride(TitleBarHeight)
		[
			SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Title")).Padding(0.0f)[Bar]
		];
}

FReply SWindow::OnCloseButtonClicked()
{
	RequestDestroyWindow();
	return FReply::Handled();
}

void SWindow::SetContent(TSharedRef<SWidget> InContent)
{
	ContentBox->SetContent(InContent);
}

TSharedRef<const SWidget> SWindow::GetContent() const
{
	return ContentBox->GetChildren()->GetChildAt(0);
}

TSharedRef<SWidget> SWindow::GetContent()
{
	return ContentBox->GetChildren()->GetChildAt(0);
}

SOverlay::FScopedWidgetSlotArguments SWindow::AddOverlaySlot(int32 ZOrder)
{
	return WindowOverlay->AddSlot(ZOrder);
}

void SWindow::RemoveOverlaySlot(const TSharedRef<SWidget>& InContent)
{
	WindowOverlay->RemoveSlot(InContent);
}

// An autosized window ignores ClientSize, so Resize stores a value without changing the reported
// size. Its size is that of the last measuring pass over the content box.
FVector2D SWindow::GetClientSizeInScreen() const
{
	if (SizingRule == ESizingRule::Autosized)
	{
		return ContentBox->GetDesiredSize();
	}
	return ClientSize;
}

// The client size excludes the title bar: 800 by 600 with a bar height of 30 would give 800 by
// 630.
FVector2D SWindow::GetSizeInScreen() const
{
	const FVector2D Client = GetClientSizeInScreen();
	return HasTitleBar() ? FVector2D(Client.X, Client.Y + TitleBarHeight) : Client;
}

FVector2D SWindow::GetDesiredSizeDesktopPixels() const
{
	return GetSizeInScreen();
}

FGeometry SWindow::GetWindowGeometryInScreen() const
{
	return FGeometry::MakeRoot(GetSizeInScreen(), 1.0f, ScreenPosition);
}

// Has the same size as the screen geometry but leaves out ScreenPosition, so coordinates are
// relative to the window.
FGeometry SWindow::GetWindowGeometryInWindow() const
{
	return FGeometry::MakeRoot(GetSizeInScreen(), 1.0f);
}

FSlateRect SWindow::GetRectInScreen() const
{
	return FSlateRect(ScreenPosition, ScreenPosition + GetSizeInScreen());
}

void SWindow::ReshapeWindow(FVector2D NewPosition, FVector2D NewSize)
{
	ScreenPosition = NewPosition;
	Resize(NewSize);
}

void SWindow::Resize(FVector2D NewClientSize)
{
	ClientSize = NewClientSize;
}

void SWindow::ShowWindow()
{
	bIsVisible = true;
}

void SWindow::HideWindow()
{
	bIsVisible = false;
}

void SWindow::BringToFront(bool bForce)
{
	if (FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().AddWindow(SharedThis(this), bIsVisible);
	}
}

bool SWindow::IsActive() const
{
	return FSlateApplication::IsInitialized() && FSlateApplication::Get().GetActiveTopLevelWindow().Get() == this;
}

// Adding the same window twice keeps a single entry, though its parent is set each time.
void SWindow::AddChildWindow(const TSharedRef<SWindow>& ChildWindow)
{
	ChildWindow->SetParentWindow(SharedThis(this));
	ChildWindows.AddUnique(ChildWindow);
}

void SWindow::RemoveChildWindow(const TSharedRef<SWindow>& ChildWindow)
{
	ChildWindows.Remove(ChildWindow);
}

// A bound override replaces the default request entirely, so its handler decides whether the
// window goes away. DestroyWindowImmediately does not consult the override.
void SWindow::RequestDestroyWindow()
{
	if (RequestDestroyWindowOverride.IsBound())
	{
		RequestDestroyWindowOverride.Execute(SharedThis(this));
		return;
	}
	if (FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().RequestDestroyWindow(SharedThis(this));
	}
}

void SWindow::DestroyWindowImmediately()
{
	if (FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().DestroyWindowImmediately(SharedThis(this));
	}
}

TSharedPtr<FGenericWindow> SWindow::GetNativeWindow() const
{
	// Created on first use and kept, so later calls return the same object.
	if (!NativeWindow.IsValid())
	{
		NativeWindow = MakeShared<FStandInNativeWindow>(*this);
	}
	return NativeWindow;
}

void SWindow::NotifyWindowBeingDestroyed()
{
	if (bClosedNotified)
	{
		return;
	}
	// The flag is set before the handlers run, so a handler that leads back here returns at once.
	// Self holds a reference that keeps the window alive until both notifications are done, even
	// if a handler releases another one.
	bClosedNotified = true;
	bIsVisible = false;
	const TSharedRef<SWindow> Self = SharedThis(this);
	OnWindowClosed.ExecuteIfBound(Self);
	WindowClosedEvent.Broadcast(Self);
}

// An autosized window asks for what its whole tree needs, title bar included; otherwise the set
// size is reported whatever the content wants.
FVector2D SWindow::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	return SizingRule == ESizingRule::Autosized ? SCompoundWidget::ComputeDesiredSize(LayoutScaleMultiplier) : GetSizeInScreen();
}

int32 SWindow::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	if (Type == EWindowType::Normal)
	{
		// A draw element takes its tint as given: the brush's own colour is the widget's to pass, or a colour brush
		// paints white.
		const FSlateBrush* Background = FAppStyle::Get().GetBrush("Brushes.Background");
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Background, ESlateDrawEffect::None, Background->GetTint(InWidgetStyle));
	}
	// The window's own foreground replaces the inherited one in a copy, so the caller's style is
	// unchanged. The content starts from LayerId + 1 whether or not a background was drawn.
	FWidgetStyle WindowStyle = InWidgetStyle;
	WindowStyle.SetForegroundColor(FStyleColors::Foreground.GetSpecifiedColor());
	return SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId + 1, WindowStyle, bParentEnabled);
}
