/*
 * In-place sorts for when ties must keep their input order, by whole element or by projection,
 * with less-than or a given predicate.
 */
#pragma once

#include "Algo/AlgoRange.h"

#include <algorithm>

namespace Algo
{
	// Sorts keeping equal elements in their order.
	template <typename RangeType>
	void StableSort(RangeType&& Range)
	{
		std::stable_sort(UE::Algo::Private::Begin(Range), UE::Algo::Private::End(Range), UE::Algo::Private::FLess());
	}
	template <typename RangeType, typename PredicateType>
	void StableSort(RangeType&& Range, PredicateType Predicate)
	{
		// Predicate must be a strict ordering, false for equal elements. Capturing it by reference
		// works because the sort finishes before this call returns.
		std::stable_sort(UE::Algo::Private::Begin(Range), UE::Algo::Private::End(Range),
			[&Predicate](const auto& A, const auto& B) { return Invoke(Predicate, A, B); });
	}
	template <typename RangeType, typename ProjectionType>
	void StableSortBy(RangeType&& Range, ProjectionType Proj)
	{
		// Sorting (2,a), (1,b), (2,c) by number gives (1,b), (2,a), (2,c): a stays ahead of c.
		std::stable_sort(UE::Algo::Private::Begin(Range), UE::Algo::Private::End(Range),
			[&Proj](const auto& A, const auto& B) { return Invoke(Proj, A) < Invoke(Proj, B); });
	}
	template <typename RangeType, typename ProjectionType, typename PredicateType>
	void StableSortBy(RangeType&& Range, ProjectionType Proj, PredicateType Predicate)
	{
		std::stable_sort(UE::Algo::Private::Begin(Range), UE::Algo::Private::End(Range),
			[&Proj, &Predicate](const auto& A, const auto& B) { return Invoke(Predicate, Invoke(Proj, A), Invoke(Proj, B)); });
	}
}
