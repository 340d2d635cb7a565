#pragma once

#include "CoreMinimal.h"

class UTexture;

// The editor's manager of texture builds. A stand-in texture holds its pixels from the moment it is loaded
// (its export data carries them), so there is never a build to wait for: finishing returns at once, and a
// caller that asks before reading pixels keeps the engine's order of calls.
class FTextureCompilingManager
{
public:
	static FTextureCompilingManager& Get();

	// Returns once every given texture is ready to be read; null entries are skipped.
	void FinishCompilation(const TArray<UTexture*>& Textures);
	// Textures whose build is still running.
	int32 GetNumRemainingTextures() const { return 0; }
};
