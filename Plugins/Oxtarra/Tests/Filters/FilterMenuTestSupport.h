#pragma once

#include "Browser/PanelTestSupport.h"
#include "FilterTestSupport.h"
#include "ZellvaneSubsystem.h"

#include "Testing/EngineVersionOverride.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

// Texts of a widget subtree, depth first: what a person reads in it, in reading order.
inline void CollectWidgetTexts(const TSharedRef<SWidget>& Widget, TArray<FString>& OutTexts)
{
	const FString Own = FSlateTestDriver::GetWidgetText(Widget);
	if (!Own.IsEmpty() && Widget->GetType() == FName(TEXT("STextBlock")))
	{
		OutTexts.Add(Own);
	}
	FChildren* Children = Widget->GetChildren();
	for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
	{
		CollectWidgetTexts(Children->GetChildAt(Index), OutTexts);
	}
}

inline FString JoinedWidgetTexts(const TSharedRef<SWidget>& Widget, const TCHAR* Separator = TEXT(" | "))
{
	TArray<FString> Texts;
	CollectWidgetTexts(Widget, Texts);
	return FString::Join(Texts, Separator);
}

// A panel on screen (running engine 5.3) whose library is written to disk, so that the manager lists the entries
// the type and tag sections read, and the panel's own refresh copies them.
class FFilterMenuTest : public FZellvanePanelTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelTest::SetUp();
		FZellvaneSettings::Get().DefaultCategory = TEXT("未分类");
	}

	void TearDown() override
	{
		GSortTagsAlphabetically = true;
		FZellvanePanelTest::TearDown();
	}

	// The panel and its filter menu side by side in one window, as if the menu were open below the filter button.
	TSharedRef<SWidget> OpenPanelWithMenu(bool bNextLayout)
	{
		Panel = SNew(SZellvaneBrowser).bNextLayout(bNextLayout);
		const TSharedRef<SWidget> Menu = Panel->BuildFilterMenu();
		Window = Driver->OpenWindow(SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth()[Menu]
			+ SHorizontalBox::Slot().FillWidth(1.0f)[Panel.ToSharedRef()],
			FVector2D(1700.0, 800.0), FText::FromString(TEXT("Zellvane")));
		Panel->OnFilterMenuOpenChanged(true);
		Panel->RebuildFilterMenuTagSection();
		Driver->Frame(2);
		return Menu;
	}

	// Writes the entries' "entry.json" files and rescans the library.
	void WriteLibrary(const TArray<FFixtureEntry>& Entries)
	{
		int32 Number = 0;
		for (const FFixtureEntry& Fields : Entries)
		{
			FZellvaneEntry Entry = *MakeFixtureEntry(Fields);
			Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), ++Number);
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		}
		FZellvaneManager::Get().RefreshLibrary();
		ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), Entries.Num());
	}

	// The panel's entry list alone, without the manager (options and captions read only the panel's copy).
	void SetPanelEntries(const TArray<FFixtureEntry>& Entries)
	{
		Panel->AllEntries.Reset();
		for (const FFixtureEntry& Fields : Entries)
		{
			Panel->AllEntries.Add(MakeFixtureEntry(Fields));
		}
	}

	static FString OptionList(const TArray<TSharedPtr<FString>>& Options)
	{
		TArray<FString> Out;
		for (const TSharedPtr<FString>& Option : Options)
		{
			Out.Add(Option.IsValid() ? (Option->IsEmpty() ? FString(TEXT("<all>")) : *Option) : FString(TEXT("<null>")));
		}
		return FString::Join(Out, TEXT(", "));
	}

	// The name of each cell or row of a three-to-a-line section, line by line ("A b c / d").
	static FString SectionLines(const TSharedPtr<SVerticalBox>& Box)
	{
		TArray<FString> Lines;
		FChildren* Children = Box->GetChildren();
		for (int32 Index = 0; Index < Children->Num(); ++Index)
		{
			const TSharedRef<SWidget> Line = Children->GetChildAt(Index);
			if (Line->GetType() != FName(TEXT("SHorizontalBox")))
			{
				Lines.Add(TEXT("[") + JoinedWidgetTexts(Line) + TEXT("]"));
				continue;
			}
			TArray<FString> Names;
			FChildren* Cells = Line->GetChildren();
			for (int32 Cell = 0; Cell < Cells->Num(); ++Cell)
			{
				TArray<FString> Texts;
				CollectWidgetTexts(Cells->GetChildAt(Cell), Texts);
				Names.Add(Texts.Num() > 0 ? Texts[0] : FString(TEXT("?")));
			}
			Lines.Add(FString::Join(Names, TEXT(" ")));
		}
		return FString::Join(Lines, TEXT(" / "));
	}

	FString ChipTexts() const
	{
		return JoinedWidgetTexts(Panel->FilterChipBox.ToSharedRef());
	}

	// A generated entry name that lives as long as the test (fixture entries hold plain character pointers).
	const TCHAR* StoredName(const FString& Name)
	{
		return **NameStore.Add_GetRef(MakeShared<FString>(Name));
	}

	TArray<TSharedRef<FString>> NameStore;
	FScopedEngineVersionOverride Engine{FEngineVersion(5, 3, 2, 29314046, TEXT("++UE5+Release-5.3"))};
};
