#pragma once

#include "Algo/AlgoRange.h"

#include <algorithm>

namespace Algo
{
	// Moves the elements that do not match to the front, in their order, and returns how many there are;
	// the rest of the range is left moved-from for the caller to cut off (SetNum).
	template <typename RangeType, typename PredicateType>
	int32 RemoveIf(RangeType& Range, PredicateType Predicate)
	{
		auto First = UE::Algo::Private::Begin(Range);
		auto NewEnd = std::remove_if(First, UE::Algo::Private::End(Range), [&Predicate](const auto& Elem) { return (bool)Invoke(Predicate, Elem); });
		return (int32)std::distance(First, NewEnd);
	}
	template <typename RangeType, typename PredicateType>
	int32 StableRemoveIf(RangeType& Range, PredicateType Predicate)
	{
		return Algo::RemoveIf(Range, Predicate);
	}
}
