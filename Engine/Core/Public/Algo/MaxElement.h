/*
 * Finds the largest element in one pass, with the three-argument MaxElementBy doing the work. The
 * other overloads fill in an identity projection, a less-than predicate or both, and forward to
 * it.
 */
#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// A pointer to the first of the largest elements, or null for an empty range.
	template <typename RangeType, typename ProjectionType, typename PredicateType>
	auto MaxElementBy(RangeType&& Range, ProjectionType Proj, PredicateType Pred) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		UE::Algo::Private::TElementPtr<RangeType> Result = nullptr;
		for (auto& Elem : Range)
		{
			// The null test accepts the first element without calling Pred. After that an element
			// wins only if the current best orders before it, so ties keep the earlier one: {3, 7,
			// 7} yields the first 7.
			if (!Result || Invoke(Pred, Invoke(Proj, *Result), Invoke(Proj, Elem)))
			{
				Result = &Elem;
			}
		}
		return Result;
	}
	template <typename RangeType, typename ProjectionType>
	auto MaxElementBy(RangeType&& Range, ProjectionType Proj) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		return Algo::MaxElementBy(Range, Proj, UE::Algo::Private::FLess());
	}
	template <typename RangeType, typename PredicateType>
	auto MaxElement(RangeType&& Range, PredicateType Pred) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		return Algo::MaxElementBy(Range, UE::Algo::Private::FIdentity(), Pred);
	}
	template <typename RangeType>
	auto MaxElement(RangeType&& Range) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		return Algo::MaxElementBy(Range, UE::Algo::Private::FIdentity(), UE::Algo::Private::FLess());
	}
}
