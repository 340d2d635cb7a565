#pragma once

#include "CoreMinimal.h"
#include "Input/Events.h"

class SWidget;

// Content being dragged. Operations identify their type by a name, as the engine's DRAG_DROP_OPERATOR_TYPE does.
class FDragDropOperation : public TSharedFromThis<FDragDropOperation>
{
public:
	FDragDropOperation() = default;
	virtual ~FDragDropOperation() = default;

	static FString GetTypeId() { return TEXT("FDragDropOperation"); }
	virtual bool IsOfTypeImpl(const FString& Type) const { return Type == GetTypeId(); }
	template <typename Type>
	bool IsOfType() const { return IsOfTypeImpl(Type::GetTypeId()); }

	virtual TSharedPtr<SWidget> GetDefaultDecorator() const { return nullptr; }
	virtual void OnDrop(bool bDropWasHandled, const FPointerEvent& MouseEvent) {}
	virtual void OnDragged(const class FDragDropEvent& DragDropEvent) {}
	virtual void Construct() {}
	bool IsWindowlessOperation() const { return true; }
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
