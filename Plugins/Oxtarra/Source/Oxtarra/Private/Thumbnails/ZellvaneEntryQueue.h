#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

// How many times each id stands in a list of work waiting its turn (letter case aside, as ids compare), so that
// whether an id waits is one lookup: every placeholder tile asks on each paint, and a list that holds the whole
// library must not be walked for each of them.
class FZellvaneIdCounts
{
public:
	void Add(const FString& Id)
	{
		if (!Id.IsEmpty())
		{
			++Counts.FindOrAdd(Id);
		}
	}

	void Remove(const FString& Id)
	{
		int32* Count = Id.IsEmpty() ? nullptr : Counts.Find(Id);
		if (Count && --*Count <= 0)
		{
			Counts.Remove(Id);
		}
	}

	bool Contains(const FString& Id) const { return !Id.IsEmpty() && Counts.Contains(Id); }
	bool IsEmpty() const { return Counts.IsEmpty(); }
	void Reset() { Counts.Reset(); }

private:
	TMap<FString, int32> Counts;
};

// Entries waiting, in order, for thumbnail work, with the counts of the ids it holds.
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
		IdCounts.Add(QueuedIds.Last());
	}

	void RemoveAt(int32 Index)
	{
		IdCounts.Remove(QueuedIds[Index]);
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
				IdCounts.Remove(QueuedIds[Index]);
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
	bool ContainsId(const FString& Id) const { return IdCounts.Contains(Id); }

private:
	TArray<FZellvaneEntryPtr> Entries;
	// Each entry's id as it was when queued: what it is counted under until it leaves.
	TArray<FString> QueuedIds;
	FZellvaneIdCounts IdCounts;
};
