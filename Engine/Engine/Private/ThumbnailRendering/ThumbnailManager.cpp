#include "ThumbnailRendering/ThumbnailManager.h"
#include "Testing/ThumbnailManagerTestHooks.h"

#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture.h"
#include "Materials/MaterialInterface.h"
#include "ThumbnailRendering/MaterialInstanceThumbnailRenderer.h"
#include "ThumbnailRendering/SkeletalMeshThumbnailRenderer.h"
#include "ThumbnailRendering/StaticMeshThumbnailRenderer.h"
#include "ThumbnailRendering/TextureThumbnailRenderer.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_STANDIN_CLASS(UThumbnailManager, "/Script/UnrealEd.ThumbnailManager")

DEFINE_LOG_CATEGORY_STATIC(LogThumbnailManager, Log, All);

UThumbnailManager& UThumbnailManager::Get()
{
	UThumbnailManager* Manager = TryGet();
	check(Manager);
	return *Manager;
}

namespace
{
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
	if (!GThumbnailManagerAvailable)
	{
		return nullptr;
	}
	// Rooted and transient: the manager and its renderers live as long as the editor and are never saved.
	static UThumbnailManager* const Manager = []() -> UThumbnailManager*
	{
		UThumbnailManager* NewManager = NewObject<UThumbnailManager>(GetTransientPackage(), FName(TEXT("ThumbnailManager")),
			EObjectFlags(RF_Transient | RF_MarkAsRootSet));
		if (NewManager)
		{
			NewManager->RegisterStandardRenderers();
		}
		return NewManager;
	}();
	return Manager;
}

void UThumbnailManager::RegisterStandardRenderers()
{
	RegisterCustomRenderer(UStaticMesh::StaticClass(), UStaticMeshThumbnailRenderer::StaticClass());
	RegisterCustomRenderer(USkeletalMesh::StaticClass(), USkeletalMeshThumbnailRenderer::StaticClass());
	RegisterCustomRenderer(UMaterialInterface::StaticClass(), UMaterialInstanceThumbnailRenderer::StaticClass());
	RegisterCustomRenderer(UTexture::StaticClass(), UTextureThumbnailRenderer::StaticClass());
}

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
	FThumbnailRenderingInfo& Info = RenderInfoByClass.FindOrAdd(Class);
	Info.RendererClassName = RendererClass->GetPathName();
	Info.Renderer = Renderer;
}

void UThumbnailManager::UnregisterCustomRenderer(UClass* Class)
{
	RenderInfoByClass.Remove(Class);
}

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
			return Info->Renderer && Info->Renderer->CanVisualizeAsset(Object) ? Info : nullptr;
		}
	}
	return nullptr;
}
