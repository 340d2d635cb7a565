#include "Browser/PanelTestSupport.h"
#include "FixtureLibrary.h"
#include "ZellvaneSubsystem.h"

#include <random>

// The prepared filter must give what the entry-by-entry filter gives: the same entries and every facet count
// with the same keys, spellings and order (the filter menu lists ties in map order).
namespace
{
	FString PreparedDescribe(const TMap<FString, int32>& Counts)
	{
		TArray<FString> Parts;
		for (const TPair<FString, int32>& Pair : Counts)
		{
			Parts.Add(FString::Printf(TEXT("%s=%d"), *Pair.Key, Pair.Value));
		}
		return FString::Join(Parts, TEXT(" "));
	}

	FString PreparedDescribe(const FZellvaneFilterState& State, const TArray<bool>& Passing)
	{
		TArray<FString> Flags;
		for (const bool bPasses : Passing)
		{
			Flags.Add(bPasses ? TEXT("1") : TEXT("0"));
		}
		return FString::Printf(TEXT("pass %s | cat %d: %s | ver %d: %s | src %d: %s | type: %s | tag: %s"), *FString::Join(Flags, TEXT("")),
			State.CategoryTotal, *PreparedDescribe(State.CategoryCounts), State.VersionTotal, *PreparedDescribe(State.VersionCounts), State.SourceTotal,
			*PreparedDescribe(State.SourceCounts), *PreparedDescribe(State.TypeCounts), *PreparedDescribe(State.TagCounts));
	}

	// The fixture library and entries that make the hard cases: spellings of one tag, source and class in
	// other letter case (the first met must name the count), free words that only follow in order across tags or
	// sit in the package path, the description or the version, and a second null entry.
	TArray<FZellvaneEntryPtr> MakePreparedLibrary()
	{
		TArray<FZellvaneEntryPtr> Library = MakeFixtureLibrary();
		const FFixtureEntry Extra[] = {
			{TEXT("SM_Chair_7"), TEXT("Set 1/Chair"), {TEXT("wood"), TEXT("类型:静态网格体"), TEXT("Tag007")}, TEXT("staticmesh"), TEXT("ALPHA"), TEXT("5.3.2"), true},
			{TEXT("SM_Chair_17"), TEXT("Set 1/Chair"), {TEXT("WOOD"), TEXT("面数:低")}, TEXT("StaticMesh"), TEXT("CityKit"), TEXT("5.2"), false},
			{TEXT("Table"), TEXT("uncategorized"), {TEXT("ch"), TEXT("air")}, TEXT("Blueprint"), TEXT("citykit"), TEXT("5.3.0"), false},
			{TEXT("Lamp"), TEXT("Set 2"), {TEXT("Tag007"), TEXT("体积:小")}, TEXT("Material"), TEXT(""), TEXT("(unknown)"), false},
		};
		for (const FFixtureEntry& Fields : Extra)
		{
			Library.Add(MakeFixtureEntry(Fields));
		}
		Library[8]->PrimaryPackage = TEXT("/Game/Props/SM_Chair_7");
		Library[9]->Description = TEXT("A chair for the harbour scene");
		Library.Add(nullptr);
		return Library;
	}

