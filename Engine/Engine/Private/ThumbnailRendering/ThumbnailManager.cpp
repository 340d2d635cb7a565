/*
 * Maps asset classes to thumbnail renderer objects and finds the one that serves a given asset by
 * climbing its superclass chain to the nearest entry. The shared manager is built on the first
 * TryGet call that the availability switch lets through; that call registers the standard
 * renderers and generates the sky and floor meshes before anyone sees the pointer. Later
 * registrations change the same map, so they affect the lookups that follow them.
 */
#include "ThumbnailRendering/ThumbnailManager.h"
#include "Testing/ThumbnailManagerTestHooks.h"

#include "Engine/Blueprint.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture.h"
#include "Materials/MaterialInterface.h"
#include "ThumbnailRendering/BlueprintThumbnailRenderer.h"
#include "ThumbnailRendering/MaterialInstanceThumbnailRenderer.h"
#include "ThumbnailRendering/SkeletalMeshThumbnailRenderer.h"
#include "ThumbnailRendering/StaticMeshThumbnailRenderer.h"
#include "ThumbnailRendering/TextureThumbnailRenderer.h"
#include "ThumbnailRendering/ThumbnailRasterizer.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"
#include "ThumbnailRendering/WorldThumbnailRenderer.h"
#include "Engine/World.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_STANDIN_CLASS(UThumbnailManager, "/Script/UnrealEd.ThumbnailManager")

DEFINE_LOG_CATEGORY_STATIC(LogThumbnailManager, Log, All);

// Asserts where TryGet would return null, so code that may run while the manager is switched off
// has to call TryGet instead.
UThumbnailManager& UThumbnailManager::Get()
{
	UThumbnailManager* Manager = TryGet();
	check(Manager);
	return *Manager;
}

namespace
{
	// Read on each TryGet call. Switching it off hides an existing manager without destroying it,
	// and switching it on again gives back the same object with its registrations.
	bool GThumbnailManagerAvailable = true;
}

namespace UE::StandIn::Testing
{
	void SetThumbnailManagerAvailable(bool bAvailable)
	{
		GThumbnailManagerAvailable = bAvailable;
	}
}

UThumbnailManager* UThumbnailManager::TryGet()
{
	// Tested ahead of the static below, so a call made while the switch is off does not construct
	// the manager.
	if (!GThumbnailManagerAvailable)
	{
		return nullptr;
	}
	// Rooted and transient: the manager and its renderers live as long as the editor and are never saved.
	static UThumbnailManager* const Manager = []() -> UThumbnailManager*
	{
		UThumbnailManager* NewManager = NewObject<UThumbnailManager>(GetTransientPackage(), FName(TEXT("ThumbnailManager")),
			EObjectFlags(RF_Transient | RF_MarkAsRootSet));
		// The static is initialised once, so a null result here would be kept and returned by
		// later calls too.
		if (NewManager)
		{
			NewManager->RegisterStandardRenderers();
			NewManager->MakeBackdropMeshes();
		}
		return NewManager;
	}();
	return Manager;
}

// Entries sit on base classes and the lookups climb to them: a material instance has no entry of
// its own and is found through UMaterialInterface.
void UThumbnailManager::RegisterStandardRenderers()
{
	RegisterCustomRenderer(UStaticMesh::StaticClass(), UStaticMeshThumbnailRenderer::StaticClass());
	RegisterCustomRenderer(USkeletalMesh::StaticClass(), USkeletalMeshThumbnailRenderer::StaticClass());
	RegisterCustomRenderer(UMaterialInterface::StaticClass(), UMaterialInstanceThumbnailRenderer::StaticClass());
	RegisterCustomRenderer(UTexture::StaticClass(), UTextureThumbnailRenderer::StaticClass());
	RegisterCustomRenderer(UBlueprint::StaticClass(), UBlueprintThumbnailRenderer::StaticClass());
	RegisterCustomRenderer(UWorld::StaticClass(), UWorldThumbnailRenderer::StaticClass());
}

