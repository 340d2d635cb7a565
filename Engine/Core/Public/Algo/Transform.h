/*
 * Adds converted elements to an output container in input order, without clearing it first.
 */
#pragma once

#include "Algo/AlgoRange.h"

namespace Algo
{
	// Adds the transform of each input element to the output container.
	template <typename InT, typename OutT, typename TransformT>
	void Transform(const InT& Input, OutT&& Output, TransformT Trans)
	{
		for (const auto& Value : Input)
		{
			Output.Add(Invoke(Trans, Value));
		}
	}
	template <typename InT, typename OutT, typename PredicateT, typename TransformT>
	void TransformIf(const InT& Input, OutT&& Output, PredicateT Predicate, TransformT Trans)
	{
		for (const auto& Value : Input)
		{
			// The predicate sees the original element, not the transformed one, and Trans never
			// runs for rejected elements.
			if (Invoke(Predicate, Value))
			{
				Output.Add(Invoke(Trans, Value));
			}
		}
	}
}
