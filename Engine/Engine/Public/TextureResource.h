#pragma once

#include "CoreMinimal.h"
#include "UnrealClient.h"

// The resource of a render target texture: the surface its renders go to.
class FTextureRenderTargetResource : public FRenderTarget
{
public:
	FTextureRenderTargetResource(int32 InSizeX, int32 InSizeY) : SizeX(InSizeX), SizeY(InSizeY) { Pixels.SetNumZeroed(InSizeX * InSizeY); }

	FIntPoint GetSizeXY() const override { return FIntPoint(SizeX, SizeY); }
	TArray<FColor>* GetStandInPixels() override { return &Pixels; }
	// Fills the surface with the colour (converted to 8-bit sRGB unless the target keeps linear values).
	void ClearTo(const FLinearColor& Color, bool bLinear);

private:
	int32 SizeX;
	int32 SizeY;
	TArray<FColor> Pixels;
};

class FTextureRenderTarget2DResource : public FTextureRenderTargetResource
{
public:
	using FTextureRenderTargetResource::FTextureRenderTargetResource;
};
