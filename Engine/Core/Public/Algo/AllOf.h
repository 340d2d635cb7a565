#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// True when every element (or its projection) is true; true for an empty range.
	template <typename RangeType, typename ProjectionType>
	bool AllOf(const RangeType& Range, ProjectionType Proj)
	{
		for (const auto& Elem : Range)
		{
			if (!Invoke(Proj, Elem))
			{
				return false;
			}
		}
		return true;
	}
	template <typename RangeType>
	bool AllOf(const RangeType& Range)
	{
		return Algo::AllOf(Range, UE::Algo::Private::FIdentity());
	}
}
