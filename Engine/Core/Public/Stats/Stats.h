#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"

// The engine's statistics system, as far as callers name stats. The stand-in keeps no counters: a stat id carries
// its name, so code that passes one along (a trace's query parameters) reads as in the engine, and nothing is
// measured or reported.
struct TStatId
{
	TStatId() = default;
	explicit TStatId(FName InName) : Name(InName) {}

	bool IsValidStat() const { return !Name.IsNone(); }
	FName GetName() const { return Name; }
	bool operator==(const TStatId& Other) const { return Name == Other.Name; }

private:
	FName Name;
};

// Declarations name a stat or a group; their arguments are kept only as the stat's name.
#define DECLARE_STATS_GROUP(GroupDesc, GroupId, GroupCat) \
	struct FStatGroup_##GroupId \
	{ \
		static const TCHAR* GetDescription() { return TEXT(GroupDesc); } \
	};
#define DECLARE_CYCLE_STAT(CounterName, StatId, GroupId) \
	static TStatId Get_##StatId() { return TStatId(FName(TEXT(#StatId))); }
#define GET_STATID(StatId) Get_##StatId()
#define QUICK_SCOPE_CYCLE_COUNTER(Stat)
#define SCOPE_CYCLE_COUNTER(Stat)
