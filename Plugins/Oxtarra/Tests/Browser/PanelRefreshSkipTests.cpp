#include "PanelLibraryTestSupport.h"

#include "HAL/FileManager.h"

#include <functional>

// A change notification's refresh skips the rebuild while the library's change count, its root and the panel's own
// inputs are those of the last rebuild. These tests edit the library through each kind of path after a refresh
// and check that the next notification refresh shows the edit exactly as a panel built afresh does.
namespace
{
	const TCHAR* const SkipRebuildLine = TEXT("[perf]   collect entries");
	const TCHAR* const SkipChairId = TEXT("AAAAAAAA000000000000000000000001");
	const TCHAR* const SkipLampId = TEXT("AAAAAAAA000000000000000000000002");
	const TCHAR* const SkipRockId = TEXT("AAAAAAAA000000000000000000000003");
	const TCHAR* const SkipDoorId = TEXT("AAAAAAAA000000000000000000000004");

	template <typename ValueType>
	void AppendSortedCounts(FString& Out, const TCHAR* Label, const TMap<FString, ValueType>& Map)
	{
		TArray<FString> Lines;
		for (const auto& Pair : Map)
		{
			Lines.Add(FString::Printf(TEXT("%s=%d"), *Pair.Key, (int32)Pair.Value));
		}
		Lines.Sort();
		Out += FString::Printf(TEXT("\n%s: "), Label) + FString::Join(Lines, TEXT(", "));
	}

	void AppendOptionTexts(FString& Out, const TCHAR* Label, const TArray<TSharedPtr<FString>>& Options)
	{
		Out += FString::Printf(TEXT("\n%s:"), Label);
		for (const TSharedPtr<FString>& Option : Options)
		{
			Out += TEXT(" ") + (Option.IsValid() ? *Option : FString(TEXT("<null>")));
		}
	}

	// Everything the panel derives from the library: the wall, the category keys, the facet counts, the options.
	FString DescribePanelDerived(const SZellvaneBrowser& Panel)
	{
		FString Out = TEXT("wall:");
		for (const FZellvaneEntryPtr& Entry : Panel.FilteredEntries)
		{
			Out += TEXT(" ") + Entry->DisplayName;
		}
		Out += TEXT("\ncategories:");
		for (const TPair<FString, int32>& Pair : Panel.CategoryKeyCounts)
		{
			Out += FString::Printf(TEXT(" %s=%d"), *Pair.Key, Pair.Value);
		}
		AppendSortedCounts(Out, TEXT("category counts"), Panel.FilterState.CategoryCounts);
		AppendSortedCounts(Out, TEXT("tag counts"), Panel.FilterState.TagCounts);
		AppendSortedCounts(Out, TEXT("version counts"), Panel.FilterState.VersionCounts);
		AppendSortedCounts(Out, TEXT("source counts"), Panel.FilterState.SourceCounts);
		AppendOptionTexts(Out, TEXT("versions"), Panel.EngineVersionOptions);
		AppendOptionTexts(Out, TEXT("sources"), Panel.SourceOptions);
		AppendOptionTexts(Out, TEXT("tags"), Panel.AllTagItems);
		return Out;
	}

	struct FPanelEditPath
	{
		const char* Name;
		// Panel inputs the edit shows through (a filter that it makes an entry pass or fail).
		std::function<void(FZellvaneFilterState&)> Setup;
		std::function<bool()> Edit;
	};
}

class FZellvanePanelRefreshSkipTest : public FZellvanePanelLibraryTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelLibraryTest::SetUp();
		for (const TPair<const TCHAR*, const TCHAR*> Each : {TPair<const TCHAR*, const TCHAR*>(TEXT("Chair"), SkipChairId),
				 TPair<const TCHAR*, const TCHAR*>(TEXT("Lamp"), SkipLampId), TPair<const TCHAR*, const TCHAR*>(TEXT("Rock"), SkipRockId)})
		{
			FZellvaneEntry Entry = WriteEntry(Each.Key, Each.Value);
			Entry.Tags = {TEXT("wood")};
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
		}
		FZellvaneManager::Get().RefreshLibrary();
	}

	static TSharedRef<SZellvaneBrowser> MakePanel(const std::function<void(FZellvaneFilterState&)>& Setup)
	{
		const TSharedRef<SZellvaneBrowser> Made = SNew(SZellvaneBrowser).bNextLayout(true);
		if (Setup)
		{
			Setup(Made->FilterState);
		}
		Made->RefreshFromLibrary();
		return Made;
	}

	static FZellvaneEntryPtr Find(const TCHAR* Id) { return FZellvaneManager::Get().FindEntryById(Id); }
};

