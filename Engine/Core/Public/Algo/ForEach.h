/*
 * Calls a callable on elements in range order, optionally filtered by a predicate.
 */
#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	template <typename InT, typename CallableT>
	void ForEach(InT&& Input, CallableT Callable)
	{
		for (auto&& Value : Input)
		{
			Invoke(Callable, Value);
		}
	}
	template <typename InT, typename PredicateT, typename CallableT>
	void ForEachIf(InT&& Input, PredicateT Predicate, CallableT Callable)
	{
		for (auto&& Value : Input)
		{
			/* Test and call alternate per element, so a later test sees changes made by earlier
			   calls. */
			if (Invoke(Predicate, Value))
			{
				Invoke(Callable, Value);
			}
		}
	}
}
