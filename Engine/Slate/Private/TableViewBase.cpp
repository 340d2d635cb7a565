#include "Widgets/Views/STableViewBase.h"
#include "Framework/Application/SlateApplication.h"

#include "Widgets/Views/SListView.h"
#include "Styling/CoreStyle.h"
#include "Styling/StyleColors.h"

#include <algorithm>
#include <cmath>

DEFINE_LOG_CATEGORY(LogSlateViews);

namespace
{
	// One wheel notch scrolls this many Slate units, as the engine's global scroll amount.
	constexpr double WheelScrollAmount = 32.0;
	// Rows are made this many lines beyond each edge of the view, so that a small scroll finds them ready.
	constexpr int32 MarginLines = 1;
	// While the view is being filled a row counts at least this high, so rows of no height cannot make a pass
	// generate every item.
	constexpr double MinFillHeight = 1.0;
	// The height assumed for rows not made yet while no row has been made at all.
	constexpr double FallbackRowHeight = 16.0;
	// The scroll bar's thumb is never shorter than this, so that it can still be grabbed over a very long list.
	constexpr double MinThumbLength = 16.0;

	int32 TilesPerLine(double RowsWidth, double TileWidth)
	{
		return TileWidth > 0.0 ? std::max(1, (int32)std::floor(RowsWidth / TileWidth)) : 1;
	}

	int32 FindSorted(const TArray<int32>& Sorted, int32 Value)
	{
		const int32* Begin = Sorted.GetData();
		const int32* End = Begin + Sorted.Num();
		const int32* Found = std::lower_bound(Begin, End, Value);
		return Found != End && *Found == Value ? (int32)(Found - Begin) : INDEX_NONE;
	}
}

STableViewBase::STableViewBase(ETableViewMode::Type InTableViewMode) : RowChildren(this), TableViewMode(InTableViewMode)
{
	SetClipping(EWidgetClipping::ClipToBounds);
}

void STableViewBase::ConstructBase(const FOnContextMenuOpening& InOnContextMenuOpening, bool bInClearSelectionOnClick, float InWheelScrollMultiplier,
	EVisibility InScrollbarVisibility, const FVector2D& InScrollBarThickness)
{
	OnContextMenuOpening = InOnContextMenuOpening;
	bClearSelectionOnClick = bInClearSelectionOnClick;
	WheelScrollMultiplier = InWheelScrollMultiplier;
	ScrollbarVisibility = InScrollbarVisibility;
	ScrollBarThickness = InScrollBarThickness;
	SetClipping(EWidgetClipping::ClipToBounds);
}

void STableViewBase::SetScrollOffset(const float InScrollOffset)
{
	// Clamped to the list's end at the next tick, when the rows and the view's size are known.
	ScrollOffset = std::max(0.0, (double)InScrollOffset);
	bScrollToBottomPending = false;
}

void STableViewBase::ScrollToBottom()
{
	bScrollToBottomPending = true;
}

void STableViewBase::RequestListRefresh()
{
	bItemsNeedRefresh = true;
}

int32 STableViewBase::GetItemsPerLine(float ViewWidth) const
{
	if (TableViewMode != ETableViewMode::Tile)
	{
		return 1;
	}
	return TilesPerLine(std::max(0.0, ViewWidth - GetScrollbarWidth()), GetTileWidth());
}

int32 STableViewBase::GetLinesPerPage() const
{
	const double ViewHeight = GetCachedGeometry().GetLocalSize().Y;
	const double LineHeight = TableViewMode == ETableViewMode::Tile ? (double)GetTileHeight() : AverageRowHeight();
	return LineHeight > 0.0 ? std::max(1, (int32)std::floor(ViewHeight / LineHeight)) : 1;
}

void STableViewBase::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	if (bItemsNeedRefresh)
	{
		bItemsNeedRefresh = false;
		OnItemsRefreshed();
	}
	UpdateRowWindow(AllottedGeometry);
}

