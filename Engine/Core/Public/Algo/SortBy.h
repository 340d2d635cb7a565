/*
 * Sorts in place by a key computed from each element; elements with equal keys may end up in any
 * order.
 */
#pragma once

#include "Algo/AlgoRange.h"

#include <algorithm>

namespace Algo
{
	// Sorts by a projection of each element (a callable or a member pointer).
	template <typename RangeType, typename ProjectionType>
	void SortBy(RangeType&& Range, ProjectionType Proj)
	{
		// The projection runs twice per comparison and its results are not cached, so an expensive
		// one is paid for many times.
		std::sort(UE::Algo::Private::Begin(Range), UE::Algo::Private::End(Range),
			[&Proj](const auto& A, const auto& B) { return Invoke(Proj, A) < Invoke(Proj, B); });
	}
	template <typename RangeType, typename ProjectionType, typename PredicateType>
	void SortBy(RangeType&& Range, ProjectionType Proj, PredicateType Predicate)
	{
		std::sort(UE::Algo::Private::Begin(Range), UE::Algo::Private::End(Range),
			[&Proj, &Predicate](const auto& A, const auto& B) { return Invoke(Predicate, Invoke(Proj, A), Invoke(Proj, B)); });
	}
}
