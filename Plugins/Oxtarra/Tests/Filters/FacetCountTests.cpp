/*
 * Checks the numbers shown beside each filter choice, where a facet is counted with every filter
 * applied except its own. Three ways of counting are compared: the recount that writes into the
 * filter state, the stand-alone count that returns a result for a selection, and a slow reference
 * that asks about each entry facet by facet. Fixed expectations over small libraries come first,
 * then whole sets of selections on which two of the ways must agree. The last tests also tie the
 * single-pass filter and its cached name order to the plain filter.
 */
#include "FixtureLibrary.h"
#include "ZellvaneCategoryModel.h"

#include <string>
#include <utility>

namespace
{
	// A missing key and a key stored with 0 both give 0, so a test that cares about the difference
	// has to ask Contains as well.
	int32 CountOf(const TMap<FString, int32>& Counts, const TCHAR* Key)
	{
		const int32* Found = Counts.Find(Key);
		return Found ? *Found : 0;
	}

	FZellvaneCategoryItemPtr MakeItem(const TCHAR* Path, bool bAll = false)
	{
		FZellvaneCategoryItemPtr Item = MakeShared<FZellvaneCategoryItem>();
		Item->FullPath = Path;
		Item->bIsAll = bAll;
		return Item;
	}
}

TEST_F(FFilterTest, RecountWithoutFiltersCountsEveryEntryInEveryTotal)
{
	const TArray<FZellvaneEntryPtr> Library = MakeFixtureLibrary();
	FZellvaneFilterState State;
	State.SelectedCategory = TEXT("__ALL__");
	const FZellvaneCategoryItemPtr All = MakeItem(TEXT("全部"), true);
	// The tree roots are passed in to have their Count fields filled; the null root checks that
	// gaps are tolerated.
	ZellvaneBrowserFilter::RecomputeFacetCounts(Library, State, nullptr, {nullptr, All});

	EXPECT_EQ(State.CategoryTotal, 7);
	EXPECT_EQ(State.VersionTotal, 7);
	EXPECT_EQ(State.SourceTotal, 7);
	EXPECT_EQ(All->Count, 7);
	EXPECT_EQ(CountOf(State.SourceCounts, TEXT("")), 7) << "the empty key is the all-sources row, not Crate's bucket";
	EXPECT_EQ(CountOf(State.SourceCounts, TEXT("beta")), 2) << "Beta and beta are one source";
	EXPECT_EQ(CountOf(State.CategoryCounts, TEXT("未分类")), 3);
	EXPECT_EQ(CountOf(State.CategoryCounts, TEXT("Props")), 1) << "PROPS/x has a key of its own; only the tree sums";
	EXPECT_EQ(CountOf(State.VersionCounts, TEXT("(unknown)")), 1);
	EXPECT_EQ(CountOf(State.VersionCounts, TEXT("5.3")), 3);
	// The version rows add up to the library: three entries on 5.3, three on other versions and
	// one unknown make 7.
	EXPECT_EQ(CountOf(State.VersionCounts, TEXT("__MISMATCH__")), 3) << "5.2, 5.1 and 5.4; the unknown version is not one";
	EXPECT_EQ(CountOf(State.TypeCounts, TEXT("StaticMesh")), 3);
	EXPECT_FALSE(State.TypeCounts.Contains(TEXT(""))) << "no bucket for an empty class";
}