void STableViewBase::UpdateRowWindow(const FGeometry& MyGeometry)
{
	const int32 NumItems = GetNumItemsBeingObserved();
	int32 IntoViewIndex = TakeScrollIntoViewRequest();
	if (IntoViewIndex < 0 || IntoViewIndex >= NumItems)
	{
		IntoViewIndex = INDEX_NONE;
	}
	Pass.Reset();
	BeginRowGeneration();
	if (TableViewMode == ETableViewMode::Tile)
	{
		UpdateTileWindow(NumItems, MyGeometry.GetLocalSize(), IntoViewIndex);
	}
	else
	{
		UpdateListWindow(NumItems, MyGeometry.GetLocalSize().Y, IntoViewIndex);
	}
	Pass.Reset();
	if (IntoViewIndex != INDEX_NONE)
	{
		NotifyItemScrolledIntoView(IntoViewIndex);
	}
}

// Tiles are all of one size, so the window follows from the offset by arithmetic alone.
void STableViewBase::UpdateTileWindow(int32 NumItems, const FVector2D& ViewSize, int32 IntoViewIndex)
{
	const double LineHeight = GetTileHeight();
	if (NumItems == 0 || LineHeight <= 0.0)
	{
		ScrollOffset = 0.0;
		bScrollToBottomPending = false;
		bItemsOverflow = false;
		FinishPass(0, 0);
		return;
	}
	// Whether the tiles overflow is decided at the full width: the bar's column only makes lines shorter and
	// the list longer, so a list that overflows without the bar overflows with it.
	const int32 PerLineWithoutBar = TilesPerLine(ViewSize.X, GetTileWidth());
	bItemsOverflow = (double)((NumItems + PerLineWithoutBar - 1) / PerLineWithoutBar) * LineHeight > ViewSize.Y;
	const int32 PerLine = GetItemsPerLine(ViewSize.X);
	const int32 NumLines = (NumItems + PerLine - 1) / PerLine;
	const double VisibleLines = ViewSize.Y / LineHeight;
	ScrollbarTotal = NumLines;
	ScrollbarInView = std::min(VisibleLines, (double)NumLines);
	const double MaxLines = std::max(0.0, NumLines - VisibleLines);
	double OffsetLines = bScrollToBottomPending ? MaxLines : ScrollOffset / PerLine;
	bScrollToBottomPending = false;
	if (IntoViewIndex != INDEX_NONE)
	{
		const int32 Line = IntoViewIndex / PerLine;
		if (Line < OffsetLines)
		{
			OffsetLines = Line;
		}
		else if (Line + 1 > OffsetLines + VisibleLines)
		{
			OffsetLines = Line + 1 - VisibleLines;
		}
	}
	OffsetLines = std::clamp(OffsetLines, 0.0, MaxLines);
	ScrollOffset = OffsetLines * PerLine;
	const int32 FirstLine = std::max(0, (int32)std::floor(OffsetLines) - MarginLines);
	const int32 EndLine = std::min(NumLines, (int32)std::ceil(OffsetLines + VisibleLines) + MarginLines);
	const int32 First = FirstLine * PerLine;
	const int32 End = std::min(NumItems, EndLine * PerLine);
	for (int32 Index = First; Index < End; ++Index)
	{
		PassRow(Index);
	}
	FinishPass(First, End);
}

