#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class UStaticMesh;
class UThumbnailRenderer;
class FAssetThumbnailPool;

struct FThumbnailRenderingInfo
{
	// The renderer's class path ("/Script/UnrealEd.StaticMeshThumbnailRenderer").
	FString RendererClassName;
	UThumbnailRenderer* Renderer = nullptr;
};

// Which renderer draws the thumbnails of which class. The stand-in's standard renderers draw static meshes, skeletal
// meshes, materials with their instances, textures, actor Blueprints and maps; editor modules register more; other
// classes (sounds...) have no renderer, so callers fall back to the thumbnail stored in the package, as the engine's
// do for classes without one.
class UThumbnailManager : public UObject
{
	DECLARE_STANDIN_CLASS(UThumbnailManager, UObject)

public:
	UThumbnailManager() = default;

	// The editor's one manager, made on first use.
	static UThumbnailManager& Get();
	// The same; null only when the engine could not make it.
	static UThumbnailManager* TryGet();

	// The most derived registration among the object's class and its ancestors; null for a null object or a class
	// without a renderer.
	FThumbnailRenderingInfo* GetRenderingInfo(UObject* Object);
	// Whether objects of the class (or of a subclass of a class) that a renderer is registered for get drawn by one,
	// asked without loading an object: widgets that list unloaded assets load only those a renderer may draw. The
	// renderer may still find nothing to draw in a given object.
	bool HasRendererForClass(const UClass* Class) const;
	// Makes RendererClass (a subclass of UThumbnailRenderer) draw Class and its subclasses.
	void RegisterCustomRenderer(UClass* Class, UClass* RendererClass);
	void UnregisterCustomRenderer(UClass* Class);
	// The pool that editor widgets share for asset thumbnails, made on first use and kept as long as the editor
	// runs. The editor module provides it (the pool is an editor type).
	TSharedPtr<FAssetThumbnailPool> GetSharedThumbnailPool();

	// The backdrop of the thumbnail preview scenes: a sky sphere around the subject and a floor plane under it.
	// A preview scene made while one is null is made without it.
	UStaticMesh* EditorSkySphere = nullptr;
	UStaticMesh* EditorPlane = nullptr;

private:
	void RegisterStandardRenderers();
	void MakeBackdropMeshes();

	TMap<UClass*, FThumbnailRenderingInfo> RenderInfoByClass;
};
