#pragma once

#include "CoreMinimal.h"

// Pieces of the facet-count self-test, which checks the counts the panel shows beside its filter values against a
// recount of the entry list.
namespace ZellvaneTileCapture
{
	// What a label without a count parses to: never equal to a real count.
	constexpr int32 NoTrailingCount = MIN_int32;

	// The number in the last ASCII parentheses of the label ("Props (12)" gives 12), else NoTrailingCount.
	OXTARRA_API int32 ParseTrailingCount(const FString& Text);
	// The non-empty key with the largest count above 0; on ties the key met first wins; empty when none.
	OXTARRA_API FString PickLargestBucket(const TMap<FString, int32>& Counts);
}
