/*
 * Stores unique elements in a vector of slots and finds them through hash buckets that chain slot
 * indices. Adding hashes the key, looks for a match and either replaces it or takes a free slot
 * and links it into its bucket. Removing unlinks the slot, empties it and puts its index on the
 * free list, so other elements keep their ids. Slots, FreeList, Buckets and NumElements must
 * change together, which InsertNew, RemoveSlot, Empty and CompactStable see to. Sorting and
 * compacting give elements new slots, so earlier ids then point elsewhere.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/UnrealTemplate.h"

#include <optional>
#include <vector>

// Identifies an element of a set by its slot.
class FSetElementId
{
public:
	FSetElementId() = default;
	static FSetElementId FromInteger(int32 Index)
	{
		FSetElementId Id;
		Id.Index = Index;
		return Id;
	}
	// Tells only that an index was set. Whether the slot is still occupied is for TSet::IsValidId
	// to say, and even then a reused slot may hold a different element.
	bool IsValidId() const { return Index != INDEX_NONE; }
	int32 AsInteger() const { return Index; }
	bool operator==(const FSetElementId& Other) const { return Index == Other.Index; }
private:
	int32 Index = INDEX_NONE;
};

// Treats the whole element as its own key. Replacements must give equal hashes to keys that
// Matches calls equal.
template <typename ElementType>
struct DefaultKeyFuncs
{
	using KeyType = ElementType;
	static const KeyType& GetSetKey(const ElementType& Element) { return Element; }
	static bool Matches(const KeyType& A, const KeyType& B) { return A == B; }
	static uint32 GetKeyHash(const KeyType& Key) { return GetTypeHash(Key); }
};

// Elements live in a sparse array of slots: iteration follows slot order, which is insertion order while
// nothing is removed; a removal leaves a hole that the next addition fills (the most recent hole first).
// Lookups go through hash buckets chained by slot index.
template <typename InElementType, typename KeyFuncs = DefaultKeyFuncs<InElementType>, typename Allocator = FDefaultSetAllocator>
class TSet
{
public:
	using ElementType = InElementType;
	using KeyType = typename KeyFuncs::KeyType;

	TSet() = default;
	TSet(std::initializer_list<ElementType> Init)
	{
		for (const ElementType& E : Init)
		{
			Add(E);
		}
	}
	explicit TSet(const TArray<ElementType>& Array) { Append(Array); }

	int32 Num() const { return NumElements; }
	bool IsEmpty() const { return NumElements == 0; }
	// Counts holes as well, so it is the upper bound for ids and can exceed Num().
	int32 GetMaxIndex() const { return (int32)Slots.size(); }

	void Empty(int32 ExpectedNumElements = 0)
	{
		Slots.clear();
		FreeList.clear();
		Buckets.clear();
		NumElements = 0;
		if (ExpectedNumElements > 0)
		{
			Reserve(ExpectedNumElements);
		}
	}
	// Same as Empty, so the buckets are dropped and get rebuilt by the next addition.
	void Reset() { Empty(); }
	void Reserve(int32 Number)
	{
		Slots.reserve((size_t)Number);
		// Buckets are only ever enlarged here. For 100 elements the count is 256, the first
		// power-of-two step that reaches 200.
		if ((int32)Buckets.size() < BucketCountFor(Number))
		{
			Rehash(BucketCountFor(Number));
		}
	}
	void Shrink() {}
	void Compact() { CompactStable(); }
	// Closes the holes and keeps the order. Slots [A, hole, C] become [A, C], so the id of C
	// changes from 2 to 1 and old ids and pointers must be dropped.
	void CompactStable()
	{
		if (FreeList.empty())
		{
			return;
		}
		std::vector<FSlot> Old;
		Old.swap(Slots);
		FreeList.clear();
		for (FSlot& S : Old)
		{
			if (S.Value)
			{
				Slots.push_back(FSlot{std::move(S.Value), S.Hash, INDEX_NONE});
			}
		}
		// The chains still hold the old slot numbers and must be rebuilt; the number of buckets
		// still suits, as the element count is the same.
		Rehash((int32)Buckets.size());
	}

	FSetElementId Add(const ElementType& Element, bool* bIsAlreadyInSetPtr = nullptr) { return Emplace(Element, bIsAlreadyInSetPtr); }
	FSetElementId Add(ElementType&& Element, bool* bIsAlreadyInSetPtr = nullptr) { return Emplace(MoveTemp(Element), bIsAlreadyInSetPtr); }
	template <typename ArgType>
	FSetElementId Emplace(ArgType&& Arg, bool* bIsAlreadyInSetPtr = nullptr)
	{
		// Built first because the key to hash is part of the finished element, not of the
		// argument.
		ElementType Element(std::forward<ArgType>(Arg));
		const uint32 Hash = KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(Element));
		return EmplaceByHash(Hash, MoveTemp(Element), bIsAlreadyInSetPtr);
	}
	// The same with the key's hash worked out by the caller (it must be KeyFuncs::GetKeyHash of the element's key),
	// for example on another thread beforehand.
	FSetElementId AddByHash(uint32 KeyHash, const ElementType& Element, bool* bIsAlreadyInSetPtr = nullptr) { return EmplaceByHash(KeyHash, Element, bIsAlreadyInSetPtr); }
	FSetElementId AddByHash(uint32 KeyHash, ElementType&& Element, bool* bIsAlreadyInSetPtr = nullptr) { return EmplaceByHash(KeyHash, MoveTemp(Element), bIsAlreadyInSetPtr); }
	template <typename ArgType>
	FSetElementId EmplaceByHash(uint32 KeyHash, ArgType&& Arg, bool* bIsAlreadyInSetPtr = nullptr)
	{
		ElementType Element(std::forward<ArgType>(Arg));
		const uint32 Hash = KeyHash;
		// The search uses the caller's hash as given. A wrong one would miss an equal element and
		// store a duplicate.
		const int32 Existing = FindIndex(KeyFuncs::GetSetKey(Element), Hash);
		if (bIsAlreadyInSetPtr)
		{
			*bIsAlreadyInSetPtr = Existing != INDEX_NONE;
		}
		if (Existing != INDEX_NONE)
		{
			// As in the engine, adding an equal element replaces the stored one in its slot.
			*Slots[(size_t)Existing].Value = MoveTemp(Element);
			// The slot keeps its id, hash and place in the chain, which remain right because a
			// match requires the same hash.
			return FSetElementId::FromInteger(Existing);
		}
		return FSetElementId::FromInteger(InsertNew(MoveTemp(Element), Hash));
	}
	template <typename OtherRange>
	void Append(const OtherRange& Range)
	{
		for (const auto& E : Range)
		{
			Add(E);
		}
	}

	int32 Remove(const KeyType& Key)
	{
		const uint32 Hash = KeyFuncs::GetKeyHash(Key);
		const int32 Index = FindIndex(Key, Hash);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveSlot(Index);
		return 1;
	}
	// Ignores ids that are out of range or point to a hole, which RemoveSlot itself could not
	// handle.
	void Remove(FSetElementId Id)
	{
		if (IsValidId(Id))
		{
			RemoveSlot(Id.AsInteger());
		}
	}

	bool Contains(const KeyType& Key) const { return FindIndex(Key, KeyFuncs::GetKeyHash(Key)) != INDEX_NONE; }
	// The element can be edited through the pointer, but not in a way that changes its key, since
	// its stored hash and bucket would no longer fit. The pointer holds until the slots move or
	// the element is removed.
	ElementType* Find(const KeyType& Key)
	{
		const int32 Index = FindIndex(Key, KeyFuncs::GetKeyHash(Key));
		return Index == INDEX_NONE ? nullptr : &*Slots[(size_t)Index].Value;
	}
	const ElementType* Find(const KeyType& Key) const
	{
		const int32 Index = FindIndex(Key, KeyFuncs::GetKeyHash(Key));
		return Index == INDEX_NONE ? nullptr : &*Slots[(size_t)Index].Value;
	}
	FSetElementId FindId(const KeyType& Key) const { return FSetElementId::FromInteger(FindIndex(Key, KeyFuncs::GetKeyHash(Key))); }
	FSetElementId FindIdByHash(uint32 KeyHash, const KeyType& Key) const { return FSetElementId::FromInteger(FindIndex(Key, KeyHash)); }
	ElementType* FindByHash(uint32 KeyHash, const KeyType& Key)
	{
		const int32 Index = FindIndex(Key, KeyHash);
		return Index == INDEX_NONE ? nullptr : &*Slots[(size_t)Index].Value;
	}
	const ElementType* FindByHash(uint32 KeyHash, const KeyType& Key) const
	{
		const int32 Index = FindIndex(Key, KeyHash);
		return Index == INDEX_NONE ? nullptr : &*Slots[(size_t)Index].Value;
	}
	bool ContainsByHash(uint32 KeyHash, const KeyType& Key) const { return FindIndex(Key, KeyHash) != INDEX_NONE; }
	// A slot index counts as valid only while it holds a value. This cannot detect that the
	// element was removed and its slot given to another.
	bool IsValidId(FSetElementId Id) const
	{
		const int32 I = Id.AsInteger();
		return I >= 0 && I < (int32)Slots.size() && Slots[(size_t)I].Value.has_value();
	}
	ElementType& operator[](FSetElementId Id)
	{
		check(IsValidId(Id));
		return *Slots[(size_t)Id.AsInteger()].Value;
	}
	const ElementType& operator[](FSetElementId Id) const
	{
		check(IsValidId(Id));
		return *Slots[(size_t)Id.AsInteger()].Value;
	}
	ElementType& Get(FSetElementId Id) { return (*this)[Id]; }
	const ElementType& Get(FSetElementId Id) const { return (*this)[Id]; }

	TArray<ElementType> Array() const
	{
		TArray<ElementType> Result;
		Result.Reserve(NumElements);
		for (const FSlot& S : Slots)
		{
			if (S.Value)
			{
				Result.Add(*S.Value);
			}
		}
		return Result;
	}
	// Where both sets have an equal element, the one from Other replaces the copy taken from this
	// set.
	TSet Union(const TSet& Other) const
	{
		TSet Result(*this);
		Result.Append(Other);
		return Result;
	}
	// The result holds this set's elements, which matters when elements with equal keys differ in
	// other parts.
	TSet Intersect(const TSet& Other) const
	{
		TSet Result;
		for (const ElementType& E : *this)
		{
			if (Other.Contains(KeyFuncs::GetSetKey(E)))
			{
				Result.Add(E);
			}
		}
		return Result;
	}
	TSet Difference(const TSet& Other) const
	{
		TSet Result;
		for (const ElementType& E : *this)
		{
			if (!Other.Contains(KeyFuncs::GetSetKey(E)))
			{
				Result.Add(E);
			}
		}
		return Result;
	}
	bool Includes(const TSet& Other) const
	{
		for (const ElementType& E : Other)
		{
			if (!Contains(KeyFuncs::GetSetKey(E)))
			{
				return false;
			}
		}
		return true;
	}

	// Moves the elements into an array, sorts that and adds them again, so the slots end up in
	// sorted order without holes.
	template <typename Predicate>
	void Sort(const Predicate& Pred)
	{
		TArray<ElementType> Elements;
		Elements.Reserve(NumElements);
		for (FSlot& S : Slots)
		{
			if (S.Value)
			{
				Elements.Add(MoveTemp(*S.Value));
			}
		}
		Elements.Sort(Pred);
		// Clears out the moved-from elements and their chains, and sets room aside for adding them
		// back.
		Empty(Elements.Num());
		for (ElementType& E : Elements)
		{
			Add(MoveTemp(E));
		}
	}
	// As Sort, but elements the predicate ranks equally keep their earlier slot order.
	template <typename Predicate>
	void StableSort(const Predicate& Pred)
	{
		TArray<ElementType> Elements;
		Elements.Reserve(NumElements);
		for (FSlot& S : Slots)
		{
			if (S.Value)
			{
				Elements.Add(MoveTemp(*S.Value));
			}
		}
		Elements.StableSort(Pred);
		Empty(Elements.Num());
		for (ElementType& E : Elements)
		{
			Add(MoveTemp(E));
		}
	}

	template <bool bConst>
	class TBaseIterator
	{
	public:
		using SetType = std::conditional_t<bConst, const TSet, TSet>;
		using ItElementType = std::conditional_t<bConst, const ElementType, ElementType>;
		// Skips at once, so that begin() lands on an element even when the first slots are holes,
		// and equals end() when nothing is left.
		TBaseIterator(SetType& InSet, int32 InIndex) : Set(&InSet), Index(InIndex) { Skip(); }
		TBaseIterator& operator++()
		{
			++Index;
			Skip();
			return *this;
		}
		explicit operator bool() const { return Index < (int32)Set->Slots.size(); }
		bool operator!() const { return !(bool)*this; }
		ItElementType& operator*() const { return *Set->Slots[(size_t)Index].Value; }
		ItElementType* operator->() const { return &*Set->Slots[(size_t)Index].Value; }
		bool operator!=(const TBaseIterator& Other) const { return Index != Other.Index; }
		bool operator==(const TBaseIterator& Other) const { return Index == Other.Index; }
		FSetElementId GetId() const { return FSetElementId::FromInteger(Index); }
		ItElementType& ElementRef() const { return **this; }
	protected:
		void Skip()
		{
			// The bound is tested first, because the end position is one past the last slot and
			// must not be read.
			while (Index < (int32)Set->Slots.size() && !Set->Slots[(size_t)Index].Value)
			{
				++Index;
			}
		}
		SetType* Set;
		int32 Index;
		friend class TSet;
	};
	using TConstIterator = TBaseIterator<true>;
	class TIterator : public TBaseIterator<false>
	{
	public:
		using TBaseIterator<false>::TBaseIterator;
		// The iterator stays on the hole, so it must be advanced before it is read again. No step
		// back is needed, as the other elements keep their slots.
		void RemoveCurrent() { this->Set->RemoveSlot(this->Index); }
	};

	TIterator CreateIterator() { return TIterator(*this, 0); }
	TConstIterator CreateConstIterator() const { return TConstIterator(*this, 0); }
	TIterator begin() { return TIterator(*this, 0); }
	TIterator end() { return TIterator(*this, (int32)Slots.size()); }
	TConstIterator begin() const { return TConstIterator(*this, 0); }
	TConstIterator end() const { return TConstIterator(*this, (int32)Slots.size()); }

	// Elements are unique by key, so equal counts and one-way inclusion are enough. Only keys are
	// compared, not the other parts of an element.
	friend bool LegacyCompareEqual(const TSet& A, const TSet& B) { return A.Num() == B.Num() && A.Includes(B); }

protected:
	// An empty Value marks a hole. The hash is kept so that rehashing and unlinking need not
	// compute it again.
	struct FSlot
	{
		std::optional<ElementType> Value;
		uint32 Hash = 0;
		int32 NextInBucket = INDEX_NONE;
	};

	// Gives a power of two, which the bucket masks depend on, and at least twice the number of
	// elements to keep chains short. Five elements need 10, so the count is 16.
	static int32 BucketCountFor(int32 NumElements)
	{
		int32 Count = 8;
		while (Count < NumElements * 2)
		{
			Count *= 2;
		}
		return Count;
	}

	int32 FindIndex(const KeyType& Key, uint32 Hash) const
	{
		if (Buckets.empty())
		{
			return INDEX_NONE;
		}
		// Masking with the size less one picks the bucket: with 16 buckets, a hash of 35 goes to
		// 35 & 15 = 3.
		for (int32 I = Buckets[Hash & (Buckets.size() - 1)]; I != INDEX_NONE; I = Slots[(size_t)I].NextInBucket)
		{
			const FSlot& S = Slots[(size_t)I];
			// Comparing hashes first avoids most key comparisons within a bucket. Value can be
			// read without a test, because holes are never in a chain.
			if (S.Hash == Hash && KeyFuncs::Matches(KeyFuncs::GetSetKey(*S.Value), Key))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	// The caller must have made sure that no equal key is present, as this does not look.
	int32 InsertNew(ElementType&& Element, uint32 Hash)
	{
		int32 Index;
		if (!FreeList.empty())
		{
			Index = FreeList.back();
			FreeList.pop_back();
			Slots[(size_t)Index].Value.emplace(MoveTemp(Element));
			Slots[(size_t)Index].Hash = Hash;
		}
		else
		{
			Index = (int32)Slots.size();
			// This can move the slots to new memory, leaving pointers to elements dangling;
			// refilling a hole does not.
			Slots.push_back(FSlot{std::optional<ElementType>(MoveTemp(Element)), Hash, INDEX_NONE});
		}
		++NumElements;
		if ((int32)Buckets.size() < BucketCountFor(NumElements))
		{
			// Links the new slot along with the others, so LinkSlot must not follow. A second link
			// would make the slot its own successor, and searches of that bucket could loop
			// forever. Going from four to five elements, for instance, raises the buckets from 8
			// to 16.
			Rehash(BucketCountFor(NumElements));
		}
		else
		{
			LinkSlot(Index);
		}
		return Index;
	}

	// Puts the slot at the head of its chain. Its Hash must already be set, and it must not be in
	// a chain yet.
	void LinkSlot(int32 Index)
	{
		FSlot& S = Slots[(size_t)Index];
		int32& Head = Buckets[S.Hash & (Buckets.size() - 1)];
		S.NextInBucket = Head;
		Head = Index;
	}

	void Rehash(int32 BucketCount)
	{
		// Resets the heads only; LinkSlot then overwrites each occupied slot's old link.
		// BucketCount must be a power of two.
		Buckets.assign((size_t)BucketCount, INDEX_NONE);
		for (int32 I = 0; I < (int32)Slots.size(); ++I)
		{
			if (Slots[(size_t)I].Value)
			{
				LinkSlot(I);
			}
		}
	}

	// The slot must be occupied, or the walk below would not find it in the chain.
	void RemoveSlot(int32 Index)
	{
		FSlot& S = Slots[(size_t)Index];
		// Link points at whichever index leads to the slot, a bucket head or a previous slot's
		// link, so both cases unlink alike. Removing 3 from the chain 5, 3, 1 ends with Link at
		// slot 5's NextInBucket, which then becomes 1.
		int32* Link = &Buckets[S.Hash & (Buckets.size() - 1)];
		while (*Link != Index)
		{
			Link = &Slots[(size_t)*Link].NextInBucket;
		}
		*Link = S.NextInBucket;
		S.Value.reset();
		S.NextInBucket = INDEX_NONE;
		// Taken from the back again by InsertNew, so the latest hole is filled first.
		FreeList.push_back(Index);
		--NumElements;
	}

	std::vector<FSlot> Slots;
	std::vector<int32> FreeList;
	// Holds the first slot index of each chain, or INDEX_NONE. It is empty until the first
	// addition or reservation, which FindIndex checks before masking.
	std::vector<int32> Buckets;
	// Kept separately because Slots.size() includes the holes.
	int32 NumElements = 0;
};

template <typename T, typename K, typename A>
inline uint32 GetTypeHash(const TSet<T, K, A>& Set)
{
	uint32 Hash = 0;
	for (const T& E : Set)
	{
		// A sum does not depend on slot order, so sets with the same keys hash alike. It uses the
		// key hash, in line with LegacyCompareEqual, which also looks at keys alone.
		Hash += K::GetKeyHash(K::GetSetKey(E));
	}
	return Hash;
}
