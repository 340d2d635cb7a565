#pragma once

#include "CoreTypes.h"

#include <atomic>

// Each operation returns the value as the engine's does: Increment/Decrement/Add/Subtract the new value
// for the first two and the old value for Add, Subtract and Set.
class FThreadSafeCounter
{
public:
	using IntegerType = int32;

	FThreadSafeCounter() = default;
	FThreadSafeCounter(const FThreadSafeCounter& Other) : Counter(Other.GetValue()) {}
	explicit FThreadSafeCounter(int32 Value) : Counter(Value) {}
	FThreadSafeCounter& operator=(const FThreadSafeCounter&) = delete;

	int32 Increment() { return ++Counter; }
	int32 Decrement() { return --Counter; }
	int32 Add(int32 Amount) { return Counter.fetch_add(Amount); }
	int32 Subtract(int32 Amount) { return Counter.fetch_sub(Amount); }
	int32 Set(int32 Value) { return Counter.exchange(Value); }
	int32 Reset() { return Counter.exchange(0); }
	int32 GetValue() const { return Counter.load(); }

private:
	std::atomic<int32> Counter{0};
};
