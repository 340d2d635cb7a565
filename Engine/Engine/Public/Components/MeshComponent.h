#pragma once

#include "Components/PrimitiveComponent.h"
#include "UObject/ObjectPtr.h"

// A component that draws a mesh asset: its materials are the asset's, except in the slots overridden here.
class UMeshComponent : public UPrimitiveComponent
{
	DECLARE_STANDIN_CLASS(UMeshComponent, UPrimitiveComponent)

public:
	TArray<TObjectPtr<UMaterialInterface>> OverrideMaterials;

	UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
	TArray<UMaterialInterface*> GetMaterials() const;
	void EmptyOverrideMaterials() { OverrideMaterials.Reset(); }
};