namespace
{
	// Copies the geometry into a mesh with a single LOD. The cast to unsigned relies on the
	// generators producing no negative index.
	UStaticMesh* MakeBackdropMesh(UObject* Outer, const TCHAR* Name, const UE::StandIn::Thumbnails::FThumbnailGeometry& Geometry)
	{
		UStaticMesh* Mesh = NewObject<UStaticMesh>(Outer, FName(Name), RF_Transient);
		if (!Mesh)
		{
			return nullptr;
		}
		FStaticMeshLODResources LOD;
		LOD.Positions = Geometry.Positions;
		for (const int32 Index : Geometry.Indices)
		{
			LOD.Indices.Add((uint32)Index);
		}
		TArray<FStaticMeshLODResources> LODs;
		LODs.Add(MoveTemp(LOD));
		Mesh->SetLODs(MoveTemp(LODs));
		return Mesh;
	}

	// A plane of 2 x 2 units at Z = 0; preview scenes scale it under their subject.
	UE::StandIn::Thumbnails::FThumbnailGeometry MakeFloorQuad()
	{
		UE::StandIn::Thumbnails::FThumbnailGeometry Quad;
		Quad.Positions = {FVector3f(-1.0f, -1.0f, 0.0f), FVector3f(1.0f, -1.0f, 0.0f), FVector3f(1.0f, 1.0f, 0.0f), FVector3f(-1.0f, 1.0f, 0.0f)};
		// Two triangles that share the diagonal from corner 0 to corner 2.
		Quad.Indices = {0, 1, 2, 0, 2, 3};
		return Quad;
	}
}

// The engine loads these from its editor content; the stand-in's are generated: a unit sphere, seen from inside
// when a scene scales it around its subject, and a unit floor.
void UThumbnailManager::MakeBackdropMeshes()
{
	// 32 segments and 16 rings give 15 * 32 + 2 = 482 vertices.
	EditorSkySphere = MakeBackdropMesh(this, TEXT("EditorSkySphere"), UE::StandIn::Thumbnails::MakeSphere(32, 16));
	EditorPlane = MakeBackdropMesh(this, TEXT("EditorPlane"), MakeFloorQuad());
}

// Registering a class again replaces its renderer. The renderer object is created with the manager
// as its outer.
void UThumbnailManager::RegisterCustomRenderer(UClass* Class, UClass* RendererClass)
{
	if (!Class || !RendererClass || !RendererClass->IsChildOf(UThumbnailRenderer::StaticClass()))
	{
		UE_LOG(LogThumbnailManager, Warning, TEXT("RegisterCustomRenderer: %s is not a thumbnail renderer class"),
			RendererClass ? *RendererClass->GetName() : TEXT("(null)"));
		return;
	}
	UThumbnailRenderer* Renderer = NewObject<UThumbnailRenderer>(this, RendererClass, FName(), RF_Transient);
	if (!Renderer)
	{
		return;
	}
	// The map is touched only once the renderer exists, so a failed creation leaves an earlier
	// registration as it was.
	FThumbnailRenderingInfo& Info = RenderInfoByClass.FindOrAdd(Class);
	Info.RendererClassName = RendererClass->GetPathName();
	Info.Renderer = Renderer;
}

// Objects of this class then fall back to the nearest superclass entry, if there is one.
void UThumbnailManager::UnregisterCustomRenderer(UClass* Class)
{
	RenderInfoByClass.Remove(Class);
}

// Answers for the class alone; GetRenderingInfo also asks the renderer about the particular object
// and can still refuse it.
bool UThumbnailManager::HasRendererForClass(const UClass* Class) const
{
	for (const UClass* Current = Class; Current; Current = Current->GetSuperClass())
	{
		if (const FThumbnailRenderingInfo* Info = RenderInfoByClass.Find(const_cast<UClass*>(Current)))
		{
			return Info->Renderer != nullptr;
		}
	}
	return false;
}

// The result points into the map's own storage, so do not keep it across a registration or
// removal.
FThumbnailRenderingInfo* UThumbnailManager::GetRenderingInfo(UObject* Object)
{
	if (!Object || !Object->GetClass())
	{
		return nullptr;
	}
	for (UClass* Class = Object->GetClass(); Class; Class = Class->GetSuperClass())
	{
		if (FThumbnailRenderingInfo* Info = RenderInfoByClass.Find(Class))
		{
			// The nearest entry settles the answer. If its renderer declines the object, the
			// result is null and superclass entries are not tried.
			return Info->Renderer && Info->Renderer->CanVisualizeAsset(Object) ? Info : nullptr;
		}
	}
	return nullptr;
}