TEST_F(FFilterTest, RecountLeavesEachFacetsOwnFilterOut)
{
	const TArray<FZellvaneEntryPtr> Library = MakeFixtureLibrary();
	FZellvaneFilterState State;
	State.SelectedCategory = TEXT("__ALL__");
	State.SourceFilter = TEXT("Alpha");
	TArray<FZellvaneEntryPtr> Shown;
	ZellvaneBrowserFilter::FilterEntries(Library, State, nullptr, Shown);
	ZellvaneBrowserFilter::RecomputeFacetCounts(Library, State, nullptr, {});

	// With the source as the sole filter, dropping it for its own facet changes nothing for Alpha,
	// so its count must equal the number of entries shown.
	EXPECT_EQ(CountOf(State.SourceCounts, TEXT("Alpha")), Shown.Num());
	EXPECT_EQ(CountOf(State.SourceCounts, TEXT("Gamma")), 1) << "the source facet ignores its own filter";
	// The other facets do apply the source filter, so just the three Alpha entries are left for
	// them.
	EXPECT_EQ(State.CategoryTotal, 3);
	EXPECT_EQ(CountOf(State.CategoryCounts, TEXT("Props2")), 1);
	EXPECT_FALSE(State.CategoryCounts.Contains(TEXT("Props/Rocks"))) << "Rock10 is Beta's";
	EXPECT_EQ(CountOf(State.VersionCounts, TEXT("__MISMATCH__")), 1);

	// The same state is used again, so this recount also has to clear the numbers left by the last
	// one.
	State.SourceFilter.Empty();
	State.EngineVersionFilter = TEXT("5.3");
	State.TagFilter = {TEXT("Rock")};
	ZellvaneBrowserFilter::RecomputeFacetCounts(Library, State, nullptr, {});
	EXPECT_EQ(CountOf(State.VersionCounts, TEXT("5.3")), 2) << "Rock2 and Rocky Rock10";
	EXPECT_EQ(CountOf(State.VersionCounts, TEXT("__MISMATCH__")), 0) << "present with 0";
	EXPECT_TRUE(State.VersionCounts.Contains(TEXT("__MISMATCH__")));
	// The version row above counts two 5.3 entries that pass the tag filter, yet one alone is
	// counted here: the filter accepts more than the exact tag, while the counts are keyed by the
	// whole tag.
	EXPECT_EQ(CountOf(State.TagCounts, TEXT("Rock")), 1) << "the tag facet leaves the tag filter out but keeps the version";
	EXPECT_EQ(CountOf(State.TagCounts, TEXT(":oak")), 1);
}

TEST_F(FFilterTest, TreeCountsSumTheSubtreeAndKeepSiblingsApart)
{
	TArray<FZellvaneEntryPtr> Library;
	// Letter case is ignored and a parent includes its children: "A" gets A, a, A/B twice and a/b,
	// which is 5, and "A/B" gets the last three of those. "AB" merely starts with the same letter
	// and keeps its single entry.
	for (const TCHAR* Category : {TEXT("A"), TEXT("a"), TEXT("A/B"), TEXT("A/B"), TEXT("a/b"), TEXT("AB")})
	{
		Library.Add(MakeFixtureEntry({TEXT("x"), Category, {}, TEXT(""), TEXT(""), TEXT(""), false}));
	}
	Library[0]->Tags = {TEXT("Rock")};
	// Two spellings on one entry count twice, so together with the first entry's tag the shared
	// key reaches 3.
	Library[1]->Tags = {TEXT("rock"), TEXT("ROCK")};
	const FZellvaneCategoryItemPtr A = MakeItem(TEXT("A"));
	const FZellvaneCategoryItemPtr AB = MakeItem(TEXT("A/B"));
	const FZellvaneCategoryItemPtr Apart = MakeItem(TEXT("AB"));
	A->Children = {AB};
	FZellvaneFilterState State;
	ZellvaneBrowserFilter::RecomputeFacetCounts(Library, State, nullptr, {A, Apart});

	EXPECT_EQ(A->Count, 5);
	EXPECT_EQ(AB->Count, 3);
	EXPECT_EQ(Apart->Count, 1);
	EXPECT_EQ(State.TagCounts.Num(), 1);
	EXPECT_EQ(CountOf(State.TagCounts, TEXT("ROCK")), 3) << "one key for every letter case, one per occurrence";
}

