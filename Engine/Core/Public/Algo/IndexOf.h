/*
 * Finds the zero-based position of the first match by equality, projection or predicate. The
 * position is counted while iterating, so the range needs no indexing operator.
 */
#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// Index of the first element equal to Value, or INDEX_NONE.
	template <typename RangeType, typename ValueType>
	int32 IndexOf(RangeType&& Range, const ValueType& Value)
	{
		int32 Index = 0;
		for (const auto& Elem : Range)
		{
			if (Elem == Value)
			{
				return Index;
			}
			// Reached only after a mismatch, so Index is the number of elements already rejected:
			// 9 in {5, 9, 9} returns 1.
			++Index;
		}
		return INDEX_NONE;
	}
	template <typename RangeType, typename ValueType, typename ProjectionType>
	int32 IndexOfBy(RangeType&& Range, const ValueType& Value, ProjectionType Proj)
	{
		int32 Index = 0;
		for (const auto& Elem : Range)
		{
			if (Invoke(Proj, Elem) == Value)
			{
				return Index;
			}
			++Index;
		}
		return INDEX_NONE;
	}
	template <typename RangeType, typename PredicateType>
	int32 IndexOfByPredicate(RangeType&& Range, PredicateType Pred)
	{
		int32 Index = 0;
		for (const auto& Elem : Range)
		{
			if (Invoke(Pred, Elem))
			{
				return Index;
			}
			++Index;
		}
		return INDEX_NONE;
	}
}
