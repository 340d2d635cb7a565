/*
 * Answers questions about a mesh's geometry, bounds and materials from the LOD data held in
 * RenderData, and falls back to asset tags for some counts while no LODs are loaded. Geometry
 * arrives through SetLODs, which replaces the LODs and then recomputes the bounds; LoadStandInData
 * rebuilds the LODs from export data and takes the same path, and SaveStandInData writes the keys
 * it reads. Materials load as paths in PendingMaterialPaths, index for index with StaticMaterials,
 * and GetMaterial resolves each one when first asked. The compiling flag, set by the test hooks at
 * the end, hides the render data from GetRenderData.
 */
#include "Engine/StaticMesh.h"

#include "Containers/Ticker.h"
#include "Materials/MaterialInterface.h"
#include "StandInAssetHelpers.h"
#include "Testing/StaticMeshCompilingTestHooks.h"
#include "UObject/WeakObjectPtrTemplates.h"

using namespace UE::StandIn;
namespace Keys = UE::StandIn::AssetDataKeys;

UStaticMesh::UStaticMesh() = default;

int32 UStaticMesh::GetNumLODs() const
{
	if (RenderData.LODResources.Num() > 0)
	{
		return RenderData.LODResources.Num();
	}
	return (int32)AssetHelpers::TagAsInt(this, TEXT("LODs"), 0);
}

int32 UStaticMesh::GetNumTriangles(int32 LODIndex) const
{
	// Loaded geometry wins. The tag fallback describes LOD 0 alone, so on a mesh with no LODs
	// loaded index 0 gives the tag value and index 1 gives 0.
	if (RenderData.LODResources.IsValidIndex(LODIndex))
	{
		return RenderData.LODResources[LODIndex].GetNumTriangles();
	}
	return LODIndex == 0 && RenderData.LODResources.Num() == 0 ? (int32)AssetHelpers::TagAsInt(this, TEXT("Triangles"), 0) : 0;
}

int32 UStaticMesh::GetNumVertices(int32 LODIndex) const
{
	if (RenderData.LODResources.IsValidIndex(LODIndex))
	{
		return RenderData.LODResources[LODIndex].GetNumVertices();
	}
	// Once any LOD is loaded, an index out of range gives 0 rather than the tag value.
	return LODIndex == 0 && RenderData.LODResources.Num() == 0 ? (int32)AssetHelpers::TagAsInt(this, TEXT("Vertices"), 0) : 0;
}

int32 UStaticMesh::GetNumTexCoords(int32 LODIndex) const
{
	return RenderData.LODResources.IsValidIndex(LODIndex) ? RenderData.LODResources[LODIndex].GetNumTexCoords() : 0;
}

FStaticMeshRenderData* UStaticMesh::GetRenderData()
{
	// Null while compiling, so callers must check the pointer. The count and bounds getters read
	// RenderData directly and ignore this flag.
	return bIsCompiling ? nullptr : &RenderData;
}

const FStaticMeshRenderData* UStaticMesh::GetRenderData() const
{
	return bIsCompiling ? nullptr : &RenderData;
}

FBoxSphereBounds UStaticMesh::GetBounds() const
{
	return RenderData.Bounds;
}

FBox UStaticMesh::GetBoundingBox() const
{
	// BoxExtent is half the size: origin (0, 0, 50) with extent (50, 50, 50) gives a box from
	// (-50, -50, 0) to (50, 50, 100).
	return FBox(RenderData.Bounds.Origin - RenderData.Bounds.BoxExtent, RenderData.Bounds.Origin + RenderData.Bounds.BoxExtent);
}

UMaterialInterface* UStaticMesh::GetMaterial(int32 MaterialIndex) const
{
	if (!StaticMaterials.IsValidIndex(MaterialIndex))
	{
		return nullptr;
	}
	UMaterialInterface* Material = StaticMaterials[MaterialIndex].MaterialInterface;
	// A slot filled from saved data starts null and is resolved here on first use. Slots appended
	// later by AddMaterial may have no pending path, hence the second index check.
	if (!Material && PendingMaterialPaths.IsValidIndex(MaterialIndex))
	{
		Material = AssetHelpers::ResolveReference<UMaterialInterface>(PendingMaterialPaths[MaterialIndex]);
		// Stores the result in the slot so later calls skip the lookup. If nothing was found the
		// slot stays null and the next call tries again.
		const_cast<UStaticMesh*>(this)->StaticMaterials[MaterialIndex].MaterialInterface = Material;
	}
	return Material;
}

