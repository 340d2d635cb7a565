/*
 * Holds the behaviour widgets share: construction from named arguments, parent links, measuring
 * and painting. SlatePrepass walks the tree and caches desired sizes from the leaves up; Paint
 * later passes geometry down, and the alignment helpers turn the cached sizes into child geometry,
 * so the prepass has to come first. A slot links its child to the owner once the owner exists as a
 * shared object, and the prepass makes links that were not possible earlier. One shared null
 * widget stands for an empty slot.
 */
#include "Widgets/SWidget.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/SToolTip.h"
#include "Widgets/SWindow.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Framework/Application/SlateApplication.h"
#include "Layout/WidgetPath.h"
#include "SlotBase.h"

#include <algorithm>
#include <unordered_map>

const EVisibility EVisibility::Visible(EVisibility::VIS_Visible);
const EVisibility EVisibility::Collapsed(EVisibility::VIS_Collapsed);
const EVisibility EVisibility::Hidden(EVisibility::VIS_Hidden);
const EVisibility EVisibility::HitTestInvisible(EVisibility::VIS_HitTestInvisible);
const EVisibility EVisibility::SelfHitTestInvisible(EVisibility::VIS_SelfHitTestInvisible);
const EVisibility EVisibility::All(EVisibility::VIS_All);

FString EVisibility::ToString() const
{
	if (*this == Visible) return TEXT("Visible");
	if (*this == Collapsed) return TEXT("Collapsed");
	if (*this == Hidden) return TEXT("Hidden");
	if (*this == HitTestInvisible) return TEXT("HitTestInvisible");
	if (*this == SelfHitTestInvisible) return TEXT("SelfHitTestInvisible");
	return TEXT("All");
}

FString FGeometry::ToString() const
{
	return FString::Printf(TEXT("[Abs=(%f,%f) Size=(%f,%f) Scale=%f]"), AbsolutePosition.X, AbsolutePosition.Y, Size.X, Size.Y, Scale);
}

namespace
{
	// The widget behind SNullWidget::NullWidget: no size, no paint, no children.
	class SNullWidgetContent : public SLeafWidget
	{
	public:
		SLATE_BEGIN_ARGS(SNullWidgetContent) {}
		SLATE_END_ARGS()
		void Construct(const FArguments&) {}

	protected:
		FVector2D ComputeDesiredSize(float) const override { return FVector2D(0.0, 0.0); }
		int32 OnPaint(const FPaintArgs&, const FGeometry&, const FSlateRect&, FSlateWindowElementList&, int32 LayerId, const FWidgetStyle&, bool) const override
		{
			return LayerId;
		}
	};

	TSharedRef<SWidget> MakeNullWidget()
	{
		TSharedRef<SWidget> Widget = SNew(SNullWidgetContent).Visibility(EVisibility::SelfHitTestInvisible);
		return Widget;
	}
}

// Must stay below the EVisibility constants: globals in one source are initialised in order of
// definition, and MakeNullWidget reads one of those constants.
TSharedRef<SWidget> SNullWidget::NullWidget = MakeNullWidget();

TSharedRef<SWidget> FNoChildren::GetChildAt(int32 Index)
{
	// No index is valid on an empty list. The return matters only in builds where check is
	// compiled out.
	check(false);
	return SNullWidget::NullWidget;
}

TSharedRef<const SWidget> FNoChildren::GetChildAt(int32 Index) const
{
	check(false);
	return SNullWidget::NullWidget;
}

void FArrangedChildren::AddWidget(const FArrangedWidget& InWidgetGeometry)
{
	AddWidget(InWidgetGeometry.Widget->GetVisibility(), InWidgetGeometry);
}

TSharedRef<SWindow> FWidgetPath::GetWindow() const
{
	check(TopLevelWindow.IsValid());
	return TopLevelWindow.ToSharedRef();
}

FString FWidgetPath::ToString() const
{
	FString Result;
	for (const FArrangedWidget& Entry : Widgets)
	{
		Result += Entry.Widget->ToString() + TEXT("\n");
	}
	return Result;
}

FSlotBase::FSlotBase() : Widget(SNullWidget::NullWidget) {}

FSlotBase::FSlotBase(const TSharedRef<SWidget>& InWidget) : Widget(InWidget) {}

FSlotBase::~FSlotBase() = default;

// The old child is released first so that it no longer names this owner as its parent; only then
// is the new one stored and linked.
void FSlotBase::AttachWidget(const TSharedRef<SWidget>& InWidget)
{
	DetachWidget();
	Widget = InWidget;
	LinkParent();
}

// Clears the child's parent only if that is still this slot's owner, so a widget already moved
// elsewhere keeps its new link. An empty slot returns the null widget, not a null pointer.
TSharedPtr<SWidget> FSlotBase::DetachWidget()
{
	TSharedPtr<SWidget> Old = Widget;
	if (Widget != SNullWidget::NullWidget)
	{
		Widget->ConditionallyDetatchParentWidget(OwnerWidget);
	}
	Widget = SNullWidget::NullWidget;
	return Old;
}

