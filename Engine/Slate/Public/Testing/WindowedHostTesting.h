#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"

// Test hooks of the windowed host: input pushed into SDL's own event queue (so it takes the same way as a
// person's clicks and keys) and the pixels the SDL window last presented.
namespace UE::StandIn::Slate::Testing
{
	// Queues a left click (press and release) at a point of the SDL window.
	bool PushHostMouseClick(int32 X, int32 Y);
	// Holds the Ctrl key down (or lets it go) in SDL's keyboard state, which the host reads for every input event
	// it delivers: a click queued while it is held arrives as a Ctrl-click.
	bool SetHostControlKeyHeld(bool bHeld);
	// Queues typed text as SDL text input.
	bool PushHostText(const FString& Text);
	// Reads back what the SDL window shows now.
	bool ReadHostWindowPixels(TArray<FColor>& OutPixels, int32& OutWidth, int32& OutHeight);
}
