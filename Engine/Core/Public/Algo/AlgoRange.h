/*
 * Supplies the iterator access, element count and default function objects that the range
 * algorithms build on.
 */
#pragma once

#include "CoreTypes.h"
#include "Templates/Invoke.h"

#include <iterator>
#include <type_traits>

// Range access shared by the Algo headers: any container with begin()/end() (TArray, TSet, TMap, a C array).
namespace UE::Algo::Private
{
	template <typename RangeType>
	inline auto Begin(RangeType&& Range) { return std::begin(Range); }
	template <typename RangeType>
	inline auto End(RangeType&& Range) { return std::end(Range); }
	// Counts by iterator distance, which is linear for iterators without random access; the result
	// must fit in int32.
	template <typename RangeType>
	inline int32 Num(RangeType&& Range) { return (int32)std::distance(std::begin(Range), std::end(Range)); }
	// Dereferencing and taking the address turns any iterator type into a plain element pointer
	// type.
	template <typename RangeType>
	using TElementPtr = decltype(&*std::begin(std::declval<RangeType&>()));

	struct FIdentity
	{
		// Forwards the reference, so no element is copied.
		template <typename T>
		T&& operator()(T&& Value) const { return std::forward<T>(Value); }
	};
	struct FLess
	{
		template <typename A, typename B>
		bool operator()(const A& X, const B& Y) const { return X < Y; }
	};
	struct FEqual
	{
		template <typename A, typename B>
		bool operator()(const A& X, const B& Y) const { return X == Y; }
	};
}
