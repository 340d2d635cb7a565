#include "FilterTestSupport.h"
#include "FixtureLibrary.h"
#include "ZellvaneTagPanelModel.h"

// A filter run followed through a library change (only the entries the change made anew or dropped looked at)
// must leave the shown list, its order and every facet count as a whole run over the changed library does, and
// the whole list's version and source counts as a walk gives them.
namespace
{
	// Keys with their spelling and counts; the order of a followed run's maps is not the walk's.
	FString FollowedDescribe(const TMap<FString, int32>& Counts)
	{
		TArray<FString> Parts;
		for (const TPair<FString, int32>& Pair : Counts)
		{
			Parts.Add(FString::Printf(TEXT("%s=%d"), *Pair.Key, Pair.Value));
		}
		Parts.Sort();
		return FString::Join(Parts, TEXT(" "));
	}

	FString FollowedDescribe(const FZellvaneFilterState& State)
	{
		return FString::Printf(TEXT("cat %d: %s | ver %d: %s | src %d: %s | type: %s | tag: %s"), State.CategoryTotal, *FollowedDescribe(State.CategoryCounts),
			State.VersionTotal, *FollowedDescribe(State.VersionCounts), State.SourceTotal, *FollowedDescribe(State.SourceCounts),
			*FollowedDescribe(State.TypeCounts), *FollowedDescribe(State.TagCounts));
	}

