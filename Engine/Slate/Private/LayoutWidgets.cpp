/*
 * Lays out and paints three Slate containers: a box that wraps its slots into lines, a scroll box
 * and a splitter. Each computes a desired size from its children that are not collapsed, then
 * gives them offsets and sizes in local units when arranged. Scrolling clamps an offset and hands
 * it to an inner panel, which places its children shifted by it. The splitter computes slot
 * lengths in one method that arranging, hit testing, dragging and painting share, so they agree on
 * where the handles lie. Scroll limits come from cached geometry, so they mean something once the
 * box has been laid out.
 */
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Layout/SSplitter.h"
#include "Styling/CoreStyle.h"
#include "Framework/Application/SlateApplication.h"
#include "Styling/StyleColors.h"

#include <algorithm>
#include <cmath>

using UE::Slate::AlignChild;
using UE::Slate::FAlignmentArrangeResult;

SWrapBox::SWrapBox() : Slots(this) {}

void SWrapBox::Construct(const FArguments& InArgs)
{
	// _PreferredWidth, when set, wins over _PreferredSize. For the allotted size, either of the
	// two flags is enough.
	PreferredSize = InArgs._PreferredWidth.IsSet() ? InArgs._PreferredWidth : InArgs._PreferredSize;
	InnerSlotPadding = InArgs._InnerSlotPadding;
	HAlignment = InArgs._HAlign;
	bUseAllottedSize = InArgs._UseAllottedSize || InArgs._UseAllottedWidth;
	Orientation = InArgs._Orientation;
	Slots.AddSlots(InArgs._Slots);
}

void SWrapBox::Tick(const FGeometry& AllottedGeometry, const double, const float)
{
	// With the allotted size the next layout wraps at the width this one was given.
	if (bUseAllottedSize)
	{
		// This replaces the attribute taken in Construct. ComputeDesiredSize is not given the
		// geometry, so it relies on the length stored here by the last tick.
		PreferredSize = (float)(Orientation == Orient_Horizontal ? AllottedGeometry.GetLocalSize().X : AllottedGeometry.GetLocalSize().Y);
	}
}

namespace
{
	// Places the visible slots of a wrap box in lines no longer than the wrap size; calls Place for each.
	template <typename SlotsType, typename PlaceFn>
	FVector2D LayOutWrapLines(const SlotsType& Slots, float WrapSize, const FVector2D& InnerPadding, PlaceFn&& Place)
	{
		// X is where the current line ends so far and Y is the line's top. With a wrap size of
		// 100, inner padding 10 and slots 60, 30 and 20 wide, the second lands at 70 and ends at
		// exactly 100, which still fits; the third would end at 130 and opens a new line.
		double X = 0.0, Y = 0.0, LineHeight = 0.0, MaxX = 0.0;
		for (int32 Index = 0; Index < Slots.Num(); ++Index)
		{
			const auto& Slot = Slots[Index];
			if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
			{
				continue;
			}
			const FVector2D Size = Slot.GetWidget()->GetDesiredSize() + Slot.GetPadding().GetDesiredSize();
			// A slot at the start of a line is placed whatever its width, so one wider than
			// WrapSize does not leave an empty line before it. bForceNewLine has no effect there
			// for the same reason.
			const bool bStartsLine = X <= 0.0;
			if (!bStartsLine && (Slot.bForceNewLine || X + InnerPadding.X + Size.X > WrapSize))
			{
				Y += LineHeight + InnerPadding.Y;
				X = 0.0;
				LineHeight = 0.0;
			}
			else if (!bStartsLine)
			{
				X += InnerPadding.X;
			}
			Place(Index, FVector2D(X, Y), Size);
			X += Size.X;
			MaxX = std::max(MaxX, X);
			LineHeight = std::max(LineHeight, Size.Y);
		}
		return FVector2D(MaxX, Y + LineHeight);
	}
}

FVector2D SWrapBox::ComputeDesiredSize(float) const
{
	// Runs the same walk as OnArrangeChildren with a Place that does nothing, so both break lines
	// alike as long as they get the same wrap size.
	return LayOutWrapLines(Slots, PreferredSize.Get(), InnerSlotPadding, [](int32, const FVector2D&, const FVector2D&) {});
}

