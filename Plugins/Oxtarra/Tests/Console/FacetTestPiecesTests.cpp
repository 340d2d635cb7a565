/*
 * Checks the pieces a facet test is built from without opening a panel: reading a count off the
 * end of a label, picking the bucket with the highest count, and comparing expected numbers with
 * shown ones in a report. Each test calls its helper directly with fixed values. The report test
 * also captures the log, because a failure has to reach both the report's own list and the log.
 */
#include "FacetTestReport.h"
#include "ZellvaneFacetTest.h"

#include "Testing/LogCapture.h"

#include <gtest/gtest.h>

TEST(FacetTestPieces, ParseTrailingCountReadsOnlyTheLastAsciiParentheses)
{
	// Source labels are read with either form of parentheses: the panel writes their counts full-width.
	struct FCase
	{
		const TCHAR* Text;
		int32 Expected;
		int32 ExpectedAsSource;
	};
	constexpr int32 None = ZellvaneTileCapture::NoTrailingCount;
	// "Cliffs (2)（5）" gives 2 in the ASCII reading, which passes over the full-width pair, and 5
	// as a source label, where the last pair of either form wins.
	const FCase Cases[] = {
		{TEXT("Props (3)"), 3, 3},
		{TEXT("(3)"), 3, 3},
		{TEXT("5.3 ( -2 )"), -2, -2},
		{TEXT("Props/Rocks (2) (14)"), 14, 14},
		{TEXT("all (1.5)"), 1, 1},
		{TEXT("Props（3）"), None, 3},
		{TEXT("全部来源  (7)"), 7, 7},
		{TEXT("Cliffs (2)（5）"), 2, 5},
		{TEXT("Props（3)"), None, 3},
		{TEXT("Props"), None, None},
		{TEXT("Props ()"), None, None},
		{TEXT("Props（）"), None, None},
		{TEXT("Props (x)"), None, None},
		{TEXT("Props )3("), None, None},
		{TEXT("Props (3"), None, None},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZellvaneTileCapture::ParseTrailingCount(Case.Text), Case.Expected) << TCHAR_TO_UTF8(Case.Text);
		EXPECT_EQ(ZellvaneTileCapture::ParseSourceLabelCount(Case.Text), Case.ExpectedAsSource) << TCHAR_TO_UTF8(Case.Text);
	}
	// The sentinel is the lowest int32, so "( -2 )" can come back as a real -2. The LL suffix
	// makes the literal 64 bits wide before the minus is applied.
	EXPECT_EQ(ZellvaneTileCapture::NoTrailingCount, -2147483648LL);
}

TEST(FacetTestPieces, PickLargestBucketSkipsTheEmptyKeyAndKeepsTheFirstOnTies)
{
	TMap<FString, int32> Counts;
	EXPECT_EQ(ZellvaneTileCapture::PickLargestBucket(Counts), FString());
	Counts.Add(TEXT(""), 9);
	Counts.Add(TEXT("Zero"), 0);
	EXPECT_EQ(ZellvaneTileCapture::PickLargestBucket(Counts), FString()) << "no non-empty key above 0";
	Counts.Add(TEXT("Props"), 4);
	// Rocks ties with Props at 4 and must not displace it; only the 5 of Trees does.
	Counts.Add(TEXT("Rocks"), 4);
	EXPECT_EQ(ZellvaneTileCapture::PickLargestBucket(Counts), TEXT("Props"));
	Counts.Add(TEXT("Trees"), 5);
	EXPECT_EQ(ZellvaneTileCapture::PickLargestBucket(Counts), TEXT("Trees"));
}

TEST(FacetTestPieces, ReportCountsEveryCheckAndListsUnexpectedKeys)
{
	FLogCapture Log;
	FFacetTestReport Report;
	const FFacetTestStep Step{TEXT("01_category"), TEXT("Props"), FString(), FString()};
	Report.ExpectEqual(TEXT("filtered list"), Step, 4, 4, FString());
	Report.ExpectEqual(TEXT("filtered list"), Step, 4, 5, FString());
	const TMap<FString, int32> Expected = {{TEXT("StaticMesh"), 2}, {TEXT("Material"), 1}};
	const TMap<FString, int32> Shown = {{TEXT("StaticMesh"), 2}, {TEXT("Texture"), 3}, {TEXT("Blueprint"), 0}};
	Report.ExpectKeySet(TEXT("type chip"), Step, Expected, Shown);
	EXPECT_EQ(Report.Checks, 5) << "two keys expected, one unexpected with a count; a shown 0 is no check";
	// The three failures are 4 against 5, Material 1 against 0 and Texture 0 against 3.
	EXPECT_EQ(Report.Failures, 3);
	ASSERT_EQ(Report.FailureLines.Num(), 3);
	EXPECT_EQ(Report.FailureLines[0], TEXT("[01_category] filtered list: expected 4, actual 5"));
	EXPECT_EQ(Report.FailureLines[1], TEXT("[01_category] type chip key=\"Material\": expected 1, actual 0"));
	EXPECT_EQ(Report.FailureLines[2], TEXT("[01_category] type chip unexpected key=\"Texture\": expected 0, actual 3"));
	EXPECT_EQ(Log.Count(TEXT("[facet-test] FAIL [01_category] type chip unexpected key=\"Texture\": expected 0, actual 3")), 1);
}