void FSlotBase::SetOwnerWidget(SWidget* InOwner)
{
	OwnerWidget = InOwner;
	LinkParent();
}

void UE::Slate::Private::LinkChildToOwner(SWidget& Child, SWidget* Owner)
{
	if (Owner && Owner->DoesSharedInstanceExist())
	{
		Child.AssignParentWidget(Owner->AsShared());
	}
}

void FSlotBase::LinkParent()
{
	// The owner may not be shared yet while it is being constructed; its children are linked once it is.
	if (OwnerWidget && Widget != SNullWidget::NullWidget && OwnerWidget->DoesSharedInstanceExist())
	{
		Widget->AssignParentWidget(OwnerWidget->AsShared());
	}
}

SWidget::SWidget() = default;

SWidget::~SWidget() = default;

void SWidget::SWidgetConstruct(const FSlateBaseNamedArgs& Args)
{
	EnabledState = Args._IsEnabled;
	Visibility = Args._Visibility;
	RenderOpacity = Args._RenderOpacity;
	Tag = Args._Tag;
	Clipping = Args._Clipping;
	Cursor = Args._Cursor;
	for (const TSharedRef<ISlateMetaData>& Entry : Args.MetaData)
	{
		MetaData.Add(Entry);
	}
	// A ready-made tooltip widget wins over tooltip text; with neither, ToolTip is left as it is.
	if (Args._ToolTip.IsValid())
	{
		ToolTip = Args._ToolTip;
	}
	else if (Args._ToolTipText.IsSet())
	{
		SetToolTipText(Args._ToolTipText);
	}
}

// SNew passes the type and the file as literals: their names and texts are made once per place in the code, not
// once per widget (a wall of tiles makes thousands of widgets a second while it scrolls).
void SWidget::SetDebugInfo(const ANSICHAR* InType, const ANSICHAR* InFile, int32 OnLine)
{
	// The keys are the addresses of the literals, not their text, so the strings must stay alive
	// and unchanged while the thread runs. Each thread has its own caches, which therefore need no
	// lock.
	thread_local std::unordered_map<const ANSICHAR*, FName> TypeNames;
	thread_local std::unordered_map<const ANSICHAR*, std::unordered_map<int32, FString>> Locations;
	const auto FoundType = TypeNames.find(InType);
	TypeOfWidget = FoundType != TypeNames.end() ? FoundType->second : TypeNames.emplace(InType, FName(InType)).first->second;
	std::unordered_map<int32, FString>& Lines = Locations[InFile];
	const auto FoundLine = Lines.find(OnLine);
	CreatedInLocation = FoundLine != Lines.end() ? FoundLine->second
		: Lines.emplace(OnLine, FString::Printf(TEXT("%s(%d)"), UTF8_TO_TCHAR(InFile), OnLine)).first->second;
}

FString SWidget::ToString() const
{
	return FString::Printf(TEXT("%s [%s]"), *GetTypeAsString(), *CreatedInLocation);
}

void SWidget::SetToolTipText(const TAttribute<FText>& ToolTipText)
{
	ToolTip = SNew(SToolTip).Text(ToolTipText);
}

// Resets the link only on a match and reports whether it did. The link is weak, so a parent that
// no longer exists reads as null here.
bool SWidget::ConditionallyDetatchParentWidget(SWidget* InExpectedParent)
{
	TSharedPtr<SWidget> Parent = ParentWidgetPtr.Pin();
	if (Parent.Get() == InExpectedParent)
	{
		ParentWidgetPtr.Reset();
		return true;
	}
	return false;
}

void SWidget::CacheDesiredSize(float InLayoutScaleMultiplier)
{
	DesiredSize = ComputeDesiredSize(InLayoutScaleMultiplier);
}

void SWidget::SlatePrepass(float InLayoutScaleMultiplier)
{
	// Children first, so that a parent's desired size sees theirs; collapsed widgets are skipped and take
	// no space. Children are linked to this widget here too, in case they were attached during construction.
	if (GetVisibility() == EVisibility::Collapsed)
	{
		// The early return leaves the descendants' cached sizes as they were; they are measured
		// again by a prepass that finds this widget no longer collapsed.
		DesiredSize = FVector2D(0.0, 0.0);
		return;
	}
	FChildren* MyChildren = GetChildren();
	const int32 NumChildren = MyChildren->Num();
	for (int32 Index = 0; Index < NumChildren; ++Index)
	{
		TSharedRef<SWidget> Child = MyChildren->GetChildAt(Index);
		if (Child != SNullWidget::NullWidget && Child->GetParentWidget().Get() != this)
		{
			Child->AssignParentWidget(AsShared());
		}
		// Scales multiply on the way down: 2 here and a relative scale of 0.5 hand the child 1.
		// This widget's own size is still computed with the value it received.
		Child->SlatePrepass(InLayoutScaleMultiplier * GetRelativeLayoutScale(Index, InLayoutScaleMultiplier));
	}
	CacheDesiredSize(InLayoutScaleMultiplier);
}

