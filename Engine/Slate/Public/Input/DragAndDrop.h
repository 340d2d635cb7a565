#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Input/Events.h"

class SWidget;
class SWindow;

// Content being dragged. Operations identify their type by a name, as the engine's DRAG_DROP_OPERATOR_TYPE does.
// Construct() builds the cursor decorator (a window of type CursorDecorator holding GetDefaultDecorator) that
// follows the pointer while the application routes the drag; the base OnDrop takes it down again.
class FDragDropOperation : public TSharedFromThis<FDragDropOperation>
{
public:
	FDragDropOperation() = default;
	virtual ~FDragDropOperation();

	static FString GetTypeId() { return TEXT("FDragDropOperation"); }
	virtual bool IsOfTypeImpl(const FString& Type) const { return Type == GetTypeId(); }
	template <typename Type>
	bool IsOfType() const { return IsOfTypeImpl(Type::GetTypeId()); }

	virtual TSharedPtr<SWidget> GetDefaultDecorator() const { return nullptr; }
	// Called once when the drag ends: after a drop (handled or not) and after a cancel.
	virtual void OnDrop(bool bDropWasHandled, const FPointerEvent& MouseEvent);
	// Called for every pointer move while the drag lasts; moves the decorator under the pointer.
	virtual void OnDragged(const class FDragDropEvent& DragDropEvent);
	virtual void Construct();
	virtual void SetDecoratorVisibility(bool bVisible);
	virtual FVector2D GetDecoratorPosition() const;
	virtual bool IsWindowlessOperation() const { return !bCreateNewWindow; }

protected:
	void DestroyCursorDecoratorWindow();

	TSharedPtr<SWindow> CursorDecoratorWindow;
	// The decorator's top-left corner relative to the pointer.
	FVector2D DecoratorOffsetFromCursor = FVector2D(0.0, 0.0);
	bool bCreateNewWindow = true;
};

#define DRAG_DROP_OPERATOR_TYPE(TYPE, BASE) \
	static FString GetTypeId() { return TEXT(#TYPE); } \
	virtual bool IsOfTypeImpl(const FString& Type) const override { return GetTypeId() == Type || BASE::IsOfTypeImpl(Type); }

class FDragDropEvent : public FPointerEvent
{
public:
	FDragDropEvent(const FPointerEvent& InMouseEvent, const TSharedPtr<FDragDropOperation>& InContent) : FPointerEvent(InMouseEvent), Content(InContent) {}

	template <typename OperationType>
	TSharedPtr<OperationType> GetOperationAs() const
	{
		if (Content.IsValid() && Content->IsOfType<OperationType>())
		{
			return StaticCastSharedPtr<OperationType>(Content);
		}
		return nullptr;
	}
	TSharedPtr<FDragDropOperation> GetOperation() const { return Content; }

private:
	TSharedPtr<FDragDropOperation> Content;
};
