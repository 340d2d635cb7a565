#pragma once

#include "CoreMinimal.h"

// Everything the library, the pipelines and the panel log.
DECLARE_LOG_CATEGORY_EXTERN(LogOxtarra, Log, All);
// The commandlet side of the external-project tools (only inside a commandlet process).
DECLARE_LOG_CATEGORY_EXTERN(LogOxtarraExternalProject, Log, All);
// The move of an older settings folder.
DECLARE_LOG_CATEGORY_EXTERN(LogOxtarraMigration, Log, All);
