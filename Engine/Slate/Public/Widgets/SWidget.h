/*
 * Defines the contract between a tree of widgets and the code that lays it out, paints it and
 * sends it input. SlatePrepass, ArrangeChildren and Paint are the non-virtual entry points, while
 * ComputeDesiredSize, OnArrangeChildren and OnPaint are the protected virtuals in which widget
 * types differ. The prepass has to run before arranging, because DesiredSize holds its result.
 * Attributes let settings such as visibility be bound to a delegate, and the weak parent pointer
 * lets code walk upwards without owning the parent.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Math/Color.h"
#include "Misc/Attribute.h"
#include "Layout/Visibility.h"
#include "Layout/Geometry.h"
#include "Layout/ArrangedChildren.h"
#include "Layout/Children.h"
#include "Layout/Margin.h"
#include "Layout/OptionalSize.h"
#include "Input/Reply.h"
#include "Input/Events.h"
#include "Input/DragAndDrop.h"
#include "Rendering/DrawElements.h"
#include "Styling/WidgetStyle.h"
#include "Types/ISlateMetaData.h"
#include "Types/SlateEnums.h"
#include "GenericPlatform/ICursor.h"
#include "Widgets/IToolTip.h"

// Forward declarations are enough here, as these types appear only by reference in this header.
class FSlateBaseNamedArgs;
class FPaintArgs;
class FSlateWindowElementList;

// The reply-returning handler can claim an event; the two NoReply forms below can only observe it.
DECLARE_DELEGATE_RetVal_TwoParams(FReply, FPointerEventHandler, const FGeometry&, const FPointerEvent&)
DECLARE_DELEGATE_TwoParams(FNoReplyPointerEventHandler, const FGeometry&, const FPointerEvent&)
DECLARE_DELEGATE_OneParam(FSimpleNoReplyPointerEventHandler, const FPointerEvent&)

enum class EInvalidateWidgetReason : uint8
{
	None = 0,
	// Each reason has its own bit, so several can be combined in one value.
	Layout = 1 << 0,
	Paint = 1 << 1,
	Volatility = 1 << 2,
	ChildOrder = 1 << 3,
	RenderTransform = 1 << 4,
	Visibility = 1 << 5,
	AttributeRegistration = 1 << 6,
	// 1 << 7 is 128, the top bit of a uint8, so another single-bit reason would need a wider
	// underlying type.
	Prepass = 1 << 7,
	// Inside the braces the enumerators still have their integer type, so | works without an
	// operator for the enum: 2 | 4 gives 6 here and 1 | 4 gives 5 below.
	PaintAndVolatility = Paint | Volatility,
	LayoutAndVolatility = Layout | Volatility
};

// The base of every widget. A frame asks each widget for its desired size bottom-up (SlatePrepass, which
// re-reads bound attributes), then arranges and paints top-down; input is routed along the path of widgets
// under the pointer, or from the focused widget up to the window, until a handler replies Handled.
class SWidget : public TSharedFromThis<SWidget>
{
public:
	virtual ~SWidget();
	// Widgets are told apart by address, and a copy would carry the same parent pointer and
	// metadata under a second identity.
	SWidget(const SWidget&) = delete;
	SWidget& operator=(const SWidget&) = delete;

	// Applies the arguments every widget accepts (visibility, enabled state, tool tip, tag, metadata).
	void SWidgetConstruct(const FSlateBaseNamedArgs& Args);

	// Layout.
	void SlatePrepass(float InLayoutScaleMultiplier = 1.0f);
	// The size stored by the last prepass, not computed on demand; before the first one it is (0,
	// 0).
	FVector2D GetDesiredSize() const { return DesiredSize; }
	void ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const;
	virtual FChildren* GetChildren() = 0;
	// Falls back to GetChildren; a widget that keeps some children out of the ordinary list can
	// override this to report them too.
	virtual FChildren* GetAllChildren() { return GetChildren(); }
	virtual float GetRelativeLayoutScale(int32 ChildIndex, float LayoutScaleMultiplier) const { return 1.0f; }

	// Painting: ticks the widget with the geometry it is painted at, remembers that geometry and draws.
	int32 Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const;
	virtual void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) {}

	// Input. Every handler leaves the event to its parent unless it replies Handled.
	virtual FReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) { return FReply::Unhandled(); }
	virtual void OnFocusLost(const FFocusEvent& InFocusEvent) {}
	virtual FReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) { return FReply::Unhandled(); }
	virtual FReply OnPreviewKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FReply::Unhandled(); }
	virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FReply::Unhandled(); }
	virtual FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FReply::Unhandled(); }
	virtual FReply OnPreviewMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	// An override that neither calls this version nor SetHover leaves bIsHovered false, so
	// IsHovered would not notice the pointer.
	virtual void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { bIsHovered = true; }
	// The counterpart of OnMouseEnter: an override that skips it leaves the widget marked as
	// hovered after the pointer has gone.
	virtual void OnMouseLeave(const FPointerEvent& MouseEvent) { bIsHovered = false; }
	virtual FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnDragDetected(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual void OnDragEnter(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) {}
	virtual void OnDragLeave(const FDragDropEvent& DragDropEvent) {}
	virtual FReply OnDragOver(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) { return FReply::Unhandled(); }
	virtual FReply OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) { return FReply::Unhandled(); }
	virtual void OnMouseCaptureLost() {}
	// Focus is opt-in: a widget type that wants keyboard input has to override this.
	virtual bool SupportsKeyboardFocus() const { return false; }
	virtual bool IsInteractable() const { return false; }
	// An unset optional means the widget has no opinion, which differs from false, an explicit
	// wish not to show focus.
	virtual TOptional<bool> OnQueryShowFocus(const EFocusCause InFocusCause) const { return TOptional<bool>(); }

	bool HasKeyboardFocus() const;
	// Gives the same answer as HasKeyboardFocus, so focus is not told apart by user.
	bool HasAnyUserFocus() const { return HasKeyboardFocus(); }
	bool HasFocusedDescendants() const;
	bool HasMouseCapture() const;
	// Virtual, so a subclass can derive hover from something other than the flag kept by the enter
	// and leave handlers.
	virtual bool IsHovered() const { return bIsHovered; }
	bool IsDirectlyHovered() const;

	// Attributes every widget has.
	void SetVisibility(TAttribute<EVisibility> InVisibility) { Visibility = InVisibility; }
	EVisibility GetVisibility() const { return Visibility.Get(); }
	void SetEnabled(TAttribute<bool> InEnabledState) { EnabledState = InEnabledState; }
	// Covers only this widget's own setting; ShouldBeEnabled adds the state of the parent.
	bool IsEnabled() const { return EnabledState.Get(); }
	void SetToolTipText(const TAttribute<FText>& ToolTipText);
	// Wraps the fixed text in an attribute and forwards it to the overload above, so both take the
	// same path.
	void SetToolTipText(const FText& InToolTipText) { SetToolTipText(TAttribute<FText>(InToolTipText)); }
	void SetToolTip(const TSharedPtr<IToolTip>& InToolTip) { ToolTip = InToolTip; }
	// Virtual and non-const, so a subclass can create its tool tip when first asked. Null means
	// there is none.
	virtual TSharedPtr<IToolTip> GetToolTip() { return ToolTip; }
	virtual void OnToolTipClosing() {}
	void SetCursor(const TAttribute<TOptional<EMouseCursor::Type>>& InCursor) { Cursor = InCursor; }
	// An unset optional means the widget asks for no particular cursor.
	TOptional<EMouseCursor::Type> GetCursor() const { return Cursor.Get(); }
	void SetRenderOpacity(float InOpacity) { RenderOpacity = InOpacity; }
	float GetRenderOpacity() const { return RenderOpacity; }
	void SetTag(FName InTag) { Tag = InTag; }
	FName GetTag() const { return Tag; }
	void SetClipping(EWidgetClipping InClipping) { Clipping = InClipping; }
	EWidgetClipping GetClipping() const { return Clipping; }
	void SetCanTick(bool bInCanTick) { bCanTick = bInCanTick; }
	bool GetCanTick() const { return bCanTick; }

	// Entries are appended without a check for duplicates, so several of the same type can coexist
	// and their order is the order of addition.
	void AddMetadata(const TSharedRef<ISlateMetaData>& AddMe) { MetaData.Add(AddMe); }
	template <typename MetaDataType>
	TSharedPtr<MetaDataType> GetMetaData() const
	{
		// The search runs in order of addition, so with two entries of the same type the earlier
		// one is returned.
		for (const TSharedRef<ISlateMetaData>& Entry : MetaData)
		{
			if (Entry->IsOfType<MetaDataType>())
			{
				// The static cast does no check of its own; the IsOfType test just above is what
				// makes it valid.
				return StaticCastSharedRef<MetaDataType>(Entry);
			}
		}
		return nullptr;
	}
	// Collects every match in order of addition where GetMetaData stops at the first, and returns
	// an empty array rather than null when there is none.
	template <typename MetaDataType>
	TArray<TSharedRef<MetaDataType>> GetAllMetaData() const
	{
		TArray<TSharedRef<MetaDataType>> Found;
		for (const TSharedRef<ISlateMetaData>& Entry : MetaData)
		{
			if (Entry->IsOfType<MetaDataType>())
			{
				Found.Add(StaticCastSharedRef<MetaDataType>(Entry));
			}
		}
		return Found;
	}

	FName GetType() const { return TypeOfWidget; }
	FString GetTypeAsString() const { return TypeOfWidget.ToString(); }
	virtual FString ToString() const;
	FString GetReadableLocation() const { return CreatedInLocation; }

	// The geometry of the last layout or paint pass (window pixels).
	const FGeometry& GetCachedGeometry() const { return PersistentGeometry; }
	// Tick space and paint space share one stored geometry here, so both getters return the same
	// object as GetCachedGeometry.
	const FGeometry& GetTickSpaceGeometry() const { return PersistentGeometry; }
	const FGeometry& GetPaintSpaceGeometry() const { return PersistentGeometry; }
	// Const although it stores a value, so that const passes such as Paint can record geometry;
	// PersistentGeometry is mutable for this.
	void SetCachedGeometry(const FGeometry& InGeometry) const { PersistentGeometry = InGeometry; }

	// Null when no parent was assigned or when the parent has been destroyed.
	TSharedPtr<SWidget> GetParentWidget() const { return ParentWidgetPtr.Pin(); }
	// Only records the link upwards; it does not add this widget to the parent's children.
	void AssignParentWidget(TSharedPtr<SWidget> InParent) { ParentWidgetPtr = InParent; }
	bool ConditionallyDetatchParentWidget(SWidget* InExpectedParent);
	bool IsParentValid() const { return ParentWidgetPtr.IsValid(); }

	// The stand-in lays out and paints every frame, so an invalidation only needs to be remembered.
	void Invalidate(EInvalidateWidgetReason InvalidateReason) { LastInvalidateReason = InvalidateReason; }
	void MarkPrepassAsDirty() {}
	// Agrees with MarkPrepassAsDirty being empty: as every widget reports that it needs a prepass,
	// there is no dirty state to track.
	bool NeedsPrepass() const { return true; }

	// Bookkeeping set by SNew.
	void SetDebugInfo(const ANSICHAR* InType, const ANSICHAR* InFile, int32 OnLine);

protected:
	SWidget();

	// Expected to give the size the widget wants before any allotted space is known, so it has no
	// geometry to consult.
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const = 0;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const = 0;
	// Returns the highest layer it drew on, so that whatever is painted next can be placed above
	// it.
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const = 0;
	// DesiredSize is private, so a subclass that overrides this can store a size only by calling
	// this base version.
	virtual void CacheDesiredSize(float InLayoutScaleMultiplier);
	// A disabled parent wins: with bParentEnabled false the result is false even if the widget's
	// own state is true, and EnabledState is then not evaluated.
	bool ShouldBeEnabled(bool bParentEnabled) const { return bParentEnabled && IsEnabled(); }
	void SetHover(bool bInHovered) { bIsHovered = bInHovered; }

	TAttribute<bool> EnabledState = true;
	TAttribute<EVisibility> Visibility = EVisibility::Visible;
	TAttribute<TOptional<EMouseCursor::Type>> Cursor;
	TSharedPtr<IToolTip> ToolTip;
	float RenderOpacity = 1.0f;
	bool bIsHovered = false;
	bool bCanTick = true;
	bool bCanSupportFocus = true;
	bool bCanHaveChildren = true;
	EWidgetClipping Clipping = EWidgetClipping::Inherit;

private:
	// Lets the application reach the private and protected state directly, so changes to these
	// members may affect it as well.
	friend class FSlateApplication;

	FVector2D DesiredSize = FVector2D(0, 0);
	// Mutable because painting is a const operation that still has to remember where the widget
	// was drawn.
	mutable FGeometry PersistentGeometry;
	// Weak on purpose of ownership: a strong pointer back to a parent that owns this widget would
	// form a cycle, and neither would be freed.
	TWeakPtr<SWidget> ParentWidgetPtr;
	TArray<TSharedRef<ISlateMetaData>> MetaData;
	FName TypeOfWidget;
	FName Tag;
	FString CreatedInLocation;
	// Holds just the latest reason, not a union: Layout followed by Paint leaves Paint.
	EInvalidateWidgetReason LastInvalidateReason = EInvalidateWidgetReason::None;
};

// Widgets are compared by identity in containers.
inline uint32 GetTypeHash(const SWidget& Widget) { return GetTypeHash((const void*)&Widget); }

namespace UE::Slate
{
	// Places one child in an area along one axis by its alignment; returns offset and size.
	struct FAlignmentArrangeResult
	{
		// Both values run along the axis that was asked for: x and width for one orientation, y
		// and height for the other.
		float Offset = 0.0f;
		float Size = 0.0f;
	};
	// Handles a single axis, so placing a child in a two-dimensional area takes one call per
	// orientation, each with its own alignment.
	FAlignmentArrangeResult AlignChild(EOrientation Orientation, float AllottedSize, float ChildDesiredSize, const FMargin& Padding, int32 Alignment, bool bClampToParent = true);
	// Arranges a basic layout slot's child (padding and both alignments) into the geometry.
	void ArrangeSingleChild(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren, const FBasicLayoutSlot& ChildSlot, const TAttribute<FVector2D>& ContentScale = FVector2D(1.0, 1.0));
}
