/*
 * Keeps a 64-bit count that threads can change without a lock; Increment and Decrement return the
 * new value, the other changing calls the old one.
 */
#pragma once

#include "CoreTypes.h"

#include <atomic>

class FThreadSafeCounter64
{
public:
	using IntegerType = int64;

	FThreadSafeCounter64() = default;
	FThreadSafeCounter64(const FThreadSafeCounter64& Other) : Counter(Other.GetValue()) {}
	explicit FThreadSafeCounter64(int64 Value) : Counter(Value) {}
	FThreadSafeCounter64& operator=(const FThreadSafeCounter64&) = delete;

	int64 Increment() { return ++Counter; }
	int64 Decrement() { return --Counter; }
	/* From 5, Add(3) returns 5 and leaves 8. */
	int64 Add(int64 Amount) { return Counter.fetch_add(Amount); }
	int64 Subtract(int64 Amount) { return Counter.fetch_sub(Amount); }
	int64 Set(int64 Value) { return Counter.exchange(Value); }
	int64 Reset() { return Counter.exchange(0); }
	int64 GetValue() const { return Counter.load(); }

private:
	std::atomic<int64> Counter{0};
};