void SWrapBox::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	// The geometry is at hand here, so the width comes straight from it and not from the last
	// Tick.
	const float WrapSize = bUseAllottedSize ? (float)AllottedGeometry.GetLocalSize().X : PreferredSize.Get();
	LayOutWrapLines(Slots, WrapSize, InnerSlotPadding, [&](int32 Index, const FVector2D& Offset, const FVector2D& Size) {
		const FSlot& Slot = Slots[Index];
		const FMargin Padding = Slot.GetPadding();
		const FVector2D Desired = Slot.GetWidget()->GetDesiredSize();
		// Size includes the slot's padding. AlignChild returns an offset and size within the slot,
		// and the slot's own Offset is added afterwards.
		const FAlignmentArrangeResult XResult = AlignChild(Orient_Horizontal, (float)Size.X, (float)Desired.X, Padding, Slot.GetHorizontalAlignment());
		const FAlignmentArrangeResult YResult = AlignChild(Orient_Vertical, (float)Size.Y, (float)Desired.Y, Padding, Slot.GetVerticalAlignment());
		ArrangedChildren.AddWidget(Slot.GetWidget()->GetVisibility(),
			AllottedGeometry.MakeChild(Slot.GetWidget(), Offset + FVector2D(XResult.Offset, YResult.Offset), FVector2D(XResult.Size, YResult.Size)));
	});
}

// The scrolled content of a scroll box: its slots stacked, shifted by the scroll offset.
class SScrollBox::SScrollPanel : public SPanel
{
public:
	SLATE_BEGIN_ARGS(SScrollPanel) {}
	SLATE_END_ARGS()

	SScrollPanel() : Children(this) {}
	void Construct(const FArguments&, EOrientation InOrientation, std::vector<SScrollBox::FSlot::FSlotArguments>& InSlots)
	{
		Orientation = InOrientation;
		Children.AddSlots(InSlots);
	}
	FChildren* GetChildren() override { return &Children; }

	TPanelChildren<SScrollBox::FSlot> Children;
	EOrientation Orientation = Orient_Vertical;
	// How far the content is moved up or left, in local units. SScrollBox::SetScrollOffset writes
	// it after clamping; the panel itself does not check it.
	float PhysicalOffset = 0.0f;

protected:
	FVector2D ComputeDesiredSize(float) const override
	{
		// Lengths add up along the scroll direction, while across it the largest child counts. The
		// scroll box compares this size with its view to find how far it can scroll, so it has to
		// skip the same children as OnArrangeChildren.
		double Along = 0.0, Across = 0.0;
		for (int32 Index = 0; Index < Children.Num(); ++Index)
		{
			const FSlot& Slot = Children[Index];
			if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
			{
				continue;
			}
			const FVector2D Size = Slot.GetWidget()->GetDesiredSize() + Slot.GetPadding().GetDesiredSize();
			Along += Orientation == Orient_Vertical ? Size.Y : Size.X;
			Across = std::max(Across, Orientation == Orient_Vertical ? Size.X : Size.Y);
		}
		return Orientation == Orient_Vertical ? FVector2D(Across, Along) : FVector2D(Along, Across);
	}
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override
	{
		const bool bVertical = Orientation == Orient_Vertical;
		// Starting at minus the scroll offset moves the children together: with an offset of 50
		// and children 40 high without padding, the first lies at -50, the second at -10 and the
		// third at 30.
		double Offset = -PhysicalOffset;
		const FVector2D Local = AllottedGeometry.GetLocalSize();
		for (int32 Index = 0; Index < Children.Num(); ++Index)
		{
			const FSlot& Slot = Children[Index];
			const TSharedRef<SWidget>& Child = Slot.GetWidget();
			if (Child->GetVisibility() == EVisibility::Collapsed)
			{
				continue;
			}
			const FMargin Padding = Slot.GetPadding();
			const FVector2D Desired = Child->GetDesiredSize();
			const double Along = (bVertical ? Desired.Y : Desired.X) + Padding.GetTotalSpaceAlong(Orientation);
			const FAlignmentArrangeResult Cross = bVertical
				? AlignChild(Orient_Horizontal, (float)Local.X, (float)Desired.X, Padding, Slot.GetHorizontalAlignment())
				: AlignChild(Orient_Vertical, (float)Local.Y, (float)Desired.Y, Padding, Slot.GetVerticalAlignment());
			const FVector2D ChildOffset = bVertical ? FVector2D(Cross.Offset, Offset + Padding.Top) : FVector2D(Offset + Padding.Left, Cross.Offset);
			// Along the scroll direction a child gets its desired length; across it, the alignment
			// decides and can stretch the child to the view.
			const FVector2D ChildSize = bVertical ? FVector2D(Cross.Size, Desired.Y) : FVector2D(Desired.X, Cross.Size);
			ArrangedChildren.AddWidget(Child->GetVisibility(), AllottedGeometry.MakeChild(Child, ChildOffset, ChildSize));
			Offset += Along;
		}
	}
};

