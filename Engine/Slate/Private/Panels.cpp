/*
 * Measures, arranges and paints the basic container widgets. Measuring comes first:
 * ComputeDesiredSize reads sizes already cached in the children, so the children must have been
 * through a prepass. Painting then has OnArrangeChildren turn the allotted geometry and those
 * cached sizes into child geometries, and paints the resulting list in order on rising layers. Box
 * panels place children one after another along an axis, overlays stack them in the same area, and
 * the single-child widgets leave placement to the shared alignment helper.
 */
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SPanel.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SOverlay.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SSeparator.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"

#include <algorithm>

using UE::Slate::AlignChild;
using UE::Slate::FAlignmentArrangeResult;

SCompoundWidget::SCompoundWidget() : ChildSlot(this) {}

// Multiplies the child's cached size by ContentScale and then adds the padding, which is not
// scaled. A child of 100 by 20 with a scale of 2 and padding of 5 on each side gives 210 by 50.
FVector2D SCompoundWidget::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	const TSharedRef<SWidget>& Child = ChildSlot.GetWidget();
	if (Child->GetVisibility() == EVisibility::Collapsed)
	{
		return FVector2D(0.0, 0.0);
	}
	return Child->GetDesiredSize() * ContentScale.Get() + ChildSlot.GetPadding().GetDesiredSize();
}

void SCompoundWidget::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	UE::Slate::ArrangeSingleChild(AllottedGeometry, ArrangedChildren, ChildSlot, ContentScale);
}

// Starts each child one layer above the highest layer used so far, so a later child covers an
// earlier one. With LayerId 5 the first child paints at 6; if it returns 8, the second starts at
// 9. The result is the highest layer reached, or LayerId itself for an empty list, and callers
// rely on it to stack what comes next.
int32 SCompoundWidget::PaintArrangedChildren(const FPaintArgs& Args, const FArrangedChildren& ArrangedChildren, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	int32 MaxLayer = LayerId;
	for (const FArrangedWidget& Child : ArrangedChildren)
	{
		MaxLayer = std::max(MaxLayer, Child.Widget->Paint(Args, Child.Geometry, MyCullingRect, OutDrawElements, MaxLayer + 1, InWidgetStyle, bParentEnabled));
	}
	return MaxLayer;
}

int32 SCompoundWidget::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FArrangedChildren ArrangedChildren(EVisibility::Visible);
	ArrangeChildren(AllottedGeometry, ArrangedChildren);
	FWidgetStyle CompoundStyle = InWidgetStyle;
	CompoundStyle.BlendColorAndOpacityTint(ColorAndOpacity.Get());
	const FSlateColor Foreground = ForegroundColor.Get();
	// If no colour is specified, the inherited foreground stays in force. A specified one is
	// resolved against the incoming style, not against the copy being changed.
	if (Foreground.IsColorSpecified())
	{
		CompoundStyle.SetForegroundColor(Foreground.GetColor(InWidgetStyle));
	}
	return PaintArrangedChildren(Args, ArrangedChildren, MyCullingRect, OutDrawElements, LayerId, CompoundStyle, ShouldBeEnabled(bParentEnabled));
}

int32 SPanel::PaintArrangedChildren(const FPaintArgs& Args, const FArrangedChildren& ArrangedChildren, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	int32 MaxLayer = LayerId;
	for (const FArrangedWidget& Child : ArrangedChildren)
	{
		MaxLayer = std::max(MaxLayer, Child.Widget->Paint(Args, Child.Geometry, MyCullingRect, OutDrawElements, MaxLayer + 1, InWidgetStyle, bParentEnabled));
	}
	return MaxLayer;
}

// Hands the incoming style on unchanged; unlike SCompoundWidget::OnPaint, no tint or foreground is
// blended in here.
int32 SPanel::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FArrangedChildren ArrangedChildren(EVisibility::Visible);
	ArrangeChildren(AllottedGeometry, ArrangedChildren);
	return PaintArrangedChildren(Args, ArrangedChildren, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, ShouldBeEnabled(bParentEnabled));
}

SBoxPanel::SBoxPanel(EOrientation InOrientation) : Children(this), Orientation(InOrientation) {}

void SHorizontalBox::Construct(const FArguments& InArgs)
{
	Children.AddSlots(InArgs._Slots);
}

void SVerticalBox::Construct(const FArguments& InArgs)
{
	Children.AddSlots(InArgs._Slots);
}