	// Names that tie ("Chair", "chair", "Chair 02" against "Chair 2"), the default category under three
	// spellings, versions of this minor and others, an entry without source and a null entry.
	TArray<FZellvaneEntryPtr> MakeFollowedLibrary()
	{
		const FFixtureEntry Fields[] = {
			{TEXT("Chair"), TEXT("Set 1/Chair"), {TEXT("wood"), TEXT("类型:静态网格体")}, TEXT("StaticMesh"), TEXT("CityKit"), TEXT("5.3.2"), true},
			{TEXT("Lamp"), TEXT("Set 2"), {TEXT("metal")}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.2.1"), false},
			{TEXT("chair"), TEXT("Set 1/Chair"), {TEXT("wood"), TEXT("red")}, TEXT("Blueprint"), TEXT("CityKit"), TEXT("5.3.0"), false},
			{TEXT("Chair 2"), TEXT(""), {TEXT("metal"), TEXT("类型:静态网格体")}, TEXT("StaticMesh"), TEXT(""), TEXT(""), false},
			{TEXT("Table"), TEXT("uncategorized"), {TEXT("wood")}, TEXT("Material"), TEXT("Alpha"), TEXT("5.4.0"), true},
			{TEXT("Chair 02"), TEXT("未分类"), {}, TEXT(""), TEXT("Harbour"), TEXT("5.3.2"), false},
			{TEXT("Rock10"), TEXT("Props/Rocks"), {TEXT("stone")}, TEXT("StaticMesh"), TEXT("Harbour"), TEXT("5.1"), false},
			{TEXT("Rock2"), TEXT("Props"), {TEXT("stone"), TEXT("red")}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.2"), false},
		};
		TArray<FZellvaneEntryPtr> Library;
		for (const FFixtureEntry& Entry : Fields)
		{
			Library.Add(MakeFixtureEntry(Entry));
		}
		Library.Insert(nullptr, 4);
		return Library;
	}

	FZellvaneEntryPtr Saved(const TCHAR* Name, const TCHAR* Tag)
	{
		return MakeFixtureEntry({Name, TEXT("Set 1/Chair"), {Tag}, TEXT("StaticMesh"), TEXT("CityKit"), TEXT("5.3.2"), false});
	}

	// An entry changed in place, as every write and metadata save counts it; bToFront as the manager puts an
	// entry it has just written first (newest first).
	void Edit(TArray<FZellvaneEntryPtr>& Library, int32 Index, bool bToFront, TFunction<void(FZellvaneEntry&)> Change)
	{
		const FZellvaneEntryPtr Entry = Library[Index];
		Change(*Entry);
		Entry->MarkChanged();
		if (bToFront)
		{
			Library.RemoveAt(Index);
			Library.Insert(Entry, 0);
		}
	}

	using FChangeStep = TFunction<void(TArray<FZellvaneEntryPtr>&)>;

	struct FChangeSequence
	{
		const char* What;
		TArray<FChangeStep> Steps;
	};

	TArray<FChangeSequence> MakeChangeSequences()
	{
		return {
			{"a save in front, then deleted again",
				{[](TArray<FZellvaneEntryPtr>& L) { L.Insert(Saved(TEXT("Chair"), TEXT("wood")), 0); }, [](TArray<FZellvaneEntryPtr>& L) { L.RemoveAt(0); }}},
			{"a tag added and a note written, each moving its entry first",
				{[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 6, true, [](FZellvaneEntry& E) { E.Tags.Add(TEXT("wood")); }); },
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 3, true, [](FZellvaneEntry& E) { E.Description = TEXT("a chair for the harbour"); }); }}},
			{"favourites toggled in place",
				{[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 1, false, [](FZellvaneEntry& E) { E.bFavorite = true; }); },
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 0, false, [](FZellvaneEntry& E) { E.bFavorite = false; }); }}},
			{"moved to another category, then back to the default one",
				{[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 7, true, [](FZellvaneEntry& E) { E.Category = TEXT("Moved/There"); }); },
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 0, true, [](FZellvaneEntry& E) { E.Category = TEXT(""); }); }}},
			{"renamed to names that tie with others, in front and further back",
				{[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 8, true, [](FZellvaneEntry& E) { E.DisplayName = TEXT("CHAIR"); }); },
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 2, false, [](FZellvaneEntry& E) { E.DisplayName = TEXT("Chair 002"); }); },
					[](TArray<FZellvaneEntryPtr>& L) { L.Add(Saved(TEXT("chair"), TEXT("red"))); }}},
			{"the version, source and class changed, an entry removed and a null one added",
				{[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 5, true, [](FZellvaneEntry& E) { E.EngineVersion = TEXT("5.2.0"); E.SourceProjectName = TEXT("Alpha"); }); },
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 2, false, [](FZellvaneEntry& E) { E.PrimaryClass = TEXT(""); }); },
					[](TArray<FZellvaneEntryPtr>& L)
					{
						L.RemoveAt(3);
						L.Insert(nullptr, 1);
					}}},
			// More changes than the change journal keeps: the update learns from each entry's count instead.
			{"an entry changed more often than the journal keeps, then once",
				{[](TArray<FZellvaneEntryPtr>& L)
					{
						for (int32 Change = 0; Change < 5000; ++Change)
						{
							L[2]->MarkChanged();
						}
						Edit(L, 2, true, [](FZellvaneEntry& E) { E.Tags.Add(TEXT("stone")); });
					},
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 3, false, [](FZellvaneEntry& E) { E.bFavorite = true; }); }}},
			{"two saves and a deletion at once, then a tag in another spelling",
				{[](TArray<FZellvaneEntryPtr>& L)
					{
						L.Insert(Saved(TEXT("Stool"), TEXT("stone")), 0);
						L.Insert(Saved(TEXT("Bench"), TEXT("metal")), 0);
						L.RemoveAt(6);
					},
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 4, true, [](FZellvaneEntry& E) { E.Tags.Add(TEXT("WOOD")); }); },
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 0, false, [](FZellvaneEntry& E) { E.Tags.Remove(TEXT("WOOD")); }); }}},
		};
	}

	TArray<FFilterCase> MakeFollowedCases()
	{
		return {
			{"no filter", [](FZellvaneFilterState&) {}, nullptr},
			{"a category", [](FZellvaneFilterState& S) { S.SelectedCategory = TEXT("Set 1"); }, nullptr},
			{"the default category", [](FZellvaneFilterState& S) { S.SelectedCategory = TEXT("未分类"); }, nullptr},
			{"a word", [](FZellvaneFilterState& S) { S.SearchText = TEXT("chair"); }, nullptr},
			{"key:value words and a tag", [](FZellvaneFilterState& S) { S.SearchText = TEXT("类型:静态"); S.TagFilter = {TEXT("wood")}; }, nullptr},
			{"every facet at once", [](FZellvaneFilterState& S)
				{
					S.SourceFilter = TEXT("citykit");
					S.EngineVersionFilter = TEXT("5.3");
					S.TypeFilter = {TEXT("StaticMesh")};
					S.TagFilter = {TEXT("wood")};
				}, nullptr},
			{"versions of another minor, no source, favourites",
				[](FZellvaneFilterState& S)
				{
					S.EngineVersionFilter = TEXT("__MISMATCH__");
					S.SourceFilter = TEXT("__NONE__");
					S.bFavoritesOnly = true;
				}, nullptr},
			{"hide in project (not followed)", [](FZellvaneFilterState& S) { S.bHideInProject = true; }, nullptr},
		};
	}

	// A whole run over the prepared entries, kept for the next update, and its shown list by the name order.
	void RunWhole(const TArray<FZellvaneEntryPtr>& Library, FZellvanePreparedEntries& Prepared, FZellvaneFilterState& State,
		const FZellvaneAvailabilityProbe& Probe, FZellvaneKeptFilterRun& Kept, TArray<FZellvaneEntryPtr>& Shown)
	{
		TArray<bool> Passing;
		ZellvaneBrowserFilter::FilterAndCountPrepared(Library, Prepared, ZellvaneBrowserFilter::BuildQuery(State), State, Probe, {}, Passing, &Kept);
		FZellvaneNameOrder Order;
		ZellvaneBrowserFilter::PickInOrder(Library, Passing, Order.GetWithPrepared(Library, Prepared), Shown);
	}

	FString KeptLibraryCounts(const FZellvanePreparedEntries& Prepared)
	{
		TMap<FString, int32> Versions;
		TMap<FString, int32> Sources;
		const bool bVersions = Prepared.AddKeptCounts(FZellvanePreparedEntries::EKeptField::Version, Versions);
		const bool bSources = Prepared.AddKeptCounts(FZellvanePreparedEntries::EKeptField::Source, Sources);
		return FString::Printf(TEXT("%d %s | %d %s"), bVersions ? 1 : 0, *FollowedDescribe(Versions), bSources ? 1 : 0, *FollowedDescribe(Sources));
	}

	FString WalkedLibraryCounts(const TArray<FZellvaneEntryPtr>& Library)
	{
		TMap<FString, int32> Versions;
		TMap<FString, int32> Sources;
		for (const FZellvaneEntryPtr& Entry : Library)
		{
			if (Entry.IsValid())
			{
				++Versions.FindOrAdd(Entry->EngineVersion);
				++Sources.FindOrAdd(Entry->SourceProjectName);
			}
		}
		return FString::Printf(TEXT("1 %s | 1 %s"), *FollowedDescribe(Versions), *FollowedDescribe(Sources));
	}
}

