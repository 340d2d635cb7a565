#pragma once

#include "CoreMinimal.h"
#include "Components/SceneComponent.h"
#include "Engine/EngineTypes.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

class ULevel;
class UActorComponent;
struct FHitResult;

// An object placed in a level: its outer is the level, its components are its subobjects, and its place in the
// world is the transform of its root component.
class AActor : public UObject
{
	DECLARE_STANDIN_CLASS(AActor, UObject)

public:
	UWorld* GetWorld() const override;
	ULevel* GetLevel() const;

	USceneComponent* GetRootComponent() const { return RootComponent; }
	bool SetRootComponent(USceneComponent* NewRootComponent);

	// The components this actor owns (not those of child actors), in creation order.
	void GetComponents(TArray<UActorComponent*>& OutComponents, bool bIncludeFromChildActors = false) const;
	template <typename T>
	void GetComponents(TArray<T*>& OutComponents, bool bIncludeFromChildActors = false) const;
	template <typename T>
	T* FindComponentByClass() const;
	// Called by components made with this actor as their outer; the engine registers them the same way.
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);

	FVector GetActorLocation() const;
	FRotator GetActorRotation() const;
	FVector GetActorScale3D() const;
	FTransform GetActorTransform() const;
	// The stand-in never sweeps (it has no physics scene): the actor is moved and true returned.
	bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
	bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	void SetActorScale3D(const FVector& NewScale3D);

	void SetActorEnableCollision(bool bNewActorEnableCollision) { bActorEnableCollision = bNewActorEnableCollision; }
	bool GetActorEnableCollision() const { return bActorEnableCollision; }

	// Runs the construction scripts of the actor's Blueprint classes, parents' first, which make the components
	// their templates describe; the root component lands at Transform. Spawning calls it.
	bool ExecuteConstruction(const FTransform& Transform);

	// Removes the actor from its world (see UWorld::DestroyActor); false when it has no world.
	bool Destroy(bool bNetForce = false, bool bShouldModifyLevel = true);
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }

	// The editor's label: the object name until one is set.
	const FString& GetActorLabel(bool bCreateIfNone = true) const;
	void SetActorLabel(const FString& NewActorLabel, bool bMarkDirty = true);

private:
	friend class UWorld;

	TObjectPtr<USceneComponent> RootComponent;
	TArray<UActorComponent*> OwnedComponents;
	mutable FString ActorLabel;
	bool bActorEnableCollision = true;
	bool bActorIsBeingDestroyed = false;
};

template <typename T>
void AActor::GetComponents(TArray<T*>& OutComponents, bool bIncludeFromChildActors) const
{
	OutComponents.Reset();
	for (UActorComponent* Component : OwnedComponents)
	{
		if (T* Typed = Cast<T>(Component))
		{
			OutComponents.Add(Typed);
		}
	}
}

template <typename T>
T* AActor::FindComponentByClass() const
{
	for (UActorComponent* Component : OwnedComponents)
	{
		if (T* Typed = Cast<T>(Component))
		{
			return Typed;
		}
	}
	return nullptr;
}
