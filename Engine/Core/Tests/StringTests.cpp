/*
 * Fixes how FString and its helpers count, convert, compare, format, split and parse text. Text is
 * held in UTF-16 units, so lengths and UTF-8 conversion are tried with characters that need two of
 * them. Operator == ignores case while Equals respects it by default, so checks where case matters
 * use Equals; EXPECT_EQ on two FStrings would accept either case.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

TEST(String, LengthsCountUtf16Units)
{
	// Three characters of one unit and one of two units make 5.
	const FString Chinese(TEXT("资产库𠀋"));
	EXPECT_EQ(Chinese.Len(), 5) << "a character outside the basic plane takes two UTF-16 units";
	EXPECT_EQ(FString(TEXT("中文")).Left(1), FString(TEXT("中")));
	EXPECT_EQ(UE::StandIn::FStringToUtf8(Chinese), std::string("资产库𠀋"));
	EXPECT_EQ(UE::StandIn::Utf8ToFString("资产库𠀋"), Chinese);
}

// Every file system call converts its path this way: each width of UTF-8, pairs, unpaired surrogates (which
// UTF-8 cannot hold) and NULs inside an engine string.
TEST(String, ConvertsToUtf8UnitByUnit)
{
	struct FCase
	{
		std::u16string Units;
		std::string Expected;
	};
	// The rows cover the edges of each width: U+07FF is the last character of two bytes and U+0800
	// the first of three. A surrogate without its partner becomes U+FFFD, the bytes EF BF BD. In
	// D83D D83D DE00 the first unit is alone, while the second pairs with the third into one
	// character of four bytes.
	const FCase Cases[] = {
		{u"", ""},
		{u"/tmp/Library/Assets/Props/entry.json", "/tmp/Library/Assets/Props/entry.json"},
		{u"caf\u00e9 \u00ff\u0080\u07ff", "caf\xc3\xa9 \xc3\xbf\xc2\x80\xdf\xbf"},
		{u"\u8d44\u4ea7\uffff\u0800", "\xe8\xb5\x84\xe4\xba\xa7\xef\xbf\xbf\xe0\xa0\x80"},
		{u"a\U0002000Bz\U0010FFFF", "a\xf0\xa0\x80\x8bz\xf4\x8f\xbf\xbf"},
		{std::u16string(u"x") + (char16_t)0xD800, "x\xef\xbf\xbd"},
		{std::u16string(1, (char16_t)0xDC00) + u"y", "\xef\xbf\xbdy"},
		{std::u16string(1, (char16_t)0xD83D) + (char16_t)0xD83D + (char16_t)0xDE00, "\xef\xbf\xbd\xf0\x9f\x98\x80"},
	};
	for (const FCase& Case : Cases)
	{
		// Terminated text and FString are converted through separate calls, which must agree.
		EXPECT_EQ(UE::StandIn::FStringToUtf8(Case.Units.c_str()), Case.Expected);
		EXPECT_EQ(UE::StandIn::FStringToUtf8(FString(Case.Units.c_str())), Case.Expected);
	}
	// An engine string keeps what follows a NUL; the terminated form stops there.
	const FString WithNul(std::u16string_view(u"a\0\u00e9", 3));
	// The length is spelled out, as the literal would otherwise end at its NUL: one byte for a,
	// one for NUL and two for the last character.
	EXPECT_EQ(UE::StandIn::FStringToUtf8(WithNul), std::string("a\0\xc3\xa9", 4));
	EXPECT_EQ(UE::StandIn::FStringToUtf8(*WithNul), "a");
	EXPECT_EQ(UE::StandIn::FStringToUtf8(static_cast<const TCHAR*>(nullptr)), "");
}

TEST(String, ComparesIgnoringCaseByDefault)
{
	EXPECT_TRUE(FString(TEXT("Chair")) == FString(TEXT("cHAIR")));
	EXPECT_FALSE(FString(TEXT("Chair")).Equals(TEXT("chair")));
	EXPECT_TRUE(FString(TEXT("Chair")).Equals(TEXT("chair"), ESearchCase::IgnoreCase));
	EXPECT_TRUE(FString(TEXT("Assets/Chair")).StartsWith(TEXT("assets")));
	EXPECT_FALSE(FString(TEXT("Assets/Chair")).StartsWith(TEXT("assets"), ESearchCase::CaseSensitive));
	EXPECT_EQ(FString(TEXT("a_b")).Find(TEXT("B")), 2);
	// Strings that are equal under == need the same hash, or a map would miss a key spelled in
	// another case.
	EXPECT_EQ(GetTypeHash(FString(TEXT("Mesh"))), GetTypeHash(FString(TEXT("MESH"))));
	// '_' is 0x5F, between 'A' at 0x41 and 'a' at 0x61, so without folding the order would be
	// reversed.
	EXPECT_TRUE(FString(TEXT("_a")) < FString(TEXT("A")) ) << "ordering folds to lower case, so '_' sorts before letters";
}

// Texts of the same units are settled by comparing their bytes; every other pair is still compared unit by unit,
// so each answer is the one the unit-by-unit comparison gives.
TEST(String, ComparisonsOfSameAndOtherSpellings)
{
	struct FCase
	{
		FString A;
		FString B;
		bool bEqualIgnoringCase;
		bool bEqualCaseSensitive;
		// Only the sign is compared; the size of the result is not relied on.
		int32 CompareIgnoringCaseSign;
	};
	const FString LongPath = TEXT("/tmp/lib/Assets/Props/Set01/SM_Prop_00001__0a1b2c3d/entry.json");
	FString LongPathOtherCase = LongPath;
	// "/entry.json" has 11 characters, so this is the last one before it, the d of the folder
	// name.
	LongPathOtherCase[LongPath.Len() - 12] = TEXT('D');
	FString LongPathOtherEnd = LongPath;
	// Changes the final n to m, which makes the original sort after this copy.
	LongPathOtherEnd[LongPath.Len() - 1] = TEXT('m');
	// Only ASCII letters fold, so Ä and ä stay different. In the last row Equals sees all three
	// units, while Compare stops at the NUL and finds no difference.
	const FCase Cases[] = {
		{LongPath, LongPath, true, true, 0},
		{LongPath, LongPathOtherCase, true, false, 0},
		{LongPath, LongPathOtherEnd, false, false, 1},
		{LongPath, LongPath.LeftChop(1), false, false, 1},
		{TEXT(""), TEXT(""), true, true, 0},
		{TEXT("类型:Mesh"), TEXT("类型:MESH"), true, false, 0},
		{TEXT("Ärger"), TEXT("ärger"), false, false, -1},
		{FString(3, TEXT("a\0b")), FString(3, TEXT("a\0c")), false, false, 0},
	};
	// Cuts off "/entry.json", leaving a folder that ends in the letter whose case was changed
	// above.
	const FString Folder = LongPath.LeftChop(11);
	EXPECT_TRUE(LongPath.StartsWith(Folder, ESearchCase::CaseSensitive));
	EXPECT_FALSE(LongPathOtherCase.StartsWith(Folder, ESearchCase::CaseSensitive));
	EXPECT_TRUE(LongPathOtherCase.StartsWith(Folder, ESearchCase::IgnoreCase));
	EXPECT_FALSE(LongPathOtherEnd.EndsWith(TEXT("/entry.json"), ESearchCase::IgnoreCase));
	EXPECT_TRUE(LongPath.EndsWith(TEXT("/ENTRY.json"), ESearchCase::IgnoreCase));
	for (const FCase& Case : Cases)
	{
		const std::string Shown = UE::StandIn::FStringToUtf8(Case.A) + " / " + UE::StandIn::FStringToUtf8(Case.B);
		EXPECT_EQ(Case.A.Equals(Case.B, ESearchCase::IgnoreCase), Case.bEqualIgnoringCase) << Shown;
		EXPECT_EQ(Case.A.Equals(Case.B, ESearchCase::CaseSensitive), Case.bEqualCaseSensitive) << Shown;
		const int32 Compared = Case.A.Compare(Case.B, ESearchCase::IgnoreCase);
		// Reduces any result to -1, 0 or 1.
		EXPECT_EQ((Compared > 0) - (Compared < 0), Case.CompareIgnoringCaseSign) << Shown;
		// Operator == follows Compare and not Equals, which matters for the row with NULs.
		EXPECT_EQ(Case.A == Case.B, Case.CompareIgnoringCaseSign == 0) << Shown;
	}
}

TEST(String, PrintfFormats)
{
	struct FCase
	{
		FString Got;
		const TCHAR* Expected;
	};
	// The large numbers show that arguments keep their full width: -9000000000 does not fit in 32
	// bits, and 4000000000 would turn negative if read as signed.
	const FCase Cases[] = {
		{FString::Printf(TEXT("%s|%d"), TEXT("椅子"), 42), TEXT("椅子|42")},
		{FString::Printf(TEXT("%08x"), 0xBEEFu), TEXT("0000beef")},
		{FString::Printf(TEXT("%lld"), (long long)-9000000000LL), TEXT("-9000000000")},
		{FString::Printf(TEXT("%.2f%%"), 12.345), TEXT("12.35%")},
		{FString::Printf(TEXT("[%-5s][%5s]"), TEXT("ab"), TEXT("cd")), TEXT("[ab   ][   cd]")},
		{FString::Printf(TEXT("%c%c"), (TCHAR)'o', (TCHAR)0x4E2D), TEXT("o中")},
		{FString::Printf(TEXT("%3d|%-3d|"), 7, 7), TEXT("  7|7  |")},
		{FString::Printf(TEXT("%u"), 4000000000u), TEXT("4000000000")},
	};
	for (const FCase& C : Cases)
	{
		// Equals respects case, so hex digits in upper case would fail.
		EXPECT_TRUE(C.Got.Equals(C.Expected)) << UE::StandIn::FStringToUtf8(C.Got);
	}
}

TEST(String, SplitParseReplaceTrim)
{
	FString L, R;
	// Splits at the first match, leaving later separators in the right part; FromEnd below uses
	// the last one instead.
	ASSERT_TRUE(FString(TEXT("type:mesh:big")).Split(TEXT(":"), &L, &R));
	EXPECT_TRUE(L.Equals(TEXT("type")) && R.Equals(TEXT("mesh:big")));
	ASSERT_TRUE(FString(TEXT("a/b/c")).Split(TEXT("/"), &L, &R, ESearchCase::IgnoreCase, ESearchDir::FromEnd));
	EXPECT_TRUE(L.Equals(TEXT("a/b")) && R.Equals(TEXT("c")));

	TArray<FString> Parts;
	// Four commas make five parts, three of them empty. With true the empty ones are dropped,
	// leaving 2.
	EXPECT_EQ(FString(TEXT(",a,,b,")).ParseIntoArray(Parts, TEXT(","), true), 2);
	EXPECT_EQ(FString(TEXT(",a,,b,")).ParseIntoArray(Parts, TEXT(","), false), 5);
	// A \r\n pair ends one line, not two.
	EXPECT_EQ(FString(TEXT("one\r\ntwo\nthree")).ParseIntoArrayLines(Parts), 3);

	EXPECT_TRUE(FString(TEXT("A-a-A")).Replace(TEXT("a"), TEXT("x")).Equals(TEXT("x-x-x")));
	EXPECT_TRUE(FString(TEXT("A-a-A")).Replace(TEXT("a"), TEXT("x"), ESearchCase::CaseSensitive).Equals(TEXT("A-x-A")));
	EXPECT_TRUE(FString(TEXT(" \t 中 \r\n")).TrimStartAndEnd().Equals(TEXT("中")));
	EXPECT_TRUE(FString(TEXT("Hello")).Mid(1, 3).Equals(TEXT("ell")));
	// Chopping more than the text holds gives empty text.
	EXPECT_TRUE(FString(TEXT("Hello")).RightChop(10).IsEmpty());
	EXPECT_TRUE(FString(TEXT("C:\\a")).Replace(TEXT("\\"), TEXT("/")).Equals(TEXT("C:/a")));
	// The / operator adds a separator only where the left side lacks one.
	EXPECT_TRUE((FString(TEXT("a/")) / TEXT("b")).Equals(TEXT("a/b")));
	EXPECT_TRUE((FString(TEXT("a")) / TEXT("b")).Equals(TEXT("a/b")));
}

TEST(String, NumbersFromText)
{
	// Atoi skips leading spaces and stops at the first character that is no digit, while
	// LexTryParseString below refuses text with anything left over.
	EXPECT_EQ(FCString::Atoi(TEXT("  -12abc")), -12);
	EXPECT_EQ(FCString::Atoi64(TEXT("9000000000")), 9000000000LL);
	EXPECT_DOUBLE_EQ(FCString::Atod(TEXT("2.5")), 2.5);
	EXPECT_TRUE(FCString::IsNumeric(TEXT("-1.5")));
	EXPECT_FALSE(FCString::IsNumeric(TEXT("1.5.")));
	EXPECT_FALSE(FString().IsNumeric());
	TCHAR* End = nullptr;
	const TCHAR* Text = TEXT("123xyz");
	EXPECT_EQ(FCString::Strtoi64(Text, &End, 10), 123);
	// End is set to the first character that was not used, three places in.
	EXPECT_EQ(End, Text + 3);
	int32 Parsed = 0;
	EXPECT_FALSE(LexTryParseString(Parsed, TEXT("12a")));
	EXPECT_TRUE(LexTryParseString(Parsed, TEXT("-7")));
	EXPECT_EQ(Parsed, -7);
	// A whole number keeps one decimal, so the text still reads as a float.
	EXPECT_TRUE(FString::SanitizeFloat(2.0).Equals(TEXT("2.0")));
	EXPECT_TRUE(FString::SanitizeFloat(0.125).Equals(TEXT("0.125")));
}
