/*
 * Reverses a range, or a pointer and element count, in place.
 */
#pragma once

#include "Algo/AlgoRange.h"

#include <algorithm>

namespace Algo
{
	template <typename RangeType>
	void Reverse(RangeType&& Range)
	{
		std::reverse(UE::Algo::Private::Begin(Range), UE::Algo::Private::End(Range));
	}
	template <typename T>
	void Reverse(T* Array, int32 ArraySize)
	{
		/* The end is one past the last element, so size 0 changes nothing. */
		std::reverse(Array, Array + ArraySize);
	}
}
