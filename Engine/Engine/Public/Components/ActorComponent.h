#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class AActor;

// A part of an actor. Components are subobjects of their actor (their outer), as the engine makes them.
class UActorComponent : public UObject
{
	DECLARE_STANDIN_CLASS(UActorComponent, UObject)

public:
	AActor* GetOwner() const;
	UWorld* GetWorld() const override;
	// A component made with an actor as its outer joins that actor's components.
	void PostInitProperties() override;

	// Registration is the component's link to the world's scene; the stand-in's scene is the actor list itself,
	// so a component is registered from creation until destroyed.
	bool IsRegistered() const { return bRegistered && !IsGarbage(); }
	void RegisterComponent() { bRegistered = true; }
	void UnregisterComponent() { bRegistered = false; }
	// Detaches the component from its owner and marks it as garbage.
	virtual void DestroyComponent(bool bPromoteChildren = false);
	bool IsBeingDestroyed() const { return bIsBeingDestroyed; }

private:
	bool bRegistered = true;
	bool bIsBeingDestroyed = false;
};
