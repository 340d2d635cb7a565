#pragma once

#include "Components/ActorComponent.h"
#include "Engine/EngineTypes.h"

// A component with a place in the world. A component attached to another keeps its relative transform and moves
// with its parent: its world transform is its relative one applied in the parent's world transform. A component
// without a parent (an actor's root) has its relative transform as its world transform.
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

	const FTransform& GetRelativeTransform() const { return RelativeTransform; }
	FVector GetRelativeLocation() const { return RelativeTransform.GetLocation(); }
	FRotator GetRelativeRotation() const { return RelativeTransform.Rotator(); }
	FVector GetRelativeScale3D() const { return RelativeTransform.GetScale3D(); }
	void SetRelativeTransform(const FTransform& NewTransform);
	void SetRelativeLocation(const FVector& NewLocation);
	void SetRelativeRotation(const FRotator& NewRotation);
	void SetRelativeScale3D(const FVector& NewScale);

	void SetWorldTransform(const FTransform& NewTransform);
	void SetWorldLocation(const FVector& NewLocation);
	void SetWorldRotation(const FRotator& NewRotation);
	void SetWorldScale3D(const FVector& NewScale);

	// Before registration, as a constructor or a construction script sets a component up: the relative transform
	// stays and the world transform follows the parent.
	void SetupAttachment(USceneComponent* InParent);
	USceneComponent* GetAttachParent() const { return AttachParent; }
	const TArray<USceneComponent*>& GetAttachChildren() const { return AttachChildren; }

	// Leaves its parent, and its children leave it, before it goes.
	void DestroyComponent(bool bPromoteChildren = false) override;

	// A template's settings as a saved Blueprint keeps them, and a component made from the template takes them.
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;

private:
	void UpdateComponentToWorld();
	void DetachFromParent();

	FTransform RelativeTransform;
	FTransform ComponentToWorld;
	USceneComponent* AttachParent = nullptr;
	TArray<USceneComponent*> AttachChildren;
};
