/*
 * Keeps a skeletal mesh's levels of detail, as geometry or as a bare count, together with its
 * skeleton.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "Engine/StaticMesh.h"
#include "UObject/Object.h"

class USkeleton;
class UPhysicsAsset;

class USkeletalMesh : public UObject
{
	DECLARE_STANDIN_CLASS(USkeletalMesh, UObject)

public:
	// Geometry wins over the count: with two entries in LODs and NumLODs at 5 this returns 2; with
	// LODs empty it returns 5.
	int32 GetLODNum() const { return LODs.Num() > 0 ? LODs.Num() : NumLODs; }
	USkeleton* GetSkeleton() const;
	void SetSkeleton(USkeleton* InSkeleton);
	// Always null, so callers must handle a mesh without a physics asset.
	UPhysicsAsset* GetPhysicsAsset() const { return nullptr; }
	// Geometry per level of detail, when the package carries it (the stand-in's own packages).
	const TArray<FStaticMeshLODResources>& GetLODGeometry() const { return LODs; }
	void SetLODs(TArray<FStaticMeshLODResources> InLODs) { LODs = MoveTemp(InLODs); }
	void SetNumLODs(int32 InNumLODs) { NumLODs = InNumLODs; }
	FBoxSphereBounds GetBounds() const;

	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;
	void GetStandInReferences(TArray<const UObject*>& OutObjects) const override;

private:
	TArray<FStaticMeshLODResources> LODs;
	int32 NumLODs = 0;
	// Mutable, so the const GetSkeleton is able to assign it.
	mutable USkeleton* Skeleton = nullptr;
	FString SkeletonPath;
};
