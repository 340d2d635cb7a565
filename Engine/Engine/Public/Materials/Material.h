/*
 * The end of a material instance chain: GetMaterial returns the object itself and GetBaseColor its
 * own BaseColor, where the base class answers null and a fixed grey.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Materials/MaterialInterface.h"

class UTexture;

class UMaterial : public UMaterialInterface
{
	DECLARE_STANDIN_CLASS(UMaterial, UMaterialInterface)

public:
	FLinearColor BaseColor = FLinearColor(0.5f, 0.5f, 0.5f, 1.0f);
	EBlendMode BlendMode = BLEND_Opaque;
	bool bUsedWithSkeletalMesh = false;

	UMaterial* GetMaterial() override { return this; }
	FLinearColor GetBaseColor() const override { return BaseColor; }
	void GetUsedTextures(TArray<UTexture*>& OutTextures) const override;
	void SetTextures(const TArray<UTexture*>& InTextures);

	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;
	void GetStandInReferences(TArray<const UObject*>& OutObjects) const override;

private:
	/* Both lists are mutable, so const methods such as GetUsedTextures are able to change them. */
	mutable TArray<UTexture*> Textures;
	mutable TArray<FString> PendingTexturePaths;
};
