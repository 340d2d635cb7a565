#pragma once

#include "CoreMinimal.h"

// One run of Oxtarra.RegenerateThumbnails: its counts, the retries each entry used, and the time before which its
// ticker waits (render data of an asset still building).
struct FRegenerateThumbnailsState
{
	// Entries with a primary object path.
	int32 Total = 0;
	// Redone from a transparent scene render, and from any other source.
	int32 Transparent = 0;
	int32 StoredFallback = 0;
	// Left alone: the stored picture already passes.
	int32 AlreadyGood = 0;
	// Without a primary object path.
	int32 Skipped = 0;
	// No source found.
	int32 Failed = 0;
	double StartSeconds = 0.0;
	TMap<FString, int32> RetryCounts;
	double NextRunSeconds = 0.0;
};
