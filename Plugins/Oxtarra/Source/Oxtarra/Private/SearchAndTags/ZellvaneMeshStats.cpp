#include "ZellvaneSubsystem.h"

#include "ZellvaneTagValue.h"

#include "AssetRegistry/AssetData.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Templates/Casts.h"

// Mesh statistics of an entry's primary asset. The save plan must not load assets, so an asset that the
// editor does not already hold is described from its registry tags, which lack the per-level counts.
namespace
{
	// Game thread only, like every caller; the save plan reads them for its "[perf]" line.
	int32 GLoadedAssetCount = 0;
	int32 GRegistryTagsCount = 0;
	int32 GNoDataCount = 0;

	FString ReadTrimmedTag(const FAssetData& AssetData, const TCHAR* Name)
	{
		FString Value;
		if (!AssetData.GetTagValue(FName(Name), Value))
		{
			return FString();
		}
		return Value.TrimStartAndEnd();
	}

	void FillFromStaticMesh(FZellvaneEntry& Entry, const UStaticMesh& Mesh)
	{
		++GLoadedAssetCount;
		Entry.bHasMeshStats = true;
		Entry.LODCount = Mesh.GetNumLODs();
		Entry.TriangleCount = Mesh.GetNumTriangles(0);
		Entry.VertexCount = Mesh.GetNumVertices(0);
		Entry.LODTriangleCounts.Reset();
		for (int32 LODIndex = 0; LODIndex < Entry.LODCount; ++LODIndex)
		{
			Entry.LODTriangleCounts.Add(Mesh.GetNumTriangles(LODIndex));
		}
		Entry.bNanite = Mesh.IsNaniteEnabled();
		Entry.bRayTracing = Mesh.bSupportRayTracing;
	}

	// True when the asset was in memory and decided the outcome (whatever its class).
	bool TryFillFromLoadedAsset(FZellvaneEntry& Entry, const FAssetData& AssetData)
	{
		if (!AssetData.IsAssetLoaded())
		{
			return false;
		}
		UObject* Asset = AssetData.GetAsset();
		if (!Asset)
		{
			return false;
		}
		if (const UStaticMesh* Mesh = Cast<UStaticMesh>(Asset))
		{
			FillFromStaticMesh(Entry, *Mesh);
		}
		else if (const USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Asset))
		{
			Entry.bHasMeshStats = true;
			Entry.LODCount = Skeletal->GetLODNum();
		}
		return true;
	}

	void FillFromRegistryTags(FZellvaneEntry& Entry, const FAssetData& AssetData)
	{
		const FString Triangles = ReadTrimmedTag(AssetData, TEXT("Triangles"));
		const FString Vertices = ReadTrimmedTag(AssetData, TEXT("Vertices"));
		const FString LODs = ReadTrimmedTag(AssetData, TEXT("LODs"));
		if (Triangles.IsEmpty() && Vertices.IsEmpty() && LODs.IsEmpty())
		{
			++GNoDataCount;
			return;
		}
		++GRegistryTagsCount;
		Entry.bHasMeshStats = true;
		Entry.TriangleCount = Triangles.IsEmpty() ? 0 : FCString::Atoi(*Triangles);
		Entry.VertexCount = Vertices.IsEmpty() ? 0 : FCString::Atoi(*Vertices);
		Entry.LODCount = LODs.IsEmpty() ? 0 : FMath::Max(1, FCString::Atoi(*LODs));
		Entry.LODTriangleCounts.Reset();
		Entry.bNanite = ZellvaneTagValue::ReadsAsTrue(ReadTrimmedTag(AssetData, TEXT("NaniteEnabled")));
	}
}

namespace ZellvaneSubsystem
{
	void FillMeshStats(FZellvaneEntry& Entry, const FAssetData& AssetData)
	{
		if (TryFillFromLoadedAsset(Entry, AssetData))
		{
			return;
		}
		FillFromRegistryTags(Entry, AssetData);
	}

	void ResetMeshStatsSourceCounts()
	{
		GLoadedAssetCount = 0;
		GRegistryTagsCount = 0;
		GNoDataCount = 0;
	}

	void GetMeshStatsSourceCounts(int32& OutLoadedAsset, int32& OutRegistryTags, int32& OutNoData)
	{
		OutLoadedAsset = GLoadedAssetCount;
		OutRegistryTags = GRegistryTagsCount;
		OutNoData = GNoDataCount;
	}
}