TEST_F(FFilterTest, StandAloneCountsForASelection)
{
	const TArray<FZellvaneEntryPtr> Library = MakeFixtureLibrary();
	// A default selection filters nothing. The result is a value of its own, with the mismatches
	// in a field rather than under a key in the version map.
	const FZellvaneFacetCounts Empty = ZellvaneBrowserFilter::ComputeFacetCounts(Library, FZellvaneFacetSelection());
	EXPECT_EQ(Empty.CategoryTotal, 7);
	EXPECT_EQ(Empty.VersionTotal, 7);
	EXPECT_EQ(Empty.SourceTotal, 7);
	EXPECT_EQ(Empty.TypeTagTotal, 7);
	EXPECT_EQ(Empty.MismatchCount, 3);
	EXPECT_EQ(CountOf(Empty.VersionCounts, TEXT("5.3")), 3) << "keyed by the short version, as the panel counts: 5.3.0-1234, 5.3.2 and 5.3";
	EXPECT_FALSE(Empty.VersionCounts.Contains(TEXT("5.3.2")));
	EXPECT_EQ(CountOf(Empty.VersionCounts, TEXT("(unknown)")), 1);
	EXPECT_FALSE(Empty.VersionCounts.Contains(TEXT("__MISMATCH__")));
	// Here the empty key is the bucket of entries without a source, whereas in the filter state it
	// holds the total.
	EXPECT_EQ(CountOf(Empty.SourceCounts, TEXT("")), 1) << "no total under the empty key here";
	EXPECT_EQ(CountOf(Empty.CategoryCounts, TEXT("未分类")), 3);

	FZellvaneFacetSelection Props;
	// Lower case on purpose: the selection must still take in Props and everything below it,
	// whatever the spelling.
	Props.Category = TEXT("props");
	const FZellvaneFacetCounts Counts = ZellvaneBrowserFilter::ComputeFacetCounts(Library, Props);
	EXPECT_EQ(Counts.CategoryTotal, 7) << "the category facet ignores its own selection";
	EXPECT_EQ(Counts.VersionTotal, 3);
	EXPECT_EQ(Counts.SourceTotal, 3);
	EXPECT_EQ(Counts.TypeTagTotal, 3);
	EXPECT_EQ(CountOf(Counts.TypeCounts, TEXT("StaticMesh")), 3);
	EXPECT_EQ(CountOf(Counts.TagCounts, TEXT("Wood")), 1);
	EXPECT_EQ(CountOf(Counts.TagCounts, TEXT("Tree")), 0) << "Props2 is not below Props";

	FZellvaneFacetSelection Mismatch;
	Mismatch.EngineVersion = TEXT("__Mismatch__");
	Mismatch.Source = TEXT("alpha");
	const FZellvaneFacetCounts Other = ZellvaneBrowserFilter::ComputeFacetCounts(Library, Mismatch);
	// Type and tag counts apply all three selections, which leaves one Alpha entry with another
	// version. The version total below leaves out its own selection and so counts all three Alpha
	// entries.
	EXPECT_EQ(Other.TypeTagTotal, 1) << "Barrel alone";
	EXPECT_EQ(Other.VersionTotal, 3);
}

namespace
{
	// Nested categories with a leaf name met under two parents, patch-numbered versions, the default category's
	// spellings and source projects in two letter cases.
	TArray<FZellvaneEntryPtr> MakeNestedLibrary()
	{
		const FFixtureEntry Fields[] = {
			{TEXT("Boulder"), TEXT("Nature/Rocks"), {TEXT("Rock")}, TEXT("StaticMesh"), TEXT("Cliffs"), TEXT("5.3.2-29314046+++UE5"), false},
			{TEXT("Pebble"), TEXT("Nature/Rocks/Small"), {TEXT("Rock")}, TEXT("StaticMesh"), TEXT("cliffs"), TEXT("5.3.1"), false},
			{TEXT("Brick"), TEXT("Town/Rocks"), {TEXT("Wall")}, TEXT("StaticMesh"), TEXT("Town"), TEXT("5.2.1"), false},
			{TEXT("Moss"), TEXT("Nature"), {}, TEXT("Material"), TEXT(""), TEXT("5.3.0"), false},
			{TEXT("Sign"), TEXT("Uncategorized"), {TEXT("Wall")}, TEXT("Texture2D"), TEXT("Town"), TEXT("5.4.0"), false},
			{TEXT("Lamp"), TEXT(""), {}, TEXT("Blueprint"), TEXT("Cliffs"), TEXT(""), false},
		};
		TArray<FZellvaneEntryPtr> Entries;
		for (const FFixtureEntry& Entry : Fields)
		{
			Entries.Add(MakeFixtureEntry(Entry));
		}
		return Entries;
	}

