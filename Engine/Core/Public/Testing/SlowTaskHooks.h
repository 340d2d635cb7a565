#pragma once

#include "CoreTypes.h"

// Test hook: makes the default feedback context answer that the user cancelled, from the N-th question on
// (0 = at once; a negative value turns it off again).
struct FSlowTaskTestHooks
{
	static void CancelAfterQuestions(int32 Questions);
	static void Reset() { CancelAfterQuestions(-1); }
};
