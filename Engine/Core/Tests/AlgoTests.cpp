/*
 * Checks the Algo functions on small arrays whose results can be worked out by hand, plus a set, a
 * map and empty ranges. Most item tests start from a new MakeItems array, so the tests share no
 * state. Projections are given as data members, member functions or lambdas, which shows that each
 * form is accepted.
 */
#include "Algo/Accumulate.h"
#include "Algo/AllOf.h"
#include "Algo/AnyOf.h"
#include "Algo/BinarySearch.h"
#include "Algo/Contains.h"
#include "Algo/Copy.h"
#include "Algo/Count.h"
#include "Algo/Find.h"
#include "Algo/ForEach.h"
#include "Algo/IndexOf.h"
#include "Algo/MaxElement.h"
#include "Algo/MinElement.h"
#include "Algo/NoneOf.h"
#include "Algo/RemoveIf.h"
#include "Algo/Reverse.h"
#include "Algo/Sort.h"
#include "Algo/SortBy.h"
#include "Algo/StableSort.h"
#include "Algo/Transform.h"
#include "Algo/Unique.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/UnrealString.h"

#include <gtest/gtest.h>

namespace
{
	struct FItem
	{
		FString Name;
		int32 Size = 0;
		bool bUsed = false;
		int32 GetSize() const { return Size; }
	};

	TArray<FItem> MakeItems()
	{
		// The sizes 3, 1, 3, 2 tie b with c, and those two are also the used items. The tie is
		// what makes stability and first-of-equals visible, so keep it when changing the data.
		return {{TEXT("b"), 3, true}, {TEXT("a"), 1, false}, {TEXT("c"), 3, true}, {TEXT("d"), 2, false}};
	}
}

TEST(Algo, SortingByValueProjectionAndStability)
{
	TArray<int32> Numbers = {5, 1, 4, 2, 3};
	Algo::Sort(Numbers);
	EXPECT_EQ(Numbers, (TArray<int32>{1, 2, 3, 4, 5}));
	Algo::Sort(Numbers, TGreater<int32>());
	EXPECT_EQ(Numbers, (TArray<int32>{5, 4, 3, 2, 1}));
	Algo::Reverse(Numbers);
	EXPECT_EQ(Numbers, (TArray<int32>{1, 2, 3, 4, 5}));

	TArray<FItem> Items = MakeItems();
	Algo::StableSortBy(Items, &FItem::Size);
	TArray<FString> Order;
	Algo::Transform(Items, Order, &FItem::Name);
	EXPECT_EQ(Order, (TArray<FString>{TEXT("a"), TEXT("d"), TEXT("b"), TEXT("c")})) << "equal sizes keep their order";
	// The input is now a, d, b, c. Descending by size gives b, c, d, a: b stays ahead of c because
	// the reversed predicate must keep ties in order too.
	Algo::StableSortBy(Items, &FItem::GetSize, TGreater<>());
	EXPECT_EQ(Items[0].Name, FString(TEXT("b")));
	EXPECT_EQ(Items[1].Name, FString(TEXT("c")));
	// Names are distinct, so an unstable sort still has only one possible result: a, b, c, d.
	Algo::SortBy(Items, [](const FItem& Item) { return Item.Name; });
	EXPECT_EQ(Items[0].Name, FString(TEXT("a")));
	// Two items with the same flag compare as equal and keep their name order, giving b, c, a, d.
	Algo::StableSort(Items, [](const FItem& A, const FItem& B) { return A.bUsed && !B.bUsed; });
	EXPECT_TRUE(Items[0].bUsed);
	EXPECT_EQ(Items[0].Name, FString(TEXT("b")));

	int32 A = 2, B = 1;
	TArray<int32*> Pointers = {&A, &B};
	// Comparing the pointed-to values 2 and 1 would put &B first, whatever the addresses are.
	Algo::Sort(Pointers);
	EXPECT_LT(Pointers[0], Pointers[1]) << "pointers compare as pointers, unlike TArray::Sort";
}

