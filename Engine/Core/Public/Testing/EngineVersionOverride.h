#pragma once

#include "Misc/EngineVersion.h"

// Test hook: replaces what FEngineVersion::Current() returns until reset or until the scope object dies.
struct FEngineVersionOverride
{
	static void Set(const FEngineVersion& Version);
	static void Reset();
};

class FScopedEngineVersionOverride
{
public:
	explicit FScopedEngineVersionOverride(const FEngineVersion& Version) { FEngineVersionOverride::Set(Version); }
	~FScopedEngineVersionOverride() { FEngineVersionOverride::Reset(); }
	FScopedEngineVersionOverride(const FScopedEngineVersionOverride&) = delete;
	FScopedEngineVersionOverride& operator=(const FScopedEngineVersionOverride&) = delete;
};
