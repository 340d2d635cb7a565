#pragma once

#include "CoreMinimal.h"

// Test hook for the time of the user's last interaction (FSlateApplication::GetLastUserInteractionTime), which
// otherwise only real input sets: code that waits for the user to be idle is tested without typing at it.
namespace UE::StandIn::Slate::Testing
{
	// Seconds on the platform clock (FPlatformTime::Seconds); 0 means no interaction yet. Needs the application.
	void SetLastUserInteractionTime(double Seconds);
}
