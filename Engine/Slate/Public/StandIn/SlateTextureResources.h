#pragma once

#include "CoreMinimal.h"

class UObject;

// The renderer's copies of texture objects. The engine uploads a texture to the GPU when its resource is
// updated, and Slate draws a brush whose resource object is that texture from the upload; here the upload is a
// snapshot of the texture's pixels that the painter draws. A texture that never updated its resource draws
// nothing. Objects are only compared, never read, so a released texture cannot be reached through its brush.
namespace UE::StandIn::Slate
{
	// Pixels: Width * Height * 4 bytes of 8-bit BGRA, rows from the top, straight alpha. Replaces an earlier upload.
	void SetTextureResource(const UObject* Texture, int32 Width, int32 Height, TArray<uint8> Pixels);
	void ReleaseTextureResource(const UObject* Texture);
	bool HasTextureResource(const UObject* Texture);
}
