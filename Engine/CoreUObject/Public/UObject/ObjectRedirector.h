#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

// What a renamed or moved asset leaves behind: it points at the object's new place.
class UObjectRedirector : public UObject
{
	DECLARE_STANDIN_CLASS(UObjectRedirector, UObject)

public:
	UObject* DestinationObject = nullptr;

	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;
	void GetStandInReferences(TArray<const UObject*>& OutObjects) const override;

private:
	// The destination's path as loaded, resolved when first asked.
	FString DestinationPath;
};