// Rows of a list differ in height, so the window is found by laying rows out from the item at the offset; at
// the end of the list it is laid out from the last item up instead, so that the list never scrolls past its end.
void STableViewBase::UpdateListWindow(int32 NumItems, double ViewHeight, int32 IntoViewIndex)
{
	if (NumItems == 0)
	{
		ScrollOffset = 0.0;
		KnownListEndOffset = 0.0;
		bScrollToBottomPending = false;
		bItemsOverflow = false;
		FinishPass(0, 0);
		return;
	}
	ScrollOffset = std::clamp(ScrollOffset, 0.0, (double)(NumItems - 1));
	double Bottom = 0.0;
	if (bScrollToBottomPending || (FillListFromTop(NumItems, ViewHeight, Bottom) == NumItems && Bottom < ViewHeight && ScrollOffset > 0.0))
	{
		bScrollToBottomPending = false;
		FillListFromBottom(NumItems - 1, NumItems, ViewHeight);
	}
	if (IntoViewIndex != INDEX_NONE)
	{
		const int32 First = (int32)std::floor(ScrollOffset);
		if (IntoViewIndex < First || (IntoViewIndex == First && ScrollOffset > First))
		{
			ScrollOffset = IntoViewIndex;
		}
		else if (EndsBelowView(IntoViewIndex, NumItems, ViewHeight))
		{
			FillListFromBottom(IntoViewIndex, NumItems, ViewHeight);
		}
	}
	const int32 End = FillListFromTop(NumItems, ViewHeight, Bottom);
	const int32 First = (int32)std::floor(ScrollOffset);
	const int32 MarginFirst = std::max(0, First - MarginLines);
	const int32 MarginEnd = std::min(NumItems, End + MarginLines);
	for (int32 Index = MarginFirst; Index < MarginEnd; ++Index)
	{
		PassRow(Index);
	}
	// Once the last row has a place the end of the list is known, in items: the wheel stops there.
	double LastBottom = Bottom;
	for (int32 Index = End; Index < MarginEnd; ++Index)
	{
		LastBottom += PassRow(Index).Height;
	}
	FinishPass(MarginFirst, MarginEnd);
	KnownListEndOffset = -1.0;
	if (MarginEnd == NumItems)
	{
		KnownListEndOffset = LastBottom > ViewHeight ? MoveOffsetByPixels(ScrollOffset, LastBottom - ViewHeight, NumItems) : ScrollOffset;
	}
	// Row heights do not depend on the width, so the bar's column cannot change whether the rows fit.
	bItemsOverflow = ScrollOffset > 0.0 || MarginEnd < NumItems || LastBottom > ViewHeight;
	ScrollbarTotal = NumItems;
	ScrollbarInView = std::clamp(MoveOffsetByPixels(ScrollOffset, ViewHeight, NumItems) - ScrollOffset, 0.0, (double)NumItems);
}

bool STableViewBase::EndsBelowView(int32 ItemIndex, int32 NumItems, double ViewHeight)
{
	double Bottom = 0.0;
	const int32 End = FillListFromTop(NumItems, ViewHeight, Bottom);
	if (ItemIndex >= End)
	{
		return true;
	}
	// Rows before the last one laid out end within the view; the last one may not.
	return ItemIndex == End - 1 && Bottom > ViewHeight;
}

int32 STableViewBase::FillListFromTop(int32 NumItems, double ViewHeight, double& OutBottom)
{
	const int32 First = std::clamp((int32)std::floor(ScrollOffset), 0, NumItems - 1);
	const double Fraction = std::clamp(ScrollOffset - First, 0.0, 1.0);
	double Bottom = -Fraction * PassRow(First).Height;
	double Filled = Bottom;
	int32 Index = First;
	while (Index < NumItems && Filled < ViewHeight)
	{
		const double Height = PassRow(Index).Height;
		Bottom += Height;
		Filled += std::max(Height, MinFillHeight);
		++Index;
	}
	OutBottom = Bottom;
	return Index;
}

void STableViewBase::FillListFromBottom(int32 LastIndex, int32 NumItems, double ViewHeight)
{
	double Top = ViewHeight;
	double Filled = ViewHeight;
	int32 Index = std::min(LastIndex, NumItems - 1);
	for (; Index >= 0; --Index)
	{
		const double Height = PassRow(Index).Height;
		Top -= Height;
		Filled -= std::max(Height, MinFillHeight);
		if (Filled <= 0.0)
		{
			break;
		}
	}
	if (Index < 0)
	{
		ScrollOffset = 0.0;
		return;
	}
	const double Height = PassRow(Index).Height;
	ScrollOffset = Index + (Height > 0.0 && Top < 0.0 ? std::clamp(-Top / Height, 0.0, 1.0) : 0.0);
}

