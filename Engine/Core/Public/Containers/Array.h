/*
 * Keeps elements of one type in a single heap block: indices below ArrayNum are constructed, and
 * the rest up to ArrayMax is raw memory. Adding constructs past the end; when the block is full,
 * Grow or GrowFor picks a capacity and Reallocate carries the elements across. Removing closes the
 * gap and lowers ArrayNum but keeps the block, while Shrink and Empty can give memory back. Types
 * marked bitwise relocatable are moved as bytes, the others through their move operations and
 * destructors. Reallocation changes Data, so earlier pointers, references and range-for loops over
 * the array no longer hold.
 */
#pragma once

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"
#include "Templates/Sorting.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <cstring>

// A dynamic array with signed 32-bit indices, as the engine's TArray. Storage is its own (not std::vector)
// so that TArray<bool> holds real bools and elements can be addressed by reference like any other type.
template <typename InElementType, typename InAllocator = FDefaultAllocator>
class TArray
{
public:
	using ElementType = InElementType;
	using SizeType = int32;

	TArray() = default;
	TArray(std::initializer_list<ElementType> Init) { Append(Init.begin(), (int32)Init.size()); }
	TArray(const ElementType* Ptr, int32 Count) { Append(Ptr, Count); }
	TArray(const TArray& Other) { Append(Other.Data, Other.ArrayNum); }
	// Takes over Other's block as it is, so pointers to the elements remain good and no element is
	// moved or copied.
	TArray(TArray&& Other) noexcept
		: Data(Other.Data), ArrayNum(Other.ArrayNum), ArrayMax(Other.ArrayMax)
	{
		// Other will still run its destructor, which must find a null pointer and a zero count, or
		// the same block would be destroyed and freed twice.
		Other.Data = nullptr;
		Other.ArrayNum = Other.ArrayMax = 0;
	}
	// Converts from an array of another element type or allocator by constructing each element
	// from the matching one in Other. Reserving first means the loop allocates at most once.
	template <typename OtherElement, typename OtherAlloc>
	explicit TArray(const TArray<OtherElement, OtherAlloc>& Other)
	{
		Reserve(Other.Num());
		for (const OtherElement& E : Other)
		{
			Emplace(E);
		}
	}
	~TArray()
	{
		DestructRange(0, ArrayNum);
		::operator delete(Data);
	}

	TArray& operator=(const TArray& Other)
	{
		if (this != &Other)
		{
			// Sets the capacity to exactly Other.ArrayNum, so the Append below never grows.
			// Copying two elements this way gives a capacity of 2, where the copy constructor,
			// which grows from nothing, gives 4.
			Empty(Other.ArrayNum);
			Append(Other.Data, Other.ArrayNum);
		}
		return *this;
	}
	TArray& operator=(TArray&& Other) noexcept
	{
		if (this != &Other)
		{
			// The old elements and block must go before Data is overwritten, as nothing else
			// points to them.
			DestructRange(0, ArrayNum);
			::operator delete(Data);
			Data = Other.Data;
			ArrayNum = Other.ArrayNum;
			ArrayMax = Other.ArrayMax;
			Other.Data = nullptr;
			Other.ArrayNum = Other.ArrayMax = 0;
		}
		return *this;
	}
	TArray& operator=(std::initializer_list<ElementType> Init)
	{
		Empty((int32)Init.size());
		Append(Init.begin(), (int32)Init.size());
		return *this;
	}

