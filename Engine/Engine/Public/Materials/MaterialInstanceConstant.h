/*
 * Adds a parent setter, which stores the pointer as given and leaves BaseColorOverride alone.
 */
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInstance.h"

class UMaterialInstanceConstant : public UMaterialInstance
{
	DECLARE_STANDIN_CLASS(UMaterialInstanceConstant, UMaterialInstance)

public:
	void SetParentEditorOnly(UMaterialInterface* NewParent) { Parent = NewParent; }
};