SScrollBox::SScrollBox() = default;

void SScrollBox::Construct(const FArguments& InArgs)
{
	Orientation = InArgs._Orientation;
	ConsumeMouseWheel = InArgs._ConsumeMouseWheel;
	ScrollBarVisibility = InArgs._ScrollBarVisibility;
	ScrollBarThickness = InArgs._ScrollBarThickness;
	OnUserScrolled = InArgs._OnUserScrolled;
	// The slots go to the inner panel, which is the box's one child. The methods below use
	// ScrollPanel without a check, so Construct has to run before them.
	ScrollPanel = SNew(SScrollPanel, Orientation, InArgs._Slots);
	// The panel places children beyond both ends of the view; clipping hides them there.
	Clipping = EWidgetClipping::ClipToBounds;
	ChildSlot[ScrollPanel.ToSharedRef()];
}

SScrollBox::FScopedWidgetSlotArguments SScrollBox::AddSlot()
{
	// The slot joins the panel when the returned object is destroyed, normally at the end of the
	// caller's statement. INDEX_NONE appends it.
	return FScopedWidgetSlotArguments(std::make_unique<FSlot>(), ScrollPanel->Children, INDEX_NONE);
}

void SScrollBox::RemoveSlot(const TSharedRef<SWidget>& WidgetToRemove)
{
	// The scroll offset is not touched when content goes away; the next OnPaint clamps it to the
	// new length. The same holds for ClearChildren.
	ScrollPanel->Children.Remove(WidgetToRemove);
}

void SScrollBox::ClearChildren()
{
	ScrollPanel->Children.Empty();
}

int32 SScrollBox::NumSlots() const
{
	return ScrollPanel->Children.Num();
}

// The largest offset, where the end of the content meets the end of the view: content of 800 in a
// view of 200 gives 600. Shorter content gives 0 and not a negative number, which SetScrollOffset
// needs for the upper bound of its clamp.
float SScrollBox::GetScrollOffsetOfEnd() const
{
	const FVector2D ContentSize = ScrollPanel->GetDesiredSize();
	const FVector2D ViewSize = GetCachedGeometry().GetLocalSize();
	const double Content = Orientation == Orient_Vertical ? ContentSize.Y : ContentSize.X;
	const double View = Orientation == Orient_Vertical ? ViewSize.Y : ViewSize.X;
	return (float)std::max(0.0, Content - View);
}

float SScrollBox::GetViewFraction() const
{
	const FVector2D ContentSize = ScrollPanel->GetDesiredSize();
	const FVector2D ViewSize = GetCachedGeometry().GetLocalSize();
	const double Content = Orientation == Orient_Vertical ? ContentSize.Y : ContentSize.X;
	const double View = Orientation == Orient_Vertical ? ViewSize.Y : ViewSize.X;
	// Empty content counts as fully visible, which also avoids a division by zero.
	return Content <= 0.0 ? 1.0f : (float)std::min(1.0, View / Content);
}

void SScrollBox::SetScrollOffset(float NewScrollOffset)
{
	// ScrollOffset and the panel's PhysicalOffset have to stay equal, so changes to the offset go
	// through this method, which also keeps it in range.
	ScrollOffset = std::clamp(NewScrollOffset, 0.0f, GetScrollOffsetOfEnd());
	ScrollPanel->PhysicalOffset = ScrollOffset;
}