	TArray<FFilterCase> MakePreparedCases()
	{
		TArray<FFilterCase> Cases = MakeFilterCases();
		const FFilterCase Extra[] = {
			{"a word held in order across two tags", [](FZellvaneFilterState& S) { S.SearchText = TEXT("chair"); }, nullptr},
			{"a word only in the package path", [](FZellvaneFilterState& S) { S.SearchText = TEXT("game"); }, nullptr},
			{"a word only in the description", [](FZellvaneFilterState& S) { S.SearchText = TEXT("harbour"); }, nullptr},
			{"a word only in the version", [](FZellvaneFilterState& S) { S.SearchText = TEXT("5.2"); }, nullptr},
			{"two words, each in another field", [](FZellvaneFilterState& S) { S.SearchText = TEXT("wood SET"); }, nullptr},
			{"separators split words", [](FZellvaneFilterState& S) { S.SearchText = TEXT("sm_chair-7"); }, nullptr},
			{"letters in order with gaps", [](FZellvaneFilterState& S) { S.SearchText = TEXT("rk10"); }, nullptr},
			{"nothing holds it", [](FZellvaneFilterState& S) { S.SearchText = TEXT("zebra"); }, nullptr},
			{"key:value words", [](FZellvaneFilterState& S) { S.SearchText = TEXT("类型:静态 名称:chair"); }, nullptr},
			{"key:value beside a free word and a tag", [](FZellvaneFilterState& S) { S.SearchText = TEXT("分类:set chair"); S.TagFilter = {TEXT("wood")}; }, nullptr},
			{"favourite key", [](FZellvaneFilterState& S) { S.SearchText = TEXT("收藏:是"); }, nullptr},
			{"every facet at once with a word", [](FZellvaneFilterState& S)
				{
					S.SearchText = TEXT("ch");
					S.SourceFilter = TEXT("alpha");
					S.EngineVersionFilter = TEXT("5.3");
					S.TypeFilter = {TEXT("StaticMesh")};
					S.TagFilter = {TEXT("Wood")};
				}, nullptr},
			{"a category and favourites with a word", [](FZellvaneFilterState& S) { S.SelectedCategory = TEXT("Set 1"); S.bFavoritesOnly = true; S.SearchText = TEXT("c"); }, nullptr},
			{"no source with a word", [](FZellvaneFilterState& S) { S.SourceFilter = TEXT("__NONE__"); S.SearchText = TEXT("a"); }, nullptr},
			{"hide in project walks every entry", [](FZellvaneFilterState& S) { S.bHideInProject = true; S.SearchText = TEXT("chair"); }, nullptr},
		};
		for (const FFilterCase& Case : Extra)
		{
			Cases.Add(Case);
		}
		return Cases;
	}

	// Both filters over the library from the same state; the availability probe says the favourites are in the
	// project, and each side keeps its own availability cache.
	void ExpectSameAsEntryFilter(const TArray<FZellvaneEntryPtr>& Library, FZellvanePreparedEntries& Prepared, const FZellvaneFilterState& Start,
		const FString& What)
	{
		const FZellvaneAvailabilityProbe Probe = [](const FZellvaneEntry& Entry) { return Entry.bFavorite; };
		FZellvaneFilterState Expected = Start;
		TArray<bool> ExpectedPassing;
		ZellvaneBrowserFilter::FilterAndCount(Library, ZellvaneBrowserFilter::BuildQuery(Expected), Expected, Probe, {}, true, &ExpectedPassing);
		FZellvaneFilterState Actual = Start;
		TArray<bool> ActualPassing;
		ZellvaneBrowserFilter::FilterAndCountPrepared(Library, Prepared, ZellvaneBrowserFilter::BuildQuery(Actual), Actual, Probe, {}, ActualPassing);
		EXPECT_EQ(PreparedDescribe(Actual, ActualPassing), PreparedDescribe(Expected, ExpectedPassing)) << TCHAR_TO_UTF8(*What);
		EXPECT_EQ(Actual.AvailabilityCache.Num(), Expected.AvailabilityCache.Num()) << TCHAR_TO_UTF8(*What);
	}
}

class FPreparedFilterTest : public FFilterTest
{
};

// One prepared list serves the whole table, so that answers kept from earlier words are narrowed and reused
// across cases whose other filters differ.
TEST_F(FPreparedFilterTest, SameEntriesAndCountsAsTheEntryFilterOverTheTable)
{
	const TArray<FZellvaneEntryPtr> Library = MakePreparedLibrary();
	FZellvanePreparedEntries Prepared;
	for (const FFilterCase& Case : MakePreparedCases())
	{
		FZellvaneFilterState State;
		State.SelectedCategory = TEXT("__ALL__");
		Case.Set(State);
		ExpectSameAsEntryFilter(Library, Prepared, State, UTF8_TO_TCHAR(Case.What));
	}
}

