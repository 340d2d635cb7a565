/*
 * Checks the tag panel's rules without a window: which tags are worth a row, how the options are
 * collected, how tags are split into lists and how a list is sorted. The inputs are plain counts
 * and fixture entries, so a failure here points at the rules and not at the widgets. The library
 * size matters throughout, because the low-value limits are derived from it.
 */
#include "Filters/FilterTestSupport.h"
#include "ZellvaneTagPanelModel.h"

namespace
{
	TArray<TSharedPtr<FString>> Options(std::initializer_list<const TCHAR*> Tags)
	{
		TArray<TSharedPtr<FString>> Out;
		for (const TCHAR* Tag : Tags)
		{
			Out.Add(MakeShared<FString>(Tag));
		}
		return Out;
	}

	FString Joined(const TArray<FString>& Tags)
	{
		return FString::Join(Tags, TEXT(","));
	}
}

TEST(TagPanelModel, LowValueThresholdIsTheCeilingOfNineTenthsOfTheLibrary)
{
	const struct
	{
		int32 LibrarySize;
		// Nine tenths, rounded up, and at least 1: 11 entries give 9.9 and so 10, while 10, 20, 50
		// and 100 divide evenly and must not be rounded up further.
		int32 Threshold;
	} Cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 9}, {11, 10}, {12, 11}, {20, 18}, {50, 45}, {100, 90}};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ZellvaneTagPanel::LowValueThreshold(Case.LibrarySize), Case.Threshold) << "N = " << Case.LibrarySize;
	}
	TArray<int32> Listed;
	for (int32 Count = 0; Count <= 10; ++Count)
	{
		if (!ZellvaneTagPanel::IsLowValue(Count, 10))
		{
			Listed.Add(Count);
		}
	}
	EXPECT_EQ(Listed, TArray<int32>({2, 3, 4, 5, 6, 7, 8})) << "with ten entries only the counts 2 to 8 are worth a row";
	// In a library of one or two entries no count from 0 to 2 falls between the limits, so all of
	// them are low value.
	for (int32 Count = 0; Count <= 2; ++Count)
	{
		EXPECT_TRUE(ZellvaneTagPanel::IsLowValue(Count, 1) && ZellvaneTagPanel::IsLowValue(Count, 2)) << Count;
	}
}

TEST(TagPanelModel, OptionsAreTrimmedDistinctIgnoringCaseAndSortedByName)
{
	// Wood is met first, padded with spaces, and wood later; the result keeps the first spelling,
	// trimmed. The blank tag and the null entry are skipped.
	const FZellvaneEntryPtr First = MakeFixtureEntry({TEXT("A"), TEXT(""), {TEXT(" Wood "), TEXT("stone"), TEXT("  ")}, TEXT(""), TEXT(""), TEXT("")});
	const FZellvaneEntryPtr Second = MakeFixtureEntry({TEXT("B"), TEXT(""), {TEXT("wood"), TEXT("Bark")}, TEXT(""), TEXT(""), TEXT("")});
	TArray<FString> Names;
	for (const TSharedPtr<FString>& Option : ZellvaneTagPanel::CollectTagOptions({First, nullptr, Second}))
	{
		Names.Add(*Option);
	}
	// FString's == ignores case, so the spelling kept can only be checked with a case-sensitive
	// Equals.
	EXPECT_TRUE(Joined(Names).Equals(TEXT("Bark,stone,Wood"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Joined(Names));

	// The same options from the tag count the panel takes anyway: its keys are the spellings in the order met.
	TMap<FString, int32> Counts;
	for (const FZellvaneEntryPtr& Entry : {First, Second})
	{
		for (const FString& Tag : Entry->Tags)
		{
			++Counts.FindOrAdd(Tag);
		}
	}
	TArray<FString> FromCounts;
	for (const TSharedPtr<FString>& Option : ZellvaneTagPanel::CollectTagOptionsFromCounts(Counts))
	{
		FromCounts.Add(*Option);
	}
	EXPECT_TRUE(Joined(FromCounts).Equals(Joined(Names), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Joined(FromCounts));
}

TEST(TagPanelModel, ClassifySeparatesUserTagsGroupsAndLowValueTags)
{
	TMap<FString, int32> Counts;
	Counts.Add(TEXT("类型:静态网格体"), 5);
	Counts.Add(TEXT("类型:材质"), 2);
	Counts.Add(TEXT("版本:5.3"), 10);
	Counts.Add(TEXT("面数:低"), 1);
	Counts.Add(TEXT("Everywhere"), 10);
	const TArray<TSharedPtr<FString>> Items = Options({TEXT("Everywhere"), TEXT("类型 :stray"), TEXT("类型:材质"), TEXT("类型:静态网格体"), TEXT("版本:5.3"),
		TEXT("面数:低"), TEXT("体积")});
	// The space before the colon must not open a second group: the key is trimmed, the tag's own
	// text is not.
	Counts.Add(TEXT("类型 :stray"), 3);

	// For ten entries a count up to 1 or from 9 is low value. That collapses 版本:5.3 with 10 and
	// 面数:低 with 1, but not Everywhere with 10, as it has no group.
	ZellvaneTagPanel::FTagPanelLists Lists = ZellvaneTagPanel::Classify(Items, Counts, 10, false);
	EXPECT_EQ(Joined(Lists.UserTags), TEXT("Everywhere,体积")) << "user tags never collapse, a bare 体积 is a user tag";
	ASSERT_TRUE(Lists.Groups.Contains(TEXT("类型")));
	EXPECT_EQ(Joined(Lists.Groups[TEXT("类型")]), TEXT("类型 :stray,类型:材质,类型:静态网格体")) << "the group key is trimmed";
	EXPECT_FALSE(Lists.Groups.Contains(TEXT("版本")));
	EXPECT_EQ(Joined(Lists.LowValueTags), TEXT("版本:5.3,面数:低"));

	Lists = ZellvaneTagPanel::Classify(Items, Counts, 10, true);
	// FindRef gives an empty list for a missing group, so a failure shows as a text mismatch,
	// where operator[] would assert.
	EXPECT_EQ(Joined(Lists.Groups.FindRef(TEXT("版本"))), TEXT("版本:5.3")) << "show-all lists the low-value tags in their groups";
	EXPECT_EQ(Joined(Lists.Groups.FindRef(TEXT("面数"))), TEXT("面数:低"));
	EXPECT_EQ(Lists.LowValueTags.Num(), 2) << "and still counts them for the toggle";

	TArray<FString> ByCount = {TEXT("类型:材质"), TEXT("Unknown"), TEXT("Everywhere")};
	ZellvaneTagPanel::SortTags(ByCount, Counts, false);
	// Unknown has no count and sorts last, as zero would.
	EXPECT_EQ(Joined(ByCount), TEXT("Everywhere,类型:材质,Unknown"));
	ZellvaneTagPanel::SortTags(ByCount, Counts, true);
	EXPECT_EQ(Joined(ByCount), TEXT("Everywhere,Unknown,类型:材质"));
	EXPECT_EQ(ZellvaneTagPanel::GroupOrder().Num(), 16);
}
