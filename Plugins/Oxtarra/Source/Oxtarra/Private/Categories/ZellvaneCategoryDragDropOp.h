#pragma once

#include "CoreMinimal.h"
#include "DragAndDrop/DecoratedDragDropOp.h"

// A category row being dragged onto another row (or onto "全部") to move the category there. It holds a copy of
// the path only, so a tree rebuilt during the drag cannot leave it pointing at a dead item.
class OXTARRA_API FZellvaneCategoryDragDropOp : public FDecoratedDragDropOp
{
public:
	static const FString& GetTypeId();

	~FZellvaneCategoryDragDropOp() override;
	TSharedPtr<SWidget> GetDefaultDecorator() const override;
	bool IsOfTypeImpl(const FString& Type) const override;

	FString CategoryPath;
};
