#pragma once

#include "CoreMinimal.h"

// How many rows the tile walls generate per second, one set for every panel (game thread only). The panel's row
// generator counts into it and writes one log line at the first row after each full second, so the cost of
// scrolling shows in the log without a line per row.
struct FZellvaneTileRowStats
{
	int32 RowsInWindow = 0;
	TSet<FString> IdsInWindow;
	// Engine clock seconds; 0 = no window yet.
	double WindowStart = 0.0;
	float PreviousScrollOffset = 0.0f;

	static OXTARRA_API FZellvaneTileRowStats& Get();
	// Counts one row; true when a full second has passed and the caller should report and start the next window.
	OXTARRA_API bool CountRow(const FString* EntryId, double Now);
	// Ends the window that CountRow reported: the caller has logged it with this scroll offset.
	OXTARRA_API void StartNextWindow(float ScrollOffset, double Now);
	void Reset() { *this = FZellvaneTileRowStats(); }
};
