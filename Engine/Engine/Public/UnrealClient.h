#pragma once

#include "CoreMinimal.h"
#include "RHI.h"

// A surface that can be rendered to and read back. The stand-in's surfaces are CPU pixel buffers (8-bit BGRA,
// sRGB, straight alpha, rows from the top).
class FRenderTarget
{
public:
	virtual ~FRenderTarget() = default;

	virtual FIntPoint GetSizeXY() const = 0;
	// The surface's pixels inside InSrcRect (the whole surface when the rectangle is empty); false when the rectangle
	// leaves the surface or the surface has no pixels.
	bool ReadPixels(TArray<FColor>& OutImageData, FReadSurfaceDataFlags InFlags = FReadSurfaceDataFlags(RCM_UNorm, CubeFace_MAX),
		FIntRect InSrcRect = FIntRect(0, 0, 0, 0));

	// The stand-in's pixels of the surface, what the GPU would hold (Width * Height entries).
	virtual TArray<FColor>* GetStandInPixels() { return nullptr; }
};
