#pragma once

#include "Components/MeshComponent.h"

class USkeletalMesh;

// The engine puts a skinned-mesh class between this and UMeshComponent; nothing here needs it.
class USkeletalMeshComponent : public UMeshComponent
{
	DECLARE_STANDIN_CLASS(USkeletalMeshComponent, UMeshComponent)

public:
	void SetSkeletalMeshAsset(USkeletalMesh* NewMesh) { SkeletalMeshAsset = NewMesh; }
	USkeletalMesh* GetSkeletalMeshAsset() const { return SkeletalMeshAsset; }

private:
	TObjectPtr<USkeletalMesh> SkeletalMeshAsset;
};