void SScrollBox::ScrollDescendantIntoView(const TSharedPtr<SWidget>& WidgetToScrollIntoView, bool)
{
	if (!WidgetToScrollIntoView.IsValid())
	{
		return;
	}
	// Both geometries date from the last layout and already contain the scroll offset of that
	// time. Start is therefore measured from the view's near edge, and what is added below is a
	// correction, not a position.
	const FGeometry& Mine = GetCachedGeometry();
	const FGeometry& Theirs = WidgetToScrollIntoView->GetCachedGeometry();
	const FVector2D Relative = Mine.AbsoluteToLocal(Theirs.GetAbsolutePosition());
	const double Start = Orientation == Orient_Vertical ? Relative.Y : Relative.X;
	const double Length = Orientation == Orient_Vertical ? Theirs.GetLocalSize().Y : Theirs.GetLocalSize().X;
	const double View = Orientation == Orient_Vertical ? Mine.GetLocalSize().Y : Mine.GetLocalSize().X;
	// Scrolls no further than needed. In a view of 200, a widget at 180 with length 50 ends at
	// 230, so the offset grows by 30; one at -20 lowers it by 20. A widget that lies wholly inside
	// changes nothing.
	if (Start < 0.0)
	{
		SetScrollOffset(ScrollOffset + (float)Start);
	}
	else if (Start + Length > View)
	{
		SetScrollOffset(ScrollOffset + (float)(Start + Length - View));
	}
}

FReply SScrollBox::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (ConsumeMouseWheel == EConsumeMouseWheel::Never)
	{
		return FReply::Unhandled();
	}
	// Comparing after the clamp shows whether the box really moved. At the end of its range it
	// does not, and the event stays unhandled for a parent to use, unless the mode is Always. An
	// offset of 20 and a wheel delta of 1 give -12, clamped to 0.
	const float Before = ScrollOffset;
	// One wheel notch scrolls by a fixed step, as the engine's default wheel scroll amount.
	SetScrollOffset(ScrollOffset - MouseEvent.GetWheelDelta() * 32.0f);
	if (ScrollOffset != Before)
	{
		OnUserScrolled.ExecuteIfBound(ScrollOffset);
		return FReply::Handled();
	}
	return ConsumeMouseWheel == EConsumeMouseWheel::Always ? FReply::Handled() : FReply::Unhandled();
}

bool SScrollBox::ShowsScrollBarIn(const FVector2D& ViewSize) const
{
	// Any setting other than Visible turns the bar off, even when the content overflows. Content
	// exactly as long as the view needs no bar.
	if (ScrollBarVisibility != EVisibility::Visible)
	{
		return false;
	}
	const FVector2D ContentSize = ScrollPanel->GetDesiredSize();
	return Orientation == Orient_Vertical ? ContentSize.Y > ViewSize.Y : ContentSize.X > ViewSize.X;
}

double SScrollBox::GetScrollBarRoom() const
{
	// A vertical bar takes up width, so X counts; a horizontal one takes up height. A negative
	// thickness counts as none.
	return std::max(0.0, Orientation == Orient_Vertical ? ScrollBarThickness.X : ScrollBarThickness.Y);
}

FVector2D SScrollBox::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	FVector2D Desired = SCompoundWidget::ComputeDesiredSize(LayoutScaleMultiplier);
	// The view's size is not known here, so the answer of the last OnArrangeChildren is used. A
	// bar that has just appeared enters the desired size at the next pass.
	if (bScrollBarShown)
	{
		(Orientation == Orient_Vertical ? Desired.X : Desired.Y) += GetScrollBarRoom();
	}
	return Desired;
}

void SScrollBox::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	// The content never lies under the bar: while the bar shows, the content is arranged beside it.
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	// Kept for ComputeDesiredSize, which reads it later.
	bScrollBarShown = ShowsScrollBarIn(Size);
	FVector2D ContentSize = Size;
	if (bScrollBarShown)
	{
		double& Across = Orientation == Orient_Vertical ? ContentSize.X : ContentSize.Y;
		Across = std::max(0.0, Across - GetScrollBarRoom());
	}
	ArrangedChildren.AddWidget(ScrollPanel->GetVisibility(), AllottedGeometry.MakeChild(ScrollPanel.ToSharedRef(), FVector2D(0.0, 0.0), ContentSize));
}

