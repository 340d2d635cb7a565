#include "Widgets/Views/STableViewBase.h"
#include "Framework/Application/SlateApplication.h"

#include "Widgets/Views/SListView.h"

#include <algorithm>
#include <cmath>

DEFINE_LOG_CATEGORY(LogSlateViews);

namespace
{
	// One wheel notch scrolls this many Slate units, as the engine's global scroll amount.
	constexpr double WheelScrollAmount = 32.0;
}

STableViewBase::STableViewBase(ETableViewMode::Type InTableViewMode) : RowChildren(this), TableViewMode(InTableViewMode)
{
	SetClipping(EWidgetClipping::ClipToBounds);
}

void STableViewBase::ConstructBase(const FOnContextMenuOpening& InOnContextMenuOpening, bool bInClearSelectionOnClick, float InWheelScrollMultiplier)
{
	OnContextMenuOpening = InOnContextMenuOpening;
	bClearSelectionOnClick = bInClearSelectionOnClick;
	WheelScrollMultiplier = InWheelScrollMultiplier;
	SetClipping(EWidgetClipping::ClipToBounds);
}

void STableViewBase::RequestListRefresh()
{
	bItemsNeedRefresh = true;
}

void STableViewBase::SetRowWidgets(TArray<TSharedRef<SWidget>>&& InRows)
{
	RowChildren.Widgets = MoveTemp(InRows);
	for (const TSharedRef<SWidget>& Row : RowChildren.Widgets)
	{
		Row->AssignParentWidget(AsShared());
		// Rows made during the tick have not been through this frame's prepass; lists need their height now.
		Row->SlatePrepass(FSlateApplication::IsInitialized() ? FSlateApplication::Get().GetApplicationScale() : 1.0f);
	}
}

int32 STableViewBase::GetItemsPerLine(float ViewWidth) const
{
	if (TableViewMode != ETableViewMode::Tile)
	{
		return 1;
	}
	const float Width = GetTileWidth();
	return Width > 0.0f ? std::max(1, (int32)std::floor(ViewWidth / Width)) : 1;
}

void STableViewBase::GetRowExtent(int32 ItemIndex, float ViewWidth, double& OutTop, double& OutBottom) const
{
	if (TableViewMode == ETableViewMode::Tile)
	{
		const int32 Line = ItemIndex / GetItemsPerLine(ViewWidth);
		OutTop = Line * (double)GetTileHeight();
		OutBottom = OutTop + GetTileHeight();
		return;
	}
	double Top = 0.0;
	for (int32 Index = 0; Index < ItemIndex && Index < RowChildren.Widgets.Num(); ++Index)
	{
		Top += RowChildren.Widgets[Index]->GetDesiredSize().Y;
	}
	OutTop = Top;
	OutBottom = Top + (RowChildren.Widgets.IsValidIndex(ItemIndex) ? RowChildren.Widgets[ItemIndex]->GetDesiredSize().Y : 0.0);
}

double STableViewBase::GetContentHeight(float ViewWidth) const
{
	const int32 Count = RowChildren.Widgets.Num();
	if (Count == 0)
	{
		return 0.0;
	}
	double Top = 0.0, Bottom = 0.0;
	GetRowExtent(Count - 1, ViewWidth, Top, Bottom);
	return Bottom;
}

float STableViewBase::GetScrollOffset() const
{
	if (PendingScrollOffsetInItems.IsSet())
	{
		return (float)PendingScrollOffsetInItems.GetValue();
	}
	const int32 Count = RowChildren.Widgets.Num();
	if (TableViewMode == ETableViewMode::Tile)
	{
		const double LineHeight = GetTileHeight();
		const int32 PerLine = GetItemsPerLine(GetCachedGeometry().GetLocalSize().X);
		return LineHeight > 0.0 ? (float)std::min((double)Count, ScrollPixels / LineHeight * PerLine) : 0.0f;
	}
	// One pass over the rows' heights: the offset is read for every log line of a large list.
	double Top = 0.0;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const double Height = RowChildren.Widgets[Index]->GetDesiredSize().Y;
		if (ScrollPixels < Top + Height)
		{
			return (float)(Index + (Height > 0.0 ? (ScrollPixels - Top) / Height : 0.0));
		}
		Top += Height;
	}
	return (float)Count;
}

void STableViewBase::SetScrollOffset(const float InScrollOffset)
{
	// Turned into pixels at the next tick, when the rows and the view's width are known.
	PendingScrollOffsetInItems = std::max(0.0, (double)InScrollOffset);
}

void STableViewBase::ScrollToBottom()
{
	PendingScrollOffsetInItems.Reset();
	ScrollPixels = 1.0e12;
}

