/*
 * Ties components to their actors, keeps the transform hierarchy of scene components, and saves
 * and loads their state. The relative transform is the source value and ComponentToWorld is a
 * cache derived from it and the parent; the transform setters end in SetRelativeTransform, which
 * refreshes that cache for the component and everything attached below it. Attachment is kept on
 * both sides, as a parent pointer and a child list that must change together. Mesh components add
 * material slots, where a component's override wins over the mesh's own material.
 */
#include "Components/ActorComponent.h"
#include "Components/MeshComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "GameFramework/Actor.h"
#include "Materials/MaterialInterface.h"
#include "StandInAssetHelpers.h"
#include "UObject/StandInExportData.h"

IMPLEMENT_STANDIN_CLASS(UActorComponent, "/Script/Engine.ActorComponent")
IMPLEMENT_STANDIN_CLASS(USceneComponent, "/Script/Engine.SceneComponent")
IMPLEMENT_STANDIN_CLASS(UPrimitiveComponent, "/Script/Engine.PrimitiveComponent")
IMPLEMENT_STANDIN_CLASS(UMeshComponent, "/Script/Engine.MeshComponent")
IMPLEMENT_STANDIN_CLASS(UStaticMeshComponent, "/Script/Engine.StaticMeshComponent")
IMPLEMENT_STANDIN_CLASS(USkeletalMeshComponent, "/Script/Engine.SkeletalMeshComponent")

AActor* UActorComponent::GetOwner() const
{
	return GetTypedOuter<AActor>();
}

UWorld* UActorComponent::GetWorld() const
{
	const AActor* Owner = GetOwner();
	return Owner ? Owner->GetWorld() : nullptr;
}

void UActorComponent::PostInitProperties()
{
	Super::PostInitProperties();
	if (AActor* Owner = GetOwner())
	{
		// Registers with the owner at initialisation, which is how a new component gets into the
		// actor's list. One created outside an actor is skipped.
		Owner->AddOwnedComponent(this);
	}
}

void UActorComponent::DestroyComponent(bool bPromoteChildren)
{
	// The flag is set before anything else happens, so a second or nested call returns at once.
	if (bIsBeingDestroyed)
	{
		return;
	}
	bIsBeingDestroyed = true;
	bRegistered = false;
	if (AActor* Owner = GetOwner())
	{
		// Leaves the owner's list before being marked as garbage, so the actor does not go on
		// listing a dead component.
		Owner->RemoveOwnedComponent(this);
	}
	MarkAsGarbage();
}

// Scene components.

namespace
{
	namespace ComponentKeys = UE::StandIn::AssetDataKeys;

	// Needs exactly three floats. Otherwise it returns false and leaves Out untouched, and the
	// caller keeps its default.
	bool ReadComponentVector(const FStandInExportData& In, const TCHAR* Key, FVector& Out)
	{
		const TArray<float>* Values = In.GetFloats(Key);
		if (!Values || Values->Num() != 3)
		{
			return false;
		}
		Out = FVector((*Values)[0], (*Values)[1], (*Values)[2]);
		return true;
	}

	void WriteComponentVector(FStandInExportData& Out, const TCHAR* Key, const FVector& Value)
	{
		// Values are narrowed to float, so a large coordinate can be rounded: 16,777,217 is stored
		// as 16,777,216.
		Out.SetFloats(Key, {(float)Value.X, (float)Value.Y, (float)Value.Z});
	}
}

