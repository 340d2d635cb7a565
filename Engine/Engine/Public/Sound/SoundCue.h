/*
 * A sound class that takes its duration handling unchanged from USoundBase.
 */
#pragma once

#include "CoreMinimal.h"
#include "Sound/SoundBase.h"

class USoundCue : public USoundBase
{
	DECLARE_STANDIN_CLASS(USoundCue, USoundBase)
};
