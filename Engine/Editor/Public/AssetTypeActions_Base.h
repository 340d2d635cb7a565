/*
 * Gives asset type actions an opaque mid-grey colour unless a subclass overrides it.
 */
#pragma once

#include "CoreMinimal.h"
#include "IAssetTypeActions.h"

class FAssetTypeActions_Base : public IAssetTypeActions
{
public:
	FColor GetTypeColor() const override { return FColor(127, 127, 127); }
};