int32 UStaticMesh::AddMaterial(UMaterialInterface* Material)
{
	// Returns the index of the new slot, which takes the material's name, or an empty name when
	// the material is null.
	return StaticMaterials.Add(FStaticMaterial(Material, Material ? Material->GetFName() : FName()));
}

void UStaticMesh::SetLODs(TArray<FStaticMeshLODResources> InLODs)
{
	RenderData.LODResources = MoveTemp(InLODs);
	// Bounds are cached, not computed on request, so they must be refreshed whenever the LODs are
	// replaced.
	UpdateBounds();
}

void UStaticMesh::UpdateBounds()
{
	// The box starts invalid and becomes valid with the first point added. Positions from all LODs
	// count, so a coarser LOD that sticks out further still fits inside the bounds.
	FBox Box(ForceInit);
	for (const FStaticMeshLODResources& LOD : RenderData.LODResources)
	{
		for (const FVector3f& Position : LOD.Positions)
		{
			Box += FVector(Position.X, Position.Y, Position.Z);
		}
	}
	// With no positions the bounds are zeroed. Points spanning (0, 0, 0) to (100, 200, 50) give
	// origin (50, 100, 25) and extent (50, 100, 25).
	RenderData.Bounds = Box.IsValid ? FBoxSphereBounds(Box) : FBoxSphereBounds(ForceInit);
}

void UStaticMesh::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	// With no LODs loaded there is nothing to measure, so the base class supplies the tags.
	if (RenderData.LODResources.Num() == 0)
	{
		Super::GetAssetRegistryTags(OutTags);
		return;
	}
	const FVector Size = RenderData.Bounds.BoxExtent * 2.0;
	int32 UVChannels = 0;
	// Reports the highest channel count of any LOD: 2 channels on LOD 0 and 1 on LOD 1 give 2.
	for (const FStaticMeshLODResources& LOD : RenderData.LODResources)
	{
		UVChannels = FMath::Max(UVChannels, LOD.GetNumTexCoords());
	}
	OutTags.Add(FAssetRegistryTag(TEXT("Triangles"), FString::Printf(TEXT("%d"), GetNumTriangles(0)), FAssetRegistryTag::TT_Numerical));
	OutTags.Add(FAssetRegistryTag(TEXT("Vertices"), FString::Printf(TEXT("%d"), GetNumVertices(0)), FAssetRegistryTag::TT_Numerical));
	OutTags.Add(FAssetRegistryTag(TEXT("LODs"), FString::Printf(TEXT("%d"), GetNumLODs()), FAssetRegistryTag::TT_Numerical));
	OutTags.Add(FAssetRegistryTag(TEXT("Materials"), FString::Printf(TEXT("%d"), StaticMaterials.Num()), FAssetRegistryTag::TT_Numerical));
	OutTags.Add(FAssetRegistryTag(TEXT("NaniteEnabled"), NaniteSettings.bEnabled ? TEXT("True") : TEXT("False"), FAssetRegistryTag::TT_Alphabetical));
	OutTags.Add(FAssetRegistryTag(TEXT("CollisionComplexity"), LexToString(CollisionComplexity), FAssetRegistryTag::TT_Alphabetical));
	OutTags.Add(FAssetRegistryTag(TEXT("UVChannels"), FString::Printf(TEXT("%d"), UVChannels), FAssetRegistryTag::TT_Numerical));
	OutTags.Add(FAssetRegistryTag(TEXT("CollisionPrims"), FString::Printf(TEXT("%d"), NumCollisionPrims), FAssetRegistryTag::TT_Numerical));
	// Each side is rounded to a whole number, so 100.4 by 200 by 50.6 becomes "100x200x51".
	OutTags.Add(FAssetRegistryTag(TEXT("ApproxSize"),
		FString::Printf(TEXT("%dx%dx%d"), FMath::RoundToInt((float)Size.X), FMath::RoundToInt((float)Size.Y), FMath::RoundToInt((float)Size.Z)),
		FAssetRegistryTag::TT_Dimensional));
	OutTags.Add(FAssetRegistryTag(TEXT("LightmapType"), LexToString(LightmapType), FAssetRegistryTag::TT_Alphabetical));
}

