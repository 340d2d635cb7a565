/*
 * Draws small pictures of assets on the CPU. Draw asks the renderer's RenderPixels for a Width x
 * Height pixel array and hands the result to the canvas. The overrides empty the output first,
 * then gather geometry, a colour or a source picture from the asset, pass it to the rasteriser or
 * scaler, and move the finished image out. Meshes, materials and textures can fall back to the
 * thumbnail stored for the object. Blueprints and worlds are flattened into a list of placed mesh
 * parts instead, and their CanVisualizeAsset answers from that same list.
 */
#include "CanvasTypes.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/Blueprint.h"
#include "Engine/SCS_Node.h"
#include "Engine/SimpleConstructionScript.h"
#include "GameFramework/Actor.h"
#include "ThumbnailRendering/BlueprintThumbnailRenderer.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Materials/Material.h"
#include "Materials/MaterialInterface.h"
#include "ObjectTools.h"
#include "ThumbnailRendering/MaterialInstanceThumbnailRenderer.h"
#include "ThumbnailRendering/SkeletalMeshThumbnailRenderer.h"
#include "ThumbnailRendering/StaticMeshThumbnailRenderer.h"
#include "ThumbnailRendering/TextureThumbnailRenderer.h"
#include "ThumbnailRendering/ThumbnailRasterizer.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"
#include "ThumbnailRendering/WorldThumbnailRenderer.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/PackageFileInfo.h"

IMPLEMENT_STANDIN_CLASS(UThumbnailRenderer, "/Script/UnrealEd.ThumbnailRenderer")
IMPLEMENT_STANDIN_CLASS(UStaticMeshThumbnailRenderer, "/Script/UnrealEd.StaticMeshThumbnailRenderer")
IMPLEMENT_STANDIN_CLASS(USkeletalMeshThumbnailRenderer, "/Script/UnrealEd.SkeletalMeshThumbnailRenderer")
IMPLEMENT_STANDIN_CLASS(UMaterialInstanceThumbnailRenderer, "/Script/UnrealEd.MaterialInstanceThumbnailRenderer")
IMPLEMENT_STANDIN_CLASS(UTextureThumbnailRenderer, "/Script/UnrealEd.TextureThumbnailRenderer")
IMPLEMENT_STANDIN_CLASS(UBlueprintThumbnailRenderer, "/Script/UnrealEd.BlueprintThumbnailRenderer")
IMPLEMENT_STANDIN_CLASS(UWorldThumbnailRenderer, "/Script/UnrealEd.WorldThumbnailRenderer")

DEFINE_LOG_CATEGORY_STATIC(LogThumbnailRenderer, Log, All);

namespace
{
	using namespace UE::StandIn::Thumbnails;

	// The grey the engine's default material shows, for meshes without a material of their own.
	const FLinearColor DefaultSurfaceColor(0.55f, 0.55f, 0.55f, 1.0f);

	// Moves the pixels out, which leaves Image without them. The result is false for an empty
	// picture, so callers can chain it behind a render call with && and get one answer for both
	// steps.
	bool TakeImage(FThumbnailImage& Image, TArray<FColor>& OutPixels)
	{
		OutPixels = MoveTemp(Image.Pixels);
		return OutPixels.Num() > 0;
	}