// Typing a word, taking it back, typing another; an entry renamed and retagged between two keys (the panel
// prepares the entries again when the library announces it). Growing words narrow the last answer; words
// taken back reuse the answer they had.
TEST_F(FPreparedFilterTest, TypingOnDeletingBackAndAnEditBetweenKeys)
{
	TArray<FZellvaneEntryPtr> Library = MakePreparedLibrary();
	FZellvanePreparedEntries Prepared;
	FZellvaneFilterState State;
	State.SelectedCategory = TEXT("__ALL__");
	State.TagFilter = {TEXT("wood")};
	const TCHAR* const Keys[] = {TEXT("c"), TEXT("ch"), TEXT("cha"), TEXT("chai"), TEXT("chair"), TEXT("chair 7"), TEXT("chair 71"), TEXT("chair 7"),
		TEXT("chair"), TEXT("chai"), TEXT("c"), TEXT(""), TEXT("r"), TEXT("ro"), TEXT("roc"), TEXT("rock"), TEXT("rock1"), TEXT("rock10")};
	FString Before;
	for (const TCHAR* Key : Keys)
	{
		State.SearchText = Key;
		ExpectSameAsEntryFilter(Library, Prepared, State, FString::Printf(TEXT("typed \"%s\""), Key));
		const FString Now = Key;
		if (!Before.IsEmpty() && !Now.IsEmpty())
		{
			const bool bGrew = Now.StartsWith(Before, ESearchCase::CaseSensitive);
			const bool bShrank = Before.StartsWith(Now, ESearchCase::CaseSensitive);
			if (bGrew || bShrank)
			{
				EXPECT_TRUE(Prepared.LastLookupNarrowed()) << "from \"" << TCHAR_TO_UTF8(*Before) << "\" to \"" << TCHAR_TO_UTF8(Key) << "\"";
			}
		}
		Before = Now;
	}

	// Between two keys: an entry that did not hold the word now does, one that did no longer does.
	State.SearchText = TEXT("chai");
	ExpectSameAsEntryFilter(Library, Prepared, State, TEXT("before the edit"));
	Library[1]->DisplayName = TEXT("Chair Barrel");
	Library[1]->Tags.Add(TEXT("Wood"));
	Library[8]->DisplayName = TEXT("Stool");
	Library[8]->Category = TEXT("Set 1/Stool");
	Library[8]->PrimaryPackage.Reset();
	Prepared.Build(Library);
	State.SearchText = TEXT("chair");
	ExpectSameAsEntryFilter(Library, Prepared, State, TEXT("after the edit"));
	EXPECT_FALSE(Prepared.LastLookupNarrowed()) << "answers from before the edit are gone";
}