const STableViewBase::FPassRow& STableViewBase::PassRow(int32 ItemIndex)
{
	if (const FPassRow* Found = Pass.Find(ItemIndex))
	{
		return *Found;
	}
	FPassRow Row;
	bool bMade = false;
	Row.Widget = AcquireRow(ItemIndex, bMade);
	if (Row.Widget.IsValid())
	{
		if (bMade)
		{
			// Rows made during the tick have not been through this frame's prepass; lists need their height now.
			Row.Widget->AssignParentWidget(AsShared());
			Row.Widget->SlatePrepass(FSlateApplication::IsInitialized() ? FSlateApplication::Get().GetApplicationScale() : 1.0f);
		}
		Row.Height = Row.Widget->GetDesiredSize().Y;
	}
	return Pass.Add(ItemIndex, Row);
}

void STableViewBase::FinishPass(int32 FirstIndex, int32 EndIndex)
{
	TArray<int32> Kept;
	TArray<TSharedRef<SWidget>> Widgets;
	TArray<double> Heights;
	for (int32 Index = FirstIndex; Index < EndIndex; ++Index)
	{
		const FPassRow* Row = Pass.Find(Index);
		if (Row != nullptr && Row->Widget.IsValid())
		{
			Kept.Add(Index);
			Widgets.Add(Row->Widget.ToSharedRef());
			Heights.Add(Row->Height);
		}
	}
	KeepFocusOffReleasedRows(Kept);
	EndRowGeneration(Kept);
	for (const TSharedRef<SWidget>& Widget : Widgets)
	{
		Widget->AssignParentWidget(AsShared());
	}
	RowChildren.Widgets = MoveTemp(Widgets);
	RowIndices = MoveTemp(Kept);
	RowHeights = MoveTemp(Heights);
}

void STableViewBase::KeepFocusOffReleasedRows(const TArray<int32>& KeptIndices)
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	TSharedPtr<SWidget> Focused = FSlateApplication::Get().GetKeyboardFocusedWidget();
	// The view's child on the way up from the focused widget is the row that holds the focus.
	while (Focused.IsValid() && Focused->GetParentWidget().Get() != this)
	{
		Focused = Focused->GetParentWidget();
	}
	if (!Focused.IsValid())
	{
		return;
	}
	for (int32 Index : KeptIndices)
	{
		if (Pass.FindChecked(Index).Widget == Focused)
		{
			return;
		}
	}
	FSlateApplication::Get().SetKeyboardFocus(AsShared(), EFocusCause::SetDirectly);
}

double STableViewBase::AverageRowHeight() const
{
	double Sum = 0.0;
	for (double Height : RowHeights)
	{
		Sum += Height;
	}
	return RowHeights.Num() > 0 && Sum > 0.0 ? Sum / RowHeights.Num() : FallbackRowHeight;
}

double STableViewBase::RowHeightAt(int32 ItemIndex) const
{
	const int32 Found = FindSorted(RowIndices, ItemIndex);
	return Found != INDEX_NONE ? RowChildren.Widgets[Found]->GetDesiredSize().Y : AverageRowHeight();
}

double STableViewBase::MoveOffsetByPixels(double Offset, double Pixels, int32 NumItems) const
{
	while (Pixels > 0.0 && Offset < NumItems)
	{
		const int32 Index = (int32)std::floor(Offset);
		const double Height = RowHeightAt(Index);
		const double Left = (Index + 1 - Offset) * Height;
		if (Height > 0.0 && Pixels < Left)
		{
			return Offset + Pixels / Height;
		}
		Pixels -= Left;
		Offset = Index + 1;
	}
	while (Pixels < 0.0 && Offset > 0.0)
	{
		const int32 Index = Offset > std::floor(Offset) ? (int32)std::floor(Offset) : (int32)Offset - 1;
		const double Height = RowHeightAt(Index);
		const double Above = (Offset - Index) * Height;
		if (Height > 0.0 && -Pixels < Above)
		{
			return Offset + Pixels / Height;
		}
		Pixels += Above;
		Offset = Index;
	}
	return std::clamp(Offset, 0.0, (double)NumItems);
}