// Adds up the children along the box and takes the largest across it: 30 by 20 and 50 by 10 give
// 80 by 20 in a horizontal box. Size rules are not consulted, so a fill slot counts with its
// desired size here although arranging may give it more or less.
FVector2D SBoxPanel::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	double Along = 0.0, Across = 0.0;
	const bool bHorizontal = Orientation == Orient_Horizontal;
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FVector2D ChildSize = Slot.GetWidget()->GetDesiredSize() + Slot.GetPadding().GetDesiredSize();
		double ChildAlong = bHorizontal ? ChildSize.X : ChildSize.Y;
		const float MaxSize = Slot.GetMaxSize();
		// A maximum of zero or less means no limit. The minimum is applied afterwards and wins a
		// conflict: 70 with a maximum of 40 and a minimum of 50 ends as 50. Padding is already
		// part of the limited size.
		if (MaxSize > 0.0f)
		{
			ChildAlong = std::min(ChildAlong, (double)MaxSize);
		}
		ChildAlong = std::max(ChildAlong, (double)Slot.GetMinSize());
		Along += ChildAlong;
		Across = std::max(Across, bHorizontal ? ChildSize.Y : ChildSize.X);
	}
	return bHorizontal ? FVector2D(Along, Across) : FVector2D(Across, Along);
}

// Measures auto slots and padding, divides the rest among fill slots, then places children at a
// running offset. Take a horizontal box 310 wide with an auto slot needing 60 and fill slots of
// weight 1 and 2, the second with 10 of padding. The fixed total is 70, the remaining 240 splits
// into 80 and 160, the slot sizes become 60, 80 and 170, and the offsets 0, 60 and 140.
void SBoxPanel::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const bool bHorizontal = Orientation == Orient_Horizontal;
	const FVector2D Local = AllottedGeometry.GetLocalSize();
	const double Total = bHorizontal ? Local.X : Local.Y;
	const double Cross = bHorizontal ? Local.Y : Local.X;

	// Auto slots take their desired size first; fill slots share what is left by their coefficients.
	double FixedTotal = 0.0, StretchTotal = 0.0;
	TArray<double> Sizes;
	Sizes.SetNumZeroed(Children.Num());
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FMargin Padding = Slot.GetPadding();
		const double PaddingAlong = Padding.GetTotalSpaceAlong(Orientation);
		if (Slot.GetSizeRule() == SizeRule_Auto)
		{
			const FVector2D Desired = Slot.GetWidget()->GetDesiredSize();
			double Size = (bHorizontal ? Desired.X : Desired.Y) + PaddingAlong;
			if (Slot.GetMaxSize() > 0.0f)
			{
				Size = std::min(Size, (double)Slot.GetMaxSize());
			}
			Sizes[Index] = std::max(Size, (double)Slot.GetMinSize());
			FixedTotal += Sizes[Index];
		}
		else
		{
			// Padding of a fill slot is set aside before the split because it is added back to the
			// share later; otherwise the slots together would exceed the box.
			FixedTotal += PaddingAlong;
			StretchTotal += Slot.GetSizeValue();
		}
	}
	// When auto slots and padding need more than the box has, this stays at zero and fill slots
	// shrink to their padding instead of going negative.
	const double Remaining = std::max(0.0, Total - FixedTotal);
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		if (Slot.GetSizeRule() != SizeRule_Auto && Slot.GetWidget()->GetVisibility() != EVisibility::Collapsed)
		{
			// The test avoids dividing by zero when the fill weights add up to nothing. The
			// maximum below limits the share before padding is added.
			double Share = StretchTotal > 0.0 ? Remaining * Slot.GetSizeValue() / StretchTotal : 0.0;
			if (Slot.GetMaxSize() > 0.0f)
			{
				Share = std::min(Share, (double)Slot.GetMaxSize());
			}
			Sizes[Index] = Share + Slot.GetPadding().GetTotalSpaceAlong(Orientation);
		}
	}

	double Offset = 0.0;
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		const TSharedRef<SWidget>& Child = Slot.GetWidget();
		const EVisibility ChildVisibility = Child->GetVisibility();
		// A collapsed child gets no entry and does not move the offset. A hidden child still moves
		// it, so its neighbours stay where they are.
		if (ChildVisibility == EVisibility::Collapsed)
		{
			continue;
		}
		const FMargin Padding = Slot.GetPadding();
		const FVector2D Desired = Child->GetDesiredSize();
		const FAlignmentArrangeResult AlongResult = bHorizontal
			? AlignChild(Orient_Horizontal, (float)Sizes[Index], (float)Desired.X, Padding, Slot.GetHorizontalAlignment())
			: AlignChild(Orient_Vertical, (float)Sizes[Index], (float)Desired.Y, Padding, Slot.GetVerticalAlignment());
		const FAlignmentArrangeResult CrossResult = bHorizontal
			? AlignChild(Orient_Vertical, (float)Cross, (float)Desired.Y, Padding, Slot.GetVerticalAlignment())
			: AlignChild(Orient_Horizontal, (float)Cross, (float)Desired.X, Padding, Slot.GetHorizontalAlignment());
		const FVector2D ChildOffset = bHorizontal ? FVector2D(Offset + AlongResult.Offset, CrossResult.Offset) : FVector2D(CrossResult.Offset, Offset + AlongResult.Offset);
		const FVector2D ChildSize = bHorizontal ? FVector2D(AlongResult.Size, CrossResult.Size) : FVector2D(CrossResult.Size, AlongResult.Size);
		ArrangedChildren.AddWidget(ChildVisibility, AllottedGeometry.MakeChild(Child, ChildOffset, ChildSize));
		Offset += Sizes[Index];
	}
}