// A library change as the manager makes it (an entry saved in front, one edited and moved, one removed, one
// retagged and one made a favourite in place, each counting its change): the update makes anew exactly those,
// and filters, counts and orders as a whole build does.
TEST_F(FPreparedFilterTest, AnUpdateMakesAnewOnlyTheChangedEntriesAndGivesWhatABuildGives)
{
	TArray<FZellvaneEntryPtr> Library = MakePreparedLibrary();
	FZellvanePreparedEntries Prepared;
	Prepared.Build(Library);
	FZellvaneNameOrder Order;
	Order.GetWithPrepared(Library, Prepared);

	const FZellvaneEntryPtr Saved = MakeFixtureEntry({TEXT("Chair Saved"), TEXT("Set 1/Chair"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT("CityKit"), TEXT("5.3.2"), false});
	const FZellvaneEntryPtr Moved = Library[5];
	const FZellvaneEntryPtr Retagged = Library[9];
	const FZellvaneEntryPtr Starred = Library[2];
	Library.RemoveAt(5);
	Moved->DisplayName = TEXT("Aardvark Chair");
	Moved->MarkChanged();
	Library.Insert(Moved, 1);
	Library.Insert(Saved, 0);
	Library.RemoveAt(7);
	Retagged->Tags.Add(TEXT("Wood"));
	Retagged->MarkChanged();
	Starred->bFavorite = !Starred->bFavorite;
	Starred->MarkChanged();

	TArray<int32> FromPrevious;
	Prepared.Update(Library, &FromPrevious);
	ASSERT_EQ(FromPrevious.Num(), Library.Num());
	for (int32 Index = 0; Index < Library.Num(); ++Index)
	{
		const bool bChanged = Library[Index] == Saved || Library[Index] == Moved || Library[Index] == Retagged || Library[Index] == Starred;
		EXPECT_EQ(FromPrevious[Index] == INDEX_NONE, bChanged) << "entry " << Index;
	}
	for (const FFilterCase& Case : MakePreparedCases())
	{
		FZellvaneFilterState State;
		State.SelectedCategory = TEXT("__ALL__");
		Case.Set(State);
		ExpectSameAsEntryFilter(Library, Prepared, State, UTF8_TO_TCHAR(Case.What));
	}
	FZellvaneNameOrder Fresh;
	EXPECT_TRUE(Order.GetWithUpdate(Library, Prepared, FromPrevious) == Fresh.Get(Library));
}

// Names that tie keep the list's order: an order kept through updates stays the one a whole sort gives while
// entries come, go, move and are renamed among many equal names.
TEST_F(FPreparedFilterTest, AnOrderKeptThroughUpdatesEqualsAWholeSort)
{
	std::mt19937 Random(79);
	const TCHAR* const Names[] = {TEXT("Chair"), TEXT("chair"), TEXT("Chair 2"), TEXT("Chair 10"), TEXT("Lamp"), TEXT("")};
	const auto Make = [&Random, &Names]()
	{
		FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		Entry->DisplayName = Names[Random() % UE_ARRAY_COUNT(Names)];
		return Entry;
	};
	TArray<FZellvaneEntryPtr> Library;
	for (int32 Index = 0; Index < 300; ++Index)
	{
		Library.Add(Make());
	}
	FZellvanePreparedEntries Prepared;
	Prepared.Build(Library);
	FZellvaneNameOrder Order;
	Order.GetWithPrepared(Library, Prepared);
	for (int32 Round = 0; Round < 30; ++Round)
	{
		for (int32 Change = 0; Change < 3; ++Change)
		{
			const int32 At = (int32)(Random() % Library.Num());
			switch (Random() % 4)
			{
			case 0:
				Library.Insert(Make(), At);
				break;
			case 1:
				Library.RemoveAt(At);
				break;
			case 2:
			{
				const FZellvaneEntryPtr Entry = Library[At];
				Library.RemoveAt(At);
				Library.Insert(Entry, (int32)(Random() % (Library.Num() + 1)));
				break;
			}
			default:
				Library[At]->DisplayName = Names[Random() % UE_ARRAY_COUNT(Names)];
				Library[At]->MarkChanged();
				break;
			}
		}
		TArray<int32> FromPrevious;
		Prepared.Update(Library, &FromPrevious);
		FZellvaneNameOrder Fresh;
		ASSERT_TRUE(Order.GetWithUpdate(Library, Prepared, FromPrevious) == Fresh.Get(Library)) << "round " << Round;
	}
}

// Counts over the whole library (version and source options, the tag panel, the type cells) match a walk that
// adds each entry's value to a map, key spellings and order included.
TEST_F(FPreparedFilterTest, LibraryCountsMatchAWalkOverTheEntries)
{
	const TArray<FZellvaneEntryPtr> Library = MakePreparedLibrary();
	FZellvanePreparedEntries Prepared;
	Prepared.Build(Library);
	TMap<FString, int32> Walked[4];
	for (const FZellvaneEntryPtr& Entry : Library)
	{
		if (!Entry.IsValid())
		{
			continue;
		}
		++Walked[0].FindOrAdd(Entry->EngineVersion);
		++Walked[1].FindOrAdd(Entry->SourceProjectName);
		if (!Entry->PrimaryClass.IsEmpty())
		{
			++Walked[2].FindOrAdd(Entry->PrimaryClass);
		}
		for (const FString& Tag : Entry->Tags)
		{
			++Walked[3].FindOrAdd(Tag);
		}
	}
	const ZellvaneBrowserFilter::EPreparedField Fields[] = {ZellvaneBrowserFilter::EPreparedField::Version, ZellvaneBrowserFilter::EPreparedField::Source,
		ZellvaneBrowserFilter::EPreparedField::Class, ZellvaneBrowserFilter::EPreparedField::Tags};
	for (int32 Field = 0; Field < 4; ++Field)
	{
		TMap<FString, int32> Counted;
		ZellvaneBrowserFilter::CountPreparedField(Prepared, Fields[Field], Counted);
		EXPECT_EQ(PreparedDescribe(Counted), PreparedDescribe(Walked[Field])) << "field " << Field;
	}
}

// The panel: keystrokes reuse the prepared entries, an announced change is seen at the next key, and filter
// controls prepare again (an edit in place shows without an announcement).
class FPreparedPanelTest : public FZellvanePanelTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelTest::SetUp();
		FZellvaneSettings::Get().DefaultCategory = TEXT("未分类");
		OpenPanel(true);
		Panel->AllEntries = MakePreparedLibrary();
		Panel->FilterState = FZellvaneFilterState();
		Panel->FilterState.SelectedCategory = TEXT("__ALL__");
	}

	void ExpectReferenceShown(const char* What)
	{
		TArray<FZellvaneEntryPtr> Expected;
		FZellvaneFilterState State = Panel->FilterState;
		ZellvaneBrowserFilter::FilterEntries(Panel->AllEntries, State, ZellvaneBrowserFilter::MakeManagerProbe(), Expected);
		EXPECT_TRUE(Panel->FilteredEntries == Expected) << What;
		EXPECT_EQ(PreparedDescribe(Panel->FilterState.TagCounts), PreparedDescribe(State.TagCounts)) << What;
	}

	FScopedEngineVersionOverride Engine{FEngineVersion(5, 3, 2, 29314046, TEXT("++UE5+Release-5.3"))};
};

