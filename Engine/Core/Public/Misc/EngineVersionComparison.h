/*
 * Compares the ENGINE version macros with the given numbers, letting the first differing component
 * decide: 5.3.2 is newer than 5.2.9.
 */
#pragma once

#include "CoreTypes.h"

// Compile-time tests against the engine version the stand-in plays (CoreTypes.h).
#define UE_VERSION_NEWER_THAN(MajorVersion, MinorVersion, PatchVersion) \
	(ENGINE_MAJOR_VERSION != (MajorVersion) ? ENGINE_MAJOR_VERSION > (MajorVersion) \
	: ENGINE_MINOR_VERSION != (MinorVersion) ? ENGINE_MINOR_VERSION > (MinorVersion) : ENGINE_PATCH_VERSION > (PatchVersion))
// An equal version is neither older nor newer, so negating this test means "at least".
#define UE_VERSION_OLDER_THAN(MajorVersion, MinorVersion, PatchVersion) \
	(ENGINE_MAJOR_VERSION != (MajorVersion) ? ENGINE_MAJOR_VERSION < (MajorVersion) \
	: ENGINE_MINOR_VERSION != (MinorVersion) ? ENGINE_MINOR_VERSION < (MinorVersion) : ENGINE_PATCH_VERSION < (PatchVersion))
