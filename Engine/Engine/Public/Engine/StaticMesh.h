#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include <atomic>

class UMaterialInterface;

// A static mesh's geometry, one level of detail: positions, a triangle list and optional texture coordinates.
struct FStaticMeshLODResources
{
	TArray<FVector3f> Positions;
	TArray<uint32> Indices;
	TArray<FVector2f> UVs;
	// Material slot of each triangle; empty means slot 0 throughout.
	TArray<int32> MaterialIndices;

	int32 GetNumTriangles() const { return Indices.Num() / 3; }
	int32 GetNumVertices() const { return Positions.Num(); }
	int32 GetNumTexCoords() const { return UVs.Num() > 0 ? 1 : 0; }
};

struct FStaticMeshRenderData
{
	TArray<FStaticMeshLODResources> LODResources;
	FBoxSphereBounds Bounds;
};

struct FMeshNaniteSettings
{
	bool bEnabled = false;
	bool bPreserveArea = false;
	int32 PositionPrecision = 0;
	float KeepPercentTriangles = 1.0f;
};

struct FStaticMaterial
{
	FStaticMaterial() = default;
	FStaticMaterial(UMaterialInterface* InMaterial, FName InSlotName = FName()) : MaterialInterface(InMaterial), MaterialSlotName(InSlotName) {}

	TObjectPtr<UMaterialInterface> MaterialInterface;
	FName MaterialSlotName;
	FName ImportedMaterialSlotName;
};

class UStaticMesh : public UObject
{
	DECLARE_STANDIN_CLASS(UStaticMesh, UObject)

public:
	UStaticMesh();

	FMeshNaniteSettings NaniteSettings;
	bool bSupportRayTracing = true;
	ELightmapType LightmapType = ELightmapType::Default;
	int32 LightMapResolution = 64;
	ECollisionTraceFlag CollisionComplexity = CTF_UseDefault;
	// Simple collision shapes (boxes, spheres, convex hulls) the mesh carries.
	int32 NumCollisionPrims = 0;

	int32 GetNumLODs() const;
	int32 GetNumTriangles(int32 LODIndex) const;
	int32 GetNumVertices(int32 LODIndex) const;
	int32 GetNumTexCoords(int32 LODIndex) const;
	int32 GetNumSourceModels() const { return GetNumLODs(); }
	bool IsNaniteEnabled() const { return NaniteSettings.bEnabled; }
	// Null while the mesh is compiling, as the engine's render data is not to be touched then.
	FStaticMeshRenderData* GetRenderData();
	const FStaticMeshRenderData* GetRenderData() const;
	FBoxSphereBounds GetBounds() const;
	FBox GetBoundingBox() const;

	const TArray<FStaticMaterial>& GetStaticMaterials() const { return StaticMaterials; }
	TArray<FStaticMaterial>& GetStaticMaterials() { return StaticMaterials; }
	void SetStaticMaterials(const TArray<FStaticMaterial>& InMaterials) { StaticMaterials = InMaterials; }
	UMaterialInterface* GetMaterial(int32 MaterialIndex) const;
	int32 AddMaterial(UMaterialInterface* Material);

	// The asynchronous build: true from a change of the geometry until the build finishes (see the test hook).
	bool IsCompiling() const { return bIsCompiling; }
	// Replaces the geometry (one entry per level of detail) and recomputes the bounds.
	void SetLODs(TArray<FStaticMeshLODResources> InLODs);

	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;
	void GetStandInReferences(TArray<const UObject*>& OutObjects) const override;

private:
	friend struct FStaticMeshCompilingAccess;

	void UpdateBounds();

	FStaticMeshRenderData RenderData;
	TArray<FStaticMaterial> StaticMaterials;
	// Loaded material paths, resolved on first use of the materials.
	TArray<FString> PendingMaterialPaths;
	// Set by the test hook, possibly from another thread while the game thread polls.
	std::atomic<bool> bIsCompiling = false;
};
