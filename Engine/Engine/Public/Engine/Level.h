#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

class AActor;

// A world's collection of actors. As in the engine, destroying an actor leaves a null slot in Actors, so
// callers skip null entries.
class ULevel : public UObject
{
	DECLARE_STANDIN_CLASS(ULevel, UObject)

public:
	TArray<TObjectPtr<AActor>> Actors;
	TObjectPtr<UWorld> OwningWorld;

	UWorld* GetWorld() const override { return OwningWorld; }
	bool IsPersistentLevel() const;
};
