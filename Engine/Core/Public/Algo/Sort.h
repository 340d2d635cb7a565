#pragma once

#include "Algo/AlgoRange.h"

#include <algorithm>

namespace Algo
{
	// Sorts the range in place (not stable). Unlike TArray::Sort, pointers are compared as pointers.
	template <typename RangeType>
	void Sort(RangeType&& Range)
	{
		std::sort(UE::Algo::Private::Begin(Range), UE::Algo::Private::End(Range), UE::Algo::Private::FLess());
	}
	template <typename RangeType, typename PredicateType>
	void Sort(RangeType&& Range, PredicateType Predicate)
	{
		std::sort(UE::Algo::Private::Begin(Range), UE::Algo::Private::End(Range),
			[&Predicate](const auto& A, const auto& B) { return Invoke(Predicate, A, B); });
	}
}
