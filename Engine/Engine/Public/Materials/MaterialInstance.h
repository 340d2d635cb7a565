/*
 * A material that refers to a parent for what it does not set itself, with an optional colour of
 * its own.
 */
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"

class UMaterialInstance : public UMaterialInterface
{
	DECLARE_STANDIN_CLASS(UMaterialInstance, UMaterialInterface)

public:
	// Null until a parent is set, and may be another instance, so a chain can be several steps
	// long.
	UMaterialInterface* Parent = nullptr;
	// An override of the parent's base colour, when the instance sets one.
	TOptional<FLinearColor> BaseColorOverride;

	UMaterialInterface* GetParent() const;
	UMaterial* GetMaterial() override;
	FLinearColor GetBaseColor() const override;
	void GetUsedTextures(TArray<UTexture*>& OutTextures) const override;

	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;
	void GetStandInReferences(TArray<const UObject*>& OutObjects) const override;

private:
	FString PendingParentPath;
};
