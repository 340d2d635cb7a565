/*
 * A cube texture class that keeps UTexture's surface size of 0 by 0.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"

class UTextureCube : public UTexture
{
	DECLARE_STANDIN_CLASS(UTextureCube, UTexture)
};
