/*
 * Ties a critical section to a C++ scope: one guard holds it until the scope ends, the other gives
 * it up meanwhile and takes it back.
 */
#pragma once

#include "HAL/CriticalSection.h"
#include "Misc/ScopeRWLock.h"

class FScopeLock
{
public:
	explicit FScopeLock(FCriticalSection* InSection) : Section(InSection) { Section->Lock(); }
	~FScopeLock() { Unlock(); }
	FScopeLock(const FScopeLock&) = delete;
	FScopeLock& operator=(const FScopeLock&) = delete;
	void Unlock()
	{
		if (Section)
		{
			Section->Unlock();
			/* Clearing the pointer makes the destructor's later call do nothing after an early
			   Unlock. */
			Section = nullptr;
		}
	}

private:
	FCriticalSection* Section;
};

class FScopeUnlock
{
public:
	explicit FScopeUnlock(FCriticalSection* InSection) : Section(InSection)
	{
		if (Section)
		{
			Section->Unlock();
		}
	}
	~FScopeUnlock()
	{
		if (Section)
		{
			Section->Lock();
		}
	}
	FScopeUnlock(const FScopeUnlock&) = delete;
	FScopeUnlock& operator=(const FScopeUnlock&) = delete;

private:
	FCriticalSection* Section;
};
