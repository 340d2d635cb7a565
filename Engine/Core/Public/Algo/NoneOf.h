#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// True when no element (or its projection) is true; true for an empty range.
	template <typename RangeType, typename ProjectionType>
	bool NoneOf(const RangeType& Range, ProjectionType Proj)
	{
		for (const auto& Elem : Range)
		{
			if (Invoke(Proj, Elem))
			{
				return false;
			}
		}
		return true;
	}
	template <typename RangeType>
	bool NoneOf(const RangeType& Range)
	{
		return Algo::NoneOf(Range, UE::Algo::Private::FIdentity());
	}
}
