/*
 * Checks which entries the browser's filter lets through and in what order they come out. Each
 * test fills a filter state, runs it over the fixture library or a few entries made on the spot,
 * and compares the joined names, so selection and sorting are tested together. The state also
 * carries the availability cache, which is why some tests reuse one state across calls and others
 * start with a fresh one.
 */
#include "FixtureLibrary.h"

#include "Misc/Timespan.h"

TEST_F(FFilterTest, FilterTableOverTheFixtureLibrary)
{
	const TArray<FZellvaneEntryPtr> Library = MakeFixtureLibrary();
	for (const FFilterCase& Case : MakeFilterCases())
	{
		// A new state for each case keeps one case's filters from reaching the next.
		FZellvaneFilterState State;
		State.SelectedCategory = TEXT("__ALL__");
		Case.Set(State);
		TArray<FZellvaneEntryPtr> Shown;
		ZellvaneBrowserFilter::FilterEntries(Library, State, nullptr, Shown);
		EXPECT_EQ(Names(Shown), FString(Case.Expected)) << Case.What;
	}
}

TEST_F(FFilterTest, RecentOnlyKeepsEntriesUsedInTheLastFourteenDays)
{
	TArray<FZellvaneEntryPtr> Library;
	const FDateTime Now = FDateTime::UtcNow();
	// The window has no upper end, so a use dated tomorrow still counts as recent. A date that
	// does not parse and an empty one are both dropped.
	const TPair<const TCHAR*, FString> Uses[] = {
		{TEXT("Yesterday"), (Now - FTimespan::FromDays(1.0)).ToIso8601()},
		{TEXT("Weeks ago"), (Now - FTimespan::FromDays(20.0)).ToIso8601()},
		{TEXT("Tomorrow"), (Now + FTimespan::FromDays(1.0)).ToIso8601()},
		{TEXT("Garbled"), TEXT("last tuesday")},
		{TEXT("Never"), TEXT("")},
	};
	for (const auto& Use : Uses)
	{
		FZellvaneEntryPtr Entry = MakeFixtureEntry({Use.Key, TEXT(""), {}, TEXT(""), TEXT(""), TEXT(""), false});
		Entry->LastUsedUtc = Use.Value;
		Library.Add(Entry);
	}
	FZellvaneFilterState State;
	State.bRecentOnly = true;
	TArray<FZellvaneEntryPtr> Shown;
	ZellvaneBrowserFilter::FilterEntries(Library, State, nullptr, Shown);
	EXPECT_EQ(Names(Shown), FString(TEXT("Tomorrow, Yesterday")));
}

TEST_F(FFilterTest, HideInProjectAsksTheProbeOncePerEntryAndRemembers)
{
	const TArray<FZellvaneEntryPtr> Library = MakeFixtureLibrary();
	int32 Asked = 0;
	const FZellvaneAvailabilityProbe Probe = [&Asked](const FZellvaneEntry& Entry)
	{
		++Asked;
		return Entry.DisplayName == TEXT("Oak") || Entry.DisplayName == TEXT("Fern");
	};
	FZellvaneFilterState State;
	State.bHideInProject = true;
	TArray<FZellvaneEntryPtr> Shown;
	ZellvaneBrowserFilter::FilterEntries(Library, State, Probe, Shown);
	EXPECT_EQ(Names(Shown), FString(TEXT("Barrel, Crate, Pine, Rock2, Rock10")));
	// The library holds eight slots, one of them null, so the probe is asked seven times; leaving
	// out Oak and Fern gives the five names above.
	EXPECT_EQ(Asked, 7);
	EXPECT_EQ(State.AvailabilityCache.Num(), 7);
	ZellvaneBrowserFilter::RecomputeFacetCounts(Library, State, Probe, {});
	EXPECT_EQ(Asked, 7) << "the recount reads the cache";

	// Without a manager nothing is in the project.
	FZellvaneFilterState Fresh;
	Fresh.bHideInProject = true;
	ZellvaneBrowserFilter::FilterEntries(Library, Fresh, nullptr, Shown);
	// Shown still held five entries from the first run, so seven rather than twelve also proves
	// that the output array is emptied first.
	EXPECT_EQ(Shown.Num(), 7);
}

TEST_F(FFilterTest, InProjectSearchKeyAsksTheProbeEveryRunWithoutTheCache)
{
	const TArray<FZellvaneEntryPtr> Library = MakeFixtureLibrary();
	int32 Asked = 0;
	const FZellvaneAvailabilityProbe Probe = [&Asked](const FZellvaneEntry& Entry)
	{
		++Asked;
		return Entry.DisplayName == TEXT("Oak");
	};
	FZellvaneFilterState State;
	State.SearchText = TEXT("已导入:是");
	TArray<FZellvaneEntryPtr> Shown;
	ZellvaneBrowserFilter::FilterEntries(Library, State, Probe, Shown);
	EXPECT_EQ(Names(Shown), FString(TEXT("Oak")));
	ZellvaneBrowserFilter::FilterEntries(Library, State, Probe, Shown);
	// Two runs over seven valid entries make 14 questions, because this search neither reads nor
	// fills the cache.
	EXPECT_EQ(Asked, 14);
	EXPECT_EQ(State.AvailabilityCache.Num(), 0);
}

TEST_F(FFilterTest, ActiveFilterCountLeavesOutCategorySearchAndTheUnwiredFlags)
{
	FZellvaneFilterState State;
	State.SelectedCategory = TEXT("Props");
	State.SearchText = TEXT("rock");
	State.bRecentOnly = true;
	State.bHideInProject = true;
	EXPECT_EQ(ZellvaneBrowserFilter::GetActiveFilterCount(State), 0);
	State.EngineVersionFilter = TEXT("5.3");
	State.SourceFilter = TEXT("Alpha");
	State.TagFilter = {TEXT("Rock"), TEXT("Tree")};
	State.TypeFilter = {TEXT("StaticMesh")};
	State.bFavoritesOnly = true;
	// One each for version, source, type and favorites, plus two for the tags, which count per
	// value: 1 + 1 + 1 + 1 + 2 = 6.
	EXPECT_EQ(ZellvaneBrowserFilter::GetActiveFilterCount(State), 6);
}

TEST_F(FFilterTest, EqualNamesAndNullEntriesSortSafely)
{
	TArray<FZellvaneEntryPtr> Entries;
	// Digits compare as numbers, so a1, A1, a01 and a001 tie on value and the spelling with fewer
	// leading zeros goes first. The order of a1 and A1 between themselves is left open.
	for (const TCHAR* Name : {TEXT("a01"), TEXT("a1b"), TEXT("a1"), TEXT("A1"), TEXT("a1c"), TEXT("a001")})
	{
		Entries.Add(MakeFixtureEntry({Name, TEXT(""), {}, TEXT(""), TEXT(""), TEXT(""), false}));
	}
	Entries.Insert(nullptr, 2);
	ZellvaneBrowserFilter::SortByName(Entries);
	ASSERT_EQ(Entries.Num(), 7);
	EXPECT_FALSE(Entries.Last().IsValid()) << "null entries go last";
	EXPECT_TRUE(Entries[2]->DisplayName == TEXT("a01")) << "after the two spellings of a1";
	EXPECT_EQ(Entries[3]->DisplayName, FString(TEXT("a001")));
	EXPECT_EQ(Entries[4]->DisplayName, FString(TEXT("a1b")));
	EXPECT_EQ(Entries[5]->DisplayName, FString(TEXT("a1c")));
}
