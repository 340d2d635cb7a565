#pragma once

#include "CoreMinimal.h"

// Test-only: makes UThumbnailManager::TryGet report that the editor has no thumbnail manager (as before the
// editor has made it), so that callers' fallbacks can be exercised. Get still asserts, as the engine's does.
namespace UE::StandIn::Testing
{
	void SetThumbnailManagerAvailable(bool bAvailable);
}
