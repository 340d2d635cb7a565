/*
 * Runs the small window that follows the cursor during a drag, and the icon-and-text decorator
 * shown in it. The base operation creates the window in Construct, moves it in OnDragged and
 * removes it on drop or destruction. The decorated operation supplies the window's content, which
 * reads the current text, icon and colour through bound attributes, so changing those fields
 * updates the display without a rebuild. Construct must run on an operation already held by a
 * shared pointer, because the decorator calls AsShared.
 */
#include "Input/DragAndDrop.h"
#include "DragAndDrop/DecoratedDragDropOp.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/SWindow.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/AppStyle.h"

DEFINE_LOG_CATEGORY_STATIC(LogDragDrop, Log, All);

FDragDropOperation::~FDragDropOperation()
{
	DestroyCursorDecoratorWindow();
}

// The window is optional: with bCreateNewWindow off, no decorator or no application, the operation
// works on without one, and the other methods check for that.
void FDragDropOperation::Construct()
{
	if (!bCreateNewWindow)
	{
		return;
	}
	TSharedPtr<SWidget> Decorator = GetDefaultDecorator();
	if (!Decorator.IsValid())
	{
		return;
	}
	if (!FSlateApplication::IsInitialized())
	{
		UE_LOG(LogDragDrop, Warning, TEXT("%s: no Slate application, so the drag has no cursor decorator."), *GetTypeId());
		return;
	}
	// A repeated Construct replaces the earlier window instead of leaving it on screen.
	DestroyCursorDecoratorWindow();
	CursorDecoratorWindow = SNew(SWindow).Type(EWindowType::CursorDecorator).SizingRule(ESizingRule::Autosized).AutoCenter(EAutoCenter::None)
		.CreateTitleBar(false).ScreenPosition(FSlateApplication::Get().GetCursorPos() + DecoratorOffsetFromCursor)
		[
			Decorator.ToSharedRef()
		];
	FSlateApplication::Get().AddWindow(CursorDecoratorWindow.ToSharedRef(), true);
}

void FDragDropOperation::OnDrop(bool bDropWasHandled, const FPointerEvent& MouseEvent)
{
	DestroyCursorDecoratorWindow();
}

void FDragDropOperation::OnDragged(const FDragDropEvent& DragDropEvent)
{
	if (CursorDecoratorWindow.IsValid())
	{
		// Uses the same offset as the creation in Construct, so the window does not jump on the
		// first move.
		CursorDecoratorWindow->MoveWindowTo(DragDropEvent.GetScreenSpacePosition() + DecoratorOffsetFromCursor);
	}
}

void FDragDropOperation::SetDecoratorVisibility(bool bVisible)
{
	if (!CursorDecoratorWindow.IsValid())
	{
		return;
	}
	if (bVisible)
	{
		CursorDecoratorWindow->ShowWindow();
	}
	else
	{
		CursorDecoratorWindow->HideWindow();
	}
}

FVector2D FDragDropOperation::GetDecoratorPosition() const
{
	return CursorDecoratorWindow.IsValid() ? CursorDecoratorWindow->GetPositionInScreen() : FVector2D(0.0, 0.0);
}

void FDragDropOperation::DestroyCursorDecoratorWindow()
{
	if (!CursorDecoratorWindow.IsValid())
	{
		return;
	}
	// The member is cleared before the window is destroyed, so a nested call returns early; the
	// local reference keeps the window alive meanwhile. The check against the top-level windows
	// skips one the application has already let go.
	TSharedRef<SWindow> Window = CursorDecoratorWindow.ToSharedRef();
	CursorDecoratorWindow.Reset();
	// The application may already be gone when an operation outlives it (a test or the host shutting down).
	if (FSlateApplication::IsInitialized() && FSlateApplication::Get().GetTopLevelWindows().Contains(Window))
	{
		FSlateApplication::Get().DestroyWindowImmediately(Window);
	}
}

void FDecoratedDragDropOp::Construct()
{
	// The defaults are taken from the current text, icon and colour, so these must be set before
	// Construct for ResetToDefaultToolTip to bring them back.
	SetupDefaults();
	FDragDropOperation::Construct();
}

TSharedPtr<SWidget> FDecoratedDragDropOp::GetDefaultDecorator() const
{
	// Bound weakly, so that the decorator never keeps its operation alive.
	TWeakPtr<const FDecoratedDragDropOp> Weak = StaticCastSharedRef<const FDecoratedDragDropOp>(AsShared());
	return SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush("Menu.Background"))
		.Padding(FMargin(6.0f, 4.0f))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 4.0f, 0.0f)
			[
				SNew(SImage)
				.Image(MakeAttributeLambda([Weak]() { TSharedPtr<const FDecoratedDragDropOp> Op = Weak.Pin(); return Op.IsValid() ? Op->GetIcon() : nullptr; }))
				.ColorAndOpacity(MakeAttributeLambda([Weak]() { TSharedPtr<const FDecoratedDragDropOp> Op = Weak.Pin(); return Op.IsValid() ? Op->GetIconColorAndOpacity() : FSlateColor(FLinearColor::White); }))
				.Visibility(MakeAttributeLambda([Weak]() { TSharedPtr<const FDecoratedDragDropOp> Op = Weak.Pin(); return Op.IsValid() ? Op->GetIconVisibility() : EVisibility::Collapsed; }))
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
			[
				SNew(STextBlock)
				.Text(MakeAttributeLambda([Weak]() { TSharedPtr<const FDecoratedDragDropOp> Op = Weak.Pin(); return Op.IsValid() ? Op->GetHoverText() : FText::GetEmpty(); }))
			]
		];
}

FSlateColor FDecoratedDragDropOp::GetIconColorAndOpacity() const
{
	return FSlateColor(CurrentIconColorAndOpacity);
}

EVisibility FDecoratedDragDropOp::GetIconVisibility() const
{
	return CurrentIconBrush != nullptr ? EVisibility::Visible : EVisibility::Collapsed;
}

// Leaves the icon colour as it is; only ResetToDefaultToolTip puts that back as well. A null icon
// collapses the image, leaving the text alone.
void FDecoratedDragDropOp::SetToolTip(const FText& Text, const FSlateBrush* Icon)
{
	CurrentHoverText = Text;
	CurrentIconBrush = Icon;
}

void FDecoratedDragDropOp::ResetToDefaultToolTip()
{
	CurrentHoverText = DefaultHoverText;
	CurrentIconBrush = DefaultHoverIcon;
	CurrentIconColorAndOpacity = DefaultHoverIconColorAndOpacity;
}

void FDecoratedDragDropOp::SetupDefaults()
{
	DefaultHoverText = CurrentHoverText;
	DefaultHoverIcon = CurrentIconBrush;
	DefaultHoverIconColorAndOpacity = CurrentIconColorAndOpacity;
}