class FFollowedFilterTest : public FFilterTest
{
};

// Every case of the filter table through every sequence of changes: after each change the run is followed where
// it can be (else run whole, as the panel does) and compared with the entry-by-entry filter over the library.
TEST_F(FFollowedFilterTest, AFollowedRunShowsAndCountsWhatAWholeRunDoesAfterEachChange)
{
	// The favourites are in the project.
	const FZellvaneAvailabilityProbe Probe = [](const FZellvaneEntry& Entry) { return Entry.bFavorite; };
	int32 Followed = 0;
	int32 Steps = 0;
	for (const FFilterCase& Case : MakeFollowedCases())
	{
		for (const FChangeSequence& Sequence : MakeChangeSequences())
		{
			FZellvaneFilterState Start;
			Start.SelectedCategory = TEXT("__ALL__");
			Case.Set(Start);
			TArray<FZellvaneEntryPtr> Library = MakeFollowedLibrary();
			FZellvanePreparedEntries Prepared;
			FZellvaneKeptFilterRun Kept;
			TArray<FZellvaneEntryPtr> Shown;
			FZellvaneFilterState State = Start;
			RunWhole(Library, Prepared, State, Probe, Kept, Shown);
			for (int32 Step = 0; Step < Sequence.Steps.Num(); ++Step)
			{
				const std::string What = std::string(Case.What) + " / " + Sequence.What + " / step " + std::to_string(Step);
				Sequence.Steps[Step](Library);
				TArray<int32> FromPrevious;
				Prepared.Update(Library, &FromPrevious);
				State.AvailabilityCache.Empty();
				TArray<const FZellvaneEntry*> Left;
				TArray<int32> Joined;
				++Steps;
				if (ZellvaneBrowserFilter::RefilterUpdatedPrepared(Library, Prepared, FromPrevious, ZellvaneBrowserFilter::BuildQuery(State), State, Probe, {},
						Kept, Left, Joined))
				{
					++Followed;
					ZellvaneBrowserFilter::FollowInNameOrder(Shown, Left, Library, Joined);
				}
				else
				{
					RunWhole(Library, Prepared, State, Probe, Kept, Shown);
				}
				FZellvaneFilterState Expected = Start;
				TArray<FZellvaneEntryPtr> ExpectedShown;
				ZellvaneBrowserFilter::FilterEntries(Library, Expected, Probe, ExpectedShown);
				ZellvaneBrowserFilter::FilterAndCount(Library, ZellvaneBrowserFilter::BuildQuery(Expected), Expected, Probe, {}, true, nullptr);
				EXPECT_TRUE(Shown == ExpectedShown) << What << ": " << TCHAR_TO_UTF8(*Names(Shown)) << " against " << TCHAR_TO_UTF8(*Names(ExpectedShown));
				EXPECT_EQ(FollowedDescribe(State), FollowedDescribe(Expected)) << What;
				EXPECT_EQ(KeptLibraryCounts(Prepared), WalkedLibraryCounts(Library)) << What;
			}
		}
	}
	// Every case but the one asking the project follows every change but the spelling's: the table must not
	// pass by running whole throughout.
	EXPECT_GE(Followed, Steps * 3 / 4) << Followed << " of " << Steps << " steps followed";
}

