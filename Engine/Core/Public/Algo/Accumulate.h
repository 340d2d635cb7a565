/*
 * Reduces a range to one value by passing a running result through the elements in iteration
 * order, using either a given operation or operator+. An empty range returns Init unchanged.
 */
#pragma once

#include "Algo/AlgoRange.h"
#include "Templates/UnrealTemplate.h"

namespace Algo
{
	// Folds the range from the left: Op(Op(Init, A), B)...
	template <typename T, typename RangeType, typename OpType>
	T Accumulate(const RangeType& Range, T Init, OpType Op)
	{
		for (const auto& Elem : Range)
		{
			// The old result is moved into Op and replaced by what Op returns, so Op must return
			// the new total, not just modify its argument.
			Init = Invoke(Op, MoveTemp(Init), Elem);
		}
		return Init;
	}
	template <typename T, typename RangeType>
	T Accumulate(const RangeType& Range, T Init)
	{
		for (const auto& Elem : Range)
		{
			Init = MoveTemp(Init) + Elem;
		}
		return Init;
	}
	// Maps each element before folding, without storing the mapped values.
	template <typename ResultType, typename RangeType, typename MapType, typename OpType>
	ResultType TransformAccumulate(const RangeType& Range, MapType MapOp, ResultType Init, OpType Op)
	{
		for (const auto& Elem : Range)
		{
			Init = Invoke(Op, MoveTemp(Init), Invoke(MapOp, Elem));
		}
		return Init;
	}
	template <typename ResultType, typename RangeType, typename MapType>
	ResultType TransformAccumulate(const RangeType& Range, MapType MapOp, ResultType Init)
	{
		for (const auto& Elem : Range)
		{
			Init = MoveTemp(Init) + Invoke(MapOp, Elem);
		}
		return Init;
	}
}