TEST_F(FPreparedPanelTest, KeystrokesSeeAnnouncedAndCountedEditsAndControlsSeeEveryEdit)
{
	for (const TCHAR* Key : {TEXT("c"), TEXT("ch"), TEXT("cha"), TEXT("chai")})
	{
		Panel->OnSearchTextChanged(FText::FromString(Key));
		ExpectReferenceShown(TCHAR_TO_UTF8(Key));
	}
	EXPECT_TRUE(Panel->ArePreparedEntriesCurrent());

	// An edit the library announces, between two keys (an entry changed in place counts its change, as every
	// write and metadata save does for it).
	Panel->AllEntries[1]->DisplayName = TEXT("Chair Barrel");
	Panel->AllEntries[1]->MarkChanged();
	FZellvaneManager::Get().OnLibraryChanged.Broadcast();
	EXPECT_FALSE(Panel->ArePreparedEntriesCurrent());
	Panel->OnSearchTextChanged(FText::FromString(TEXT("chair")));
	ExpectReferenceShown("the renamed entry after the announcement");
	EXPECT_TRUE(Panel->FilteredEntries.Contains(Panel->AllEntries[1]));

	// An edit in place the library counts (as every entry write does) but never announces: the next key sees it.
	Panel->AllEntries[2]->DisplayName = TEXT("Chair Lamp");
	Panel->AllEntries[2]->MarkChanged();
	FZellvaneManager::NoteLibraryChanged();
	EXPECT_FALSE(Panel->ArePreparedEntriesCurrent());
	Panel->OnSearchTextChanged(FText::FromString(TEXT("chair l")));
	ExpectReferenceShown("the renamed entry after a counted edit");
	EXPECT_TRUE(Panel->FilteredEntries.Contains(Panel->AllEntries[2]));

	// A favourite set in place and a control that filters: ApplyFilter prepares again.
	Panel->AllEntries[1]->bFavorite = true;
	Panel->AllEntries[1]->MarkChanged();
	Panel->FilterState.bFavoritesOnly = true;
	Panel->ApplyFilter();
	ExpectReferenceShown("favourites after an edit in place");
	EXPECT_TRUE(Panel->FilteredEntries.Contains(Panel->AllEntries[1]));

	// Other entry objects in the list are never filtered through the old preparation.
	Panel->FilterState.bFavoritesOnly = false;
	Panel->AllEntries = MakePreparedLibrary();
	Panel->OnSearchTextChanged(FText::FromString(TEXT("chair 1")));
	ExpectReferenceShown("a new entry list");
}