void SWidget::ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	OnArrangeChildren(AllottedGeometry, ArrangedChildren);
}

int32 SWidget::Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// The geometry is stored and the tick runs before OnPaint, so changes made by the tick can
	// show in the same paint.
	PersistentGeometry = AllottedGeometry;
	if (bCanTick)
	{
		const_cast<SWidget*>(this)->Tick(AllottedGeometry, Args.GetCurrentTime(), Args.GetDeltaTime());
	}
	FWidgetStyle ContentStyle = InWidgetStyle;
	ContentStyle.BlendOpacity(RenderOpacity);
	const bool bClip = Clipping == EWidgetClipping::ClipToBounds || Clipping == EWidgetClipping::ClipToBoundsAlways;
	// Push and pop must stay paired around OnPaint, or the clip would carry over to widgets
	// painted later.
	if (bClip)
	{
		OutDrawElements.PushClip(AllottedGeometry.GetLayoutBoundingRect());
	}
	const int32 Result = OnPaint(Args.WithNewParent(this), AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, ContentStyle, bParentEnabled);
	if (bClip)
	{
		OutDrawElements.PopClip();
	}
	return Result;
}

// Answers false while no application exists. The initialised test has to come first because Get
// needs an instance; the queries below do the same.
bool SWidget::HasKeyboardFocus() const
{
	return FSlateApplication::IsInitialized() && FSlateApplication::Get().GetKeyboardFocusedWidget().Get() == this;
}

bool SWidget::HasFocusedDescendants() const
{
	return FSlateApplication::IsInitialized() && FSlateApplication::Get().HasFocusedDescendants(AsShared());
}

bool SWidget::HasMouseCapture() const
{
	return FSlateApplication::IsInitialized() && FSlateApplication::Get().GetMouseCaptor().Get() == this;
}

bool SWidget::IsDirectlyHovered() const
{
	return FSlateApplication::IsInitialized() && FSlateApplication::Get().IsWidgetDirectlyHovered(*this);
}

namespace UE::Slate
{
	// Returns the child's offset and size on one axis. With 100 allotted, padding of 10 and 20 and
	// a desired size of 30, 70 are available: fill gives offset 10 and size 70, start 10 and 30,
	// centre 30 and 30, end 50 and 30. Available never drops below zero. Without clamping an
	// oversized child keeps its size, so centre and end can move it ahead of the start padding.
	FAlignmentArrangeResult AlignChild(EOrientation Orientation, float AllottedSize, float ChildDesiredSize, const FMargin& Padding, int32 Alignment, bool bClampToParent)
	{
		const float PadStart = Orientation == Orient_Horizontal ? Padding.Left : Padding.Top;
		const float PadEnd = Orientation == Orient_Horizontal ? Padding.Right : Padding.Bottom;
		const float Available = std::max(0.0f, AllottedSize - PadStart - PadEnd);
		const float ChildSize = bClampToParent ? std::min(ChildDesiredSize, Available) : ChildDesiredSize;
		// Alignment values: 0 fill, 1 start, 2 centre, 3 end (the same for both axes' enums).
		switch (Alignment)
		{
		case 0:
			return {PadStart, Available};
		case 2:
			return {PadStart + (Available - ChildSize) * 0.5f, ChildSize};
		case 3:
			return {PadStart + Available - ChildSize, ChildSize};
		default:
			return {PadStart, ChildSize};
		}
	}

	// Aligns both axes independently, using the child's cached desired size. A child whose
	// visibility the list does not accept is skipped, so nothing may be added.
	void ArrangeSingleChild(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren, const FBasicLayoutSlot& ChildSlot, const TAttribute<FVector2D>& ContentScale)
	{
		const TSharedRef<SWidget>& Child = ChildSlot.GetWidget();
		const EVisibility ChildVisibility = Child->GetVisibility();
		if (!ArrangedChildren.Accepts(ChildVisibility))
		{
			return;
		}
		const FMargin Padding = ChildSlot.GetPadding();
		const FVector2D Desired = Child->GetDesiredSize();
		const FVector2D Size = AllottedGeometry.GetLocalSize();
		const FAlignmentArrangeResult X = AlignChild(Orient_Horizontal, (float)Size.X, (float)Desired.X, Padding, ChildSlot.GetHorizontalAlignment());
		const FAlignmentArrangeResult Y = AlignChild(Orient_Vertical, (float)Size.Y, (float)Desired.Y, Padding, ChildSlot.GetVerticalAlignment());
		ArrangedChildren.AddWidget(ChildVisibility, AllottedGeometry.MakeChild(Child, FVector2D(X.Offset, Y.Offset), FVector2D(X.Size, Y.Size)));
	}
}
