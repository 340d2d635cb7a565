/*
 * Lets a test decide what static mesh thumbnails look like. A scope object puts a callback in one
 * process-wide slot and registers the hook renderer for static meshes; each render then calls
 * whatever the slot holds at that moment. A test may therefore swap the callback while the scope
 * lives.
 */
#include "ThumbnailTestRenderer.h"

#include "Engine/StaticMesh.h"
#include "ThumbnailRendering/StaticMeshThumbnailRenderer.h"
#include "ThumbnailRendering/ThumbnailManager.h"

IMPLEMENT_STANDIN_CLASS(UTestHookRenderer, "/Script/OxtarraTests.TestHookRenderer")

UTestHookRenderer::FHook& UTestHookRenderer::Hook()
{
	static FHook Current;
	return Current;
}

bool UTestHookRenderer::RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	return Hook() && Hook()(Width, Height, OutPixels);
}

FScopedMeshRendererHook::FScopedMeshRendererHook(UTestHookRenderer::FHook InHook)
{
	UTestHookRenderer::Hook() = MoveTemp(InHook);
	UThumbnailManager::Get().RegisterCustomRenderer(UStaticMesh::StaticClass(), UTestHookRenderer::StaticClass());
}

FScopedMeshRendererHook::~FScopedMeshRendererHook()
{
	// The standard renderer is registered again before the slot is emptied, so the hook renderer
	// is not left in charge without a callback.
	UThumbnailManager::Get().RegisterCustomRenderer(UStaticMesh::StaticClass(), UStaticMeshThumbnailRenderer::StaticClass());
	UTestHookRenderer::Hook() = nullptr;
}

bool DrawTestDisc(uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Init(FColor(0, 0, 0, 0), (int32)(Width * Height));
	// For 256 x 256 the radius is 76.8 pixels, which keeps the corners transparent.
	const float Radius = 0.3f * (float)FMath::Min(Width, Height);
	for (uint32 Y = 0; Y < Height; ++Y)
	{
		for (uint32 X = 0; X < Width; ++X)
		{
			const float DX = (float)X - 0.5f * (float)Width, DY = (float)Y - 0.5f * (float)Height;
			if (DX * DX + DY * DY < Radius * Radius)
			{
				OutPixels[Y * Width + X] = FColor((uint8)(X % 256), (uint8)(Y % 256), 160, 255);
			}
		}
	}
	return true;
}

bool DrawNothing(uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
{
	OutPixels.Reset();
	return false;
}
