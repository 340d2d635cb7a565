/*
 * A skeleton asset class that declares nothing beyond its UObject base.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class USkeleton : public UObject
{
	DECLARE_STANDIN_CLASS(USkeleton, UObject)
};
