#pragma once

#include "Components/ActorComponent.h"
#include "Engine/EngineTypes.h"

// A component with a place in the world. Attachment is not modelled: every scene component's relative transform
// is its world transform (the stand-in's actors carry one root component).
class USceneComponent : public UActorComponent
{
	DECLARE_STANDIN_CLASS(USceneComponent, UActorComponent)

public:
	EComponentMobility::Type Mobility = EComponentMobility::Static;

	void SetMobility(EComponentMobility::Type NewMobility) { Mobility = NewMobility; }
	EComponentMobility::Type GetMobility() const { return Mobility; }

	const FTransform& GetComponentTransform() const { return ComponentToWorld; }
	FVector GetComponentLocation() const { return ComponentToWorld.GetLocation(); }
	FRotator GetComponentRotation() const { return ComponentToWorld.Rotator(); }
	FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
	FVector GetRelativeLocation() const { return GetComponentLocation(); }

	void SetWorldLocation(const FVector& NewLocation) { ComponentToWorld.SetLocation(NewLocation); }
	void SetWorldRotation(const FRotator& NewRotation) { ComponentToWorld.SetRotation(NewRotation.Quaternion()); }
	void SetWorldScale3D(const FVector& NewScale) { ComponentToWorld.SetScale3D(NewScale); }
	void SetWorldTransform(const FTransform& NewTransform) { ComponentToWorld = NewTransform; }
	void SetRelativeLocation(const FVector& NewLocation) { SetWorldLocation(NewLocation); }

private:
	FTransform ComponentToWorld;
};
