#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

// Entries waiting, in order, for thumbnail work. Beside the order it counts the ids it holds (letter case aside, as
// ids compare), so that whether an entry waits is one lookup: every placeholder tile asks on each paint, and a list
// that holds the whole library must not be walked for each of them.
class FZellvaneEntryQueue
{
public:
	int32 Num() const { return Entries.Num(); }
	bool IsEmpty() const { return Entries.IsEmpty(); }
	const FZellvaneEntryPtr& operator[](int32 Index) const { return Entries[Index]; }

	void Add(const FZellvaneEntryPtr& Entry)
	{
		Entries.Add(Entry);
		QueuedIds.Add(Entry.IsValid() ? Entry->Id : FString());
		CountId(QueuedIds.Last(), 1);
	}

	void RemoveAt(int32 Index)
	{
		CountId(QueuedIds[Index], -1);
		Entries.RemoveAt(Index);
		QueuedIds.RemoveAt(Index);
	}

	// Keeps the others in their order; one pass, however many go.
	template <typename PredicateType>
	int32 RemoveAll(PredicateType Predicate)
	{
		int32 Kept = 0;
		for (int32 Index = 0; Index < Entries.Num(); ++Index)
		{
			if (Predicate(Entries[Index]))
			{
				CountId(QueuedIds[Index], -1);
				continue;
			}
			if (Kept != Index)
			{
				Entries[Kept] = MoveTemp(Entries[Index]);
				QueuedIds[Kept] = MoveTemp(QueuedIds[Index]);
			}
			++Kept;
		}
		const int32 Removed = Entries.Num() - Kept;
		Entries.SetNum(Kept);
		QueuedIds.SetNum(Kept);
		return Removed;
	}

	int32 Remove(const FZellvaneEntryPtr& Entry)
	{
		return RemoveAll([&Entry](const FZellvaneEntryPtr& Queued) { return Queued == Entry; });
	}

	void Reset()
	{
		Entries.Reset();
		QueuedIds.Reset();
		IdCounts.Reset();
	}

	template <typename PredicateType>
	int32 IndexOfByPredicate(PredicateType Predicate) const
	{
		return Entries.IndexOfByPredicate(Predicate);
	}

	auto begin() const { return Entries.begin(); }
	auto end() const { return Entries.end(); }

	// An entry is queued under its id, which stays with it: one whose id the list does not hold is not in it, and
	// queueing a whole selection does not walk the list for each entry.
	bool Contains(const FZellvaneEntryPtr& Entry) const
	{
		return (!Entry.IsValid() || Entry->Id.IsEmpty() || ContainsId(Entry->Id)) && Entries.Contains(Entry);
	}
	bool ContainsId(const FString& Id) const { return !Id.IsEmpty() && IdCounts.Contains(Id); }

private:
	void CountId(const FString& Id, int32 Delta)
	{
		if (Id.IsEmpty())
		{
			return;
		}
		int32& Count = IdCounts.FindOrAdd(Id);
		Count += Delta;
		if (Count <= 0)
		{
			IdCounts.Remove(Id);
		}
	}

	TArray<FZellvaneEntryPtr> Entries;
	// Each entry's id as it was when queued: what it is counted under until it leaves.
	TArray<FString> QueuedIds;
	TMap<FString, int32> IdCounts;
};