namespace
{
	FString FollowedDescribe(const TArray<TSharedPtr<FString>>& Options)
	{
		TArray<FString> Texts;
		for (const TSharedPtr<FString>& Option : Options)
		{
			Texts.Add(Option.IsValid() ? *Option : FString(TEXT("<null>")));
		}
		return FString::Join(Texts, TEXT(", "));
	}

	// The whole list's class and tag counts as the panel reads them (kept with the prepared entries, else counted
	// over them), and the tag panel's options made of the tag counts. OutKept counts the fields read as kept.
	FString KeptClassAndTagCounts(const FZellvanePreparedEntries& Prepared, int32& OutKept)
	{
		TMap<FString, int32> Classes;
		TMap<FString, int32> Tags;
		const TPair<FZellvanePreparedEntries::EKeptField, ZellvaneBrowserFilter::EPreparedField> Fields[] = {
			{FZellvanePreparedEntries::EKeptField::Class, ZellvaneBrowserFilter::EPreparedField::Class},
			{FZellvanePreparedEntries::EKeptField::Tags, ZellvaneBrowserFilter::EPreparedField::Tags}};
		for (const auto& Field : Fields)
		{
			TMap<FString, int32>& Counts = Field.Key == FZellvanePreparedEntries::EKeptField::Class ? Classes : Tags;
			if (Prepared.AddKeptCounts(Field.Key, Counts))
			{
				++OutKept;
			}
			else
			{
				ZellvaneBrowserFilter::CountPreparedField(Prepared, Field.Value, Counts);
			}
		}
		return FString::Printf(TEXT("classes: %s | tags: %s | options: %s"), *FollowedDescribe(Classes), *FollowedDescribe(Tags),
			*FollowedDescribe(ZellvaneTagPanel::CollectTagOptionsFromCounts(Tags)));
	}

	// The same from a walk over the entries in list order, as the manager counts tags.
	FString WalkedClassAndTagCounts(const TArray<FZellvaneEntryPtr>& Library)
	{
		TMap<FString, int32> Classes;
		TMap<FString, int32> Tags;
		for (const FZellvaneEntryPtr& Entry : Library)
		{
			if (!Entry.IsValid())
			{
				continue;
			}
			if (!Entry->PrimaryClass.IsEmpty())
			{
				++Classes.FindOrAdd(Entry->PrimaryClass);
			}
			for (const FString& Tag : Entry->Tags)
			{
				++Tags.FindOrAdd(Tag);
			}
		}
		return FString::Printf(TEXT("classes: %s | tags: %s | options: %s"), *FollowedDescribe(Classes), *FollowedDescribe(Tags),
			*FollowedDescribe(ZellvaneTagPanel::CollectTagOptions(Library)));
	}

