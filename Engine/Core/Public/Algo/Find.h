/*
 * Linear searches that return a pointer into the range itself, so the result is good only while
 * the range keeps that element in place. The first-match searches stop at their hit, while the
 * last-match ones walk the whole range. Null means no match, which includes an empty range.
 */
#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// A pointer to the first element equal to Value, or null.
	template <typename RangeType, typename ValueType>
	auto Find(RangeType&& Range, const ValueType& Value) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		// Binding by reference matters: a copy would make the returned address point at a loop
		// local.
		for (auto& Elem : Range)
		{
			if (Elem == Value)
			{
				return &Elem;
			}
		}
		return nullptr;
	}
	// A pointer to the first element whose projection equals Value, or null.
	template <typename RangeType, typename ValueType, typename ProjectionType>
	auto FindBy(RangeType&& Range, const ValueType& Value, ProjectionType Proj) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		for (auto& Elem : Range)
		{
			if (Invoke(Proj, Elem) == Value)
			{
				return &Elem;
			}
		}
		return nullptr;
	}
	template <typename RangeType, typename PredicateType>
	auto FindByPredicate(RangeType&& Range, PredicateType Pred) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		for (auto& Elem : Range)
		{
			if (Invoke(Pred, Elem))
			{
				return &Elem;
			}
		}
		return nullptr;
	}
	template <typename RangeType, typename ValueType>
	auto FindLast(RangeType&& Range, const ValueType& Value) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		UE::Algo::Private::TElementPtr<RangeType> Result = nullptr;
		for (auto& Elem : Range)
		{
			// Each later match overwrites the earlier one, so forward iteration is enough:
			// searching {4, 2, 4} for 4 ends on the third element.
			Result = Elem == Value ? &Elem : Result;
		}
		return Result;
	}
	template <typename RangeType, typename PredicateType>
	auto FindLastByPredicate(RangeType&& Range, PredicateType Pred) -> UE::Algo::Private::TElementPtr<RangeType>
	{
		UE::Algo::Private::TElementPtr<RangeType> Result = nullptr;
		for (auto& Elem : Range)
		{
			Result = Invoke(Pred, Elem) ? &Elem : Result;
		}
		return Result;
	}
}