int32 SScrollBox::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// Keep the offset valid when the content or the view changed size.
	const_cast<SScrollBox*>(this)->SetScrollOffset(ScrollOffset);
	// The content is painted first and returns its highest layer. Track and thumb then take one
	// layer each above that, so the bar is drawn over the content and the thumb over the track.
	int32 MaxLayer = SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	if (!ShowsScrollBarIn(Size))
	{
		return MaxLayer;
	}
	// The track along the box's far edge, the thumb on it as long as the view's share of the content.
	const double Room = GetScrollBarRoom();
	// At least 1, so that the division for ThumbStart is never by zero.
	const double End = std::max(1.0f, GetScrollOffsetOfEnd());
	const bool bVertical = Orientation == Orient_Vertical;
	const double Track = bVertical ? Size.Y : Size.X;
	const double Thumb = Track * GetViewFraction();
	// The thumb travels over the part of the track it does not cover. With a view and track of
	// 200, content of 800 and an offset of 300, the thumb is 50 long, End is 600, and the thumb
	// starts at 150 * 0.5 = 75.
	const double ThumbStart = (Track - Thumb) * (ScrollOffset / End);
	// A bar of 5 units or more leaves one unit of track on each side of the thumb; a thinner one
	// gives the thumb its full thickness.
	const double Inset = Room >= 5.0 ? 1.0 : 0.0;
	const FSlateBrush* White = FCoreStyle::Get().GetBrush("WhiteBrush");
	const FVector2D TrackSize = bVertical ? FVector2D(Room, Size.Y) : FVector2D(Size.X, Room);
	const FVector2D TrackOffset = bVertical ? FVector2D(Size.X - Room, 0.0) : FVector2D(0.0, Size.Y - Room);
	FSlateDrawElement::MakeBox(OutDrawElements, ++MaxLayer, AllottedGeometry.ToPaintGeometry(TrackSize, TrackOffset), White, ESlateDrawEffect::None,
		FStyleColors::Recessed.GetSpecifiedColor());
	const FVector2D ThumbSize = bVertical ? FVector2D(Room - 2.0 * Inset, Thumb) : FVector2D(Thumb, Room - 2.0 * Inset);
	const FVector2D ThumbOffset = bVertical ? FVector2D(Size.X - Room + Inset, ThumbStart) : FVector2D(ThumbStart, Size.Y - Room + Inset);
	FSlateDrawElement::MakeBox(OutDrawElements, ++MaxLayer, AllottedGeometry.ToPaintGeometry(ThumbSize, ThumbOffset), White, ESlateDrawEffect::None,
		FStyleColors::Hover.GetSpecifiedColor());
	return MaxLayer;
}

SSplitter::SSplitter() : Children(this) {}

void SSplitter::Construct(const FArguments& InArgs)
{
	// OnPaint uses Style without a check, so a null argument is replaced by the default here.
	Style = InArgs._Style ? InArgs._Style : &FSplitterStyle::GetDefault();
	Orientation = InArgs._Orientation;
	PhysicalSplitterHandleSize = InArgs._PhysicalSplitterHandleSize;
	HitDetectionSplitterHandleSize = InArgs._HitDetectionSplitterHandleSize;
	OnSplitterFinishedResizing = InArgs._OnSplitterFinishedResizing;
	Children.AddSlots(InArgs._Slots);
}

TArray<float> SSplitter::ComputeSlotSizes(float AllottedLength, TArray<int32>& OutVisibleIndices) const
{
	const bool bHorizontal = Orientation == Orient_Horizontal;
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		if (Children[Index].GetWidget()->GetVisibility() != EVisibility::Collapsed)
		{
			OutVisibleIndices.Add(Index);
		}
	}
	TArray<float> Sizes;
	Sizes.SetNumZeroed(OutVisibleIndices.Num());
	const float Handles = std::max(0, OutVisibleIndices.Num() - 1) * PhysicalSplitterHandleSize;
	float Fixed = 0.0f, FractionTotal = 0.0f;
	for (int32 I = 0; I < OutVisibleIndices.Num(); ++I)
	{
		const FSlot& Slot = Children[OutVisibleIndices[I]];
		if (Slot.GetSizingRule() == SizeToContent)
		{
			const FVector2D Desired = Slot.GetWidget()->GetDesiredSize();
			Sizes[I] = std::max((float)(bHorizontal ? Desired.X : Desired.Y), Slot.GetMinSize());
			Fixed += Sizes[I];
		}
		else
		{
			FractionTotal += Slot.GetSizeValue();
		}
	}
	const float Remaining = std::max(0.0f, AllottedLength - Handles - Fixed);
	for (int32 I = 0; I < OutVisibleIndices.Num(); ++I)
	{
		const FSlot& Slot = Children[OutVisibleIndices[I]];
		if (Slot.GetSizingRule() != SizeToContent)
		{
			// When the size values add up to 0, these slots get no length, which avoids a division
			// by zero.
			Sizes[I] = FractionTotal > 0.0f ? std::max(Slot.GetMinSize(), Remaining * Slot.GetSizeValue() / FractionTotal) : 0.0f;
		}
	}
	return Sizes;
}