TEST_F(FZellvanePanelRefreshSkipTest, AnEditThroughEachPathShowsInTheNextNotificationRefresh)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString OtherLibrary = FPaths::Combine(RootDir, TEXT("Other"));
	const FPanelEditPath Paths[] = {
		{"favourite", [](FZellvaneFilterState& State) { State.bFavoritesOnly = true; }, [&]() { return Manager.ToggleFavorite(*Find(SkipChairId)); }},
		{"renamed", [](FZellvaneFilterState& State) { State.SearchText = TEXT("Stool"); }, [&]() { return Manager.RenameEntry(*Find(SkipChairId), TEXT("Stool")); }},
		{"moved to another category", nullptr, [&]() { return Manager.MoveEntryToCategory(*Find(SkipLampId), TEXT("Lights")); }},
		// As the details pane does it: the fields first, then the save, which the changed file refuses.
		{"details edit refused, the file changed on disk", nullptr, [&]()
		{
			const FZellvaneEntryPtr Lamp = Find(SkipLampId);
			const FString Json = FPaths::Combine(Manager.GetEntryFolder(*Lamp), TEXT("entry.json"));
			IFileManager::Get().SetTimeStamp(*Json, IFileManager::Get().GetTimeStamp(*Json) + FTimespan::FromSeconds(30.0));
			Lamp->Tags.Add(TEXT("brass"));
			return !Manager.SaveEntryMetadata(*Lamp);
		}},
		{"tag renamed", nullptr, [&]() { return Manager.RenameTag(TEXT("wood"), TEXT("oak")) >= 2; }},
		{"deleted", nullptr, [&]() { return Manager.DeleteEntry(*Find(SkipRockId)); }},
		{"rescan finds an entry written elsewhere", nullptr, [&]()
		{
			const FString Folder = Manager.MakeEntryFolderPath(TEXT("Props"), TEXT("Door"), SkipDoorId);
			WriteText(FPaths::Combine(Folder, TEXT("entry.json")), FString::Printf(TEXT("{\"Id\": \"%s\", \"DisplayName\": \"Door\", \"Category\": \"Doors\"}"), SkipDoorId));
			Manager.RefreshLibrary();
			return Find(SkipDoorId).IsValid();
		}},
		{"library switched", nullptr, [&]()
		{
			Manager.AddLibrary(TEXT("Other"), OtherLibrary);
			return Manager.SetActiveLibrary(TEXT("Other")) && Manager.GetEntries().Num() == 0;
		}},
	};
	for (const FPanelEditPath& Path : Paths)
	{
		const TSharedRef<SZellvaneBrowser> Shown = MakePanel(Path.Setup);
		const FString Before = DescribePanelDerived(*Shown);
		ASSERT_TRUE(Path.Edit()) << Path.Name << ": the edit did not happen";
		// The refresh the notification queued, run at once: the pending one stays queued and is not pumped.
		FLogCapture Log;
		Shown->RefreshFromLibraryIfChanged();
		EXPECT_EQ(Log.Count(SkipRebuildLine), 1) << Path.Name << ": the refresh after the edit rebuilt";
		const FString Fresh = DescribePanelDerived(*MakePanel(Path.Setup));
		EXPECT_NE(Before, Fresh) << Path.Name << ": the edit changes what the panel shows";
		EXPECT_EQ(DescribePanelDerived(*Shown), Fresh) << Path.Name;
	}
}