// The relative transform must change together with the cached world transforms; setting the field
// alone would leave this component and its children at their old place.
void USceneComponent::SetRelativeTransform(const FTransform& NewTransform)
{
	RelativeTransform = NewTransform;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeLocation(const FVector& NewLocation)
{
	// Changes one part of a copy, so rotation and scale carry over unchanged.
	FTransform Transform = RelativeTransform;
	Transform.SetLocation(NewLocation);
	SetRelativeTransform(Transform);
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation)
{
	FTransform Transform = RelativeTransform;
	Transform.SetRotation(NewRotation.Quaternion());
	SetRelativeTransform(Transform);
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale)
{
	FTransform Transform = RelativeTransform;
	Transform.SetScale3D(NewScale);
	SetRelativeTransform(Transform);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform)
{
	// World is relative times parent, so the inverse of the parent gives the relative value back.
	// With a parent at (100, 0, 0), a world target of (130, 0, 0) becomes a relative (30, 0, 0).
	SetRelativeTransform(AttachParent ? NewTransform * AttachParent->GetComponentTransform().Inverse() : NewTransform);
}

void USceneComponent::SetWorldLocation(const FVector& NewLocation)
{
	// Starts from the world transform, not the relative one, so the world rotation and scale are
	// the ones kept.
	FTransform Transform = ComponentToWorld;
	Transform.SetLocation(NewLocation);
	SetWorldTransform(Transform);
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation)
{
	FTransform Transform = ComponentToWorld;
	Transform.SetRotation(NewRotation.Quaternion());
	SetWorldTransform(Transform);
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale)
{
	FTransform Transform = ComponentToWorld;
	Transform.SetScale3D(NewScale);
	SetWorldTransform(Transform);
}

// Moves the component below InParent, or makes it free-standing when that is null. A request that
// would close a loop is ignored and the present attachment stays.
void USceneComponent::SetupAttachment(USceneComponent* InParent)
{
	// A component cannot hang below itself or its own children.
	for (const USceneComponent* Ancestor = InParent; Ancestor; Ancestor = Ancestor->AttachParent)
	{
		if (Ancestor == this)
		{
			return;
		}
	}
	// Leaves the old parent's child list first, or two parents would list this component.
	DetachFromParent();
	AttachParent = InParent;
	if (InParent)
	{
		InParent->AttachChildren.AddUnique(this);
	}
	// The relative transform is kept, so the component moves in the world: one at (10, 0, 0)
	// attached below a parent at (100, 0, 0) ends up at (110, 0, 0).
	UpdateComponentToWorld();
}

void USceneComponent::DestroyComponent(bool bPromoteChildren)
{
	// Loops over a copy, because detaching a child removes it from AttachChildren. The children
	// survive, and their relative transforms become their world transforms.
	for (USceneComponent* Child : TArray<USceneComponent*>(AttachChildren))
	{
		Child->SetupAttachment(nullptr);
	}
	DetachFromParent();
	Super::DestroyComponent(bPromoteChildren);
}

// Does not refresh ComponentToWorld; a caller that goes on using the component has to do so, as
// SetupAttachment does.
void USceneComponent::DetachFromParent()
{
	if (AttachParent)
	{
		AttachParent->AttachChildren.Remove(this);
		AttachParent = nullptr;
	}
}

void USceneComponent::UpdateComponentToWorld()
{
	// This component's value is set before its children are visited, as they read it. The
	// recursion ends because SetupAttachment refuses loops.
	ComponentToWorld = AttachParent ? RelativeTransform * AttachParent->GetComponentTransform() : RelativeTransform;
	for (USceneComponent* Child : AttachChildren)
	{
		Child->UpdateComponentToWorld();
	}
}

void USceneComponent::SaveStandInData(FStandInExportData& Out) const
{
	WriteComponentVector(Out, ComponentKeys::RelativeLocation, GetRelativeLocation());
	const FRotator Rotation = GetRelativeRotation();
	// Stored as pitch, yaw, roll, the order in which LoadStandInData hands the three numbers to
	// FRotator. World values are not saved, as they follow from the parent.
	WriteComponentVector(Out, ComponentKeys::RelativeRotation, FVector(Rotation.Pitch, Rotation.Yaw, Rotation.Roll));
	WriteComponentVector(Out, ComponentKeys::RelativeScale3D, GetRelativeScale3D());
	Out.SetInt(ComponentKeys::Mobility, (int64)Mobility);
}

void USceneComponent::LoadStandInData(const FStandInExportData& In)
{
	// Begins at the identity, so a missing or malformed entry resets that part to its default and
	// does not keep the earlier value.
	FTransform Transform;
	FVector Vector;
	if (ReadComponentVector(In, ComponentKeys::RelativeLocation, Vector))
	{
		Transform.SetLocation(Vector);
	}
	if (ReadComponentVector(In, ComponentKeys::RelativeRotation, Vector))
	{
		Transform.SetRotation(FRotator(Vector.X, Vector.Y, Vector.Z).Quaternion());
	}
	if (ReadComponentVector(In, ComponentKeys::RelativeScale3D, Vector))
	{
		Transform.SetScale3D(Vector);
	}
	// Applied once after the three reads, so the subtree is updated a single time.
	SetRelativeTransform(Transform);
	int64 StoredMobility = 0;
	// The range is checked before the cast to the enum; a missing or out-of-range value leaves
	// Mobility as it was.
	if (In.GetInt(ComponentKeys::Mobility, StoredMobility) && StoredMobility >= EComponentMobility::Static && StoredMobility <= EComponentMobility::Movable)
	{
		Mobility = (EComponentMobility::Type)StoredMobility;
	}
}

// Mesh components.

UMaterialInterface* UMeshComponent::GetMaterial(int32 ElementIndex) const
{
	// Null stands both for an index outside the array and for a slot without an override.
	return OverrideMaterials.IsValidIndex(ElementIndex) ? OverrideMaterials[ElementIndex].Get() : nullptr;
}

void UMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	if (ElementIndex < 0)
	{
		return;
	}
	if (OverrideMaterials.Num() <= ElementIndex)
	{
		// Grows just far enough: setting slot 2 of an empty array gives three entries, with 0 and
		// 1 left without an override.
		OverrideMaterials.SetNum(ElementIndex + 1);
	}
	OverrideMaterials[ElementIndex] = Material;
}

