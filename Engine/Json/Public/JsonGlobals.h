/*
 * Declares the LogJson log category with all verbosities compiled in.
 */
#pragma once

#include "CoreMinimal.h"

DECLARE_LOG_CATEGORY_EXTERN(LogJson, Log, All);