void UStaticMesh::SaveStandInData(FStandInExportData& Out) const
{
	// The loader uses this count to know how many indexed LOD fields to look for.
	Out.SetInt(Keys::LODs, RenderData.LODResources.Num());
	for (int32 Index = 0; Index < RenderData.LODResources.Num(); ++Index)
	{
		const FStaticMeshLODResources& LOD = RenderData.LODResources[Index];
		TArray<float> Vertices;
		for (const FVector3f& Position : LOD.Positions)
		{
			// Positions are flattened to three floats per vertex, and UVs below to two; the loader
			// regroups them with the same strides.
			Vertices.Append({Position.X, Position.Y, Position.Z});
		}
		TArray<int32> Triangles;
		for (uint32 VertexIndex : LOD.Indices)
		{
			Triangles.Add((int32)VertexIndex);
		}
		Out.SetFloats(Keys::LODField(Index, Keys::LODVertices), MoveTemp(Vertices));
		Out.SetInts(Keys::LODField(Index, Keys::LODTriangles), MoveTemp(Triangles));
		// UVs and material indices are written only when present; the loader leaves the arrays
		// empty when the field is missing.
		if (LOD.UVs.Num() > 0)
		{
			TArray<float> UVs;
			for (const FVector2f& UV : LOD.UVs)
			{
				UVs.Append({UV.X, UV.Y});
			}
			Out.SetFloats(Keys::LODField(Index, Keys::LODUVs), MoveTemp(UVs));
		}
		if (LOD.MaterialIndices.Num() > 0)
		{
			Out.SetInts(Keys::LODField(Index, Keys::LODMaterialIndices), LOD.MaterialIndices);
		}
	}
	Out.SetBool(Keys::NaniteEnabled, NaniteSettings.bEnabled);
	Out.SetBool(Keys::SupportRayTracing, bSupportRayTracing);
	Out.SetInt(Keys::CollisionComplexity, (int64)CollisionComplexity);
	Out.SetInt(Keys::CollisionPrims, NumCollisionPrims);
	Out.SetString(Keys::LightmapType, LexToString(LightmapType));
	Out.SetInt(Keys::LightMapResolution, LightMapResolution);
	TArray<FString> Paths;
	for (int32 Index = 0; Index < StaticMaterials.Num(); ++Index)
	{
		const UMaterialInterface* Material = StaticMaterials[Index].MaterialInterface;
		// A material that was never resolved is saved by its pending path, so loading and saving
		// again without touching the materials keeps the references.
		Paths.Add(Material ? Material->GetPathName() : (PendingMaterialPaths.IsValidIndex(Index) ? PendingMaterialPaths[Index] : FString()));
		Out.SetString(Keys::ListField(Keys::MaterialSlotPrefix, Index), StaticMaterials[Index].MaterialSlotName.ToString());
	}
	AssetHelpers::SavePathList(Out, Keys::Materials, Keys::MaterialPrefix, Paths);
}

