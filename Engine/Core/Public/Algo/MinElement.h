/*
 * Finds the smallest element in one pass, with the three-argument MinElementBy doing the work. The
 * other overloads supply the identity projection, the less-than predicate or both.
 */
#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// A pointer to the first of the smallest elements, or null for an empty range.
	template <typename RangeType, typename ProjectionType, typename PredicateType>
	auto MinElementBy(RangeType&& Range, ProjectionType Proj, PredicateType Pred) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		UE::Algo::Private::TElementPtr<RangeType> Result = nullptr;
		for (auto& Elem : Range)
		{
			// Pred takes the candidate first and the current best second. A strict ordering
			// therefore keeps the earlier of two equals: {5, 2, 2} yields the first 2, whereas a
			// predicate true for equals would move on to the last.
			if (!Result || Invoke(Pred, Invoke(Proj, Elem), Invoke(Proj, *Result)))
			{
				Result = &Elem;
			}
		}
		return Result;
	}
	template <typename RangeType, typename ProjectionType>
	auto MinElementBy(RangeType&& Range, ProjectionType Proj) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		return Algo::MinElementBy(Range, Proj, UE::Algo::Private::FLess());
	}
	template <typename RangeType, typename PredicateType>
	auto MinElement(RangeType&& Range, PredicateType Pred) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		return Algo::MinElementBy(Range, UE::Algo::Private::FIdentity(), Pred);
	}
	template <typename RangeType>
	auto MinElement(RangeType&& Range) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		return Algo::MinElementBy(Range, UE::Algo::Private::FIdentity(), UE::Algo::Private::FLess());
	}
}
