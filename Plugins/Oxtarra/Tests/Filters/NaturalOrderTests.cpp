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
