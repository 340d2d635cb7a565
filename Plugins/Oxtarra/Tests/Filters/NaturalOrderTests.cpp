#include "ZellvaneBrowserFilter.h"

#include <gtest/gtest.h>

#include <random>

using ZellvaneBrowserUtil::NaturalLess;

TEST(NaturalLess, OrdersNamesAsPeopleRead)
{
	const TPair<const TCHAR*, const TCHAR*> Before[] = {
		{TEXT("Rock2"), TEXT("Rock10")},
		{TEXT("item 2"), TEXT("Item 9")},
		{TEXT("Item 9"), TEXT("Item 10")},
		{TEXT("a1"), TEXT("a01")},
		{TEXT("a01x"), TEXT("a1y")},
		{TEXT("a"), TEXT("a1")},
		{TEXT("A_b"), TEXT("ab")},
		{TEXT(""), TEXT("a")},
		{TEXT("x007"), TEXT("x8")},
		{TEXT("["), TEXT("A")},
		{TEXT("a!"), TEXT("a0")},
		{TEXT("a9"), TEXT("a:")},
		// Same tokens, the shorter sequence first, whatever the text lengths.
		{TEXT("a01"), TEXT("a1b")},
	};
	for (const auto& Pair : Before)
	{
		EXPECT_TRUE(NaturalLess(Pair.Key, Pair.Value)) << TCHAR_TO_UTF8(Pair.Key) << " before " << TCHAR_TO_UTF8(Pair.Value);
		EXPECT_FALSE(NaturalLess(Pair.Value, Pair.Key)) << TCHAR_TO_UTF8(Pair.Value) << " not before " << TCHAR_TO_UTF8(Pair.Key);
	}
	const TPair<const TCHAR*, const TCHAR*> Equivalent[] = {{TEXT("ROCK"), TEXT("rock")}, {TEXT("a01b1"), TEXT("a1b01")}, {TEXT("x"), TEXT("x")}};
	for (const auto& Pair : Equivalent)
	{
		EXPECT_FALSE(NaturalLess(Pair.Key, Pair.Value)) << TCHAR_TO_UTF8(Pair.Key);
		EXPECT_FALSE(NaturalLess(Pair.Value, Pair.Key)) << TCHAR_TO_UTF8(Pair.Value);
	}
}

TEST(NaturalLess, SortsMixedNamesIntoNaturalOrder)
{
	TArray<FString> Names = {TEXT("Item 10"), TEXT("item 2"), TEXT("Item 9")};
	Names.Sort([](const FString& A, const FString& B) { return NaturalLess(A, B); });
	EXPECT_EQ(FString::Join(Names, TEXT("|")), FString(TEXT("item 2|Item 9|Item 10")));
}

// A sort predicate must be a strict weak order; random short names with digits, leading zeros and mixed case
// probe every triple of a sample for it.
TEST(NaturalLess, IsAStrictWeakOrderOnRandomNames)
{
	std::mt19937 Random(20261215);
	const TCHAR Alphabet[] = TEXT("aAbB0019_ ");
	std::uniform_int_distribution<int> Length(0, 5);
	std::uniform_int_distribution<int> Pick(0, 9);
	TArray<FString> Names;
	for (int32 Index = 0; Index < 90; ++Index)
	{
		FString Name;
		for (int Char = Length(Random); Char > 0; --Char)
		{
			Name.AppendChar(Alphabet[Pick(Random)]);
		}
		Names.Add(Name);
	}
	Names.Append({TEXT("a1"), TEXT("a01"), TEXT("a1b"), TEXT("a01b"), TEXT("a001"), TEXT("A1B")});
	const int32 Count = Names.Num();
	auto Less = [&Names](int32 A, int32 B) { return NaturalLess(Names[A], Names[B]); };
	auto Same = [&Less](int32 A, int32 B) { return !Less(A, B) && !Less(B, A); };
	int32 Faults = 0;
	for (int32 A = 0; A < Count && Faults < 5; ++A)
	{
		Faults += Less(A, A) ? 1 : 0;
		for (int32 B = 0; B < Count; ++B)
		{
			for (int32 C = 0; C < Count; ++C)
			{
				const bool bTransitive = !(Less(A, B) && Less(B, C)) || Less(A, C);
				const bool bSameTransitive = !(Same(A, B) && Same(B, C)) || Same(A, C);
				if (!bTransitive || !bSameTransitive)
				{
					ADD_FAILURE() << "order fault among \"" << TCHAR_TO_UTF8(*Names[A]) << "\", \"" << TCHAR_TO_UTF8(*Names[B]) << "\", \"" << TCHAR_TO_UTF8(*Names[C]) << "\"";
					++Faults;
				}
			}
		}
	}
	EXPECT_EQ(Faults, 0);
}

