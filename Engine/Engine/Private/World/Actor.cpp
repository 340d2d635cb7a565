/*
 * Gives actors their place in a level, their component list and their transform. An actor holds no
 * transform of its own: getters and setters pass through to the root component, and without a root
 * the getters return neutral values while the setters change nothing. Components enter and leave
 * the list through AddOwnedComponent and RemoveOwnedComponent, which they call themselves as they
 * are initialised and destroyed. The level is found along the outer chain, and the world through
 * that level.
 */
#include "GameFramework/Actor.h"

#include "Components/ActorComponent.h"
#include "Engine/Level.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_STANDIN_CLASS(AActor, "/Script/Engine.Actor")
IMPLEMENT_STANDIN_CLASS(AStaticMeshActor, "/Script/Engine.StaticMeshActor")

UWorld* AActor::GetWorld() const
{
	const ULevel* Level = GetLevel();
	return Level ? Level->OwningWorld.Get() : nullptr;
}

ULevel* AActor::GetLevel() const
{
	return GetTypedOuter<ULevel>();
}

bool AActor::SetRootComponent(USceneComponent* NewRootComponent)
{
	// The root must be owned by this actor. Null is accepted and clears the root.
	if (NewRootComponent && NewRootComponent->GetOwner() != this)
	{
		return false;
	}
	RootComponent = NewRootComponent;
	return true;
}

void AActor::GetComponents(TArray<UActorComponent*>& OutComponents, bool bIncludeFromChildActors) const
{
	// Replaces whatever the caller's array held; it does not append.
	OutComponents = OwnedComponents;
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
	OwnedComponents.AddUnique(Component);
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
	OwnedComponents.Remove(Component);
	// Dropping the root as well keeps the transform functions from reaching a removed component.
	if (RootComponent.Get() == Component)
	{
		RootComponent = nullptr;
	}
}

FVector AActor::GetActorLocation() const
{
	return RootComponent ? RootComponent->GetComponentLocation() : FVector(0, 0, 0);
}

FRotator AActor::GetActorRotation() const
{
	return RootComponent ? RootComponent->GetComponentRotation() : FRotator(0, 0, 0);
}

FVector AActor::GetActorScale3D() const
{
	// The neutral scale is one, not zero.
	return RootComponent ? RootComponent->GetComponentScale() : FVector(1, 1, 1);
}

FTransform AActor::GetActorTransform() const
{
	return RootComponent ? RootComponent->GetComponentTransform() : FTransform();
}

bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (!RootComponent)
	{
		return false;
	}
	// Takes a world location; the root converts it to a relative one if it is attached.
	RootComponent->SetWorldLocation(NewLocation);
	return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport)
{
	if (!RootComponent)
	{
		return false;
	}
	RootComponent->SetWorldRotation(NewRotation);
	return true;
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	if (!RootComponent)
	{
		return false;
	}
	RootComponent->SetWorldTransform(NewTransform);
	return true;
}

void AActor::SetActorScale3D(const FVector& NewScale3D)
{
	if (RootComponent)
	{
		RootComponent->SetWorldScale3D(NewScale3D);
	}
}

bool AActor::Destroy(bool bNetForce, bool bShouldModifyLevel)
{
	UWorld* World = GetWorld();
	// The world does the removal, so an actor outside a world cannot be destroyed this way and
	// gets false.
	return World && World->DestroyActor(this, bNetForce, bShouldModifyLevel);
}

const FString& AActor::GetActorLabel(bool bCreateIfNone) const
{
	if (ActorLabel.IsEmpty() && bCreateIfNone)
	{
		// The name is stored as the label on first request, so later calls return this same text
		// even if the object's name changes.
		ActorLabel = GetName();
	}
	return ActorLabel;
}

void AActor::SetActorLabel(const FString& NewActorLabel, bool bMarkDirty)
{
	ActorLabel = NewActorLabel;
	if (bMarkDirty)
	{
		MarkPackageDirty();
	}
}

void AStaticMeshActor::PostInitProperties()
{
	Super::PostInitProperties();
	// Creating the component with this actor as outer makes it the owner, which SetRootComponent
	// requires. A transient actor passes that flag on to its component.
	StaticMeshComponent = NewObject<UStaticMeshComponent>(this, FName(TEXT("StaticMeshComponent0")), GetFlags() & RF_Transient);
	SetRootComponent(StaticMeshComponent);
}

void AStaticMeshActor::SetMobility(EComponentMobility::Type InMobility)
{
	if (StaticMeshComponent)
	{
		StaticMeshComponent->SetMobility(InMobility);
	}
}