FVector2D SSplitter::ComputeDesiredSize(float) const
{
	const bool bHorizontal = Orientation == Orient_Horizontal;
	double Along = 0.0, Across = 0.0;
	int32 Visible = 0;
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const TSharedRef<SWidget>& Child = Children[Index].GetWidget();
		if (Child->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FVector2D Desired = Child->GetDesiredSize();
		Along += bHorizontal ? Desired.X : Desired.Y;
		Across = std::max(Across, bHorizontal ? Desired.Y : Desired.X);
		++Visible;
	}
	// Handles take up length too and are counted as in ComputeSlotSizes: one fewer than the
	// visible slots.
	Along += std::max(0, Visible - 1) * PhysicalSplitterHandleSize;
	return bHorizontal ? FVector2D(Along, Across) : FVector2D(Across, Along);
}

void SSplitter::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const bool bHorizontal = Orientation == Orient_Horizontal;
	const FVector2D Local = AllottedGeometry.GetLocalSize();
	TArray<int32> Visible;
	const TArray<float> Sizes = ComputeSlotSizes((float)(bHorizontal ? Local.X : Local.Y), Visible);
	double Offset = 0.0;
	for (int32 I = 0; I < Visible.Num(); ++I)
	{
		const TSharedRef<SWidget>& Child = Children[Visible[I]].GetWidget();
		const FVector2D ChildOffset = bHorizontal ? FVector2D(Offset, 0.0) : FVector2D(0.0, Offset);
		const FVector2D ChildSize = bHorizontal ? FVector2D(Sizes[I], Local.Y) : FVector2D(Local.X, Sizes[I]);
		ArrangedChildren.AddWidget(Child->GetVisibility(), AllottedGeometry.MakeChild(Child, ChildOffset, ChildSize));
		// The step past the handle leaves the gap that FindHandleUnder tests and OnPaint fills.
		Offset += Sizes[I] + PhysicalSplitterHandleSize;
	}
}

int32 SSplitter::FindHandleUnder(const FGeometry& MyGeometry, const FVector2D& LocalPosition) const
{
	const bool bHorizontal = Orientation == Orient_Horizontal;
	const FVector2D Local = MyGeometry.GetLocalSize();
	TArray<int32> Visible;
	const TArray<float> Sizes = ComputeSlotSizes((float)(bHorizontal ? Local.X : Local.Y), Visible);
	const double Position = bHorizontal ? LocalPosition.X : LocalPosition.Y;
	double Offset = 0.0;
	for (int32 I = 0; I + 1 < Visible.Num(); ++I)
	{
		Offset += Sizes[I];
		if (Position >= Offset && Position < Offset + PhysicalSplitterHandleSize)
		{
			return I;
		}
		Offset += PhysicalSplitterHandleSize;
	}
	return INDEX_NONE;
}

FReply SSplitter::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	const int32 Handle = FindHandleUnder(MyGeometry, MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition()));
	if (MouseEvent.GetEffectingButton() == EKeys::LeftMouseButton && Handle != INDEX_NONE)
	{
		DraggedHandleIndex = Handle;
		// Capturing the mouse keeps the move and release events coming here when the pointer
		// leaves the narrow handle.
		return FReply::Handled().CaptureMouse(AsShared());
	}
	return FReply::Unhandled();
}

FReply SSplitter::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (DraggedHandleIndex != INDEX_NONE)
	{
		// Cleared before the callback, so code called from it already finds the drag over.
		DraggedHandleIndex = INDEX_NONE;
		OnSplitterFinishedResizing.ExecuteIfBound();
		return FReply::Handled().ReleaseMouseCapture();
	}
	return FReply::Unhandled();
}

