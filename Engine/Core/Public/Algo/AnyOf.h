#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// True when some element (or its projection) is true; false for an empty range.
	template <typename RangeType, typename ProjectionType>
	bool AnyOf(const RangeType& Range, ProjectionType Proj)
	{
		for (const auto& Elem : Range)
		{
			if (Invoke(Proj, Elem))
			{
				return true;
			}
		}
		return false;
	}
	template <typename RangeType>
	bool AnyOf(const RangeType& Range)
	{
		return Algo::AnyOf(Range, UE::Algo::Private::FIdentity());
	}
}
