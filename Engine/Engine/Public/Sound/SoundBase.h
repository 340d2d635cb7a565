/*
 * Common base of sounds: GetDuration returns the stored Duration, zero by default, unless a
 * subclass overrides it.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class USoundBase : public UObject
{
	DECLARE_STANDIN_CLASS(USoundBase, UObject)

public:
	float Duration = 0.0f;
	virtual float GetDuration() const { return Duration; }
};