TEST_F(FZellvanePanelRefreshSkipTest, AnUnchangedLibraryIsNotRebuiltUntilThePanelsOwnInputsChange)
{
	const TSharedRef<SZellvaneBrowser> Panel = OpenPanel(true);
	FTestFrames::Pump(2);
	FLogCapture Log;
	Panel->RefreshFromLibraryIfChanged();
	FZellvaneManager::Get().GetEntries();
	FZellvaneManager::Get().ComputeTagCounts();
	Panel->RefreshFromLibraryIfChanged();
	EXPECT_EQ(Log.Count(SkipRebuildLine), 0) << "nothing changed since the panel's last rebuild";
	EXPECT_EQ(Panel->FilteredEntries.Num(), 3);

	// Set without the handler that would filter at once: the refresh must not take the old lists as current.
	Panel->FilterState.SearchText = TEXT("Lamp");
	Panel->RefreshFromLibraryIfChanged();
	EXPECT_EQ(Log.Count(SkipRebuildLine), 1);
	ASSERT_EQ(Panel->FilteredEntries.Num(), 1);
	EXPECT_EQ(Panel->FilteredEntries[0]->Id, SkipLampId);
	Panel->CategorySearchText = TEXT("Pro");
	Panel->RefreshFromLibraryIfChanged();
	EXPECT_EQ(Log.Count(SkipRebuildLine), 2);
	Panel->RefreshFromLibraryIfChanged();
	EXPECT_EQ(Log.Count(SkipRebuildLine), 2);
	FZellvaneSettings::Get().DefaultCategory = TEXT("Misc");
	Panel->RefreshFromLibraryIfChanged();
	EXPECT_EQ(Log.Count(SkipRebuildLine), 3) << "the default category shapes the category tree";
}

