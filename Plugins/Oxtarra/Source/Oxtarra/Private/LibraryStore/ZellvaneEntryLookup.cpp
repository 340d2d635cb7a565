#include "ZellvaneEntryLookup.h"

#include "Async/Async.h"
#include "Async/ParallelFor.h"

namespace
{
	// Below this many entries the shards are filled one after the other on the calling thread.
	constexpr int32 MinEntriesToBuildOnPool = 4096;
	constexpr int32 HashBatchSize = 1024;
}

const FZellvaneEntryPtr* FZellvaneEntryLookup::Find(const FString& Key) const
{
	const uint32 Hash = GetTypeHash(Key);
	return Shards[ShardOf(Hash)].FindByHash(Hash, Key);
}

int32 FZellvaneEntryLookup::Num() const
{
	int32 Total = 0;
	for (const TMap<FString, FZellvaneEntryPtr>& Shard : Shards)
	{
		Total += Shard.Num();
	}
	return Total;
}

void FZellvaneEntryLookup::Reset()
{
	for (TMap<FString, FZellvaneEntryPtr>& Shard : Shards)
	{
		Shard.Reset();
	}
	Repeated.Reset();
}

void FZellvaneEntryLookup::Empty()
{
	for (TMap<FString, FZellvaneEntryPtr>& Shard : Shards)
	{
		Shard.Empty();
	}
	Repeated.Empty();
}

void FZellvaneEntryLookup::Build(const TArray<FZellvaneEntryPtr>& List)
{
	const int32 Num = List.Num();
	const EParallelForFlags Flags = Num < MinEntriesToBuildOnPool ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None;
	// Hashing reads each entry's key wherever it lies: side by side.
	TArray<uint32> Hashes;
	Hashes.SetNumUninitialized(Num);
	ParallelFor(TEXT("ZellvaneEntryLookupHashes"), Num, HashBatchSize, [&](int32 Index) {
		Hashes[Index] = List[Index].IsValid() ? GetTypeHash(KeyOf(*List[Index])) : 0;
	}, Flags);

	// The entries of each shard, in list order (a counting sort by shard keeps it).
	int32 Starts[NumShards + 1] = {};
	for (int32 Index = 0; Index < Num; ++Index)
	{
		Starts[ShardOf(Hashes[Index]) + 1] += List[Index].IsValid() ? 1 : 0;
	}
	for (int32 Shard = 0; Shard < NumShards; ++Shard)
	{
		Starts[Shard + 1] += Starts[Shard];
	}
	TArray<int32> InShardOrder;
	InShardOrder.SetNumUninitialized(Starts[NumShards]);
	int32 Next[NumShards];
	FMemory::Memcpy(Next, Starts, sizeof(Next));
	for (int32 Index = 0; Index < Num; ++Index)
	{
		if (List[Index].IsValid())
		{
			InShardOrder[Next[ShardOf(Hashes[Index])]++] = Index;
		}
	}

	Repeated.Reset();
	TArray<FString> RepeatedInShard[NumShards];
	ParallelFor(TEXT("ZellvaneEntryLookupShards"), NumShards, 1, [&](int32 Shard) {
		TMap<FString, FZellvaneEntryPtr>& Map = Shards[Shard];
		const int32 Count = Starts[Shard + 1] - Starts[Shard];
		Map.Reset();
		// With room for the entries later saves add: the first one past an exact fit would move the whole shard.
		Map.Reserve(Count + Count / 16 + 4);
		for (int32 At = Starts[Shard]; At < Starts[Shard + 1]; ++At)
		{
			const int32 Index = InShardOrder[At];
			const FZellvaneEntryPtr& Entry = List[Index];
			const FString& Key = KeyOf(*Entry);
			if (Map.FindByHash(Hashes[Index], Key))
			{
				RepeatedInShard[Shard].Add(Key);
			}
			else
			{
				Map.AddByHash(Hashes[Index], Key, Entry);
			}
		}
	}, Flags);
	for (const TArray<FString>& Keys : RepeatedInShard)
	{
		Repeated.Append(Keys);
	}
}

void FZellvaneEntryLookup::Add(const FZellvaneEntryPtr& Entry)
{
	Put(Entry, true);
}

void FZellvaneEntryLookup::AddUnlessTaken(const FZellvaneEntryPtr& Entry)
{
	Put(Entry, false);
}

void FZellvaneEntryLookup::Put(const FZellvaneEntryPtr& Entry, bool bTakePlace)
{
	if (!Entry.IsValid())
	{
		return;
	}
	const FString& Key = KeyOf(*Entry);
	const uint32 Hash = GetTypeHash(Key);
	TMap<FString, FZellvaneEntryPtr>& Map = Shards[ShardOf(Hash)];
	if (FZellvaneEntryPtr* Listed = Map.FindByHash(Hash, Key))
	{
		if (Listed->IsValid() && *Listed != Entry)
		{
			Repeated.Add(Key);
		}
		if (bTakePlace || !Listed->IsValid())
		{
			*Listed = Entry;
		}
		return;
	}
	Map.AddByHash(Hash, Key, Entry);
}

void FZellvaneEntryLookup::Remove(const FZellvaneEntryPtr& Entry, const TArray<FZellvaneEntryPtr>& List)
{
	if (!Entry.IsValid())
	{
		return;
	}
	const FString& Key = KeyOf(*Entry);
	const uint32 Hash = GetTypeHash(Key);
	TMap<FString, FZellvaneEntryPtr>& Map = Shards[ShardOf(Hash)];
	if (!Repeated.Contains(Key))
	{
		const FZellvaneEntryPtr* Listed = Map.FindByHash(Hash, Key);
		if (Listed && *Listed == Entry)
		{
			Map.Remove(Key);
		}
		return;
	}
	// Another listed entry may have the key: the first of them takes it. Only this key's entries are looked for.
	FZellvaneEntryPtr First;
	int32 Count = 0;
	for (const FZellvaneEntryPtr& Listed : List)
	{
		if (Listed.IsValid() && Listed != Entry && KeyOf(*Listed) == Key)
		{
			First = Count == 0 ? Listed : First;
			++Count;
		}
	}
	// Copied first: the key text may be the entry's own, which the removal from the set must not read after.
	const FString Held = Key;
	if (Count <= 1)
	{
		Repeated.Remove(Held);
	}
	if (First.IsValid())
	{
		Map.FindOrAdd(Held) = First;
	}
	else
	{
		Map.Remove(Held);
	}
}

void FZellvaneEntryLookupBuild::Start(TArray<FZellvaneEntryPtr> Copy, uint64 InListChanges)
{
	check(!bStarted);
	bStarted = true;
	ListChanges = InListChanges;
	// The task holds the build until it is done: an owner that dropped it meanwhile lets it go with the task.
	Async(EAsyncExecution::ThreadPool, [this, Keep = AsShared(), Held = MoveTemp(Copy)]() mutable {
		ById.Build(Held);
		ByPackage.Build(Held);
		Held.Empty();
		bDone.store(true);
		bDone.notify_all();
	});
}

void FZellvaneEntryLookupBuild::Wait() const
{
	bDone.wait(false);
}
