/*
 * Appends input elements, all or those passing a predicate, through the output's Add; Output is
 * not cleared first, so its earlier contents are left to it.
 */
#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// Adds every input element to the output container.
	template <typename InT, typename OutT>
	void Copy(const InT& Input, OutT&& Output)
	{
		for (const auto& Value : Input)
		{
			Output.Add(Value);
		}
	}
	template <typename InT, typename OutT, typename PredicateT>
	void CopyIf(const InT& Input, OutT&& Output, PredicateT Predicate)
	{
		for (const auto& Value : Input)
		{
			if (Invoke(Predicate, Value))
			{
				Output.Add(Value);
			}
		}
	}
}
