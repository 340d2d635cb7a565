#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

// A map as an asset (a .umap package's main object). Levels and actors are added by the editor's world files.
class UWorld : public UObject
{
	DECLARE_STANDIN_CLASS(UWorld, UObject)

public:
	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
};
