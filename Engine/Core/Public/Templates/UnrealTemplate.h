/*
 * Supplies the small building blocks the other templates rest on: move and forward casts,
 * swapping, alignment, allocator tags, hashing and ordering functors. GetTypeHash is an overload
 * set in which wider or composite inputs are reduced to simpler ones, and HashCombine merges two
 * such results. Hashes are 32 bits wide and rely on unsigned wraparound.
 */
#pragma once

#include "CoreTypes.h"

#include <utility>
#include <type_traits>
#include <cstring>

namespace UE::StandIn
{
	// Whether TArray may shift elements of this type with one memory move, as the engine's TArray shifts all of
	// its elements: plain data, and the types that declare it (whose bytes name nothing inside themselves).
	template <typename T>
	inline constexpr bool bBitwiseRelocatable = std::is_trivially_copyable_v<T>;
}

// Only casts; the move happens in whatever constructor or assignment receives the result.
template <typename T>
constexpr std::remove_reference_t<T>&& MoveTemp(T&& Obj) { return static_cast<std::remove_reference_t<T>&&>(Obj); }

template <typename T>
constexpr T&& Forward(std::remove_reference_t<T>& Obj) { return static_cast<T&&>(Obj); }

template <typename T>
inline void Swap(T& A, T& B)
{
	T Temp = MoveTemp(A);
	A = MoveTemp(B);
	B = MoveTemp(Temp);
}

template <typename T, typename U = T>
inline T Exchange(T& Target, U&& NewValue)
{
	T Old = MoveTemp(Target);
	Target = std::forward<U>(NewValue);
	return Old;
}

// Rounds up to a multiple of Alignment, which must be a power of two for the mask to work: 13 with
// 8 gives 20 & ~7 = 16, and 16 stays 16.
template <typename T>
constexpr T Align(T Value, uint64 Alignment) { return (T)(((uint64)Value + Alignment - 1) & ~(Alignment - 1)); }

// Allocator tags: the stand-in's containers use the heap for every policy.
class FDefaultAllocator {};
class FDefaultSetAllocator {};
template <int32 N, typename Secondary = FDefaultAllocator>
class TInlineAllocator {};
template <int32 N>
class TFixedAllocator {};
using FHeapAllocator = FDefaultAllocator;

// A and C enter at different places, so the order of the arguments matters.
inline uint32 HashCombine(uint32 A, uint32 C)
{
	uint32 B = 0x9e3779b9;
	A += B;
	A -= B; A -= C; A ^= (C >> 13);
	B -= C; B -= A; B ^= (A << 8);
	C -= A; C -= B; C ^= (B >> 13);
	A -= B; A -= C; A ^= (C >> 12);
	B -= C; B -= A; B ^= (A << 16);
	C -= A; C -= B; C ^= (B >> 5);
	A -= B; A -= C; A ^= (C >> 3);
	B -= C; B -= A; B ^= (A << 10);
	C -= A; C -= B; C ^= (B >> 15);
	return C;
}
inline uint32 HashCombineFast(uint32 A, uint32 B) { return A ^ (B + 0x9e3779b9 + (A << 6) + (A >> 2)); }

// Going through the unsigned type of the same width prevents sign extension: -1 hashes to 255.
inline uint32 GetTypeHash(int8 V) { return (uint32)(uint8)V; }
inline uint32 GetTypeHash(uint8 V) { return V; }
inline uint32 GetTypeHash(int16 V) { return (uint32)(uint16)V; }
inline uint32 GetTypeHash(uint16 V) { return V; }
inline uint32 GetTypeHash(int32 V) { return (uint32)V; }
inline uint32 GetTypeHash(uint32 V) { return V; }
// Folds the high half in, so values that differ only there still differ: 1 << 32 gives 0 + 1 * 23
// = 23.
inline uint32 GetTypeHash(int64 V) { return (uint32)V + ((uint32)(V >> 32) * 23); }
inline uint32 GetTypeHash(uint64 V) { return (uint32)V + ((uint32)(V >> 32) * 23); }
// Needed where int64 is a different type from long long; if they were the same, this would be a
// second definition.
inline uint32 GetTypeHash(long long V) { return GetTypeHash((int64)V); }
inline uint32 GetTypeHash(unsigned long long V) { return GetTypeHash((uint64)V); }
inline uint32 GetTypeHash(bool V) { return V ? 1u : 0u; }
inline uint32 GetTypeHash(char16_t V) { return V; }
inline uint32 GetTypeHash(char V) { return (uint32)(uint8)V; }
inline uint32 GetTypeHash(float V)
{
	uint32 Bits;
	// Copies the bits because reading a float through an integer pointer breaks the aliasing
	// rules.
	std::memcpy(&Bits, &V, sizeof(Bits));
	return Bits;
}
inline uint32 GetTypeHash(double V)
{
	uint64 Bits;
	std::memcpy(&Bits, &V, sizeof(Bits));
	return GetTypeHash(Bits);
}
inline uint32 GetTypeHash(const void* P)
{
	const UPTRINT V = (UPTRINT)P;
	// Drops the low four bits, which are zero in 16-byte aligned addresses: 0x1000 gives 0x100.
	return (uint32)(V >> 4) + (uint32)((uint64)V >> 32) * 23;
}
template <typename T>
inline std::enable_if_t<std::is_enum_v<T>, uint32> GetTypeHash(T V) { return GetTypeHash((int64)V); }
// Hashes the address and not what it points at, so equal C strings at different addresses count as
// different.
template <typename T>
inline uint32 GetTypeHash(T* P) { return GetTypeHash((const void*)P); }

template <typename T>
struct TRemoveReference { using Type = std::remove_reference_t<T>; };
template <typename T>
struct TDecay { using Type = std::decay_t<T>; };
template <bool B, typename T = void>
struct TEnableIf { using Type = T; };
// Without a Type member, naming it removes the overload instead of causing an error.
template <typename T>
struct TEnableIf<false, T> {};

template <typename T = void>
struct TLess
{
	bool operator()(const T& A, const T& B) const { return A < B; }
};
// Deduces both operand types at the call, so mixed types compare without conversion to a common T.
template <>
struct TLess<void>
{
	template <typename A, typename B>
	bool operator()(const A& X, const B& Y) const { return X < Y; }
};
template <typename T = void>
struct TGreater
{
	// Swaps the operands, so T needs only operator<.
	bool operator()(const T& A, const T& B) const { return B < A; }
};
template <>
struct TGreater<void>
{
	template <typename A, typename B>
	bool operator()(const A& X, const B& Y) const { return Y < X; }
};
