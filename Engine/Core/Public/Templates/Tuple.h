/*
 * Provides a two-member pair and a tuple alias that picks it for exactly two types, falling back
 * to std::tuple for other counts. Comparison and hashing build on the members' own operators and
 * GetTypeHash.
 */
#pragma once

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

#include <tuple>

// A pair with the engine's member names. TTuple of two types is this pair, as in the engine, so that
// map elements read as It.Key / It.Value.
template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key;
	ValueType Value;

	TPair() = default;
	template <typename K, typename V>
	TPair(K&& InKey, V&& InValue) : Key(std::forward<K>(InKey)), Value(std::forward<V>(InValue)) {}

	template <int32 Index>
	auto& Get()
	{
		// The constexpr branch is required: Key and Value may differ in type, and auto& can deduce
		// only one. An index other than 0 gives Value.
		if constexpr (Index == 0)
		{
			return Key;
		}
		else
		{
			return Value;
		}
	}
	template <int32 Index>
	const auto& Get() const
	{
		if constexpr (Index == 0)
		{
			return Key;
		}
		else
		{
			return Value;
		}
	}

	bool operator==(const TPair& Other) const { return Key == Other.Key && Value == Other.Value; }
	bool operator!=(const TPair& Other) const { return !(*this == Other); }
	// Orders by Key, then Value, using only operator<: (1,5) precedes (2,0), and (1,5) precedes
	// (1,7).
	bool operator<(const TPair& Other) const { return Key < Other.Key || (!(Other.Key < Key) && Value < Other.Value); }
};

template <typename K, typename V>
inline uint32 GetTypeHash(const TPair<K, V>& Pair) { return HashCombine(GetTypeHash(Pair.Key), GetTypeHash(Pair.Value)); }

// Decay makes the pair hold values, not references.
template <typename K, typename V>
inline TPair<std::decay_t<K>, std::decay_t<V>> MakeTuple(K&& Key, V&& Value)
{
	return TPair<std::decay_t<K>, std::decay_t<V>>(std::forward<K>(Key), std::forward<V>(Value));
}

template <typename... Types>
struct TTupleSelect
{
	using Type = std::tuple<Types...>;
};
template <typename A, typename B>
struct TTupleSelect<A, B>
{
	using Type = TPair<A, B>;
};
template <typename... Types>
using TTuple = typename TTupleSelect<Types...>::Type;
