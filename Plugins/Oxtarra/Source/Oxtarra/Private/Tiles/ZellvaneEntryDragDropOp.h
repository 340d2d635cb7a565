#pragma once

#include "CoreMinimal.h"
#include "Input/DragAndDrop.h"
#include "ZellvaneTypes.h"

// A drag of one library entry by itself, without the asset-drag behaviour of a tile drag.
class FZellvaneEntryDragDropOp : public FDragDropOperation
{
public:
	static FString GetTypeId() { return TEXT("FZellvaneEntryDragDropOp"); }

	~FZellvaneEntryDragDropOp() override;
	TSharedPtr<SWidget> GetDefaultDecorator() const override;
	bool IsOfTypeImpl(const FString& Type) const override { return Type == GetTypeId(); }

	FZellvaneEntryPtr Entry;
};