SOverlay::SOverlay() : Children(this) {}

void SOverlay::Construct(const FArguments& InArgs)
{
	Children.AddSlots(InArgs._Slots);
}

// Picks the position but leaves Children untouched; the returned object takes ownership of the
// slot along with the list and index. With existing orders 0, 10 and 20, a new 10 gets index 2,
// behind the equal one, so the newest of equals is on top. INDEX_NONE means that no order was
// chosen.
SOverlay::FScopedWidgetSlotArguments SOverlay::AddSlot(int32 ZOrder)
{
	auto NewSlot = std::make_unique<FOverlaySlot>();
	int32 Index = INDEX_NONE;
	if (ZOrder != INDEX_NONE)
	{
		NewSlot->ZOrder = ZOrder;
		// Keep the slots sorted by z-order so that higher ones paint (and hit-test) on top.
		for (Index = 0; Index < Children.Num() && Children[Index].ZOrder <= ZOrder; ++Index)
		{
		}
	}
	else
	{
		NewSlot->ZOrder = Children.Num() > 0 ? Children[Children.Num() - 1].ZOrder + 1 : 0;
	}
	return FScopedWidgetSlotArguments(std::move(NewSlot), Children, Index);
}

// Takes the larger value on each axis separately: 100 by 20 and 40 by 60 give 100 by 60, a size
// neither slot asked for.
FVector2D SOverlay::ComputeDesiredSize(float) const
{
	FVector2D Result(0.0, 0.0);
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FOverlaySlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() != EVisibility::Collapsed)
		{
			Result = Result.ComponentMax(Slot.GetWidget()->GetDesiredSize() + Slot.GetPadding().GetDesiredSize());
		}
	}
	return Result;
}

void SOverlay::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		UE::Slate::ArrangeSingleChild(AllottedGeometry, ArrangedChildren, Children[Index]);
	}
}

SBox::SBox() : ChildSlot(this) {}

void SBox::Construct(const FArguments& InArgs)
{
	WidthOverride = InArgs._WidthOverride;
	HeightOverride = InArgs._HeightOverride;
	MinDesiredWidth = InArgs._MinDesiredWidth;
	MinDesiredHeight = InArgs._MinDesiredHeight;
	MaxDesiredWidth = InArgs._MaxDesiredWidth;
	MaxDesiredHeight = InArgs._MaxDesiredHeight;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding);
	ChildSlot.AttachWidget(InArgs._Content.Widget);
}

// Resolves each axis on its own. An override replaces content, padding and limits outright, even
// when the child is collapsed. Otherwise the maximum is applied last and wins a conflict: content
// 50, minimum 80 and maximum 60 give 60.
FVector2D SBox::ComputeDesiredSize(float) const
{
	const TSharedRef<SWidget>& Child = ChildSlot.GetWidget();
	FVector2D Content = Child->GetVisibility() == EVisibility::Collapsed ? FVector2D(0.0, 0.0) : Child->GetDesiredSize() + ChildSlot.GetPadding().GetDesiredSize();
	auto Resolve = [](double ContentSize, const FOptionalSize& Override, const FOptionalSize& Min, const FOptionalSize& Max) {
		if (Override.IsSet())
		{
			return (double)Override.Get();
		}
		double Size = ContentSize;
		if (Min.IsSet())
		{
			Size = std::max(Size, (double)Min.Get());
		}
		if (Max.IsSet())
		{
			Size = std::min(Size, (double)Max.Get());
		}
		return Size;
	};
	return FVector2D(Resolve(Content.X, WidthOverride.Get(), MinDesiredWidth.Get(), MaxDesiredWidth.Get()),
		Resolve(Content.Y, HeightOverride.Get(), MinDesiredHeight.Get(), MaxDesiredHeight.Get()));
}

