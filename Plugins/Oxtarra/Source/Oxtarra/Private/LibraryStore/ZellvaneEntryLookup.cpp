#include "ZellvaneEntryLookup.h"

#include "Async/ParallelFor.h"

namespace
{
	// Below this many entries the keys are hashed on the calling thread alone.
	constexpr int32 MinEntriesToHashSideBySide = 4096;
	constexpr int32 HashBatchSize = 1024;
	constexpr int32 MinSlots = 16;
}

int32 FZellvaneEntryLookup::FindSlot(uint32 Hash, const FString& Key) const
{
	if (Slots.Num() == 0)
	{
		return INDEX_NONE;
	}
	for (int32 Index = (int32)(Hash & (uint32)Mask()); Slots[Index].Entry.IsValid(); Index = (Index + 1) & Mask())
	{
		if (Slots[Index].Hash == Hash && KeyOf(*Slots[Index].Entry).Equals(Key, ESearchCase::IgnoreCase))
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

const FZellvaneEntryPtr* FZellvaneEntryLookup::Find(const FString& Key) const
{
	const int32 Index = FindSlot(HashOf(Key), Key);
	return Index == INDEX_NONE ? nullptr : &Slots[Index].Entry;
}

void FZellvaneEntryLookup::PlaceNew(uint32 Hash, const FZellvaneEntryPtr& Entry)
{
	int32 Index = (int32)(Hash & (uint32)Mask());
	while (Slots[Index].Entry.IsValid())
	{
		Index = (Index + 1) & Mask();
	}
	Slots[Index].Hash = Hash;
	Slots[Index].Entry = Entry;
	++Count;
}

void FZellvaneEntryLookup::Grow(int32 Wanted)
{
	const int32 Size = FMath::Max(MinSlots, (int32)FMath::RoundUpToPowerOfTwo((uint32)FMath::Max(Wanted, 1) * 2));
	if (Size <= Slots.Num())
	{
		return;
	}
	TArray<FSlot> Held = MoveTemp(Slots);
	Slots.Reset();
	Slots.SetNum(Size);
	Count = 0;
	for (FSlot& Slot : Held)
	{
		if (Slot.Entry.IsValid())
		{
			PlaceNew(Slot.Hash, Slot.Entry);
		}
	}
}

void FZellvaneEntryLookup::FreeSlot(int32 Index)
{
	// Backward shift: each slot after the hole whose hash's place is not between the hole and it moves into the hole,
	// so every held entry stays reachable from its hash's place without marks of removed ones.
	int32 Hole = Index;
	for (int32 Next = (Hole + 1) & Mask(); Slots[Next].Entry.IsValid(); Next = (Next + 1) & Mask())
	{
		const int32 Home = (int32)(Slots[Next].Hash & (uint32)Mask());
		const bool bStays = Next > Hole ? (Home > Hole && Home <= Next) : (Home > Hole || Home <= Next);
		if (!bStays)
		{
			Slots[Hole] = MoveTemp(Slots[Next]);
			Hole = Next;
		}
	}
	Slots[Hole].Entry.Reset();
	Slots[Hole].Hash = 0;
	--Count;
}

void FZellvaneEntryLookup::Reset()
{
	Slots.Reset();
	Count = 0;
	Repeated.Reset();
}

void FZellvaneEntryLookup::Empty()
{
	Slots.Empty();
	Count = 0;
	Repeated.Empty();
}

void FZellvaneEntryLookup::Build(const TArray<FZellvaneEntryPtr>& List, const TArray<uint32>* KeyHashes)
{
	Reset();
	const int32 Num = List.Num();
	TArray<uint32> Worked;
	if (KeyHashes == nullptr || KeyHashes->Num() != Num)
	{
		// Hashing reads each entry's key wherever it lies: side by side for a large list.
		Worked.SetNumUninitialized(Num);
		ParallelFor(TEXT("ZellvaneEntryLookupHashes"), Num, HashBatchSize, [&](int32 Index) {
			Worked[Index] = List[Index].IsValid() ? HashOf(KeyOf(*List[Index])) : 0;
		}, Num < MinEntriesToHashSideBySide ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None);
		KeyHashes = &Worked;
	}
	// With room for the entries later saves add: the first one past an exact fit would place the whole table again.
	Grow(Num + Num / 16 + 4);
	for (int32 Index = 0; Index < Num; ++Index)
	{
		const FZellvaneEntryPtr& Entry = List[Index];
		if (!Entry.IsValid())
		{
			continue;
		}
		const uint32 Hash = (*KeyHashes)[Index];
		int32 At = (int32)(Hash & (uint32)Mask());
		bool bTaken = false;
		for (; Slots[At].Entry.IsValid(); At = (At + 1) & Mask())
		{
			// Texts are compared only when the hashes match: an entry's text is read only for a key it shares.
			if (Slots[At].Hash == Hash && KeyOf(*Slots[At].Entry).Equals(KeyOf(*Entry), ESearchCase::IgnoreCase))
			{
				bTaken = true;
				if (Slots[At].Entry != Entry)
				{
					Repeated.Add(KeyOf(*Entry));
				}
				break;
			}
		}
		if (!bTaken)
		{
			Slots[At].Hash = Hash;
			Slots[At].Entry = Entry;
			++Count;
		}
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
	const uint32 Hash = HashOf(Key);
	const int32 Index = FindSlot(Hash, Key);
	if (Index != INDEX_NONE)
	{
		if (Slots[Index].Entry != Entry)
		{
			Repeated.Add(Key);
			if (bTakePlace)
			{
				Slots[Index].Entry = Entry;
			}
		}
		return;
	}
	Grow(Count + 1);
	PlaceNew(Hash, Entry);
}

void FZellvaneEntryLookup::Remove(const FZellvaneEntryPtr& Entry, const TArray<FZellvaneEntryPtr>& List)
{
	if (!Entry.IsValid())
	{
		return;
	}
	const FString& Key = KeyOf(*Entry);
	const uint32 Hash = HashOf(Key);
	const int32 Index = FindSlot(Hash, Key);
	if (!Repeated.Contains(Key))
	{
		if (Index != INDEX_NONE && Slots[Index].Entry == Entry)
		{
			FreeSlot(Index);
		}
		return;
	}
	// Another listed entry may have the key: the first of them takes it. Only this key's entries are looked for.
	FZellvaneEntryPtr First;
	int32 Others = 0;
	for (const FZellvaneEntryPtr& Listed : List)
	{
		if (Listed.IsValid() && Listed != Entry && KeyOf(*Listed).Equals(Key, ESearchCase::IgnoreCase))
		{
			First = Others == 0 ? Listed : First;
			++Others;
		}
	}
	// Copied first: the key text may be the entry's own, which the removal from the set must not read after.
	const FString Held = Key;
	if (Others <= 1)
	{
		Repeated.Remove(Held);
	}
	if (First.IsValid())
	{
		if (Index != INDEX_NONE)
		{
			Slots[Index].Entry = First;
		}
		else
		{
			Grow(Count + 1);
			PlaceNew(Hash, First);
		}
	}
	else if (Index != INDEX_NONE)
	{
		FreeSlot(Index);
	}
}