double STableViewBase::GetMaxScrollOffset(int32 NumItems, const FVector2D& ViewSize) const
{
	if (TableViewMode == ETableViewMode::Tile)
	{
		const double LineHeight = GetTileHeight();
		const int32 PerLine = GetItemsPerLine(ViewSize.X);
		const int32 NumLines = (NumItems + PerLine - 1) / PerLine;
		return LineHeight > 0.0 ? std::max(0.0, NumLines - ViewSize.Y / LineHeight) * PerLine : 0.0;
	}
	// Until the last rows have been in view the end is not known; the next tick pulls an offset past it back.
	return KnownListEndOffset >= 0.0 ? KnownListEndOffset : std::max(0.0, (double)NumItems - 1);
}

FVector2D STableViewBase::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	if (TableViewMode == ETableViewMode::Tile)
	{
		return FVector2D(GetTileWidth(), GetTileHeight());
	}
	// The rows in view at their height, the others at the average height of those: a list in a slot sized to
	// its content gets room for all of its rows, and its rows are made as that room comes into view.
	FVector2D Desired(0.0, 0.0);
	for (const TSharedRef<SWidget>& Row : RowChildren.Widgets)
	{
		Desired.X = std::max(Desired.X, Row->GetDesiredSize().X);
		Desired.Y += Row->GetDesiredSize().Y;
	}
	const int32 NotMade = GetNumItemsBeingObserved() - RowChildren.Widgets.Num();
	if (NotMade > 0 && RowChildren.Widgets.Num() > 0)
	{
		Desired.Y += NotMade * (Desired.Y / RowChildren.Widgets.Num());
	}
	Desired.X += GetScrollbarWidth();
	return Desired;
}

void STableViewBase::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const int32 Count = RowChildren.Widgets.Num();
	if (Count == 0)
	{
		return;
	}
	TArray<FVector2D> Offsets;
	TArray<FVector2D> Sizes;
	Offsets.SetNum(Count);
	Sizes.SetNum(Count);
	if (TableViewMode == ETableViewMode::Tile)
	{
		const int32 PerLine = GetItemsPerLine(Size.X);
		const double FirstLine = ScrollOffset / PerLine;
		for (int32 Row = 0; Row < Count; ++Row)
		{
			const int32 Index = RowIndices[Row];
			Offsets[Row] = FVector2D((Index % PerLine) * (double)GetTileWidth(), (Index / PerLine - FirstLine) * GetTileHeight());
			Sizes[Row] = FVector2D(GetTileWidth(), GetTileHeight());
		}
	}
	else
	{
		// Rows stack from the one at the offset, which is scrolled away by the offset's fraction; a scroll since
		// the last tick thus moves the rows at once.
		const int32 AnchorIndex = (int32)std::floor(ScrollOffset);
		int32 Anchor = FindSorted(RowIndices, AnchorIndex);
		double AnchorTop = Anchor != INDEX_NONE ? -(ScrollOffset - AnchorIndex) * RowChildren.Widgets[Anchor]->GetDesiredSize().Y : 0.0;
		Anchor = Anchor != INDEX_NONE ? Anchor : 0;
		const double RowWidth = std::max(0.0, Size.X - GetScrollbarWidth());
		double Top = AnchorTop;
		for (int32 Row = Anchor; Row < Count; ++Row)
		{
			Sizes[Row] = FVector2D(RowWidth, RowChildren.Widgets[Row]->GetDesiredSize().Y);
			Offsets[Row] = FVector2D(0.0, Top);
			Top += Sizes[Row].Y;
		}
		Top = AnchorTop;
		for (int32 Row = Anchor - 1; Row >= 0; --Row)
		{
			Sizes[Row] = FVector2D(RowWidth, RowChildren.Widgets[Row]->GetDesiredSize().Y);
			Top -= Sizes[Row].Y;
			Offsets[Row] = FVector2D(0.0, Top);
		}
	}
	for (int32 Row = 0; Row < Count; ++Row)
	{
		if (Offsets[Row].Y + Sizes[Row].Y <= 0.0 || Offsets[Row].Y >= Size.Y)
		{
			continue;
		}
		const TSharedRef<SWidget>& Widget = RowChildren.Widgets[Row];
		ArrangedChildren.AddWidget(Widget->GetVisibility(), AllottedGeometry.MakeChild(Widget, Offsets[Row], Sizes[Row]));
	}
}

