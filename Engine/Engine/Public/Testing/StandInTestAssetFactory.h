#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"

// Test-only: stand-in packages of the engine's asset classes, written in one call, with the registry tags the
// engine writes for each class and the export data the stand-in's classes load (see StandInAssetDataKeys.h).
// Each Make* writes the package to Filename, or, when Filename is empty, to the file of the package name under
// its mount point (FPackageName). Dependencies are object paths ("/Game/M/M_Red.M_Red"); their classes are
// looked up among the packages already on disk, else taken from the class the parameter implies.
namespace UE::StandIn::Testing
{
	struct FTestMeshLOD
	{
		TArray<FVector3f> Vertices;
		// Three vertex indices per triangle.
		TArray<int32> Triangles;
		TArray<FVector2f> UVs;
	};

	// A cube of side Size centred on the origin: 24 vertices (flat faces), 12 triangles.
	FTestMeshLOD MakeCubeLOD(float Size = 100.0f);
	// A flat grid of QuadsX x QuadsY quads (2 triangles each) of side Size, in the XY plane.
	FTestMeshLOD MakeGridLOD(int32 QuadsX, int32 QuadsY, float Size = 100.0f);

	struct FStaticMeshPackageDesc
	{
		FString PackageName;
		TArray<FTestMeshLOD> LODs;
		// Object paths of the materials, one per slot.
		TArray<FString> Materials;
		bool bNaniteEnabled = false;
		bool bSupportRayTracing = true;
		ECollisionTraceFlag CollisionComplexity = CTF_UseDefault;
		int32 CollisionPrims = 1;
		ELightmapType LightmapType = ELightmapType::Default;
		// A PNG; empty stores an empty thumbnail.
		TArray<uint8> ThumbnailPNG;
		TArray<FString> SoftPackageReferences;
	};
	bool MakeStaticMeshPackage(const FStaticMeshPackageDesc& Desc, const FString& Filename, FString& OutError);
	// The common case: one cube LOD and the given materials.
	bool MakeStaticMeshPackage(const FString& PackageName, const TArray<FString>& Materials = {}, const FString& Filename = FString());

	struct FMaterialPackageDesc
	{
		FString PackageName;
		FLinearColor BaseColor = FLinearColor(0.5f, 0.5f, 0.5f, 1.0f);
		TArray<FString> Textures;
		// Set: writes a MaterialInstanceConstant of this parent (object path) instead of a Material.
		FString Parent;
		TArray<uint8> ThumbnailPNG;
	};
	bool MakeMaterialPackage(const FMaterialPackageDesc& Desc, const FString& Filename, FString& OutError);
	bool MakeMaterialPackage(const FString& PackageName, const FLinearColor& BaseColor, const TArray<FString>& Textures = {},
		const FString& Filename = FString());

	// BGRA pixels, Width x Height x 4 bytes; empty makes a checker of two greys.
	bool MakeTexturePackage(const FString& PackageName, int32 Width, int32 Height, TArray<uint8> Pixels = {}, bool bHasAlpha = false,
		const FString& Filename = FString(), FString* OutError = nullptr);

	// One component of a Blueprint's construction script: a static mesh component of StaticMesh (an object path), or
	// a plain scene component when that is empty, below the component named Parent (a root when empty).
	struct FBlueprintComponentDesc
	{
		FString Name;
		FString Parent;
		FString StaticMesh;
		FVector3f Location = FVector3f(0.0f, 0.0f, 0.0f);
		FVector3f Rotation = FVector3f(0.0f, 0.0f, 0.0f);
		FVector3f Scale = FVector3f(1.0f, 1.0f, 1.0f);

		// A static mesh component placed below Parent, unrotated.
		static FBlueprintComponentDesc MeshBelow(const FString& Parent, const FString& Name, const FString& StaticMesh, FVector3f Location,
			FVector3f Scale)
		{
			FBlueprintComponentDesc Component;
			Component.Name = Name;
			Component.Parent = Parent;
			Component.StaticMesh = StaticMesh;
			Component.Location = Location;
			Component.Scale = Scale;
			return Component;
		}
	};

	// A Blueprint with its generated class ("<Name>_C"), of ParentClass ("/Script/Engine.Actor"); References are hard
	// (the components' meshes are added to them). ThumbnailPNG: the Blueprint's stored thumbnail (none when empty).
	// Components: its construction script, parents before their children.
	bool MakeBlueprintPackage(const FString& PackageName, const FString& ParentClass = TEXT("/Script/Engine.Actor"),
		const TArray<FString>& References = {}, const FString& Filename = FString(), FString* OutError = nullptr, TArray<uint8> ThumbnailPNG = {},
		const TArray<FBlueprintComponentDesc>& Components = {});

	// A map (.umap by default) whose World places the given static meshes (object paths) at the given locations:
	// export data "Actors" (Int) and, for each, "Actor<N>" (String: the mesh) and "Actor<N>.Location" (Floats x, y, z).
	struct FLevelPlacement
	{
		FString StaticMesh;
		FVector3f Location = FVector3f(0.0f, 0.0f, 0.0f);
	};
	bool MakeLevelPackage(const FString& PackageName, const TArray<FLevelPlacement>& Placements, const FString& Filename = FString(),
		FString* OutError = nullptr);

	// A redirector at PackageName pointing at DestinationObjectPath of DestinationClass.
	bool MakeRedirectorPackage(const FString& PackageName, const FString& DestinationObjectPath, const FString& DestinationClass,
		const FString& Filename = FString(), FString* OutError = nullptr);

	// A PNG of Width x Height in one colour, for thumbnails.
	TArray<uint8> MakeSolidPNG(int32 Width, int32 Height, FColor Colour);
}
