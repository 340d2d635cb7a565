#pragma once

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

#include <algorithm>
#include <type_traits>

// The engine's Sort on a range of raw pointers compares what they point at; a predicate then receives
// references to the pointed-to values. This wrapper gives the same behaviour over std::sort.
template <typename T, typename Predicate>
struct TDereferenceWrapper
{
	const Predicate& Pred;
	bool operator()(const T& A, const T& B) const { return Pred(A, B); }
};
template <typename T, typename Predicate>
struct TDereferenceWrapper<T*, Predicate>
{
	const Predicate& Pred;
	bool operator()(T* A, T* B) const { return Pred(*A, *B); }
};

template <typename T, typename Predicate>
inline void Sort(T* First, int32 Num, const Predicate& Pred)
{
	std::sort(First, First + Num, TDereferenceWrapper<T, Predicate>{Pred});
}
template <typename T>
inline void Sort(T* First, int32 Num)
{
	Sort(First, Num, TLess<void>());
}
template <typename T, typename Predicate>
inline void StableSort(T* First, int32 Num, const Predicate& Pred)
{
	std::stable_sort(First, First + Num, TDereferenceWrapper<T, Predicate>{Pred});
}
template <typename T>
inline void StableSort(T* First, int32 Num)
{
	StableSort(First, Num, TLess<void>());
}
