/*
 * Stores key/value pairs in a TSet that hashes and compares just the key, which gives one value
 * per key and fast lookup. The key function structs are the link: they tell the set how to take
 * the key out of a pair. Additions go through Emplace or EmplaceByHash and replace a pair whose
 * key matches, while lookups find the pair and hand out its value. Value references and pointers
 * hold until the set moves or removes its slots. The multi-map is built on top, as a map from each
 * key to an array of values.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Templates/Tuple.h"

// Custom key functions must offer these same members, and keys that Matches calls equal must have
// the same GetKeyHash, or lookups will miss them.
template <typename KeyType, typename ValueType>
struct TDefaultMapKeyFuncs
{
	using ElementType = TPair<KeyType, ValueType>;
	using SetKeyType = KeyType;
	static const KeyType& GetSetKey(const ElementType& Element) { return Element.Key; }
	static bool Matches(const KeyType& A, const KeyType& B) { return A == B; }
	static uint32 GetKeyHash(const KeyType& Key) { return GetTypeHash(Key); }
};

template <typename KeyType, typename ValueType>
struct TDefaultMapHashableKeyFuncs : TDefaultMapKeyFuncs<KeyType, ValueType> {};

// TSet looks for a KeyType in its key functions, while map key functions call it SetKeyType; this
// supplies the name without changing the behaviour.
template <typename KeyFuncs>
struct TMapSetKeyFuncs : KeyFuncs
{
	using KeyType = typename KeyFuncs::SetKeyType;
};

// Key/value map over the set's sparse slots: iteration in insertion order while nothing is removed.
// FString keys hash and compare without regard to case.
template <typename InKeyType, typename InValueType, typename SetAllocator = FDefaultSetAllocator,
	typename KeyFuncs = TDefaultMapKeyFuncs<InKeyType, InValueType>>
class TMap
{
public:
	using KeyType = InKeyType;
	using ValueType = InValueType;
	using ElementType = TPair<KeyType, ValueType>;
	using SetType = TSet<ElementType, TMapSetKeyFuncs<KeyFuncs>>;

	TMap() = default;
	// When a key appears twice in the list, the later value wins.
	TMap(std::initializer_list<ElementType> Init)
	{
		for (const ElementType& E : Init)
		{
			Add(E.Key, E.Value);
		}
	}

	int32 Num() const { return Pairs.Num(); }
	bool IsEmpty() const { return Pairs.IsEmpty(); }
	void Empty(int32 Expected = 0) { Pairs.Empty(Expected); }
	void Reset() { Pairs.Reset(); }
	void Reserve(int32 Number) { Pairs.Reserve(Number); }
	void Shrink() {}
	void Compact() { Pairs.Compact(); }
	void CompactStable() { Pairs.CompactStable(); }

	// Overwrites the value if the key is already present; FindOrAdd is the one that keeps it. The
	// reference may dangle after a later addition, which can move the slots.
	ValueType& Add(const KeyType& Key, const ValueType& Value) { return Emplace(Key, Value); }
	ValueType& Add(const KeyType& Key, ValueType&& Value) { return Emplace(Key, MoveTemp(Value)); }
	ValueType& Add(KeyType&& Key, const ValueType& Value) { return Emplace(MoveTemp(Key), Value); }
	ValueType& Add(KeyType&& Key, ValueType&& Value) { return Emplace(MoveTemp(Key), MoveTemp(Value)); }
	ValueType& Add(const KeyType& Key) { return Emplace(Key, ValueType()); }
	ValueType& Add(const ElementType& Pair) { return Emplace(Pair.Key, Pair.Value); }
	template <typename K, typename V>
	ValueType& Emplace(K&& Key, V&& Value)
	{
		// An equal key gets the whole pair replaced, the stored key included. For keys compared
		// without case, adding "ABC" over "abc" therefore leaves "ABC" as the key.
		const FSetElementId Id = Pairs.Emplace(ElementType(std::forward<K>(Key), std::forward<V>(Value)));
		// Looked up through the id, since the pair may have gone into newly allocated storage.
		return Pairs[Id].Value;
	}
	template <typename K>
	ValueType& Emplace(K&& Key) { return Emplace(std::forward<K>(Key), ValueType()); }
	// With the key's hash worked out by the caller (it must be the key functions' hash of Key).
	ValueType& AddByHash(uint32 KeyHash, const KeyType& Key, const ValueType& Value) { return EmplaceByHash(KeyHash, Key, Value); }
	ValueType& AddByHash(uint32 KeyHash, KeyType&& Key, ValueType&& Value) { return EmplaceByHash(KeyHash, MoveTemp(Key), MoveTemp(Value)); }
	template <typename K, typename V>
	ValueType& EmplaceByHash(uint32 KeyHash, K&& Key, V&& Value)
	{
		const FSetElementId Id = Pairs.EmplaceByHash(KeyHash, ElementType(std::forward<K>(Key), std::forward<V>(Value)));
		return Pairs[Id].Value;
	}
	// Leaves an existing value untouched, and otherwise adds a default one. A miss hashes the key
	// twice, once to search and once to add.
	ValueType& FindOrAdd(const KeyType& Key)
	{
		if (ValueType* Found = Find(Key))
		{
			return *Found;
		}
		return Add(Key, ValueType());
	}
	// Default is used just when the key is missing; it does not overwrite a stored value.
	ValueType& FindOrAdd(const KeyType& Key, const ValueType& Default)
	{
		if (ValueType* Found = Find(Key))
		{
			return *Found;
		}
		return Add(Key, Default);
	}
	// Where both maps have a key, the value from Other replaces the one here.
	template <typename OtherMap>
	void Append(const OtherMap& Other)
	{
		for (const auto& Pair : Other)
		{
			Add(Pair.Key, Pair.Value);
		}
	}

	// Returns how many pairs went, which is 0 or 1 as keys are unique.
	int32 Remove(const KeyType& Key) { return Pairs.Remove(Key); }
	// OutValue is left as it was when the key is missing.
	bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
	{
		ElementType* Pair = Pairs.Find(Key);
		if (!Pair)
		{
			return false;
		}
		// Has to happen before Remove, which destroys the pair.
		OutValue = MoveTemp(Pair->Value);
		Pairs.Remove(Key);
		return true;
	}
	// The key must be present. The value is moved out first, because removal destroys the pair
	// that holds it.
	ValueType FindAndRemoveChecked(const KeyType& Key)
	{
		ElementType* Pair = Pairs.Find(Key);
		check(Pair);
		ValueType Result = MoveTemp(Pair->Value);
		Pairs.Remove(Key);
		return Result;
	}

	ValueType* Find(const KeyType& Key)
	{
		ElementType* Pair = Pairs.Find(Key);
		return Pair ? &Pair->Value : nullptr;
	}
	const ValueType* Find(const KeyType& Key) const
	{
		const ElementType* Pair = Pairs.Find(Key);
		return Pair ? &Pair->Value : nullptr;
	}
	// KeyHash must be what the key functions give for Key. The set compares stored hashes before
	// keys, so a wrong hash makes a present key look missing.
	ValueType* FindByHash(uint32 KeyHash, const KeyType& Key)
	{
		ElementType* Pair = Pairs.FindByHash(KeyHash, Key);
		return Pair ? &Pair->Value : nullptr;
	}
	const ValueType* FindByHash(uint32 KeyHash, const KeyType& Key) const
	{
		const ElementType* Pair = Pairs.FindByHash(KeyHash, Key);
		return Pair ? &Pair->Value : nullptr;
	}
	// Returns a copy, or a default-constructed value on a miss, so a caller cannot tell a missing
	// key from a stored default. Use Find where that matters.
	ValueType FindRef(const KeyType& Key) const
	{
		const ValueType* Found = Find(Key);
		return Found ? *Found : ValueType();
	}
	ValueType FindRef(const KeyType& Key, ValueType Default) const
	{
		const ValueType* Found = Find(Key);
		return Found ? *Found : Default;
	}
	ValueType& FindChecked(const KeyType& Key)
	{
		ValueType* Found = Find(Key);
		check(Found);
		return *Found;
	}
	const ValueType& FindChecked(const KeyType& Key) const
	{
		const ValueType* Found = Find(Key);
		check(Found);
		return *Found;
	}
	// Searches by value through all pairs in slot order, so it takes linear time and gives the
	// first match, or null.
	const KeyType* FindKey(const ValueType& Value) const
	{
		for (const ElementType& Pair : Pairs)
		{
			if (Pair.Value == Value)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}
	bool Contains(const KeyType& Key) const { return Pairs.Contains(Key); }
	// Requires the key to be present, unlike std::map, whose operator[] would add it.
	ValueType& operator[](const KeyType& Key) { return FindChecked(Key); }
	const ValueType& operator[](const KeyType& Key) const { return FindChecked(Key); }

	// Replaces what OutKeys held. Keys come in slot order, the same order GenerateValueArray uses,
	// so the two arrays match index by index if the map is unchanged between the calls.
	int32 GetKeys(TArray<KeyType>& OutKeys) const
	{
		OutKeys.Reset();
		for (const ElementType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}
	// The returned count is that of the target set, which can be lower than Num() if its own key
	// functions treat two of the keys as equal.
	template <typename SetKeyFuncs, typename SetAlloc>
	int32 GetKeys(TSet<KeyType, SetKeyFuncs, SetAlloc>& OutKeys) const
	{
		OutKeys.Reset();
		for (const ElementType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}
	void GenerateKeyArray(TArray<KeyType>& OutKeys) const { GetKeys(OutKeys); }
	void GenerateValueArray(TArray<ValueType>& OutValues) const
	{
		OutValues.Reset();
		for (const ElementType& Pair : Pairs)
		{
			OutValues.Add(Pair.Value);
		}
	}
	TArray<KeyType> GetKeys() const
	{
		TArray<KeyType> Keys;
		GetKeys(Keys);
		return Keys;
	}

	// Rebuilds the set in sorted order, so element ids, pointers and iterators from before no
	// longer apply. The order lasts while pairs are only appended; once one is removed, its slot
	// can be filled by a later key.
	template <typename Predicate>
	void KeySort(const Predicate& Pred)
	{
		Pairs.Sort([&Pred](const ElementType& A, const ElementType& B) { return Pred(A.Key, B.Key); });
	}
	template <typename Predicate>
	void KeyStableSort(const Predicate& Pred)
	{
		Pairs.StableSort([&Pred](const ElementType& A, const ElementType& B) { return Pred(A.Key, B.Key); });
	}
	template <typename Predicate>
	void ValueSort(const Predicate& Pred)
	{
		Pairs.Sort([&Pred](const ElementType& A, const ElementType& B) { return Pred(A.Value, B.Value); });
	}
	// Pairs whose values compare as equal keep the order they had in the slots.
	template <typename Predicate>
	void ValueStableSort(const Predicate& Pred)
	{
		Pairs.StableSort([&Pred](const ElementType& A, const ElementType& B) { return Pred(A.Value, B.Value); });
	}
	// The copy has no holes, even if this map does, and keeps the same relative order.
	template <typename Predicate>
	TMap FilterByPredicate(Predicate Pred) const
	{
		TMap Result;
		for (const ElementType& Pair : Pairs)
		{
			if (Pred(Pair))
			{
				Result.Add(Pair.Key, Pair.Value);
			}
		}
		return Result;
	}

	bool OrderIndependentCompareEqual(const TMap& Other) const
	{
		if (Num() != Other.Num())
		{
			return false;
		}
		// One direction is enough: the counts are equal and keys are unique, so if each pair here
		// is found in Other, nothing can be left over there.
		for (const ElementType& Pair : Pairs)
		{
			const ValueType* OtherValue = Other.Find(Pair.Key);
			if (!OtherValue || !(*OtherValue == Pair.Value))
			{
				return false;
			}
		}
		return true;
	}

	// Wraps the set's iterator for both const and mutable use. The mutable form exposes the whole
	// pair, but its key must not be changed in a way that alters its hash or equality, since the
	// slot stays in its old bucket.
	template <bool bConst>
	class TBaseIterator
	{
	public:
		using SetIt = std::conditional_t<bConst, typename SetType::TConstIterator, typename SetType::TIterator>;
		using PairType = std::conditional_t<bConst, const ElementType, ElementType>;
		explicit TBaseIterator(SetIt InIt) : It(InIt) {}
		TBaseIterator& operator++()
		{
			++It;
			return *this;
		}
		explicit operator bool() const { return (bool)It; }
		bool operator!() const { return !It; }
		PairType& operator*() const { return *It; }
		PairType* operator->() const { return &*It; }
		bool operator!=(const TBaseIterator& Other) const { return It != Other.It; }
		bool operator==(const TBaseIterator& Other) const { return It == Other.It; }
		const KeyType& Key() const { return It->Key; }
		std::conditional_t<bConst, const ValueType&, ValueType&> Value() const { return It->Value; }
		FSetElementId GetId() const { return It.GetId(); }
	protected:
		SetIt It;
	};
	using TConstIterator = TBaseIterator<true>;
	class TIterator : public TBaseIterator<false>
	{
	public:
		using TBaseIterator<false>::TBaseIterator;
		// Leaves a hole and does not step back. The loop's ++ goes on to the next occupied slot,
		// and the current pair must not be read before that.
		void RemoveCurrent() { this->It.RemoveCurrent(); }
	};
	TIterator CreateIterator() { return TIterator(Pairs.CreateIterator()); }
	TConstIterator CreateConstIterator() const { return TConstIterator(Pairs.CreateConstIterator()); }
	TIterator begin() { return TIterator(Pairs.begin()); }
	TIterator end() { return TIterator(Pairs.end()); }
	TConstIterator begin() const { return TConstIterator(Pairs.begin()); }
	TConstIterator end() const { return TConstIterator(Pairs.end()); }

private:
	SetType Pairs;
};

// A map that keeps several values per key, in the order they were added.
template <typename KeyType, typename ValueType>
class TMultiMap
{
public:
	void Add(const KeyType& Key, const ValueType& Value) { Values.FindOrAdd(Key).Add(Value); }
	// Adds nothing if an equal value is already stored under this key; the same value may still
	// exist under others.
	void AddUnique(const KeyType& Key, const ValueType& Value) { Values.FindOrAdd(Key).AddUnique(Value); }
	int32 Remove(const KeyType& Key)
	{
		const TArray<ValueType>* Found = Values.Find(Key);
		// Counted before the removal, which destroys the array. The result is the number of values
		// dropped, not keys.
		const int32 Count = Found ? Found->Num() : 0;
		Values.Remove(Key);
		return Count;
	}
	void MultiFind(const KeyType& Key, TArray<ValueType>& OutValues, bool bMaintainOrder = false) const
	{
		(void)bMaintainOrder;
		if (const TArray<ValueType>* Found = Values.Find(Key))
		{
			// Adds to what OutValues already holds, so the caller must clear it if only this key's
			// values are wanted. They come in the order added, whatever bMaintainOrder says.
			OutValues.Append(*Found);
		}
	}
	// Gives the value added first under the key, or null. Adding more values can move the array
	// and leave the pointer dangling.
	const ValueType* FindPtr(const KeyType& Key) const
	{
		const TArray<ValueType>* Found = Values.Find(Key);
		return Found && Found->Num() > 0 ? &(*Found)[0] : nullptr;
	}
	bool Contains(const KeyType& Key) const { return Values.Contains(Key); }
	// Counts values, not keys: one key with three values and another with one give 4. It walks all
	// the keys on each call.
	int32 Num() const
	{
		int32 Count = 0;
		for (const auto& Pair : Values)
		{
			Count += Pair.Value.Num();
		}
		return Count;
	}
	void Empty() { Values.Empty(); }
	int32 GetKeys(TArray<KeyType>& OutKeys) const { return Values.GetKeys(OutKeys); }
private:
	TMap<KeyType, TArray<ValueType>> Values;
};

template <typename K, typename V, typename A, typename F>
inline uint32 GetTypeHash(const TMap<K, V, A, F>& Map)
{
	uint32 Hash = 0;
	for (const auto& Pair : Map)
	{
		// Summing the pair hashes makes the result independent of slot order, so two maps with the
		// same content hash alike however they were filled. Unsigned wrap-around is harmless here.
		Hash += HashCombine(GetTypeHash(Pair.Key), GetTypeHash(Pair.Value));
	}
	return Hash;
}
