/*
 * Wraps the standard mutexes as two non-copyable locks; each successful lock needs its own unlock
 * on the same thread.
 */
#pragma once

#include "CoreTypes.h"

#include <mutex>
#include <shared_mutex>

// Recursive, as the engine's critical section is.
class FCriticalSection
{
public:
	FCriticalSection() = default;
	FCriticalSection(const FCriticalSection&) = delete;
	FCriticalSection& operator=(const FCriticalSection&) = delete;
	void Lock() { Mutex.lock(); }
	bool TryLock() { return Mutex.try_lock(); }
	void Unlock() { Mutex.unlock(); }

private:
	std::recursive_mutex Mutex;
};

// Not recursive: a thread holding it in either mode must release it before locking again, even to
// go from reading to writing.
class FRWLock
{
public:
	FRWLock() = default;
	FRWLock(const FRWLock&) = delete;
	FRWLock& operator=(const FRWLock&) = delete;
	void ReadLock() { Mutex.lock_shared(); }
	void WriteLock() { Mutex.lock(); }
	bool TryReadLock() { return Mutex.try_lock_shared(); }
	bool TryWriteLock() { return Mutex.try_lock(); }
	// Releases a shared hold only; a writer must leave through WriteUnlock.
	void ReadUnlock() { Mutex.unlock_shared(); }
	void WriteUnlock() { Mutex.unlock(); }

private:
	std::shared_mutex Mutex;
};

using FSystemWideCriticalSection = FCriticalSection;
