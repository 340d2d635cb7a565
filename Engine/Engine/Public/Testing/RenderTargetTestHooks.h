#pragma once

#include "CoreMinimal.h"

// Test-only: make render targets fail as a device out of memory or a lost device would, so that callers' failure
// paths can be exercised. Both stay set until cleared.
namespace UE::StandIn::Testing
{
	// FWidgetRenderer::CreateTargetFor returns null.
	void SetRenderTargetCreationFails(bool bFails);
	// FRenderTarget::ReadPixels returns false with no pixels.
	void SetRenderTargetReadBackFails(bool bFails);
}