	// The map's non-zero counts as "key=count" in key order, keys in lower case (the maps ignore letter case),
	// leaving out a key the stand-alone count has no row for.
	std::string Described(const TMap<FString, int32>& Counts, const TCHAR* Without = nullptr)
	{
		TArray<FString> Rows;
		for (const TPair<FString, int32>& Pair : Counts)
		{
			// Zero rows are dropped because one way of counting may store a key with 0 where the
			// other has no key at all.
			if (Pair.Value != 0 && !(Without && Pair.Key.Equals(Without, ESearchCase::IgnoreCase)))
			{
				Rows.Add(Pair.Key.ToLower() + TEXT("=") + FString::FromInt(Pair.Value));
			}
		}
		// Map order depends on insertion, so the rows are sorted before they are compared as text.
		Rows.Sort();
		// The converted text lives only until the end of this statement; returning std::string
		// copies it in time.
		return TCHAR_TO_UTF8(*FString::Join(Rows, TEXT(", ")));
	}
}

// The stand-alone count is the reference the panel's numbers are checked against: for every selection of the
// three facets it must give what the panel's recount shows.
TEST_F(FFilterTest, StandAloneCountsEqualThePanelsRecountForEverySelection)
{
	const TArray<FZellvaneEntryPtr> Library = MakeNestedLibrary();
	// Five categories, five versions and three sources make 75 selections, including an empty
	// value for each facet and spellings in another letter case.
	for (const TCHAR* Category : {TEXT(""), TEXT("Nature"), TEXT("nature/rocks"), TEXT("Town/Rocks"), TEXT("未分类")})
	{
		for (const TCHAR* Version : {TEXT(""), TEXT("5.3"), TEXT("5.2"), TEXT("__MISMATCH__"), TEXT("(unknown)")})
		{
			for (const TCHAR* Source : {TEXT(""), TEXT("CLIFFS"), TEXT("Town")})
			{
				FZellvaneFilterState State;
				// The stand-alone selection says "no category chosen" with an empty text, the
				// filter state with "__ALL__", so the empty case is translated here.
				State.SelectedCategory = *Category ? Category : TEXT("__ALL__");
				State.EngineVersionFilter = Version;
				State.SourceFilter = Source;
				ZellvaneBrowserFilter::RecomputeFacetCounts(Library, State, nullptr, {});
				const FZellvaneFacetCounts Counts = ZellvaneBrowserFilter::ComputeFacetCounts(Library, {Category, Version, Source});
				const FString What = FString::Printf(TEXT("category=%s version=%s source=%s"), Category, Version, Source);
				EXPECT_EQ(Counts.CategoryTotal, State.CategoryTotal) << TCHAR_TO_UTF8(*What);
				EXPECT_EQ(Counts.VersionTotal, State.VersionTotal) << TCHAR_TO_UTF8(*What);
				EXPECT_EQ(Counts.SourceTotal, State.SourceTotal) << TCHAR_TO_UTF8(*What);
				EXPECT_EQ(Counts.MismatchCount, CountOf(State.VersionCounts, TEXT("__MISMATCH__"))) << TCHAR_TO_UTF8(*What);
				EXPECT_EQ(Described(Counts.CategoryCounts), Described(State.CategoryCounts)) << TCHAR_TO_UTF8(*What);
				// The filter state keeps the mismatches as a row among the versions. That row is
				// left out here, since its number was compared with MismatchCount above.
				EXPECT_EQ(Described(Counts.VersionCounts), Described(State.VersionCounts, TEXT("__MISMATCH__"))) << TCHAR_TO_UTF8(*What);
				// The empty key is left out on both sides because it means different things: with
				// nothing selected, the stand-alone map holds 1 for Moss, while the state holds
				// the total of 6.
				EXPECT_EQ(Described(Counts.SourceCounts, TEXT("")), Described(State.SourceCounts, TEXT(""))) << TCHAR_TO_UTF8(*What);
				EXPECT_EQ(Described(Counts.TypeCounts), Described(State.TypeCounts)) << TCHAR_TO_UTF8(*What);
				EXPECT_EQ(Described(Counts.TagCounts), Described(State.TagCounts)) << TCHAR_TO_UTF8(*What);
			}
		}
	}

	FZellvaneFacetSelection Patch;
	Patch.EngineVersion = TEXT("5.3");
	const FZellvaneFacetCounts Counts = ZellvaneBrowserFilter::ComputeFacetCounts(Library, Patch);
	EXPECT_EQ(Counts.TypeTagTotal, 3) << "5.3.2 with its build suffix, 5.3.1 and 5.3.0 are all 5.3";
	EXPECT_EQ(CountOf(Counts.VersionCounts, TEXT("5.3")), 3);
	FZellvaneFacetSelection Default;
	Default.Category = TEXT("未分类");
	EXPECT_EQ(ZellvaneBrowserFilter::ComputeFacetCounts(Library, Default).TypeTagTotal, 2) << "Uncategorized and the empty category";
}

