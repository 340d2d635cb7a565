#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

// One frame of the editor's game-thread loop. The host calls RunFrame about 60 times a second; tests call
// it through FTestFrames (Testing/FramePump.h) while moving the frozen clock.
namespace UE::StandIn
{
	// Ticks the core ticker, runs the game-thread queue, then calls the frame hooks in the order they were
	// added (Slate's frame is one). Must run on the game thread. DeltaSeconds is the time since the last frame;
	// IdleSeconds the part of it the loop spent waiting for this frame (its frame rate, or idle throttling)
	// rather than working, which FApp::GetIdleTime reports as the engine's loop does.
	void RunFrame(float DeltaSeconds, float IdleSeconds = 0.0f);
	// A hook added or removed while a frame runs takes effect from the next frame.
	int32 AddFrameHook(TFunction<void(float DeltaSeconds)> Hook);
	void RemoveFrameHook(int32 HookId);
}
