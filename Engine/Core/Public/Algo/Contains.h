/*
 * Membership tests that turn the pointer from Find or FindBy into a bool, so an empty range gives
 * false.
 */
#pragma once

#include "Algo/Find.h"

namespace Algo
{
	template <typename RangeType, typename ValueType>
	bool Contains(RangeType&& Range, const ValueType& Value) { return Algo::Find(Range, Value) != nullptr; }
	template <typename RangeType, typename ValueType, typename ProjectionType>
	bool ContainsBy(RangeType&& Range, const ValueType& Value, ProjectionType Proj) { return Algo::FindBy(Range, Value, Proj) != nullptr; }
}
