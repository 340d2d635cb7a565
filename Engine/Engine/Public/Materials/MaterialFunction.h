/*
 * Gives material functions a class and an interface base, with no members beyond what the macro
 * declares.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class UMaterialFunctionInterface : public UObject
{
	DECLARE_STANDIN_CLASS(UMaterialFunctionInterface, UObject)
};

class UMaterialFunction : public UMaterialFunctionInterface
{
	DECLARE_STANDIN_CLASS(UMaterialFunction, UMaterialFunctionInterface)
};
