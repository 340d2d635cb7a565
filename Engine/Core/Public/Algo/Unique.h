#pragma once

#include "Algo/AlgoRange.h"

#include <algorithm>

namespace Algo
{
	// Keeps the first of each run of equal neighbours at the front and returns how many are kept; cut the
	// range to that size afterwards.
	template <typename RangeType, typename BinaryPredicate>
	int32 Unique(RangeType&& Range, BinaryPredicate Predicate)
	{
		auto First = UE::Algo::Private::Begin(Range);
		auto NewEnd = std::unique(First, UE::Algo::Private::End(Range),
			[&Predicate](const auto& A, const auto& B) { return (bool)Invoke(Predicate, A, B); });
		return (int32)std::distance(First, NewEnd);
	}
	template <typename RangeType>
	int32 Unique(RangeType&& Range)
	{
		return Algo::Unique(Range, UE::Algo::Private::FEqual());
	}
}