	// Copies one LOD into the rasteriser's own geometry type and draws it in a single colour.
	// OutPixels is written only if the render succeeds.
	bool RenderLOD(const FStaticMeshLODResources& LOD, const FLinearColor& Color, uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
	{
		FThumbnailGeometry Geometry;
		Geometry.Positions = LOD.Positions;
		Geometry.Indices.Reserve(LOD.Indices.Num());
		for (const uint32 Index : LOD.Indices)
		{
			// The rasteriser takes signed indices. A plain cast would turn 3,000,000,000 negative;
			// clamped, it becomes 2,147,483,647, which no position array is long enough to hold,
			// so its triangle is skipped as one that names a missing vertex.
			Geometry.Indices.Add((int32)FMath::Min<uint32>(Index, (uint32)MAX_int32));
		}
		FThumbnailImage Image;
		return RenderGeometry(Geometry, Color, (int32)Width, (int32)Height, Image) && TakeImage(Image, OutPixels);
	}

	// A null material gives the default grey, so callers can pass an unset slot straight in.
	FLinearColor GetMaterialColor(UMaterialInterface* Material)
	{
		return Material ? Material->GetBaseColor() : DefaultSurfaceColor;
	}

	// The texture a material's preview wraps its sphere in: the first it samples that has pixels here. An instance
	// samples its parent's textures.
	const UTexture2D* FindPreviewTexture(const UMaterialInterface* Material)
	{
		// Material must not be null here; a null result means that no texture is usable and the
		// sphere is drawn in a plain colour.
		TArray<UTexture*> Used;
		Material->GetUsedTextures(Used);
		for (const UTexture* Used2D : Used)
		{
			const UTexture2D* Texture = Cast<UTexture2D>(Used2D);
			// The sampler reads four bytes per pixel, so a texture with fewer bytes than its size
			// calls for is passed over. The product is taken in 64 bits because 32768 x 32768 x 4
			// is 4,294,967,296, too large for an int32.
			if (Texture && Texture->GetSizeX() > 0 && Texture->GetSizeY() > 0
				&& Texture->GetPixels().Num() >= (int64)Texture->GetSizeX() * Texture->GetSizeY() * 4)
			{
				return Texture;
			}
		}
		return nullptr;
	}

	// A textured material shows its texture as its root material samples it. An instance that sets a base colour of
	// its own tints that texture by how far its colour stands from the root's, so a darker instance of a wood
	// material shows darker wood.
	FLinearColor GetTextureTint(UMaterialInterface& Material)
	{
		const UMaterial* Root = Material.GetMaterial();
		// A root material has nothing to differ from. White multiplies each texel by one and
		// leaves the texture as it is.
		if (!Root || Root == &Material)
		{
			return FLinearColor::White;
		}
		const FLinearColor Own = Material.GetBaseColor();
		const FLinearColor Base = Root->GetBaseColor();
		// Per channel: 0.2 over a root of 0.4 gives 0.5, half as bright. 0.9 over 0.1 would give 9
		// and is held at 4. A root channel of 0.01 or less gives 1, which avoids dividing by zero
		// or by a tiny number that would blow the tint up.
		const auto Ratio = [](float Numerator, float Denominator) { return Denominator > 0.01f ? FMath::Clamp(Numerator / Denominator, 0.0f, 4.0f) : 1.0f; };
		return FLinearColor(Ratio(Own.R, Base.R), Ratio(Own.G, Base.G), Ratio(Own.B, Base.B), 1.0f);
}

	// Appends one part for the component, with its vertices already moved by Transform. The camera
	// is fitted to the common bounds of the parts, so they have to share one space before they
	// reach the rasteriser.
	void AddComponentPart(const UStaticMeshComponent& Component, const FTransform& Transform, TArray<FThumbnailPart>& OutParts)
	{
		const UStaticMesh* Mesh = Component.GetStaticMesh();
		const FStaticMeshRenderData* RenderData = Mesh && !Mesh->IsCompiling() ? Mesh->GetRenderData() : nullptr;
		// Adds nothing when the mesh is unset, still compiling or without triangles in its first
		// LOD. The check comes before the part is added, so the list never gains an empty part
		// from here.
		if (!RenderData || RenderData->LODResources.IsEmpty() || RenderData->LODResources[0].Indices.IsEmpty())
		{
			return;
		}
		const FStaticMeshLODResources& LOD = RenderData->LODResources[0];
		// This reference points into OutParts and would dangle if the array grew, so nothing may
		// be added to OutParts until the part is filled.
		FThumbnailPart& Part = OutParts.AddDefaulted_GetRef();
		// Slot 0 colours the whole part. The component answers with its override first and its
		// mesh's own material second.
		Part.BaseColor = GetMaterialColor(Component.GetMaterial(0));
		Part.Geometry.Positions.Reserve(LOD.Positions.Num());
		for (const FVector3f& Position : LOD.Positions)
		{
			Part.Geometry.Positions.Add(FVector3f(Transform.TransformPosition(FVector(Position))));
		}
		for (const uint32 Index : LOD.Indices)
		{
			Part.Geometry.Indices.Add((int32)FMath::Min<uint32>(Index, (uint32)MAX_int32));
		}
	}

	// A node's template placed as a spawned actor's component would be: a root at the actor's origin, the others
	// where their relative transforms put them below their parents.
	void AddNodeParts(const USCS_Node& Node, const FTransform* ParentTransform, TArray<FThumbnailPart>& OutParts)
	{
		const USceneComponent* Scene = Cast<USceneComponent>(Node.ComponentTemplate);
		// The child's transform stands on the left, so it applies first and the parent's after it:
		// a child at (10, 0, 0) below a parent placed at (0, 5, 0) lands at (10, 5, 0). A null
		// ParentTransform marks a root, which gets the identity.
		const FTransform Transform = ParentTransform && Scene ? Scene->GetRelativeTransform() * *ParentTransform : FTransform();
		if (const UStaticMeshComponent* MeshComponent = Cast<UStaticMeshComponent>(Node.ComponentTemplate))
		{
			AddComponentPart(*MeshComponent, Transform, OutParts);
		}
		for (const USCS_Node* Child : Node.GetChildNodes())
		{
			// The children get a pointer to this call's local transform, which stays alive until
			// the recursion below it returns.
			AddNodeParts(*Child, &Transform, OutParts);
		}
	}

	// The visible parts of an actor Blueprint, from its own construction script and those of its Blueprint parents.
	TArray<FThumbnailPart> CollectBlueprintParts(const UObject* Object)
	{
		TArray<FThumbnailPart> Parts;
		const UBlueprint* Blueprint = Cast<UBlueprint>(Object);
		// Only Blueprints that derive from an actor class have parts to place; other objects give
		// an empty list, which callers read as nothing to draw.
		if (!Blueprint || !Blueprint->ParentClass || !Blueprint->ParentClass->IsChildOf(AActor::StaticClass()))
		{
			return Parts;
		}
		TArray<const USimpleConstructionScript*> Scripts = {Blueprint->SimpleConstructionScript};
		// Walks up to the top of the class chain. Native classes on the way have no construction
		// script and are stepped over.
		for (UClass* Class = Blueprint->ParentClass; Class; Class = Class->GetSuperClass())
		{
			if (const UBlueprintGeneratedClass* Generated = Cast<UBlueprintGeneratedClass>(Class))
			{
				Scripts.Add(Generated->SimpleConstructionScript);
			}
		}
		for (const USimpleConstructionScript* Script : Scripts)
		{
			// A script pointer may be null, and an empty array then stands in for its roots. The
			// loop keeps that temporary alive until it ends.
			for (const USCS_Node* Root : Script ? Script->GetRootNodes() : TArray<USCS_Node*>())
			{
				AddNodeParts(*Root, nullptr, Parts);
			}
		}
		return Parts;
	}

	// The meshes of a map's level where its actors stand. Transient actors (a drag's preview, a ghost) are not part
	// of the map, as a save leaves them out.
	TArray<FThumbnailPart> CollectWorldParts(const UObject* Object)
	{
		TArray<FThumbnailPart> Parts;
		const UWorld* World = Cast<UWorld>(Object);
		const ULevel* Level = World ? World->PersistentLevel.Get() : nullptr;
		if (!Level)
		{
			return Parts;
		}
		for (const AActor* Actor : Level->Actors)
		{
			// Actors already on their way out are skipped along with the transient ones, so a
			// thumbnail drawn just after a deletion does not show them.
			if (!IsValid(Actor) || Actor->IsActorBeingDestroyed() || Actor->HasAnyFlags(RF_Transient))
			{
				continue;
			}
			TArray<UStaticMeshComponent*> Components;
			Actor->GetComponents(Components);
			for (const UStaticMeshComponent* Component : Components)
			{
				// The component's world transform already includes its attachment parents, so no
				// walk down the hierarchy is needed as it is for Blueprint nodes.
				AddComponentPart(*Component, Component->GetComponentTransform(), Parts);
			}
		}
		return Parts;
	}

	bool IsForeignObject(const UObject* Object)
	{
		const UPackage* Package = Object ? Object->GetOutermost() : nullptr;
		if (!Package || Package->GetLoadedPath().IsEmpty())
		{
			return false;
		}
		FPackageFileInfo Info;
		FString Error;
		return ReadPackageFileInfo(Package->GetLoadedPath(), Info, Error) && !Info.IsStandInPackage();
	}
}

void UThumbnailRenderer::GetThumbnailSize(UObject* Object, float Zoom, uint32& OutWidth, uint32& OutHeight) const
{
	// A zoom of 0.5 gives 128 pixels. The floor of 1 covers zero, tiny and negative zooms, and is
	// applied before the cast, where a negative number would wrap to a huge size.
	OutWidth = (uint32)FMath::Max(FMath::RoundToInt32(256.0f * Zoom), 1);
	OutHeight = OutWidth;
}

// Leaves the canvas untouched when an argument is unusable or RenderPixels fails; the latter is
// logged with the renderer and the object.
void UThumbnailRenderer::Draw(UObject* Object, int32 X, int32 Y, uint32 Width, uint32 Height, FRenderTarget*, FCanvas* Canvas, bool)
{
	if (!Object || !Canvas || Width == 0 || Height == 0)
	{
		return;
	}
	TArray<FColor> Pixels;
	if (!RenderPixels(Object, Width, Height, Pixels))
	{
		UE_LOG(LogThumbnailRenderer, Log, TEXT("%s drew nothing for %s"), *GetClass()->GetName(), *Object->GetPathName());
		return;
	}
	Canvas->DrawStandInPixels(X, Y, (int32)Width, (int32)Height, MoveTemp(Pixels));
}

// Scales the object's stored thumbnail to the requested size. Object must not be null, as its name
// is read for the lookup and the logs.
bool UThumbnailRenderer::RenderStoredThumbnail(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	const FObjectThumbnail* Stored = ThumbnailTools::GetThumbnailForObject(Object);
	// Stored may end up pointing into this map, so the map is declared at function level and must
	// outlive the last use of Stored.
	FThumbnailMap Loaded;
	// The thumbnail already at hand is tried first; only when it is missing or empty is one loaded
	// by the object's full name.
	if (!Stored || Stored->IsEmpty())
	{
		const FName FullName(*Object->GetFullName());
		ThumbnailTools::ConditionallyLoadThumbnailsForObjects({FullName}, Loaded);
		Stored = Loaded.Find(FullName);
	}
	if (!Stored || Stored->IsEmpty())
	{
		UE_LOG(LogThumbnailRenderer, Log, TEXT("%s has nothing to draw and no stored thumbnail"), *Object->GetPathName());
		return false;
	}
	const TArray<uint8>& Bgra = Stored->GetUncompressedImageData();
	const int32 StoredWidth = Stored->GetImageWidth(), StoredHeight = Stored->GetImageHeight();
	// Four bytes per pixel are needed, 262,144 for a 256 x 256 picture. Shorter data is refused
	// before its pointer is handed on.
	if (Bgra.Num() < StoredWidth * StoredHeight * 4)
	{
		UE_LOG(LogThumbnailRenderer, Warning, TEXT("The stored thumbnail of %s does not decode"), *Object->GetPathName());
		return false;
	}
	FThumbnailImage Image;
	return ScalePicture(Bgra.GetData(), StoredWidth, StoredHeight, (int32)Width, (int32)Height, Image) && TakeImage(Image, OutPixels);
}

bool UStaticMeshThumbnailRenderer::RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	UStaticMesh* Mesh = Cast<UStaticMesh>(Object);
	if (!Mesh)
	{
		return false;
	}
	const FStaticMeshRenderData* RenderData = Mesh->GetRenderData();
	// A mesh that is still building fails outright and does not fall back to its stored picture,
	// so a later call can draw the real geometry.
	if (Mesh->IsCompiling() || !RenderData)
	{
		UE_LOG(LogThumbnailRenderer, Log, TEXT("%s is still building its render data"), *Mesh->GetPathName());
		return false;
	}
	// Render data without triangles will not draw, so the stored thumbnail is the remaining
	// source.
	if (RenderData->LODResources.IsEmpty() || RenderData->LODResources[0].Indices.IsEmpty())
	{
		return RenderStoredThumbnail(Object, Width, Height, OutPixels);
	}
	return RenderLOD(RenderData->LODResources[0], GetMaterialColor(Mesh->GetMaterial(0)), Width, Height, OutPixels);
}

