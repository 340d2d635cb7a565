#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn::Slate::Testing
{
	// A virtual X server of the test's own for the windowed host. Xvfb picks a free display itself and reports its
	// number, so test programs running at once never race for one; DISPLAY points at it while it runs. Stopped when
	// the object goes.
	class FXvfbServer
	{
	public:
		~FXvfbServer() { Stop(); }

		// False, with the reason, when Xvfb cannot be started (for example when it is not installed).
		bool Start(FString& OutReason, int32 Width = 1024, int32 Height = 768);
		void Stop();

	private:
		int32 Pid = -1;
	};
}
