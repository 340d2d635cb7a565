#pragma once

#include "CoreMinimal.h"

// Test-only: how many package headers the registry has read (files opened and parsed) since the last reset.
namespace UE::AssetRegistry::Testing
{
	int64 GetHeaderReadCount();
	void ResetHeaderReadCount();
}