TEST(Algo, FindingCountingAndTesting)
{
	TArray<FItem> Items = MakeItems();
	// The find functions return a pointer into the array, or nullptr on a miss; the IndexOf
	// functions return a position or INDEX_NONE.
	EXPECT_EQ(Algo::FindBy(Items, 2, &FItem::Size), &Items[3]);
	EXPECT_EQ(Algo::FindBy(Items, 9, &FItem::Size), nullptr);
	EXPECT_EQ(Algo::FindByPredicate(Items, [](const FItem& I) { return I.Size == 3; }), &Items[0]);
	EXPECT_EQ(Algo::FindLastByPredicate(Items, [](const FItem& I) { return I.Size == 3; }), &Items[2]);
	TArray<int32> Numbers = {4, 8, 15, 16, 23, 42, 8};
	EXPECT_EQ(Algo::Find(Numbers, 15), &Numbers[2]);
	EXPECT_EQ(Algo::FindLast(Numbers, 8), &Numbers[6]);
	EXPECT_EQ(Algo::IndexOf(Numbers, 16), 3);
	EXPECT_EQ(Algo::IndexOf(Numbers, 99), INDEX_NONE);
	EXPECT_EQ(Algo::IndexOfBy(Items, TEXT("c"), &FItem::Name), 2);
	EXPECT_TRUE(Algo::Contains(Numbers, 42));
	EXPECT_EQ(Algo::Count(Numbers, 8), 2u);
	EXPECT_EQ(Algo::CountIf(Items, &FItem::bUsed), 2u);
	EXPECT_EQ(Algo::CountBy(Items, 3, &FItem::Size), 2u);
	EXPECT_TRUE(Algo::AnyOf(Items, &FItem::bUsed));
	EXPECT_FALSE(Algo::AllOf(Items, &FItem::bUsed));
	EXPECT_TRUE(Algo::AllOf(Numbers, [](int32 N) { return N > 0; }));
	EXPECT_TRUE(Algo::NoneOf(Numbers, [](int32 N) { return N > 100; }));
	TArray<bool> Empty;
	// Without a predicate the elements themselves are tested, hence the bool array. On an empty
	// range AllOf and NoneOf hold, and AnyOf does not.
	EXPECT_TRUE(Algo::AllOf(Empty));
	EXPECT_FALSE(Algo::AnyOf(Empty));
	EXPECT_TRUE(Algo::NoneOf(Empty));

	TSet<FString> Names = {TEXT("x"), TEXT("Y")};
	// FString's == ignores case, so "y" matches the stored "Y".
	EXPECT_TRUE(Algo::AnyOf(Names, [](const FString& S) { return S == TEXT("y"); })) << "works over a set";
	TMap<FString, int32> Map;
	Map.Add(TEXT("one"), 1);
	Map.Add(TEXT("two"), 2);
	EXPECT_EQ(Algo::Accumulate(Map, 0, [](int32 Sum, const TPair<FString, int32>& Pair) { return Sum + Pair.Value; }), 3);
}