void STableViewBase::ClampScroll(const FGeometry& MyGeometry)
{
	const FVector2D Size = MyGeometry.GetLocalSize();
	if (PendingScrollOffsetInItems.IsSet())
	{
		const double Items = PendingScrollOffsetInItems.GetValue();
		PendingScrollOffsetInItems.Reset();
		const int32 PerLine = GetItemsPerLine(Size.X);
		const int32 First = (int32)std::floor(Items / PerLine) * PerLine;
		double Top = 0.0, Bottom = 0.0;
		GetRowExtent(First, Size.X, Top, Bottom);
		ScrollPixels = First < RowChildren.Widgets.Num() ? Top + (Items - First) / PerLine * (Bottom - Top) : GetContentHeight(Size.X);
	}
	ScrollPixels = std::clamp(ScrollPixels, 0.0, std::max(0.0, GetContentHeight(Size.X) - Size.Y));
}

void STableViewBase::ScrollRowIntoView(int32 ItemIndex, const FGeometry& MyGeometry)
{
	const FVector2D Size = MyGeometry.GetLocalSize();
	double Top = 0.0, Bottom = 0.0;
	GetRowExtent(ItemIndex, Size.X, Top, Bottom);
	if (Top < ScrollPixels)
	{
		ScrollPixels = Top;
	}
	else if (Bottom > ScrollPixels + Size.Y)
	{
		ScrollPixels = Bottom - Size.Y;
	}
}

void STableViewBase::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	if (bItemsNeedRefresh)
	{
		bItemsNeedRefresh = false;
		ReGenerateItems(AllottedGeometry);
	}
	ClampScroll(AllottedGeometry);
	ScrollPendingItemIntoView(AllottedGeometry);
	ClampScroll(AllottedGeometry);
}

FVector2D STableViewBase::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	if (TableViewMode == ETableViewMode::Tile)
	{
		return FVector2D(GetTileWidth(), GetTileHeight());
	}
	FVector2D Desired(0.0, 0.0);
	for (const TSharedRef<SWidget>& Row : RowChildren.Widgets)
	{
		Desired.X = std::max(Desired.X, Row->GetDesiredSize().X);
		Desired.Y += Row->GetDesiredSize().Y;
	}
	return Desired;
}

void STableViewBase::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const int32 PerLine = GetItemsPerLine(Size.X);
	double Top = 0.0;
	for (int32 Index = 0; Index < RowChildren.Widgets.Num(); ++Index)
	{
		const TSharedRef<SWidget>& Row = RowChildren.Widgets[Index];
		FVector2D Offset, RowSize;
		if (TableViewMode == ETableViewMode::Tile)
		{
			Offset = FVector2D((Index % PerLine) * (double)GetTileWidth(), (Index / PerLine) * (double)GetTileHeight());
			RowSize = FVector2D(GetTileWidth(), GetTileHeight());
		}
		else
		{
			Offset = FVector2D(0.0, Top);
			RowSize = FVector2D(Size.X, Row->GetDesiredSize().Y);
			Top += RowSize.Y;
		}
		Offset.Y -= ScrollPixels;
		if (Offset.Y + RowSize.Y <= 0.0 || Offset.Y >= Size.Y)
		{
			continue;
		}
		ArrangedChildren.AddWidget(Row->GetVisibility(), AllottedGeometry.MakeChild(Row, Offset, RowSize));
	}
}

FReply STableViewBase::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	// Rows handle presses on themselves, so a press that arrives here fell on the empty area.
	if (bClearSelectionOnClick && (MouseEvent.GetEffectingButton() == EKeys::LeftMouseButton || MouseEvent.GetEffectingButton() == EKeys::RightMouseButton))
	{
		ClearSelectionFromEmptyAreaClick();
	}
	return FReply::Handled();
}

FReply STableViewBase::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::RightMouseButton || !OnContextMenuOpening.IsBound())
	{
		return FReply::Unhandled();
	}
	TSharedPtr<SWidget> MenuContent = OnContextMenuOpening.Execute();
	if (!MenuContent.IsValid() || !FSlateApplication::IsInitialized())
	{
		return FReply::Handled();
	}
	FSlateApplication::Get().PushMenu(AsShared(), FWidgetPath(), MenuContent.ToSharedRef(), MouseEvent.GetScreenSpacePosition(),
		FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu));
	return FReply::Handled();
}

FReply STableViewBase::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	// Control with the wheel is left to the widgets around the view (zooming, as the engine's views do).
	if (MouseEvent.IsControlDown())
	{
		return FReply::Unhandled();
	}
	const double Before = ScrollPixels;
	ScrollPixels -= MouseEvent.GetWheelDelta() * WheelScrollAmount * WheelScrollMultiplier;
	ClampScroll(MyGeometry);
	return ScrollPixels != Before ? FReply::Handled() : FReply::Unhandled();
}