bool USkeletalMeshThumbnailRenderer::RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	USkeletalMesh* Mesh = Cast<USkeletalMesh>(Object);
	if (!Mesh)
	{
		return false;
	}
	const TArray<FStaticMeshLODResources>& LODs = Mesh->GetLODGeometry();
	// Without geometry in the first LOD the stored thumbnail is used. Otherwise the mesh is drawn
	// in the default grey, as no material is looked up here.
	if (LODs.IsEmpty() || LODs[0].Indices.IsEmpty())
	{
		return RenderStoredThumbnail(Object, Width, Height, OutPixels);
	}
	return RenderLOD(LODs[0], DefaultSurfaceColor, Width, Height, OutPixels);
}

bool UMaterialInstanceThumbnailRenderer::RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	UMaterialInterface* Material = Cast<UMaterialInterface>(Object);
	if (!Material)
	{
		return false;
	}
	// An engine-saved material loads without its graph, so its colour here would be a guess: its stored picture
	// is what the editor that saved it showed.
	if (IsForeignObject(Material) && RenderStoredThumbnail(Object, Width, Height, OutPixels))
	{
		return true;
	}
	FThumbnailImage Image;
	const UTexture2D* Texture = FindPreviewTexture(Material);
	if (!Texture)
	{
		return RenderMaterialSphere(Material->GetBaseColor(), (int32)Width, (int32)Height, Image) && TakeImage(Image, OutPixels);
	}
	// Surface only borrows the texture's pixels, which must stay in place until the render call
	// returns.
	const FThumbnailTexture Surface{Texture->GetPixels().GetData(), Texture->GetSizeX(), Texture->GetSizeY()};
	return RenderTexturedMaterialSphere(Surface, GetTextureTint(*Material), (int32)Width, (int32)Height, Image) && TakeImage(Image, OutPixels);
}

