#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"

class FTextureRenderTargetResource;

// A texture that renders go to.
class UTextureRenderTarget : public UTexture
{
	DECLARE_STANDIN_CLASS(UTextureRenderTarget, UTexture)

public:
	// The resource the game thread hands to a canvas; null until the resource was made.
	virtual FTextureRenderTargetResource* GameThread_GetRenderTargetResource() { return nullptr; }
};
