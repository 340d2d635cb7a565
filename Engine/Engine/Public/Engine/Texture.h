#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class UTexture : public UObject
{
	DECLARE_STANDIN_CLASS(UTexture, UObject)

public:
	// The build of the platform data: finished at once here, so never compiling.
	bool IsCompiling() const { return false; }
	virtual float GetSurfaceWidth() const { return 0.0f; }
	virtual float GetSurfaceHeight() const { return 0.0f; }
};