	int32 Num() const { return ArrayNum; }
	int32 Max() const { return ArrayMax; }
	bool IsEmpty() const { return ArrayNum == 0; }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < ArrayNum; }
	// Counts the whole capacity, including slots that hold no element yet.
	SIZE_T GetAllocatedSize() const { return (SIZE_T)ArrayMax * sizeof(ElementType); }
	static constexpr SIZE_T GetTypeSize() { return sizeof(ElementType); }
	ElementType* GetData() { return Data; }
	const ElementType* GetData() const { return Data; }

	ElementType& operator[](int32 Index)
	{
		RangeCheck(Index);
		return Data[Index];
	}
	const ElementType& operator[](int32 Index) const
	{
		RangeCheck(Index);
		return Data[Index];
	}
	// Counts back from the end: with five elements, Last(1) is index 3. On an empty array Last()
	// works out index -1, which RangeCheck reports.
	ElementType& Last(int32 IndexFromTheEnd = 0) { return (*this)[ArrayNum - IndexFromTheEnd - 1]; }
	const ElementType& Last(int32 IndexFromTheEnd = 0) const { return (*this)[ArrayNum - IndexFromTheEnd - 1]; }
	ElementType& Top() { return Last(); }
	const ElementType& Top() const { return Last(); }

	void Reserve(int32 Number)
	{
		if (Number > ArrayMax)
		{
			Reallocate(Number);
		}
	}
	// Brings the capacity down to ArrayNum by moving the elements to a new block, or frees the
	// block when the array is empty.
	void Shrink()
	{
		if (ArrayMax != ArrayNum)
		{
			Reallocate(ArrayNum);
		}
	}
	// Leaves the capacity at exactly Slack, growing or shrinking as needed, and with the default
	// of 0 frees the block. Use Reset to keep the memory for refilling.
	void Empty(int32 Slack = 0)
	{
		DestructRange(0, ArrayNum);
		// Must be zero before Reallocate runs, which would otherwise move elements that have just
		// been destroyed.
		ArrayNum = 0;
		if (ArrayMax != Slack)
		{
			Reallocate(Slack);
		}
	}
	void Reset(int32 NewSize = 0)
	{
		DestructRange(0, ArrayNum);
		ArrayNum = 0;
		Reserve(NewSize);
	}

	template <typename... ArgsType>
	int32 Emplace(ArgsType&&... Args)
	{
		if (ArrayNum == ArrayMax)
		{
			// Construct into a temporary first: an argument may refer to an element of this array.
			ElementType Temp(std::forward<ArgsType>(Args)...);
			Grow(ArrayNum + 1);
			new (Data + ArrayNum) ElementType(std::move(Temp));
		}
		else
		{
			// A spare slot exists, so nothing moves and arguments that refer into this array stay
			// valid during construction.
			new (Data + ArrayNum) ElementType(std::forward<ArgsType>(Args)...);
		}
		return ArrayNum++;
	}
	template <typename... ArgsType>
	ElementType& Emplace_GetRef(ArgsType&&... Args)
	{
		const int32 Index = Emplace(std::forward<ArgsType>(Args)...); // before reading Data, which the call may move
		return Data[Index];
	}
	int32 Add(const ElementType& Item) { return Emplace(Item); }
	int32 Add(ElementType&& Item) { return Emplace(std::move(Item)); }
	ElementType& Add_GetRef(const ElementType& Item) { return Emplace_GetRef(Item); }
	ElementType& Add_GetRef(ElementType&& Item) { return Emplace_GetRef(std::move(Item)); }
	void Push(const ElementType& Item) { Add(Item); }
	void Push(ElementType&& Item) { Add(std::move(Item)); }
	// Searches from the front with operator== on each call, so filling an array of n elements this
	// way takes on the order of n squared comparisons.
	int32 AddUnique(const ElementType& Item)
	{
		const int32 Existing = Find(Item);
		return Existing != INDEX_NONE ? Existing : Add(Item);
	}
	int32 AddUnique(ElementType&& Item)
	{
		const int32 Existing = Find(Item);
		return Existing != INDEX_NONE ? Existing : Add(std::move(Item));
	}
	// Returns the index of the first new element. The empty parentheses value-initialise, so
	// numbers and pointers start as zero. With a Count of 0 it returns the old Num(), which is not
	// yet a valid index.
	int32 AddDefaulted(int32 Count = 1)
	{
		check(Count >= 0);
		const int32 First = ArrayNum;
		GrowFor(Count);
		for (int32 I = 0; I < Count; ++I)
		{
			new (Data + ArrayNum) ElementType();
			++ArrayNum;
		}
		return First;
	}
	ElementType& AddDefaulted_GetRef()
	{
		const int32 Index = AddDefaulted(1); // before reading Data, which the call may move
		return Data[Index];
	}
	// Gives zero bytes to trivially copyable types only. Other types keep what their default
	// constructor made, since wiping their bytes could destroy pointers they own.
	int32 AddZeroed(int32 Count = 1)
	{
		check(Count >= 0);
		const int32 First = ArrayNum;
		GrowFor(Count);
		if constexpr (std::is_trivially_copyable_v<ElementType> && std::is_trivially_default_constructible_v<ElementType>)
		{
			// One fill for plain data: byte buffers of megabytes are common (file reads, pixels).
			std::memset((void*)(Data + ArrayNum), 0, sizeof(ElementType) * (SIZE_T)Count);
			ArrayNum += Count;
			return First;
		}
		for (int32 I = 0; I < Count; ++I)
		{
			new (Data + ArrayNum) ElementType();
			if constexpr (std::is_trivially_copyable_v<ElementType>)
			{
				// This type is trivially copyable but has a constructor or member defaults, so it
				// is constructed first and its bytes are then cleared over those defaults.
				std::memset((void*)(Data + ArrayNum), 0, sizeof(ElementType));
			}
			++ArrayNum;
		}
		return First;
	}
	ElementType& AddZeroed_GetRef()
	{
		const int32 Index = AddZeroed(1);
		return Data[Index];
	}
	// The new elements are in fact zeroed, as this goes through AddZeroed; SetNumUninitialized
	// does the same.
	int32 AddUninitialized(int32 Count = 1)
	{
		static_assert(std::is_trivially_copyable_v<ElementType>, "AddUninitialized needs a trivial type");
		return AddZeroed(Count);
	}

	// Growing adds value-initialised elements and shrinking destroys the tail. The capacity is not
	// reduced, whatever bAllowShrinking says, because RemoveAt ignores that flag.
	void SetNum(int32 NewNum, bool bAllowShrinking = true)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			AddDefaulted(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
		}
	}
	void SetNumZeroed(int32 NewNum, bool bAllowShrinking = true)
	{
		if (NewNum > ArrayNum)
		{
			AddZeroed(NewNum - ArrayNum);
		}
		else
		{
			SetNum(NewNum, bAllowShrinking);
		}
	}
	void SetNumUninitialized(int32 NewNum, bool bAllowShrinking = true) { SetNumZeroed(NewNum, bAllowShrinking); }
	// Replaces the contents with Count copies of Element.
	void Init(const ElementType& Element, int32 Count)
	{
		check(Count >= 0);
		// Destroys the old contents before the first copy is made, so Element must not be a
		// reference into this array.
		Empty(Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Add(Element);
		}
	}

	void Append(const ElementType* Ptr, int32 Count)
	{
		check(Count >= 0);
		if (Count == 0)
		{
			return;
		}
		// Copy first when the source lies inside this array, since growing would move it.
		if (Ptr >= Data && Ptr < Data + ArrayNum)
		{
			// Copy begins empty, so its own Append cannot take this branch again. The elements
			// then arrive by move from storage that growth here does not touch.
			TArray Copy(Ptr, Count);
			Append(std::move(Copy));
			return;
		}
		GrowFor(Count);
		for (int32 I = 0; I < Count; ++I)
		{
			new (Data + ArrayNum) ElementType(Ptr[I]);
			// Raised after each construction, so ArrayNum counts just the elements that really
			// exist if a constructor throws.
			++ArrayNum;
		}
	}
	template <typename OtherAlloc>
	void Append(const TArray<ElementType, OtherAlloc>& Other) { Append(Other.GetData(), Other.Num()); }
	// An empty target takes over Other's block and drops its own, including reserved capacity.
	// Otherwise the elements are moved one by one behind the existing ones.
	void Append(TArray&& Other)
	{
		if (ArrayNum == 0)
		{
			*this = std::move(Other);
			return;
		}
		GrowFor(Other.ArrayNum);
		for (int32 I = 0; I < Other.ArrayNum; ++I)
		{
			new (Data + ArrayNum) ElementType(std::move(Other.Data[I]));
			++ArrayNum;
		}
		// The moved-from elements still need destroying; this does so and frees Other's block.
		Other.Empty();
	}
	void Append(std::initializer_list<ElementType> Init) { Append(Init.begin(), (int32)Init.size()); }
	TArray& operator+=(const TArray& Other)
	{
		Append(Other);
		return *this;
	}
	TArray& operator+=(TArray&& Other)
	{
		Append(std::move(Other));
		return *this;
	}

	int32 Insert(const ElementType& Item, int32 Index)
	{
		// Item may refer into this array, so it is copied before anything shifts or grows.
		ElementType Copy(Item);
		return Insert(std::move(Copy), Index);
	}
	int32 Insert(ElementType&& Item, int32 Index)
	{
		check(Index >= 0 && Index <= ArrayNum);
		if constexpr (UE::StandIn::bBitwiseRelocatable<ElementType>)
		{
			// Taken out first: the item may be one of this array's own elements, which the move below shifts.
			ElementType Taken(std::move(Item));
			GrowFor(1);
			// Opens a one-element gap by shifting the tail as bytes. Inserting at index 1 of three
			// elements moves 3 - 1 = 2 of them.
			std::memmove((void*)(Data + Index + 1), (const void*)(Data + Index), sizeof(ElementType) * (SIZE_T)(ArrayNum - Index));
			// The gap holds leftover bytes of an element that now lives one place further on, so
			// it must be constructed over; assigning would act on that element's resources.
			new (Data + Index) ElementType(std::move(Taken));
			++ArrayNum;
		}
		else
		{
			Emplace(std::move(Item));
			// Brings the element just added at the end to Index and shifts the others up by one:
			// [A, B, C, X] with Index 1 becomes [A, X, B, C].
			std::rotate(Data + Index, Data + ArrayNum - 1, Data + ArrayNum);
		}
		return Index;
	}
	int32 Insert(const TArray& Items, int32 Index)
	{
		check(Index >= 0 && Index <= ArrayNum);
		// Taken before Append, because it marks where the new items begin. Inserting [X, Y] at 1
		// into [A, B, C] gives [A, B, C, X, Y], and rotating about position 3 gives [A, X, Y, B,
		// C].
		const int32 OldNum = ArrayNum;
		Append(Items);
		std::rotate(Data + Index, Data + OldNum, Data + ArrayNum);
		return Index;
	}
	template <typename... ArgsType>
	void EmplaceAt(int32 Index, ArgsType&&... Args)
	{
		Insert(ElementType(std::forward<ArgsType>(Args)...), Index);
	}
	int32 InsertDefaulted(int32 Index)
	{
		Insert(ElementType(), Index);
		return Index;
	}

	// Removes Count elements and keeps the order of the rest. The capacity stays, and indices and
	// pointers to later elements now refer to different ones.
	void RemoveAt(int32 Index, int32 Count = 1, bool bAllowShrinking = true)
	{
		check(Count >= 0 && Index >= 0 && Index + Count <= ArrayNum);
		if (Count == 0)
		{
			return;
		}
		if constexpr (UE::StandIn::bBitwiseRelocatable<ElementType>)
		{
			// Destroyed before the tail is copied over them. For six elements, RemoveAt(1, 2) then
			// moves 6 - 1 - 2 = 3 elements from index 3 to index 1.
			DestructRange(Index, Index + Count);
			std::memmove((void*)(Data + Index), (const void*)(Data + Index + Count), sizeof(ElementType) * (SIZE_T)(ArrayNum - Index - Count));
		}
		else
		{
			// Move-assigns the tail downwards over the removed elements, which leaves Count
			// moved-from elements at the end to destroy.
			std::move(Data + Index + Count, Data + ArrayNum, Data + Index);
			DestructRange(ArrayNum - Count, ArrayNum);
		}
		ArrayNum -= Count;
		(void)bAllowShrinking;
	}
	// Fills the hole from the end instead of shifting the tail, so order is not kept:
	// RemoveAtSwap(1, 2) on [A, B, C, D, E] gives [A, E, D].
	void RemoveAtSwap(int32 Index, int32 Count = 1, bool bAllowShrinking = true)
	{
		check(Count >= 0 && Index >= 0 && Index + Count <= ArrayNum);
		for (int32 I = 0; I < Count; ++I)
		{
			const int32 Target = Index + I;
			const int32 Source = ArrayNum - 1 - I;
			// A source inside the removed range must not be used. With [A, B, C, D] and the same
			// call, D fills index 1, and the next source is index 2, itself being removed, so it
			// is skipped.
			if (Source > Target && Source >= Index + Count)
			{
				Data[Target] = std::move(Data[Source]);
			}
		}
		DestructRange(ArrayNum - Count, ArrayNum);
		ArrayNum -= Count;
		(void)bAllowShrinking;
	}
	template <typename Predicate>
	int32 RemoveAll(const Predicate& Pred)
	{
		// Moves the kept elements to the front in their old order in one pass. What lies from
		// NewEnd on is still constructed and is destroyed below.
		ElementType* NewEnd = std::remove_if(Data, Data + ArrayNum, [&Pred](ElementType& E) { return (bool)Pred(E); });
		const int32 Removed = (int32)((Data + ArrayNum) - NewEnd);
		DestructRange(ArrayNum - Removed, ArrayNum);
		ArrayNum -= Removed;
		return Removed;
	}
	// Keeps the order of the remaining elements too, since it is the same operation as RemoveAll.
	template <typename Predicate>
	void RemoveAllSwap(const Predicate& Pred, bool bAllowShrinking = true)
	{
		(void)bAllowShrinking;
		RemoveAll(Pred);
	}
	int32 Remove(const ElementType& Item)
	{
		const ElementType Copy(Item); // Item may live in this array
		return RemoveAll([&Copy](const ElementType& E) { return E == Copy; });
	}
	int32 RemoveSwap(const ElementType& Item, bool bAllowShrinking = true) { (void)bAllowShrinking; return Remove(Item); }
	int32 RemoveSingle(const ElementType& Item)
	{
		const int32 Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		// Item is not read after the search, so it may live in this array without being copied
		// first.
		RemoveAt(Index);
		return 1;
	}
	int32 RemoveSingleSwap(const ElementType& Item, bool bAllowShrinking = true) { (void)bAllowShrinking; return RemoveSingle(Item); }
	ElementType Pop(bool bAllowShrinking = true)
	{
		(void)bAllowShrinking;
		check(ArrayNum > 0);
		// Moved out before RemoveAt destroys the slot.
		ElementType Result(std::move(Data[ArrayNum - 1]));
		RemoveAt(ArrayNum - 1);
		return Result;
	}

	// Returns the lowest matching index or INDEX_NONE. The key may be of any type that an element
	// can be compared with by ==, so no whole element need be built for a search.
	template <typename KeyType>
	int32 Find(const KeyType& Item) const
	{
		for (int32 I = 0; I < ArrayNum; ++I)
		{
			if (Data[I] == Item)
			{
				return I;
			}
		}
		return INDEX_NONE;
	}
	bool Find(const ElementType& Item, int32& OutIndex) const
	{
		OutIndex = Find(Item);
		return OutIndex != INDEX_NONE;
	}
	int32 FindLast(const ElementType& Item) const
	{
		for (int32 I = ArrayNum - 1; I >= 0; --I)
		{
			if (Data[I] == Item)
			{
				return I;
			}
		}
		return INDEX_NONE;
	}
	bool FindLast(const ElementType& Item, int32& OutIndex) const
	{
		OutIndex = FindLast(Item);
		return OutIndex != INDEX_NONE;
	}
	template <typename KeyType>
	int32 IndexOfByKey(const KeyType& Key) const { return Find(Key); }
	template <typename Predicate>
	int32 IndexOfByPredicate(Predicate Pred) const
	{
		for (int32 I = 0; I < ArrayNum; ++I)
		{
			if (Pred(Data[I]))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}
	template <typename Predicate>
	int32 FindLastByPredicate(Predicate Pred) const
	{
		for (int32 I = ArrayNum - 1; I >= 0; --I)
		{
			if (Pred(Data[I]))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}
	// The pointer is null when nothing matches, and otherwise holds until the array reallocates or
	// its elements shift.
	template <typename KeyType>
	ElementType* FindByKey(const KeyType& Key)
	{
		const int32 I = Find(Key);
		return I == INDEX_NONE ? nullptr : Data + I;
	}
	template <typename KeyType>
	const ElementType* FindByKey(const KeyType& Key) const
	{
		const int32 I = Find(Key);
		return I == INDEX_NONE ? nullptr : Data + I;
	}
	template <typename Predicate>
	ElementType* FindByPredicate(Predicate Pred)
	{
		const int32 I = IndexOfByPredicate(Pred);
		return I == INDEX_NONE ? nullptr : Data + I;
	}
	template <typename Predicate>
	const ElementType* FindByPredicate(Predicate Pred) const
	{
		const int32 I = IndexOfByPredicate(Pred);
		return I == INDEX_NONE ? nullptr : Data + I;
	}
	template <typename KeyType>
	bool Contains(const KeyType& Item) const { return Find(Item) != INDEX_NONE; }
	template <typename Predicate>
	bool ContainsByPredicate(Predicate Pred) const { return IndexOfByPredicate(Pred) != INDEX_NONE; }
	template <typename Predicate>
	TArray FilterByPredicate(Predicate Pred) const
	{
		TArray Result;
		for (int32 I = 0; I < ArrayNum; ++I)
		{
			if (Pred(Data[I]))
			{
				Result.Add(Data[I]);
			}
		}
		return Result;
	}

	// As in the engine, sorting an array of raw pointers compares the pointed-to values.
	void Sort() { ::Sort(Data, ArrayNum); }
	template <typename Predicate>
	void Sort(const Predicate& Pred) { ::Sort(Data, ArrayNum, Pred); }
	void StableSort() { ::StableSort(Data, ArrayNum); }
	template <typename Predicate>
	void StableSort(const Predicate& Pred) { ::StableSort(Data, ArrayNum, Pred); }
	void Swap(int32 A, int32 B)
	{
		RangeCheck(A);
		RangeCheck(B);
		std::swap(Data[A], Data[B]);
	}
	void SwapMemory(int32 A, int32 B) { Swap(A, B); }

	bool operator==(const TArray& Other) const
	{
		if (ArrayNum != Other.ArrayNum)
		{
			return false;
		}
		for (int32 I = 0; I < ArrayNum; ++I)
		{
			if (!(Data[I] == Other.Data[I]))
			{
				return false;
			}
		}
		return true;
	}
	bool operator!=(const TArray& Other) const { return !(*this == Other); }

	ElementType* begin() { return Data; }
	ElementType* end() { return Data + ArrayNum; }
	const ElementType* begin() const { return Data; }
	const ElementType* end() const { return Data + ArrayNum; }

	// Holds the array and an index rather than a pointer, so it survives reallocation while the
	// loop adds elements.
	class TIterator
	{
	public:
		TIterator(TArray& InArray, int32 InIndex = 0) : Array(InArray), Index(InIndex) {}
		TIterator& operator++() { ++Index; return *this; }
		explicit operator bool() const { return Array.IsValidIndex(Index); }
		ElementType& operator*() const { return Array[Index]; }
		ElementType* operator->() const { return &Array[Index]; }
		int32 GetIndex() const { return Index; }
		void RemoveCurrent()
		{
			Array.RemoveAt(Index);
			// The next element has moved into this index, so stepping back lets the loop's ++ land
			// on it. After removing index 0 the iterator is at -1 and tests false until then.
			--Index;
		}
	private:
		TArray& Array;
		int32 Index;
	};
	class TConstIterator
	{
	public:
		TConstIterator(const TArray& InArray, int32 InIndex = 0) : Array(InArray), Index(InIndex) {}
		TConstIterator& operator++() { ++Index; return *this; }
		explicit operator bool() const { return Array.IsValidIndex(Index); }
		const ElementType& operator*() const { return Array[Index]; }
		const ElementType* operator->() const { return &Array[Index]; }
		int32 GetIndex() const { return Index; }
	private:
		const TArray& Array;
		int32 Index;
	};
	TIterator CreateIterator() { return TIterator(*this); }
	TConstIterator CreateConstIterator() const { return TConstIterator(*this); }

private:
	void RangeCheck(int32 Index) const
	{
		if (UNLIKELY(Index < 0 || Index >= ArrayNum))
		{
			::UE::Assert::CheckFailed("TArray index out of bounds", __FILE__, __LINE__, nullptr);
		}
	}
	// Leaves ArrayNum alone, so the caller must adjust it or fill the range again. It does nothing
	// for trivially destructible types.
	void DestructRange(int32 From, int32 To)
	{
		if constexpr (!std::is_trivially_destructible_v<ElementType>)
		{
			for (int32 I = From; I < To; ++I)
			{
				Data[I].~ElementType();
			}
		}
	}
	// Every path that adds elements grows through here, by a share of the current size as the engine's
	// allocator policy does: adding one element at a time then costs amortised constant time, where growing to
	// the exact new size would copy the whole array on every call.
	void GrowFor(int32 Count)
	{
		if ((int64)ArrayNum + Count > (int64)ArrayMax)
		{
			// Summed in 64 bits, since the total could overflow int32 before it was compared.
			check((int64)ArrayNum + Count <= (int64)INT32_MAX);
			Grow(ArrayNum + Count);
		}
	}
	void Grow(int32 MinMax)
	{
		// Grows by half, from a minimum of 4, so single additions take the capacity through 4, 6,
		// 9, 13, 19. A larger request wins: asking for 10 at capacity 4 gives 10.
		const int64 Geometric = ArrayMax < 4 ? 4 : (int64)ArrayMax + ArrayMax / 2;
		Reallocate((int32)std::min<int64>(INT32_MAX, std::max<int64>(Geometric, MinMax)));
	}
	void Reallocate(int32 NewMax)
	{
		// Dropping below ArrayNum would leave elements without a slot. A NewMax of 0 is allowed
		// for an empty array and leaves Data null.
		check(NewMax >= ArrayNum);
		ElementType* NewData = NewMax > 0 ? static_cast<ElementType*>(::operator new(sizeof(ElementType) * (SIZE_T)NewMax)) : nullptr;
		if constexpr (UE::StandIn::bBitwiseRelocatable<ElementType>)
		{
			// The elements move as bytes and are not destroyed at the old place: the new place owns them.
			if (NewData && Data && ArrayNum > 0)
			{
				std::memcpy((void*)NewData, (const void*)Data, sizeof(ElementType) * (SIZE_T)ArrayNum);
			}
		}
		else
		{
			for (int32 I = 0; I < ArrayNum; ++I)
			{
				new (NewData + I) ElementType(std::move(Data[I]));
			}
			// A moved-from element is still an object, so its destructor must run before the old
			// block is freed.
			DestructRange(0, ArrayNum);
		}
		::operator delete(Data);
		Data = NewData;
		ArrayMax = NewMax;
	}

	ElementType* Data = nullptr;
	int32 ArrayNum = 0;
	int32 ArrayMax = 0;
};

// Combines the element hashes in index order, starting from 0, which is also the hash of an empty
// array.
template <typename T, typename A>
inline uint32 GetTypeHash(const TArray<T, A>& Array)
{
	uint32 Hash = 0;
	for (const T& E : Array)
	{
		Hash = HashCombine(Hash, GetTypeHash(E));
	}
	return Hash;
}

