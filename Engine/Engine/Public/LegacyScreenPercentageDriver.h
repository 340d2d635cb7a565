#pragma once

#include "CoreMinimal.h"

class FSceneViewFamily;

// How much of a view's resolution a family renders at.
class ISceneViewFamilyScreenPercentage
{
public:
	virtual ~ISceneViewFamilyScreenPercentage() = default;
	virtual float GetPrimaryResolutionFraction() const = 0;
};

// A fixed resolution fraction for the whole family, as the engine's thumbnail renderers set it (1.0: every pixel
// rendered). The stand-in renders every view at full resolution whatever the fraction; a fraction other than 1 is
// kept for callers that read it back.
class FLegacyScreenPercentageDriver : public ISceneViewFamilyScreenPercentage
{
public:
	FLegacyScreenPercentageDriver(const FSceneViewFamily& InViewFamily, float InGlobalResolutionFraction)
		: ViewFamily(InViewFamily), GlobalResolutionFraction(InGlobalResolutionFraction)
	{
	}

	float GetPrimaryResolutionFraction() const override { return GlobalResolutionFraction; }
	const FSceneViewFamily& GetViewFamily() const { return ViewFamily; }

private:
	const FSceneViewFamily& ViewFamily;
	float GlobalResolutionFraction = 1.0f;
};
