#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

// How a texture is sampled; the stand-in's surfaces are read pixel for pixel, so the filter is only recorded.
enum TextureFilter : int
{
	TF_Nearest,
	TF_Bilinear,
	TF_Trilinear,
	TF_Default,
	TF_MAX,
};

class UTexture : public UObject
{
	DECLARE_STANDIN_CLASS(UTexture, UObject)

public:
	TextureFilter Filter = TF_Default;
	// The build of the platform data: finished at once here, so never compiling.
	bool IsCompiling() const { return false; }
	virtual float GetSurfaceWidth() const { return 0.0f; }
	virtual float GetSurfaceHeight() const { return 0.0f; }
};
