/*
 * Finds positions in sorted ranges by repeated halving. The shorter overloads fill in an identity
 * projection, operator< or both, and end in the three versions that take a projection and a
 * predicate; the exact search is itself built on the lower bound. The range must already be
 * ordered by the same projection and predicate, and its iterators must support adding an offset.
 */
#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// On a range sorted by the predicate: the index of the first element not less than Value.
	template <typename RangeType, typename ValueType, typename ProjectionType, typename SortPredicateType>
	int32 LowerBoundBy(RangeType&& Range, const ValueType& Value, ProjectionType Proj, SortPredicateType SortPredicate)
	{
		auto First = UE::Algo::Private::Begin(Range);
		int32 Start = 0;
		int32 Size = UE::Algo::Private::Num(Range);
		// The answer lies between Start and Start + Size. For 3 in {1, 3, 3, 7}, the probes at 2
		// and 1 shrink Size to 2 and then 1, the probe at 0 moves Start to 1, and 1 is returned.
		while (Size > 0)
		{
			const int32 Half = Size / 2;
			if (Invoke(SortPredicate, Invoke(Proj, *(First + Start + Half)), Value))
			{
				// The probed element is ruled out as well, hence the + 1; without it a Size of 1
				// would never shrink.
				Start += Half + 1;
				Size -= Half + 1;
			}
			else
			{
				Size = Half;
			}
		}
		return Start;
	}
	// The index of the first element greater than Value.
	template <typename RangeType, typename ValueType, typename ProjectionType, typename SortPredicateType>
	int32 UpperBoundBy(RangeType&& Range, const ValueType& Value, ProjectionType Proj, SortPredicateType SortPredicate)
	{
		auto First = UE::Algo::Private::Begin(Range);
		int32 Start = 0;
		int32 Size = UE::Algo::Private::Num(Range);
		while (Size > 0)
		{
			const int32 Half = Size / 2;
			// The arguments are swapped compared with the lower bound, so equal elements are
			// passed over: 3 in {1, 3, 3, 7} gives 3. The two bounds enclose the equal run, here
			// indices 1 and 2.
			if (!Invoke(SortPredicate, Value, Invoke(Proj, *(First + Start + Half))))
			{
				Start += Half + 1;
				Size -= Half + 1;
			}
			else
			{
				Size = Half;
			}
		}
		return Start;
	}
	// The index of an element equal to Value, or INDEX_NONE.
	template <typename RangeType, typename ValueType, typename ProjectionType, typename SortPredicateType>
	int32 BinarySearchBy(RangeType&& Range, const ValueType& Value, ProjectionType Proj, SortPredicateType SortPredicate)
	{
		const int32 Index = Algo::LowerBoundBy(Range, Value, Proj, SortPredicate);
		// The bounds test comes first because a value above all elements gives an index equal to
		// the count. The element found is not less than Value; if Value is not less than it
		// either, they are equal. With duplicates the first one is returned.
		if (Index < UE::Algo::Private::Num(Range) && !Invoke(SortPredicate, Value, Invoke(Proj, *(UE::Algo::Private::Begin(Range) + Index))))
		{
			return Index;
		}
		return INDEX_NONE;
	}

	template <typename RangeType, typename ValueType, typename ProjectionType>
	int32 LowerBoundBy(RangeType&& Range, const ValueType& Value, ProjectionType Proj)
	{
		return Algo::LowerBoundBy(Range, Value, Proj, UE::Algo::Private::FLess());
	}
	template <typename RangeType, typename ValueType, typename ProjectionType>
	int32 UpperBoundBy(RangeType&& Range, const ValueType& Value, ProjectionType Proj)
	{
		return Algo::UpperBoundBy(Range, Value, Proj, UE::Algo::Private::FLess());
	}
	template <typename RangeType, typename ValueType, typename ProjectionType>
	int32 BinarySearchBy(RangeType&& Range, const ValueType& Value, ProjectionType Proj)
	{
		return Algo::BinarySearchBy(Range, Value, Proj, UE::Algo::Private::FLess());
	}
	// The third argument is a predicate here, but a projection in LowerBoundBy.
	template <typename RangeType, typename ValueType, typename SortPredicateType>
	int32 LowerBound(RangeType&& Range, const ValueType& Value, SortPredicateType SortPredicate)
	{
		return Algo::LowerBoundBy(Range, Value, UE::Algo::Private::FIdentity(), SortPredicate);
	}
	template <typename RangeType, typename ValueType>
	int32 LowerBound(RangeType&& Range, const ValueType& Value)
	{
		return Algo::LowerBoundBy(Range, Value, UE::Algo::Private::FIdentity(), UE::Algo::Private::FLess());
	}
	template <typename RangeType, typename ValueType, typename SortPredicateType>
	int32 UpperBound(RangeType&& Range, const ValueType& Value, SortPredicateType SortPredicate)
	{
		return Algo::UpperBoundBy(Range, Value, UE::Algo::Private::FIdentity(), SortPredicate);
	}
	template <typename RangeType, typename ValueType>
	int32 UpperBound(RangeType&& Range, const ValueType& Value)
	{
		return Algo::UpperBoundBy(Range, Value, UE::Algo::Private::FIdentity(), UE::Algo::Private::FLess());
	}
	template <typename RangeType, typename ValueType, typename SortPredicateType>
	int32 BinarySearch(RangeType&& Range, const ValueType& Value, SortPredicateType SortPredicate)
	{
		return Algo::BinarySearchBy(Range, Value, UE::Algo::Private::FIdentity(), SortPredicate);
	}
	template <typename RangeType, typename ValueType>
	int32 BinarySearch(RangeType&& Range, const ValueType& Value)
	{
		return Algo::BinarySearchBy(Range, Value, UE::Algo::Private::FIdentity(), UE::Algo::Private::FLess());
	}
}