// Panels under several filters, each refreshed after every edit of a sequence as its notification refreshes it
// (a refresh follows a change of a few entries rather than filtering every entry again): after each edit each
// shows what a panel built afresh under the same filter shows.
TEST_F(FZellvanePanelRefreshSkipTest, PanelsFollowedThroughASequenceOfEditsShowWhatFreshPanelsShow)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const std::function<void(FZellvaneFilterState&)> Filters[] = {
		nullptr,
		[](FZellvaneFilterState& State) { State.TagFilter = {TEXT("wood")}; },
		[](FZellvaneFilterState& State) { State.SearchText = TEXT("a"); },
		[](FZellvaneFilterState& State) { State.SelectedCategory = TEXT("Lights"); },
		[](FZellvaneFilterState& State) { State.bFavoritesOnly = true; },
	};
	const FPanelEditPath Edits[] = {
		{"favourite", nullptr, [&]() { return Manager.ToggleFavorite(*Find(SkipChairId)); }},
		{"tag added", nullptr, [&]()
		{
			const FZellvaneEntryPtr Lamp = Find(SkipLampId);
			Lamp->Tags.Add(TEXT("brass"));
			return Manager.SaveEntryMetadata(*Lamp);
		}},
		{"moved to another category", nullptr, [&]() { return Manager.MoveEntryToCategory(*Find(SkipLampId), TEXT("Lights")); }},
		{"note", nullptr, [&]()
		{
			const FZellvaneEntryPtr Rock = Find(SkipRockId);
			Rock->Description = TEXT("a rock for the harbour");
			return Manager.SaveEntryMetadata(*Rock);
		}},
		{"renamed to a name another entry has", nullptr, [&]() { return Manager.RenameEntry(*Find(SkipRockId), TEXT("CHAIR")); }},
		{"tag taken off", nullptr, [&]()
		{
			const FZellvaneEntryPtr Chair = Find(SkipChairId);
			Chair->Tags.Remove(TEXT("wood"));
			return Manager.SaveEntryMetadata(*Chair);
		}},
		{"favourite again", nullptr, [&]() { return Manager.ToggleFavorite(*Find(SkipRockId)); }},
		{"tag renamed across the library", nullptr, [&]() { return Manager.RenameTag(TEXT("wood"), TEXT("oak")) == 2; }},
		// Refreshed by hand: a class, and a category and a tag other entries have in another spelling.
		{"a rescan finds an entry written elsewhere", nullptr, [&]()
		{
			const FString Folder = Manager.MakeEntryFolderPath(TEXT("Lights"), TEXT("Door"), SkipDoorId);
			WriteText(FPaths::Combine(Folder, TEXT("entry.json")), FString::Printf(TEXT("{\"Id\": \"%s\", \"DisplayName\": \"Door\", \"Category\": \"lights\", ")
				TEXT("\"PrimaryClass\": \"StaticMesh\", \"Tags\": [\"oak\", \"Brass\"]}"), SkipDoorId));
			Manager.RefreshLibrary();
			return Find(SkipDoorId).IsValid();
		}},
		{"tag deleted in both spellings", nullptr, [&]() { return Manager.DeleteTag(TEXT("brass")) == 2; }},
		{"moved back", nullptr, [&]() { return Manager.MoveEntryToCategory(*Find(SkipLampId), TEXT("Props")); }},
		{"deleted", nullptr, [&]() { return Manager.DeleteEntry(*Find(SkipChairId)); }},
	};
	// The library's tag, class and category counts as a walk over the entries gives them.
	const auto WalkedCounts = [&Manager]()
	{
		TMap<FString, int32> Classes;
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			if (Entry.IsValid() && !Entry->PrimaryClass.IsEmpty())
			{
				++Classes.FindOrAdd(Entry->PrimaryClass);
			}
		}
		FString Out;
		AppendSortedCounts(Out, TEXT("library tags"), Manager.ComputeTagCounts());
		AppendSortedCounts(Out, TEXT("library classes"), Classes);
		// A panel whose prepared entries are not current counts the categories by a walk over its entries.
		const TSharedRef<SZellvaneBrowser> Walked = MakePanel(nullptr);
		++Walked->LibraryChangeSerial;
		Walked->RebuildCategoryTree();
		Out += TEXT("\ncategories:");
		for (const TPair<FString, int32>& Pair : Walked->CategoryKeyCounts)
		{
			Out += FString::Printf(TEXT(" %s=%d"), *Pair.Key, Pair.Value);
		}
		return Out;
	};
	const auto PanelCounts = [](const SZellvaneBrowser& Panel)
	{
		FString Out;
		AppendSortedCounts(Out, TEXT("library tags"), Panel.CountLibraryTags());
		AppendSortedCounts(Out, TEXT("library classes"), Panel.CountLibraryClasses());
		Out += TEXT("\ncategories:");
		for (const TPair<FString, int32>& Pair : Panel.CategoryKeyCounts)
		{
			Out += FString::Printf(TEXT(" %s=%d"), *Pair.Key, Pair.Value);
		}
		return Out;
	};
	TArray<TSharedRef<SZellvaneBrowser>> Panels;
	for (const auto& Filter : Filters)
	{
		Panels.Add(MakePanel(Filter));
	}
	for (int32 Step = 0; Step < UE_ARRAY_COUNT(Edits); ++Step)
	{
		const FPanelEditPath& Edit = Edits[Step];
		ASSERT_TRUE(Edit.Edit()) << Edit.Name << ": the edit did not happen";
		for (int32 Index = 0; Index < Panels.Num(); ++Index)
		{
			Panels[Index]->RefreshFromLibraryIfChanged();
			// A tag renamed or deleted is renamed or dropped in the tag filter too.
			const TSet<FString> TagFilter = Panels[Index]->FilterState.TagFilter;
			const FString Fresh = DescribePanelDerived(*MakePanel([&](FZellvaneFilterState& State) {
				if (Filters[Index])
				{
					Filters[Index](State);
				}
				State.TagFilter = TagFilter;
			}));
			EXPECT_EQ(DescribePanelDerived(*Panels[Index]), Fresh) << Edit.Name << ", filter " << Index << "\n followed: " << TCHAR_TO_UTF8(*DescribePanelDerived(*Panels[Index]))
				<< "\n fresh: " << TCHAR_TO_UTF8(*Fresh);
			EXPECT_TRUE(Panels[Index]->DisplayedEntries == Panels[Index]->FilteredEntries) << Edit.Name << ", filter " << Index;
			// With letter case and the categories' order: each key keeps the spelling first met in the library's order.
			EXPECT_TRUE(PanelCounts(*Panels[Index]).Equals(WalkedCounts(), ESearchCase::CaseSensitive))
				<< Edit.Name << ", filter " << Index << ": " << TCHAR_TO_UTF8(*PanelCounts(*Panels[Index])) << " against " << TCHAR_TO_UTF8(*WalkedCounts());
		}
		// A keystroke after every second edit: its whole run takes the name order on from before the refreshes.
		if (Step % 2 == 1)
		{
			Panels[0]->OnSearchTextChanged(FText::GetEmpty());
			EXPECT_EQ(DescribePanelDerived(*Panels[0]), DescribePanelDerived(*MakePanel(Filters[0]))) << Edit.Name << ", then a keystroke";
		}
	}
}