bool UTextureThumbnailRenderer::RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	UTexture2D* Texture = Cast<UTexture2D>(Object);
	// The byte count alone would let a texture of zero size through, as 0 is not less than 0; the
	// IsEmpty test catches it.
	if (!Texture || Texture->GetPixels().Num() < Texture->GetSizeX() * Texture->GetSizeY() * 4 || Texture->GetPixels().IsEmpty())
	{
		// Object itself may be null here, and RenderStoredThumbnail reads it without a check.
		return Object && RenderStoredThumbnail(Object, Width, Height, OutPixels);
	}
	// A texture without an alpha channel is opaque whatever its fourth bytes hold.
	TArray<uint8> Opaque;
	const uint8* Source = Texture->GetPixels().GetData();
	if (!Texture->HasAlphaChannel())
	{
		// Works on a copy, so the asset's own pixels keep their fourth bytes.
		Opaque = Texture->GetPixels();
		// Alpha is the last of the four bytes of a pixel, hence bytes 3, 7, 11 and so on.
		for (int32 Index = 3; Index < Opaque.Num(); Index += 4)
		{
			Opaque[Index] = 255;
		}
		Source = Opaque.GetData();
	}
	FThumbnailImage Image;
	return ScalePictureOnChecker(Source, Texture->GetSizeX(), Texture->GetSizeY(), (int32)Width, (int32)Height, Image) && TakeImage(Image, OutPixels);
}