void UStaticMesh::LoadStandInData(const FStandInExportData& In)
{
	int64 NumLODs = 0;
	In.GetInt(Keys::LODs, NumLODs);
	TArray<FStaticMeshLODResources> LODs;
	// The count is capped at 64 while still 64 bits wide, before the narrowing cast. A zero or
	// negative count loads no LODs.
	for (int32 Index = 0; Index < (int32)FMath::Min<int64>(NumLODs, 64); ++Index)
	{
		FStaticMeshLODResources& LOD = LODs.AddDefaulted_GetRef();
		if (const TArray<float>* Vertices = In.GetFloats(Keys::LODField(Index, Keys::LODVertices)))
		{
			// Only whole triples are read: 7 floats give 2 vertices and the last float is dropped.
			for (int32 V = 0; V + 2 < Vertices->Num(); V += 3)
			{
				LOD.Positions.Add(FVector3f((*Vertices)[V], (*Vertices)[V + 1], (*Vertices)[V + 2]));
			}
		}
		// Positions must be filled before this point, because the indices are checked against
		// their count.
		if (const TArray<int32>* Triangles = In.GetInts(Keys::LODField(Index, Keys::LODTriangles)))
		{
			for (int32 VertexIndex : *Triangles)
			{
				// A bad index becomes 0 instead of being skipped, so the indices after it stay in
				// their own triangles. With 4 vertices, 0 1 9 becomes 0 1 0.
				LOD.Indices.Add(VertexIndex >= 0 && VertexIndex < LOD.Positions.Num() ? (uint32)VertexIndex : 0u);
			}
			// Integer division trims an incomplete last triangle: 8 indices become 6.
			LOD.Indices.SetNum(LOD.Indices.Num() / 3 * 3);
		}
		if (const TArray<float>* UVs = In.GetFloats(Keys::LODField(Index, Keys::LODUVs)))
		{
			for (int32 V = 0; V + 1 < UVs->Num(); V += 2)
			{
				LOD.UVs.Add(FVector2f((*UVs)[V], (*UVs)[V + 1]));
			}
		}
		if (const TArray<int32>* MaterialIndices = In.GetInts(Keys::LODField(Index, Keys::LODMaterialIndices)))
		{
			LOD.MaterialIndices = *MaterialIndices;
		}
	}
	SetLODs(MoveTemp(LODs));
	In.GetBool(Keys::NaniteEnabled, NaniteSettings.bEnabled);
	In.GetBool(Keys::SupportRayTracing, bSupportRayTracing);
	int64 Value = 0;
	// The range is checked before the cast, so a number outside the enum leaves the current
	// setting alone.
	if (In.GetInt(Keys::CollisionComplexity, Value) && Value >= 0 && Value < CTF_MAX)
	{
		CollisionComplexity = (ECollisionTraceFlag)Value;
	}
	if (In.GetInt(Keys::CollisionPrims, Value))
	{
		NumCollisionPrims = (int32)Value;
	}
	if (In.GetInt(Keys::LightMapResolution, Value))
	{
		LightMapResolution = (int32)Value;
	}
	FString Text;
	if (In.GetString(Keys::LightmapType, Text))
	{
		// Lightmap type is stored as text, unlike collision complexity; text matching neither name
		// selects Default.
		LightmapType = Text == TEXT("ForceSurface") ? ELightmapType::ForceSurface : (Text == TEXT("ForceVolumetric") ? ELightmapType::ForceVolumetric : ELightmapType::Default);
	}
	PendingMaterialPaths = AssetHelpers::LoadPathList(In, Keys::Materials, Keys::MaterialPrefix);
	// Rebuilds one empty slot per path, keeping both arrays aligned. No material is resolved here;
	// that waits for GetMaterial.
	StaticMaterials.Reset();
	for (int32 Index = 0; Index < PendingMaterialPaths.Num(); ++Index)
	{
		FString Slot;
		In.GetString(Keys::ListField(Keys::MaterialSlotPrefix, Index), Slot);
		StaticMaterials.Add(FStaticMaterial(nullptr, FName(*Slot)));
	}
}

void UStaticMesh::GetStandInReferences(TArray<const UObject*>& OutObjects) const
{
	for (int32 Index = 0; Index < StaticMaterials.Num(); ++Index)
	{
		// Going through GetMaterial resolves pending paths as a side effect. Null slots are
		// skipped, so positions in the output need not match slot indices.
		if (const UObject* Material = GetMaterial(Index))
		{
			OutObjects.Add(Material);
		}
	}
}

struct FStaticMeshCompilingAccess
{
	static void Set(UStaticMesh* Mesh, bool bCompiling) { Mesh->bIsCompiling = bCompiling; }
};

namespace UE::StandIn::Testing
{
	// With a delay of zero or less no timer is set, and the mesh stays compiling until
	// FinishCompiling is called.
	void StartCompiling(UStaticMesh* Mesh, float FinishAfterSeconds)
	{
		if (!Mesh)
		{
			return;
		}
		FStaticMeshCompilingAccess::Set(Mesh, true);
		if (FinishAfterSeconds > 0.0f)
		{
			// The mesh may be destroyed before the timer fires. The weak pointer then yields null,
			// which FinishCompiling ignores.
			TWeakObjectPtr<UStaticMesh> Weak(Mesh);
			FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float) -> bool
			{
				FinishCompiling(Weak.Get());
				// Returning false removes the ticker after one run.
				return false;
			}), FinishAfterSeconds);
		}
	}

	void FinishCompiling(UStaticMesh* Mesh)
	{
		if (Mesh)
		{
			FStaticMeshCompilingAccess::Set(Mesh, false);
		}
	}
}