TArray<UMaterialInterface*> UMeshComponent::GetMaterials() const
{
	TArray<UMaterialInterface*> Result;
	for (int32 Index = 0; Index < GetNumMaterials(); ++Index)
	{
		// Null materials are added too, so an index in the result matches its slot.
		Result.Add(GetMaterial(Index));
	}
	return Result;
}

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	// The result tells whether the mesh changed; setting the present one again gives false.
	if (NewMesh == StaticMesh.Get())
	{
		return false;
	}
	StaticMesh = NewMesh;
	return true;
}

void UStaticMeshComponent::SaveStandInData(FStandInExportData& Out) const
{
	Super::SaveStandInData(Out);
	// An empty path records that no mesh is set.
	Out.SetString(ComponentKeys::ComponentStaticMesh, StaticMesh ? StaticMesh->GetPathName() : FString());
}

void UStaticMeshComponent::LoadStandInData(const FStandInExportData& In)
{
	Super::LoadStandInData(In);
	FString Path;
	// Without the key the present mesh stays. With a path that does not resolve, a warning is
	// logged and the mesh is cleared.
	if (In.GetString(ComponentKeys::ComponentStaticMesh, Path))
	{
		UStaticMesh* Mesh = UE::StandIn::AssetHelpers::ResolveReference<UStaticMesh>(Path);
		UE_CLOG(!Mesh && !Path.IsEmpty(), LogStandInAssets, Warning, TEXT("%s: the static mesh %s is missing"), *GetPathName(), *Path);
		StaticMesh = Mesh;
	}
}

void UStaticMeshComponent::GetStandInReferences(TArray<const UObject*>& OutObjects) const
{
	if (StaticMesh)
	{
		OutObjects.AddUnique(StaticMesh.Get());
	}
}

int32 UStaticMeshComponent::GetNumMaterials() const
{
	// Counts the mesh's slots, so overrides beyond them are not included.
	return StaticMesh ? StaticMesh->GetStaticMaterials().Num() : 0;
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const
{
	// The base version is named explicitly, as a plain GetMaterial call would come back to this
	// function. A null override falls through to the mesh's material.
	if (UMaterialInterface* Override = UMeshComponent::GetMaterial(ElementIndex))
	{
		return Override;
	}
	return StaticMesh ? StaticMesh->GetMaterial(ElementIndex) : nullptr;
}
