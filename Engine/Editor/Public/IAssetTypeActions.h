#pragma once

#include "CoreMinimal.h"

class UClass;

// What the editor knows about one asset class: its name and its colour in the Content Browser.
class IAssetTypeActions
{
public:
	virtual ~IAssetTypeActions() = default;

	virtual FText GetName() const = 0;
	virtual UClass* GetSupportedClass() const = 0;
	virtual FColor GetTypeColor() const = 0;
	virtual uint32 GetCategories() { return 0; }
};
