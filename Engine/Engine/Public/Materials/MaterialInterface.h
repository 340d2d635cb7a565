#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class UMaterial;
class UTexture;

// What meshes reference as their materials: a material or an instance of one.
class UMaterialInterface : public UObject
{
	DECLARE_STANDIN_CLASS(UMaterialInterface, UObject)

public:
	// The material at the root of the instance chain; null for a foreign instance whose parent is not loaded.
	virtual UMaterial* GetMaterial() { return nullptr; }
	// The colour a preview shades with: the material's base colour, or the instance's override.
	virtual FLinearColor GetBaseColor() const { return FLinearColor(0.5f, 0.5f, 0.5f, 1.0f); }
	// The textures the material samples.
	virtual void GetUsedTextures(TArray<UTexture*>& OutTextures) const {}
};
