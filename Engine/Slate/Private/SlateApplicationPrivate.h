#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn::Slate
{
	// Advances notifications (fades and expiry); the application calls it once per frame.
	void TickNotifications();
	// Drops the notification manager's items when the application shuts down.
	void ResetNotifications();
}