FReply SSplitter::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (DraggedHandleIndex == INDEX_NONE)
	{
		return FReply::Unhandled();
	}
	// Moves the handle by handing the dragged length from one neighbour's fraction to the other's.
	const bool bHorizontal = Orientation == Orient_Horizontal;
	const FVector2D Local = MyGeometry.GetLocalSize();
	TArray<int32> Visible;
	const TArray<float> Sizes = ComputeSlotSizes((float)(bHorizontal ? Local.X : Local.Y), Visible);
	// The cursor delta is in screen units and the sizes are in local ones; dividing by the scale
	// lets the handle keep up with the pointer when the interface is scaled.
	const double Delta = (bHorizontal ? MouseEvent.GetCursorDelta().X : MouseEvent.GetCursorDelta().Y) / MyGeometry.Scale;
	FSlot& Before = Children[Visible[DraggedHandleIndex]];
	FSlot& After = Children[Visible[DraggedHandleIndex + 1]];
	const float Total = Sizes[DraggedHandleIndex] + Sizes[DraggedHandleIndex + 1];
	const float NewBefore = std::clamp((float)(Sizes[DraggedHandleIndex] + Delta), Before.GetMinSize(), Total - After.GetMinSize());
	if (Total > 0.0f)
	{
		// The two size values are shared out anew in proportion to the new lengths. Their sum
		// stays the same, so the other slots keep their shares. Lengths 100 and 300 with values 1
		// and 3, moved by 20, become 120 and 280: 4 * 120 / 400 = 1.2 and 4 * 280 / 400 = 2.8.
		const float ValueSum = Before.GetSizeValue() + After.GetSizeValue();
		Before.SetSizeValue(ValueSum * NewBefore / Total);
		After.SetSizeValue(ValueSum * (Total - NewBefore) / Total);
		// Both values are set before either handler runs, so a handler finds the finished pair.
		Before.OnSlotResizedHandler.ExecuteIfBound(Before.GetSizeValue());
		After.OnSlotResizedHandler.ExecuteIfBound(After.GetSizeValue());
	}
	return FReply::Handled();
}

int32 SSplitter::GetHighlightedHandleIndex() const
{
	// During a drag the dragged handle stays highlighted, even when the pointer has run ahead of
	// it or left the splitter.
	if (DraggedHandleIndex != INDEX_NONE)
	{
		return DraggedHandleIndex;
	}
	// Hovered means the pointer is somewhere over the splitter; the slots take its moves, so the handle is found here.
	if (!IsHovered() || !FSlateApplication::IsInitialized())
	{
		return INDEX_NONE;
	}
	const FGeometry& Geometry = GetCachedGeometry();
	return FindHandleUnder(Geometry, Geometry.AbsoluteToLocal(FSlateApplication::Get().GetCursorPos()));
}

int32 SSplitter::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// The gaps between the slots are the handles: drawn in the style's colours, the one under the pointer highlighted.
	const bool bHorizontal = Orientation == Orient_Horizontal;
	const FVector2D Local = AllottedGeometry.GetLocalSize();
	TArray<int32> Visible;
	const TArray<float> Sizes = ComputeSlotSizes((float)(bHorizontal ? Local.X : Local.Y), Visible);
	const int32 Highlighted = GetHighlightedHandleIndex();
	double Offset = 0.0;
	for (int32 I = 0; I + 1 < Visible.Num(); ++I)
	{
		Offset += Sizes[I];
		const FSlateBrush* Brush = I == Highlighted ? &Style->HandleHighlightBrush : &Style->HandleNormalBrush;
		const FVector2D HandleOffset = bHorizontal ? FVector2D(Offset, 0.0) : FVector2D(0.0, Offset);
		const FVector2D HandleSize = bHorizontal ? FVector2D(PhysicalSplitterHandleSize, Local.Y) : FVector2D(Local.X, PhysicalSplitterHandleSize);
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(HandleSize, HandleOffset), Brush, ESlateDrawEffect::None,
			Brush->GetTint(InWidgetStyle));
		Offset += PhysicalSplitterHandleSize;
	}
	// The handles were drawn on LayerId, so the children go one layer higher.
	return SPanel::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId + 1, InWidgetStyle, bParentEnabled);
}
