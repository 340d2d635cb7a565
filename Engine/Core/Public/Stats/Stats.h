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

// Declarations name a stat or a group (names and descriptions are TEXT literals, as in the engine); they may
// stand at namespace or function scope. GET_STATID gives the stat's id.
#define DECLARE_STATS_GROUP(GroupDesc, GroupId, GroupCat) \
	struct FStatGroup_##GroupId \
	{ \
		static const TCHAR* GetDescription() { return GroupDesc; } \
	};
#define DECLARE_CYCLE_STAT(CounterName, StatId, GroupId) \
	struct FStat_##StatId \
	{ \
		static TStatId GetStatId() { return TStatId(FName(CounterName)); } \
	};
#define GET_STATID(StatId) (FStat_##StatId::GetStatId())
#define QUICK_SCOPE_CYCLE_COUNTER(Stat)
#define SCOPE_CYCLE_COUNTER(Stat)
