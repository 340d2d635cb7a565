#pragma once

#include "CoreMinimal.h"

// Values of asset registry tags, which hold every value as text.
namespace ZellvaneTagValue
{
	// Booleans are written "True"/"False" by the editor and "1"/"0" by older tools; anything else reads as false.
	inline bool ReadsAsTrue(const FString& Value)
	{
		return Value.Equals(TEXT("True"), ESearchCase::IgnoreCase) || Value.Equals(TEXT("1"), ESearchCase::IgnoreCase);
	}
}