// Overrides and limits only shape the size requested from the parent; here the child is aligned in
// whatever area was really allotted.
void SBox::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	UE::Slate::ArrangeSingleChild(AllottedGeometry, ArrangedChildren, ChildSlot);
}

SBorder::SBorder() = default;

void SBorder::Construct(const FArguments& InArgs)
{
	// The default brush is used only when the argument was not set. One set to a null brush is
	// kept and makes OnPaint skip the box.
	BorderImage = InArgs._BorderImage.IsSet()
		? InArgs._BorderImage
		: TAttribute<const FSlateBrush*>(FCoreStyle::Get().GetBrush("Border"));
	BorderBackgroundColor = InArgs._BorderBackgroundColor;
	DesiredSizeScale = InArgs._DesiredSizeScale;
	ContentScale = InArgs._ContentScale;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	ForegroundColor = InArgs._ForegroundColor;
	bShowDisabledEffect = InArgs._ShowEffectWhenDisabled;
	MouseButtonDownHandler = InArgs._OnMouseButtonDown;
	MouseButtonUpHandler = InArgs._OnMouseButtonUp;
	MouseMoveHandler = InArgs._OnMouseMove;
	MouseDoubleClickHandler = InArgs._OnMouseDoubleClick;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding);
	ChildSlot.AttachWidget(InArgs._Content.Widget);
}

FVector2D SBorder::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	return SCompoundWidget::ComputeDesiredSize(LayoutScaleMultiplier) * DesiredSizeScale.Get();
}

// Draws the box on LayerId and hands LayerId + 1 to the base class, which starts its child one
// layer higher still: with LayerId 4 the box is on 4 and the child on 6. The step is the same when
// no box is drawn.
int32 SBorder::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FSlateBrush* Brush = BorderImage.Get();
	const bool bEnabled = ShouldBeEnabled(bParentEnabled);
	if (Brush && Brush->DrawAs != ESlateBrushDrawType::NoDrawType)
	{
		// Tints the background only. The border's ColorAndOpacity is left out, because the base
		// class blends it into the style for the content.
		const FLinearColor Tint = Brush->GetTint(InWidgetStyle) * BorderBackgroundColor.Get().GetColor(InWidgetStyle) * InWidgetStyle.GetColorAndOpacityTint();
		const ESlateDrawEffect Effect = (bShowDisabledEffect && !bEnabled) ? ESlateDrawEffect::DisabledEffect : ESlateDrawEffect::None;
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Brush, Effect, Tint);
	}
	return SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId + 1, InWidgetStyle, bEnabled);
}

// Without a bound handler the event stays unhandled and can go on to the parent widgets. The other
// mouse methods follow the same pattern.
FReply SBorder::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return MouseButtonDownHandler.IsBound() ? MouseButtonDownHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

FReply SBorder::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return MouseButtonUpHandler.IsBound() ? MouseButtonUpHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

FReply SBorder::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return MouseMoveHandler.IsBound() ? MouseMoveHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

FReply SBorder::OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return MouseDoubleClickHandler.IsBound() ? MouseDoubleClickHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

void SSeparator::Construct(const FArguments& InArgs)
{
	SeparatorImage = InArgs._SeparatorImage;
	Orientation = InArgs._Orientation;
	Thickness = InArgs._Thickness;
	ColorAndOpacity = InArgs._ColorAndOpacity;
}

// Requests space only across the line. The zero along it keeps the separator from stretching its
// container; its length comes from the area it is given.
FVector2D SSeparator::ComputeDesiredSize(float) const
{
	return Orientation == Orient_Horizontal ? FVector2D(0.0, Thickness) : FVector2D(Thickness, 0.0);
}

int32 SSeparator::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool) const
{
	const FSlateBrush* Brush = SeparatorImage ? SeparatorImage : FCoreStyle::Get().GetBrush("WhiteBrush");
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const FVector2D LineSize = Orientation == Orient_Horizontal ? FVector2D(Size.X, Thickness) : FVector2D(Thickness, Size.Y);
	// Centres the line in the area: 200 by 10 with a thickness of 2 gives a 200 by 2 line at
	// offset 0, 4.
	const FVector2D Offset = (Size - LineSize) * 0.5;
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(LineSize, Offset), Brush, ESlateDrawEffect::None,
		ColorAndOpacity.Get().GetColor(InWidgetStyle) * InWidgetStyle.GetColorAndOpacityTint());
	return LayerId;
}
