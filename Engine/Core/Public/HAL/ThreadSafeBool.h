/*
 * Wraps an atomic bool that reads and assigns like a plain one; a test followed by an assignment
 * is two steps, which AtomicSet joins into one.
 */
#pragma once

#include "CoreTypes.h"

#include <atomic>

class FThreadSafeBool
{
public:
	FThreadSafeBool(bool bValue = false) : Value(bValue) {}
	// std::atomic cannot be copied, so the copy starts from a loaded value.
	FThreadSafeBool(const FThreadSafeBool& Other) : Value(Other.Value.load()) {}
	FThreadSafeBool& operator=(bool bNew)
	{
		Value.store(bNew);
		return *this;
	}
	operator bool() const { return Value.load(); }
	bool operator==(bool bOther) const { return Value.load() == bOther; }
	bool operator!=(bool bOther) const { return Value.load() != bOther; }
	// Returns the previous value.
	bool AtomicSet(bool bNew) { return Value.exchange(bNew); }

private:
	std::atomic<bool> Value;
};