namespace
{
	// The counts as the facet rules define them: every entry asked, for each facet, whether it passes every filter
	// but that facet's own. The panel works them out in the filter's single pass; the two must agree.
	FZellvaneFilterState ReferenceCounts(const TArray<FZellvaneEntryPtr>& Library, FZellvaneFilterState State)
	{
		// State is taken by value, so clearing and filling it leaves the caller's filters and
		// counts alone. The query comes from the same filters that the single pass is given.
		const FZellvaneFilterQuery Query = ZellvaneBrowserFilter::BuildQuery(State);
		ZellvaneBrowserFilter::ClearFacetCounts(State);
		int32 Mismatches = 0;
		for (const FZellvaneEntryPtr& Entry : Library)
		{
			if (!Entry.IsValid())
			{
				continue;
			}
			// Asks the entry test with one facet's filter left out. Up to five calls per entry
			// make this slow but independent of the single pass.
			auto Passes = [&](EZellvaneFilterFacet Facet) { return ZellvaneBrowserFilter::EntryPassesFiltersExcept(*Entry, Query, State, nullptr, Facet); };
			if (Passes(EZellvaneFilterFacet::Category))
			{
				++State.CategoryTotal;
				++State.CategoryCounts.FindOrAdd(ZellvaneCategoryModel::GetEntryCategoryKey(Entry->Category));
			}
			if (Passes(EZellvaneFilterFacet::EngineVersion))
			{
				++State.VersionTotal;
				++State.VersionCounts.FindOrAdd(ZellvaneBrowserFilter::GetVersionKey(Entry->EngineVersion));
				Mismatches += ZellvanePaths::IsSameEngineMinorVersion(Entry->EngineVersion) ? 0 : 1;
			}
			if (Passes(EZellvaneFilterFacet::Source))
			{
				++State.SourceTotal;
				++State.SourceCounts.FindOrAdd(Entry->SourceProjectName);
			}
			// An entry without a class gets no type row, though it still counts for the other
			// facets.
			if (!Entry->PrimaryClass.IsEmpty() && Passes(EZellvaneFilterFacet::Type))
			{
				++State.TypeCounts.FindOrAdd(Entry->PrimaryClass);
			}
			if (Passes(EZellvaneFilterFacet::Tag))
			{
				for (const FString& Tag : Entry->Tags)
				{
					++State.TagCounts.FindOrAdd(Tag);
				}
			}
		}
		// Both rows are written after the loop. The mismatch row must exist even at 0, and Add
		// replaces the count gathered under the empty source name with the total, as the panel's
		// all-sources row needs.
		State.VersionCounts.Add(TEXT("__MISMATCH__"), Mismatches);
		State.SourceCounts.Add(FString(), State.SourceTotal);
		return State;
	}

	FString DescribeCounts(const TMap<FString, int32>& Counts)
	{
		// Unlike Described, zero rows are kept, so a key stored with 0 and a missing key count as
		// a difference.
		TArray<FString> Parts;
		for (const TPair<FString, int32>& Pair : Counts)
		{
			Parts.Add(FString::Printf(TEXT("%s=%d"), *Pair.Key.ToLower(), Pair.Value));
		}
		Parts.Sort();
		return FString::Join(Parts, TEXT(" "));
	}
}

