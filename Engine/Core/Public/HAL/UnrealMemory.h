/*
 * Forwards byte operations and heap calls to the C library, keeping no state of its own.
 */
#pragma once

#include "CoreTypes.h"

#include <cstdlib>
#include <cstring>

// The engine's memory helpers over the C library.
struct FMemory
{
	static void* Memcpy(void* Dest, const void* Src, SIZE_T Count) { return std::memcpy(Dest, Src, Count); }
	static void* Memmove(void* Dest, const void* Src, SIZE_T Count) { return std::memmove(Dest, Src, Count); }
	static int32 Memcmp(const void* A, const void* B, SIZE_T Count) { return std::memcmp(A, B, Count); }
	static void* Memset(void* Dest, uint8 Value, SIZE_T Count) { return std::memset(Dest, Value, Count); }
	static void* Memzero(void* Dest, SIZE_T Count) { return std::memset(Dest, 0, Count); }
	// Clears sizeof(T) bytes of the argument itself: given a lone pointer, it zeroes the pointer,
	// not its target.
	template <typename T>
	static void Memzero(T& Value) { std::memset(&Value, 0, sizeof(T)); }
	// Alignment is ignored; a zero count requests one byte.
	static void* Malloc(SIZE_T Count, uint32 Alignment = 0) { (void)Alignment; return std::malloc(Count ? Count : 1); }
	// Asking for one byte avoids realloc's size-zero case, which may free the block.
	static void* Realloc(void* Original, SIZE_T Count, uint32 Alignment = 0) { (void)Alignment; return std::realloc(Original, Count ? Count : 1); }
	static void Free(void* Original) { std::free(Original); }
};
