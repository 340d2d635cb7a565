/*
 * Counts elements by equality, predicate or projection in one full pass; an empty range gives 0.
 */
#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	template <typename RangeType, typename ValueType>
	SIZE_T Count(const RangeType& Range, const ValueType& Value)
	{
		SIZE_T Result = 0;
		for (const auto& Elem : Range)
		{
			Result += Elem == Value ? 1 : 0;
		}
		return Result;
	}
	template <typename RangeType, typename PredicateType>
	SIZE_T CountIf(const RangeType& Range, PredicateType Predicate)
	{
		SIZE_T Result = 0;
		for (const auto& Elem : Range)
		{
			/* The conditional turns whatever truthy result the predicate gives into exactly 1 or
			   0, so a predicate returning 4 still counts one element. */
			Result += Invoke(Predicate, Elem) ? 1 : 0;
		}
		return Result;
	}
	template <typename RangeType, typename ValueType, typename ProjectionType>
	SIZE_T CountBy(const RangeType& Range, const ValueType& Value, ProjectionType Proj)
	{
		SIZE_T Result = 0;
		for (const auto& Elem : Range)
		{
			Result += Invoke(Proj, Elem) == Value ? 1 : 0;
		}
		return Result;
	}
}