TEST_F(FFilterTest, OnePassFilterAndCountsAgreeWithTheEntryTestPerFacet)
{
	const TArray<FZellvaneEntryPtr> Library = MakeFixtureLibrary();
	TArray<FFilterCase> Cases = MakeFilterCases();
	// Two facet filters at once: each facet's count then still applies the other.
	Cases.Add({"two facets and a tag", [](FZellvaneFilterState& S) { S.SourceFilter = TEXT("alpha"); S.EngineVersionFilter = TEXT("5.3"); S.TagFilter = {TEXT("Rock")}; }, nullptr});
	Cases.Add({"a type, a key:value search and a tag", [](FZellvaneFilterState& S) { S.TypeFilter = {TEXT("StaticMesh")}; S.SearchText = TEXT("类型:StaticMesh"); S.TagFilter = {TEXT("Wood")}; }, nullptr});
	// Shared by all the cases, so later ones also check that an order already worked out for this
	// library can be used again.
	FZellvaneNameOrder Order;
	for (const FFilterCase& Case : Cases)
	{
		FZellvaneFilterState State;
		State.SelectedCategory = TEXT("__ALL__");
		Case.Set(State);
		// Worked out before the single pass writes its own counts into State, so both start from
		// the same filters.
		const FZellvaneFilterState Expected = ReferenceCounts(Library, State);
		TArray<bool> Passing;
		ZellvaneBrowserFilter::FilterAndCount(Library, ZellvaneBrowserFilter::BuildQuery(State), State, nullptr, {}, true, &Passing);
		EXPECT_EQ(State.CategoryTotal, Expected.CategoryTotal) << Case.What;
		EXPECT_EQ(State.VersionTotal, Expected.VersionTotal) << Case.What;
		EXPECT_EQ(State.SourceTotal, Expected.SourceTotal) << Case.What;
		// Pairs of pointers let one loop compare all five maps without copying them.
		for (const auto& [Counts, ExpectedCounts] : {std::pair(&State.CategoryCounts, &Expected.CategoryCounts), std::pair(&State.VersionCounts, &Expected.VersionCounts),
				 std::pair(&State.SourceCounts, &Expected.SourceCounts), std::pair(&State.TypeCounts, &Expected.TypeCounts), std::pair(&State.TagCounts, &Expected.TagCounts)})
		{
			EXPECT_EQ(DescribeCounts(*Counts), DescribeCounts(*ExpectedCounts)) << Case.What;
		}
		TArray<FZellvaneEntryPtr> Picked;
		// Passing has one flag per library slot, so the shown list is read off the ready name
		// order without sorting the matches. It has to equal what the plain filter sorts afresh.
		ZellvaneBrowserFilter::PickInOrder(Library, Passing, Order.Get(Library), Picked);
		TArray<FZellvaneEntryPtr> Sorted;
		ZellvaneBrowserFilter::FilterEntries(Library, State, nullptr, Sorted);
		EXPECT_EQ(Names(Picked), Names(Sorted)) << Case.What;
		// The two cases added above carry no expected names; for them the agreement between the
		// two ways is the whole check.
		if (Case.Expected != nullptr)
		{
			EXPECT_EQ(Names(Picked), FString(Case.Expected)) << Case.What;
		}
	}
}

TEST_F(FFilterTest, NameOrderFollowsARenameInPlace)
{
	const TArray<FZellvaneEntryPtr> Library = MakeFixtureLibrary();
	FZellvaneNameOrder Order;
	TArray<bool> All;
	// Every slot is flagged, the null one too, which is why it turns up at the end of the list.
	All.Init(true, Library.Num());
	TArray<FZellvaneEntryPtr> Picked;
	ZellvaneBrowserFilter::PickInOrder(Library, All, Order.Get(Library), Picked);
	EXPECT_EQ(Names(Picked), FString(TEXT("Barrel, Crate, Fern, Oak, Pine, Rock2, Rock10, <null>")));
	// The array is const but the entries it points to are not. Renaming the first slot, Rock10,
	// moves it from seventh place to first, so a kept order has to notice changed names and not
	// just changed pointers.
	Library[0]->DisplayName = TEXT("Aspen");
	ZellvaneBrowserFilter::PickInOrder(Library, All, Order.Get(Library), Picked);
	EXPECT_EQ(Names(Picked), FString(TEXT("Aspen, Barrel, Crate, Fern, Oak, Pine, Rock2, <null>"))) << "the same entry objects, a new name: sorted again";
}