bool UBlueprintThumbnailRenderer::CanVisualizeAsset(UObject* Object)
{
	// Gathers the full part list, vertex copies included, just to see whether it is empty. A
	// Blueprint whose meshes are still compiling is refused now and may be accepted later.
	return !CollectBlueprintParts(Object).IsEmpty();
}

bool UBlueprintThumbnailRenderer::RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	const TArray<FThumbnailPart> Parts = CollectBlueprintParts(Object);
	FThumbnailImage Image;
	return !Parts.IsEmpty() && RenderGeometryParts(Parts, (int32)Width, (int32)Height, Image) && TakeImage(Image, OutPixels);
}

bool UWorldThumbnailRenderer::CanVisualizeAsset(UObject* Object)
{
	// Costs a full walk of the level's actors, and a map without drawable static meshes is
	// refused.
	return !CollectWorldParts(Object).IsEmpty();
}

bool UWorldThumbnailRenderer::RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	const TArray<FThumbnailPart> Parts = CollectWorldParts(Object);
	FThumbnailImage Image;
	// The empty list is tested first, so the rasteriser is not called for a map without parts.
	return !Parts.IsEmpty() && RenderGeometryParts(Parts, (int32)Width, (int32)Height, Image) && TakeImage(Image, OutPixels);
}