int32 STableViewBase::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	int32 MaxLayer = SPanel::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
	if (!ShowsScrollbar())
	{
		return MaxLayer;
	}
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const double Width = GetScrollbarWidth();
	const FSlateBrush* White = FCoreStyle::Get().GetBrush("WhiteBrush");
	FSlateDrawElement::MakeBox(OutDrawElements, ++MaxLayer, AllottedGeometry.ToPaintGeometry(FVector2D(Width, Size.Y), FVector2D(Size.X - Width, 0.0)), White,
		ESlateDrawEffect::None, FStyleColors::Recessed.GetSpecifiedColor());
	double ThumbTop = 0.0, ThumbLength = 0.0;
	GetThumbExtent(Size, ThumbTop, ThumbLength);
	const double Inset = Width >= 5.0 ? 1.0 : 0.0;
	const FSlateColor& ThumbColor = bDraggingThumb || bThumbHovered ? FStyleColors::Hover2 : FStyleColors::Hover;
	FSlateDrawElement::MakeBox(OutDrawElements, ++MaxLayer,
		AllottedGeometry.ToPaintGeometry(FVector2D(Width - 2.0 * Inset, ThumbLength), FVector2D(Size.X - Width + Inset, ThumbTop)), White, ESlateDrawEffect::None,
		ThumbColor.GetSpecifiedColor());
	return MaxLayer;
}

double STableViewBase::GetScrollbarPosition(const FVector2D& ViewSize) const
{
	return TableViewMode == ETableViewMode::Tile ? ScrollOffset / GetItemsPerLine(ViewSize.X) : ScrollOffset;
}

void STableViewBase::GetThumbExtent(const FVector2D& ViewSize, double& OutTop, double& OutLength) const
{
	const double Track = std::max(0.0, ViewSize.Y);
	const double InViewFraction = ScrollbarTotal > 0.0 ? ScrollbarInView / ScrollbarTotal : 1.0;
	OutLength = std::clamp(Track * InViewFraction, std::min(MinThumbLength, Track), Track);
	const double End = ScrollbarTotal - ScrollbarInView;
	const double Fraction = End > 0.0 ? std::clamp(GetScrollbarPosition(ViewSize) / End, 0.0, 1.0) : 0.0;
	OutTop = (Track - OutLength) * Fraction;
}

bool STableViewBase::IsOnScrollbar(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) const
{
	const FVector2D Local = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition());
	return ShowsScrollbar() && Local.X >= MyGeometry.GetLocalSize().X - GetScrollbarWidth();
}

void STableViewBase::ScrollThumbTo(const FVector2D& ViewSize, double ThumbTop)
{
	double Top = 0.0, Length = 0.0;
	GetThumbExtent(ViewSize, Top, Length);
	const double Room = ViewSize.Y - Length;
	const double Fraction = Room > 0.0 ? std::clamp(ThumbTop / Room, 0.0, 1.0) : 0.0;
	const double End = std::max(0.0, ScrollbarTotal - ScrollbarInView);
	if (TableViewMode == ETableViewMode::Tile)
	{
		ScrollOffset = Fraction * End * GetItemsPerLine(ViewSize.X);
		bScrollToBottomPending = false;
		return;
	}
	// The end of a list of rows of differing heights is known only once its last rows are laid out, so the
	// thumb at the bottom of the track asks for exactly that.
	ScrollOffset = Fraction * End;
	bScrollToBottomPending = Fraction >= 1.0;
}

