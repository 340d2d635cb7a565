#pragma once

#include "CoreMinimal.h"

// The field names of the export data that the stand-in's asset classes save and load (FStandInExportData, only
// in packages the stand-in writes). A level-of-detail field is "LOD<N>.<Field>" with N from 0; a list of
// references is a count field and "<List><N>" fields of object paths. Absent fields keep the class defaults.
namespace UE::StandIn::AssetDataKeys
{
	// Static and skeletal meshes.
	inline constexpr const TCHAR* LODs = TEXT("LODs");                             // Int: number of levels of detail
	inline constexpr const TCHAR* LODVertices = TEXT("Vertices");                  // Floats: x, y, z per vertex ("LOD0.Vertices")
	inline constexpr const TCHAR* LODTriangles = TEXT("Triangles");                // Ints: three vertex indices per triangle ("LOD0.Triangles")
	inline constexpr const TCHAR* LODUVs = TEXT("UVs");                            // Floats: u, v per vertex, optional ("LOD0.UVs")
	inline constexpr const TCHAR* LODMaterialIndices = TEXT("MaterialIndices");   // Ints: material slot per triangle, optional
	inline constexpr const TCHAR* NaniteEnabled = TEXT("NaniteEnabled");           // Bool
	inline constexpr const TCHAR* SupportRayTracing = TEXT("SupportRayTracing");   // Bool
	inline constexpr const TCHAR* CollisionComplexity = TEXT("CollisionComplexity"); // Int: ECollisionTraceFlag
	inline constexpr const TCHAR* CollisionPrims = TEXT("CollisionPrims");         // Int: simple collision shapes
	inline constexpr const TCHAR* LightmapType = TEXT("LightmapType");             // String: "Default", "ForceSurface", "ForceVolumetric"
	inline constexpr const TCHAR* LightMapResolution = TEXT("LightMapResolution"); // Int
	inline constexpr const TCHAR* Materials = TEXT("Materials");                   // Int: material slots; "Material<N>" object paths
	inline constexpr const TCHAR* MaterialPrefix = TEXT("Material");
	inline constexpr const TCHAR* MaterialSlotPrefix = TEXT("MaterialSlot");       // String: "MaterialSlot<N>" slot names
	inline constexpr const TCHAR* Skeleton = TEXT("Skeleton");                     // String: object path of a skeletal mesh's skeleton

	// Materials and material instances.
	inline constexpr const TCHAR* BaseColor = TEXT("BaseColor");                   // Floats: linear r, g, b, a
	inline constexpr const TCHAR* Textures = TEXT("Textures");                     // Int; "Texture<N>" object paths
	inline constexpr const TCHAR* TexturePrefix = TEXT("Texture");
	inline constexpr const TCHAR* Parent = TEXT("Parent");                         // String: a material instance's parent

	// Textures.
	inline constexpr const TCHAR* SizeX = TEXT("SizeX");                           // Int
	inline constexpr const TCHAR* SizeY = TEXT("SizeY");                           // Int
	inline constexpr const TCHAR* Pixels = TEXT("Pixels");                         // Bytes: BGRA, 8 bits a channel, rows top to bottom
	inline constexpr const TCHAR* HasAlpha = TEXT("HasAlpha");                     // Bool
	inline constexpr const TCHAR* PixelFormat = TEXT("PixelFormat");               // String: "PF_B8G8R8A8", "PF_DXT1", ...

	// Blueprints, redirectors, sounds.
	inline constexpr const TCHAR* ParentClass = TEXT("ParentClass");               // String: class path
	inline constexpr const TCHAR* Destination = TEXT("Destination");               // String: a redirector's target object path
	inline constexpr const TCHAR* Duration = TEXT("Duration");                     // Float: seconds
	inline constexpr const TCHAR* SampleRate = TEXT("SampleRate");                 // Int
	inline constexpr const TCHAR* NumChannels = TEXT("NumChannels");               // Int

	// A Blueprint's construction script: "Node<N>.<Field>" per node, parents before their children.
	inline constexpr const TCHAR* ComponentNodes = TEXT("ComponentNodes");         // Int: number of nodes
	inline constexpr const TCHAR* NodeVariable = TEXT("Variable");                 // String: the component's name
	inline constexpr const TCHAR* NodeClass = TEXT("Class");                       // String: the component's class path
	inline constexpr const TCHAR* NodeParent = TEXT("Parent");                     // String: the parent node's variable; empty for a root
	inline constexpr const TCHAR* NodeTemplatePrefix = TEXT("Template.");          // "Node<N>.Template.<Field>": the template's own fields

	// Components (a template's fields).
	inline constexpr const TCHAR* RelativeLocation = TEXT("RelativeLocation");     // Floats: x, y, z
	inline constexpr const TCHAR* RelativeRotation = TEXT("RelativeRotation");     // Floats: pitch, yaw, roll
	inline constexpr const TCHAR* RelativeScale3D = TEXT("RelativeScale3D");       // Floats: x, y, z
	inline constexpr const TCHAR* Mobility = TEXT("Mobility");                     // Int: EComponentMobility
	inline constexpr const TCHAR* ComponentStaticMesh = TEXT("StaticMesh");        // String: object path of a static mesh component's mesh

	// "LOD0.Vertices" and the like.
	inline FString LODField(int32 LODIndex, const TCHAR* Field)
	{
		return FString::Printf(TEXT("LOD%d.%s"), LODIndex, Field);
	}
	inline FString NodeField(int32 NodeIndex, const TCHAR* Field)
	{
		return FString::Printf(TEXT("Node%d.%s"), NodeIndex, Field);
	}
	inline FString ListField(const TCHAR* Prefix, int32 Index)
	{
		return FString::Printf(TEXT("%s%d"), Prefix, Index);
	}
}