// The library's name order sorts packed keys before names: it must give exactly what a stable sort by NaturalLess
// gives, so names that compare equal keep the list's order. Names that share long prefixes, digit runs past the key's end, leading zeros, runs of
// equal length, letters of both cases, characters on either side of the digits and beyond ASCII, and empty ones.
TEST(NaturalLess, NameOrderEqualsASortByNaturalLess)
{
	std::mt19937 Random(20261216);
	const TCHAR Alphabet[] = TEXT("aAbZz000123456789_ /:~é中");
	std::uniform_int_distribution<int> Length(0, 24);
	std::uniform_int_distribution<int> Pick(0, UE_ARRAY_COUNT(Alphabet) - 2);
	TArray<FZellvaneEntryPtr> Entries;
	auto Add = [&Entries](const FString& Name)
	{
		Entries.Add(MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>());
		Entries.Last()->DisplayName = Name;
	};
	for (int32 Index = 0; Index < 3000; ++Index)
	{
		FString Name = Index % 3 == 0 ? FString(TEXT("SM_Chair_")) : FString();
		for (int Char = Length(Random); Char > 0; --Char)
		{
			Name.AppendChar(Alphabet[Pick(Random)]);
		}
		Add(Name);
	}
	// One name many times, far apart in the list: a tie keeps the list's order.
	for (int32 Index = 0; Index < 40; ++Index)
	{
		Entries.Insert(MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(), Index * 70);
		Entries[Index * 70]->DisplayName = TEXT("Tie Chair");
	}
	for (const TCHAR* Name : {TEXT("a1"), TEXT("A1"), TEXT("a01"), TEXT("a0001b"), TEXT("a1b"), TEXT("x12345678901234567890y"), TEXT("x12345678901234567890z"),
			 TEXT("x012345678901234567890"), TEXT("same long prefix 0001"), TEXT("same long prefix 1"), TEXT("same long prefix 01 a"), TEXT("")})
	{
		Add(Name);
	}
	Entries.Insert(nullptr, 17);

	TArray<int32> Expected;
	TArray<int32> Valid;
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		(Entries[Index].IsValid() ? Valid : Expected).Add(Index);
	}
	Valid.StableSort([&Entries](int32 A, int32 B) { return NaturalLess(Entries[A]->DisplayName, Entries[B]->DisplayName); });
	Expected.Insert(Valid, 0);
	TArray<int32> Ties;
	for (int32 Index : Expected)
	{
		if (Entries[Index].IsValid() && Entries[Index]->DisplayName == TEXT("Tie Chair"))
		{
			Ties.Add(Index);
		}
	}
	ASSERT_EQ(Ties.Num(), 40);
	for (int32 Tie = 1; Tie < Ties.Num(); ++Tie)
	{
		EXPECT_LT(Ties[Tie - 1], Ties[Tie]);
	}

	FZellvaneNameOrder Order;
	EXPECT_TRUE(Order.Get(Entries) == Expected);
	// The panel's path: sorted from the keys its prepared entries made.
	FZellvanePreparedEntries Prepared;
	Prepared.Build(Entries);
	FZellvaneNameOrder FromPrepared;
	EXPECT_TRUE(FromPrepared.GetWithPrepared(Entries, Prepared) == Expected);
}
