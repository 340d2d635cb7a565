#pragma once

#include "CoreMinimal.h"

class UWorld;

// The renderer's side of a world. The stand-in renders on the CPU straight from the world's actors, so its scene
// is only the link back to the world it shows.
class FSceneInterface
{
public:
	explicit FSceneInterface(UWorld* InWorld) : World(InWorld) {}
	virtual ~FSceneInterface() = default;

	virtual UWorld* GetWorld() const { return World; }

private:
	UWorld* World = nullptr;
};