	// Tag edits as the tag panel and the details make them: renamed across the library, deleted, a spelling that
	// trims to another's, a tag twice on one entry, a class given and taken.
	TArray<FChangeSequence> MakeTagChangeSequences()
	{
		const auto RenameTag = [](TArray<FZellvaneEntryPtr>& L, const TCHAR* From, const TCHAR* To)
		{
			for (int32 Index = 0; Index < L.Num(); ++Index)
			{
				if (L[Index].IsValid() && L[Index]->Tags.Contains(From))
				{
					Edit(L, Index, false, [From, To](FZellvaneEntry& E) { E.Tags[E.Tags.IndexOfByKey(From)] = To; });
				}
			}
		};
		return {
			{"a tag renamed on every entry, then renamed back",
				{[RenameTag](TArray<FZellvaneEntryPtr>& L) { RenameTag(L, TEXT("wood"), TEXT("timber")); },
					[RenameTag](TArray<FZellvaneEntryPtr>& L) { RenameTag(L, TEXT("timber"), TEXT("wood")); }}},
			{"a tag deleted from every entry",
				{[](TArray<FZellvaneEntryPtr>& L)
					{
						for (int32 Index = 0; Index < L.Num(); ++Index)
						{
							if (L[Index].IsValid() && L[Index]->Tags.Contains(TEXT("red")))
							{
								Edit(L, Index, false, [](FZellvaneEntry& E) { E.Tags.Remove(TEXT("red")); });
							}
						}
					}}},
			{"a spelling with spaces that the tag lists trim to another, then gone again",
				{[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 0, true, [](FZellvaneEntry& E) { E.Tags.Add(TEXT(" Red ")); }); },
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 0, false, [](FZellvaneEntry& E) { E.Tags.Remove(TEXT(" Red ")); }); }}},
			{"a tag twice on one entry, a class taken away and given",
				{[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 1, false, [](FZellvaneEntry& E) { E.Tags.Add(TEXT("metal")); }); },
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 0, true, [](FZellvaneEntry& E) { E.PrimaryClass = TEXT(""); }); },
					[](TArray<FZellvaneEntryPtr>& L) { Edit(L, 5, false, [](FZellvaneEntry& E) { E.PrimaryClass = TEXT("Texture2D"); }); }}},
			{"a class in another spelling, then the first one gone",
				{[](TArray<FZellvaneEntryPtr>& L) { L.Insert(MakeFixtureEntry({TEXT("Sofa"), TEXT("Set 2"), {}, TEXT("staticmesh"), TEXT(""), TEXT(""), false}), 0); },
					[](TArray<FZellvaneEntryPtr>& L)
					{
						for (int32 Index = L.Num() - 1; Index > 0; --Index)
						{
							if (L[Index].IsValid() && L[Index]->PrimaryClass.Equals(TEXT("StaticMesh"), ESearchCase::CaseSensitive))
							{
								L.RemoveAt(Index);
							}
						}
					}}},
		};
	}
}

// The library's class and tag counts kept through every change (saves, deletions, tag edits, renames, moves, the
// journal overrun) read as a walk over the changed library counts them, spelling and the tag panel's options
// included; where two spellings make the kept counts unfit, the prepared entries are counted instead.
TEST_F(FFollowedFilterTest, KeptClassAndTagCountsAreAWalksAfterEachChange)
{
	TArray<FChangeSequence> Sequences = MakeChangeSequences();
	Sequences.Append(MakeTagChangeSequences());
	int32 Kept = 0;
	int32 Fields = 0;
	for (const FChangeSequence& Sequence : Sequences)
	{
		TArray<FZellvaneEntryPtr> Library = MakeFollowedLibrary();
		FZellvanePreparedEntries Prepared;
		Prepared.Build(Library);
		// Compared with letter case: which spelling a key keeps is what the counts may get wrong.
		const auto ExpectSame = [](const FString& Read, const FString& Walked, const std::string& What)
		{ EXPECT_TRUE(Read.Equals(Walked, ESearchCase::CaseSensitive)) << What << "\n read:   " << TCHAR_TO_UTF8(*Read) << "\n walked: " << TCHAR_TO_UTF8(*Walked); };
		int32 KeptAtBuild = 0;
		ExpectSame(KeptClassAndTagCounts(Prepared, KeptAtBuild), WalkedClassAndTagCounts(Library), std::string(Sequence.What) + " / built");
		for (int32 Step = 0; Step < Sequence.Steps.Num(); ++Step)
		{
			Sequence.Steps[Step](Library);
			Prepared.Update(Library);
			Fields += 2;
			ExpectSame(KeptClassAndTagCounts(Prepared, Kept), WalkedClassAndTagCounts(Library), std::string(Sequence.What) + " / step " + std::to_string(Step));
		}
	}
	// The spellings that make them unfit are a few steps: the table must not pass by counting throughout.
	EXPECT_GE(Kept, Fields * 3 / 4) << Kept << " of " << Fields << " counts read as kept";
}
