/*
 * Blueprint assets as objects: the base holds the generated class, UBlueprint adds the parent
 * class and overrides the tag, save and load hooks.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

class UBlueprintCore : public UObject
{
	DECLARE_STANDIN_CLASS(UBlueprintCore, UObject)

public:
	/* Starts null, as does ParentClass, so callers check before use. */
	UClass* GeneratedClass = nullptr;
};

class UBlueprint : public UBlueprintCore
{
	DECLARE_STANDIN_CLASS(UBlueprint, UBlueprintCore)

public:
	UClass* ParentClass = nullptr;

	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;
};

class UBlueprintGeneratedClass : public UClass
{
	DECLARE_STANDIN_CLASS(UBlueprintGeneratedClass, UClass)
};
