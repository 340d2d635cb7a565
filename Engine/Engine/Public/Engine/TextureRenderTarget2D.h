#pragma once

#include "CoreMinimal.h"
#include "Engine/TextureRenderTarget.h"
#include "PixelFormat.h"
#include "TextureResource.h"

enum ETextureRenderTargetFormat : uint8
{
	RTF_R8,
	RTF_RG8,
	RTF_RGBA8,
	RTF_RGBA8_SRGB,
	RTF_R16f,
	RTF_RG16f,
	RTF_RGBA16f,
	RTF_R32f,
	RTF_RG32f,
	RTF_RGBA32f,
	RTF_RGB10A2,
	RTF_MAX,
};

// A 2D render target. Its resource is a CPU surface of 8-bit BGRA pixels: the stand-in renders there what the
// engine would render on the GPU. Formats that are not 8-bit BGRA are refused (no resource, logged).
class UTextureRenderTarget2D : public UTextureRenderTarget
{
	DECLARE_STANDIN_CLASS(UTextureRenderTarget2D, UTextureRenderTarget)

public:
	int32 SizeX = 0;
	int32 SizeY = 0;
	FLinearColor ClearColor = FLinearColor(0.0f, 1.0f, 0.0f, 1.0f);
	bool bAutoGenerateMips = false;
	bool bForceLinearGamma = false;
	ETextureRenderTargetFormat RenderTargetFormat = RTF_RGBA16f;
	EPixelFormat OverrideFormat = PF_Unknown;

	void InitCustomFormat(uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma);
	void InitAutoFormat(uint32 InSizeX, uint32 InSizeY);
	// Makes the resource now (and fills it with ClearColor when asked).
	void UpdateResourceImmediate(bool bClearRenderTarget = true);
	void UpdateResource();
	FTextureRenderTargetResource* GameThread_GetRenderTargetResource() override;
	EPixelFormat GetFormat() const;

	float GetSurfaceWidth() const override { return (float)SizeX; }
	float GetSurfaceHeight() const override { return (float)SizeY; }

private:
	TUniquePtr<FTextureRenderTarget2DResource> Resource;
};