FReply STableViewBase::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (IsOnScrollbar(MyGeometry, MouseEvent))
	{
		if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
		{
			return FReply::Handled();
		}
		const FVector2D Size = MyGeometry.GetLocalSize();
		const double PointerY = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition()).Y;
		double ThumbTop = 0.0, ThumbLength = 0.0;
		GetThumbExtent(Size, ThumbTop, ThumbLength);
		if (PointerY < ThumbTop || PointerY >= ThumbTop + ThumbLength)
		{
			ScrollByPixels(PointerY < ThumbTop ? -Size.Y : Size.Y, Size);
			return FReply::Handled();
		}
		bDraggingThumb = true;
		ThumbGrabOffset = PointerY - ThumbTop;
		return FReply::Handled().CaptureMouse(AsShared());
	}
	// Rows handle presses on themselves, so a press that arrives here fell on the empty area.
	if (bClearSelectionOnClick && (MouseEvent.GetEffectingButton() == EKeys::LeftMouseButton || MouseEvent.GetEffectingButton() == EKeys::RightMouseButton))
	{
		ClearSelectionFromEmptyAreaClick();
	}
	return FReply::Handled();
}

FReply STableViewBase::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (bDraggingThumb && MouseEvent.GetEffectingButton() == EKeys::LeftMouseButton)
	{
		bDraggingThumb = false;
		return FReply::Handled().ReleaseMouseCapture();
	}
	if (IsOnScrollbar(MyGeometry, MouseEvent))
	{
		return FReply::Handled();
	}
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
	const double Pixels = -MouseEvent.GetWheelDelta() * WheelScrollAmount * WheelScrollMultiplier;
	return ScrollByPixels(Pixels, MyGeometry.GetLocalSize()) ? FReply::Handled() : FReply::Unhandled();
}

bool STableViewBase::ScrollByPixels(double Pixels, const FVector2D& ViewSize)
{
	const int32 NumItems = GetNumItemsBeingObserved();
	const double Before = ScrollOffset;
	if (TableViewMode == ETableViewMode::Tile)
	{
		const double LineHeight = GetTileHeight();
		const int32 PerLine = GetItemsPerLine(ViewSize.X);
		ScrollOffset = LineHeight > 0.0 ? ScrollOffset + Pixels / LineHeight * PerLine : ScrollOffset;
	}
	else
	{
		ScrollOffset = MoveOffsetByPixels(ScrollOffset, Pixels, NumItems);
	}
	ScrollOffset = std::clamp(ScrollOffset, 0.0, std::max(0.0, GetMaxScrollOffset(NumItems, ViewSize)));
	bScrollToBottomPending = false;
	return ScrollOffset != Before;
}

FReply STableViewBase::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	const FVector2D Size = MyGeometry.GetLocalSize();
	const double PointerY = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition()).Y;
	if (bDraggingThumb)
	{
		ScrollThumbTo(Size, PointerY - ThumbGrabOffset);
		return FReply::Handled();
	}
	double ThumbTop = 0.0, ThumbLength = 0.0;
	GetThumbExtent(Size, ThumbTop, ThumbLength);
	bThumbHovered = IsOnScrollbar(MyGeometry, MouseEvent) && PointerY >= ThumbTop && PointerY < ThumbTop + ThumbLength;
	return FReply::Unhandled();
}

void STableViewBase::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	SPanel::OnMouseLeave(MouseEvent);
	bThumbHovered = false;
}

void STableViewBase::OnMouseCaptureLost()
{
	bDraggingThumb = false;
}