TEST(Algo, TransformCopyAccumulateAndExtremes)
{
	TArray<FItem> Items = MakeItems();
	TArray<int32> Sizes;
	// The predicate comes before the projection: b and c pass, and each gives its size 3.
	Algo::TransformIf(Items, Sizes, &FItem::bUsed, &FItem::Size);
	EXPECT_EQ(Sizes, (TArray<int32>{3, 3}));
	TArray<FItem> Unused;
	Algo::CopyIf(Items, Unused, [](const FItem& I) { return !I.bUsed; });
	ASSERT_EQ(Unused.Num(), 2);
	EXPECT_EQ(Unused[1].Name, FString(TEXT("d")));
	TArray<int32> Copy;
	Algo::Copy(Sizes, Copy);
	EXPECT_EQ(Copy, Sizes);
	// The second argument is the starting value: 10 + 1 + 2 + 3 + 4 = 20. The product below starts
	// from 1, as 0 would make it 0.
	EXPECT_EQ(Algo::Accumulate(TArray<int32>{1, 2, 3, 4}, 10), 20);
	EXPECT_EQ(Algo::Accumulate(TArray<int32>{1, 2, 3, 4}, 1, [](int32 P, int32 N) { return P * N; }), 24);
	// Here the projection comes before the starting value: 3 + 1 + 3 + 2 = 9.
	EXPECT_EQ(Algo::TransformAccumulate(Items, &FItem::Size, 0), 9);
	EXPECT_EQ(Algo::MaxElementBy(Items, &FItem::Size), &Items[0]) << "the first of equal maxima";
	EXPECT_EQ(Algo::MinElementBy(Items, &FItem::Size), &Items[1]);
	TArray<int32> Numbers = {3, 9, 1, 9};
	EXPECT_EQ(Algo::MaxElement(Numbers), &Numbers[1]);
	EXPECT_EQ(Algo::MinElement(Numbers), &Numbers[2]);
	EXPECT_EQ(Algo::MaxElement(TArray<int32>()), nullptr);
	int32 Sum = 0;
	Algo::ForEach(Numbers, [&Sum](int32 N) { Sum += N; });
	EXPECT_EQ(Sum, 22);
}

TEST(Algo, BinarySearchRemoveIfAndUnique)
{
	const TArray<int32> Sorted = {1, 3, 3, 3, 7, 9};
	// LowerBound gives the first position not less than the value, UpperBound the first one
	// greater. The threes fill 1 to 3, hence 1 and 4. An absent value gives its insertion point: 4
	// goes before the 7, and 10 goes at the end, 6.
	EXPECT_EQ(Algo::LowerBound(Sorted, 3), 1);
	EXPECT_EQ(Algo::UpperBound(Sorted, 3), 4);
	EXPECT_EQ(Algo::LowerBound(Sorted, 4), 4);
	EXPECT_EQ(Algo::LowerBound(Sorted, 10), 6);
	EXPECT_EQ(Algo::BinarySearch(Sorted, 7), 4);
	EXPECT_EQ(Algo::BinarySearch(Sorted, 3), 1);
	EXPECT_EQ(Algo::BinarySearch(Sorted, 4), INDEX_NONE);
	EXPECT_EQ(Algo::BinarySearch(TArray<int32>(), 4), INDEX_NONE);
	const TArray<int32> Descending = {9, 7, 3, 1};
	// The predicate must be the one the array is ordered by, here descending.
	EXPECT_EQ(Algo::BinarySearch(Descending, 3, TGreater<>()), 2);
	TArray<FItem> Items = MakeItems();
	// BinarySearchBy needs the array sorted by the same projection it searches with.
	Algo::SortBy(Items, &FItem::Name);
	EXPECT_EQ(Algo::BinarySearchBy(Items, FString(TEXT("c")), &FItem::Name), 2);

	TArray<int32> Numbers = {1, 2, 3, 4, 5, 6};
	// RemoveIf moves the kept elements to the front and returns their number without shrinking the
	// array; SetNum then cuts off the tail.
	const int32 Kept = Algo::RemoveIf(Numbers, [](int32 N) { return N % 2 == 0; });
	Numbers.SetNum(Kept);
	EXPECT_EQ(Numbers, (TArray<int32>{1, 3, 5}));
	TArray<FString> Words = {TEXT("a"), TEXT("A"), TEXT("b"), TEXT("b"), TEXT("a")};
	// The runs are a A, b b and a. The last a stays because only neighbours are compared.
	Words.SetNum(Algo::Unique(Words));
	EXPECT_EQ(Words.Num(), 3) << "neighbours equal ignoring case collapse, as FString == does";
	TArray<FString> Exact = {TEXT("a"), TEXT("A"), TEXT("b")};
	Exact.SetNum(Algo::Unique(Exact, [](const FString& X, const FString& Y) { return X.Equals(Y); }));
	EXPECT_EQ(Exact.Num(), 3);
}
