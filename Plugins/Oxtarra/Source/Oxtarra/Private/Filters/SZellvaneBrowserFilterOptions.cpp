// The engine-version and source combos of the filter menu: their option lists, the captions of their rows and
// closed faces with live counts, and what choosing an option does.
#include "SZellvaneBrowser.h"
#include "ZellvaneUtils.h"

#include "Styling/AppStyle.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Text/STextBlock.h"

// Set by the panel refresh while it rebuilds these options.
extern bool GZellvaneRebuildingFilterOptions;

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	const TCHAR* const MismatchVersionValue = TEXT("__MISMATCH__");
	const TCHAR* const UnknownVersionValue = TEXT("(unknown)");
	const TCHAR* const NoSourceValue = TEXT("__NONE__");

	int32 FacetCountOf(const TMap<FString, int32>& Counts, const FString& Key)
	{
		const int32* Found = Counts.Find(Key);
		return Found != nullptr ? *Found : 0;
	}

	// Rows and the closed face read alike but are separate texts, so each can be worded on its own.
	FText VersionCaption(const FZellvaneFilterState& State, const FString& Value, bool bRow)
	{
		if (Value.IsEmpty())
		{
			const FText Count = FText::AsNumber(State.VersionTotal);
			return bRow ? FText::Format(LOCTEXT("EngineVersionAllRowFmt", "全部版本 ({0})"), Count)
				: FText::Format(LOCTEXT("EngineVersionAllFmt", "全部版本 ({0})"), Count);
		}
		if (Value.Equals(MismatchVersionValue, ESearchCase::IgnoreCase))
		{
			const FText Count = FText::AsNumber(FacetCountOf(State.VersionCounts, MismatchVersionValue));
			return bRow ? FText::Format(LOCTEXT("EngineVersionMismatchRowFmt", "⚠ Different from this project / 与本工程不一致 ({0})"), Count)
				: FText::Format(LOCTEXT("EngineVersionMismatchFmt", "⚠ Different from this project / 与本工程不一致 ({0})"), Count);
		}
		const FText Count = FText::AsNumber(FacetCountOf(State.VersionCounts, Value));
		return bRow ? FText::Format(LOCTEXT("EngineVersionOneRowFmt", "引擎 {0} ({1})"), FText::FromString(Value), Count)
			: FText::Format(LOCTEXT("EngineVersionOneFmt", "引擎 {0} ({1})"), FText::FromString(Value), Count);
	}

	FText SourceCaption(const FString& Value, const FString& Name, int32 Count)
	{
		if (Value.IsEmpty())
		{
			return FText::Format(LOCTEXT("SourceFilterAllFmt", "全部来源  ({0})"), FText::AsNumber(Count));
		}
		return FText::Format(LOCTEXT("FilterRowNameCountFmt", "{0}（{1}）"), FText::FromString(Name), FText::AsNumber(Count));
	}

	// The first option equal to the value ignoring case (the empty all option matches an empty value), else the
	// all option. Options are never empty here: the all option is always first.
	TSharedPtr<FString> FindOptionOrAll(const TArray<TSharedPtr<FString>>& Options, const FString& Value)
	{
		for (const TSharedPtr<FString>& Option : Options)
		{
			if (Option->Equals(Value, ESearchCase::IgnoreCase))
			{
				return Option;
			}
		}
		return Options[0];
	}

	void FillOptions(TArray<TSharedPtr<FString>>& Options, const TArray<FString>& Keys)
	{
		Options.Empty();
		Options.Add(MakeShared<FString>());
		for (const FString& Key : Keys)
		{
			Options.Add(MakeShared<FString>(Key));
		}
	}

	TWeakPtr<SZellvaneBrowser> WeakOptionsPanel(SZellvaneBrowser* Panel)
	{
		return StaticCastSharedRef<SZellvaneBrowser>(Panel->AsShared());
	}
}

void SZellvaneBrowser::CountEntryField(ZellvaneBrowserFilter::EPreparedField Field, FString FZellvaneEntry::*Member, TMap<FString, int32>& Counts) const
{
	if (ArePreparedEntriesCurrent())
	{
		// The whole list's counts are kept with the prepared entries as they change: read without a walk.
		const bool bKept = (Field == ZellvaneBrowserFilter::EPreparedField::Version || Field == ZellvaneBrowserFilter::EPreparedField::Source)
			&& PreparedEntries.AddKeptCounts(Field == ZellvaneBrowserFilter::EPreparedField::Version ? FZellvanePreparedEntries::EKeptField::Version
																									 : FZellvanePreparedEntries::EKeptField::Source,
				Counts);
		if (!bKept)
		{
			ZellvaneBrowserFilter::CountPreparedField(PreparedEntries, Field, Counts);
		}
		return;
	}
	for (const FZellvaneEntryPtr& Entry : AllEntries)
	{
		if (Entry.IsValid())
		{
			++Counts.FindOrAdd((*Entry).*Member);
		}
	}
}

void SZellvaneBrowser::RebuildEngineVersionOptions()
{
	// A library holds a handful of version texts: each is counted as it stands and worked out once afterwards.
	TMap<FString, int32> TextCounts;
	CountEntryField(ZellvaneBrowserFilter::EPreparedField::Version, &FZellvaneEntry::EngineVersion, TextCounts);
	TMap<FString, int32> Counts;
	int32 Mismatches = 0;
	for (const TPair<FString, int32>& Text : TextCounts)
	{
		const FString Short = ZellvanePaths::ShortEngineVersion(Text.Key);
		Counts.FindOrAdd(Short.IsEmpty() ? FString(UnknownVersionValue) : Short) += Text.Value;
		Mismatches += ZellvanePaths::IsSameEngineMinorVersion(Text.Key) ? 0 : Text.Value;
	}
	// Whole-library counts until the next filter run recounts the facet.
	FilterState.VersionCounts = Counts;
	FilterState.VersionCounts.Add(MismatchVersionValue, Mismatches);

	TArray<FString> Keys;
	Counts.GetKeys(Keys);
	// As text, newest first: 5.9 before 5.10, and "(unknown)" after every version number.
	Keys.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) > 0; });
	FillOptions(EngineVersionOptions, Keys);
	if (Mismatches > 0)
	{
		EngineVersionOptions.Add(MakeShared<FString>(MismatchVersionValue));
	}

	// A filter whose value has no option any more is cleared, so the combo never names what it cannot show.
	SelectedEngineVersionOption = FindOptionOrAll(EngineVersionOptions, FilterState.EngineVersionFilter);
	FilterState.EngineVersionFilter = *SelectedEngineVersionOption;
	if (EngineVersionCombo.IsValid())
	{
		EngineVersionCombo->RefreshOptions();
		EngineVersionCombo->SetSelectedItem(SelectedEngineVersionOption);
	}
}

void SZellvaneBrowser::RebuildSourceOptions()
{
	TMap<FString, int32>& Counts = FilterState.SourceCounts;
	Counts.Empty();
	Counts.Add(FString(), 0);
	// Keys ignore case and keep the spelling met first, so ProjA and proja are one project.
	CountEntryField(ZellvaneBrowserFilter::EPreparedField::Source, &FZellvaneEntry::SourceProjectName, Counts);
	Counts.Add(FString(), AllEntries.Num());

	TArray<FString> Keys;
	for (const TPair<FString, int32>& Pair : Counts)
	{
		if (!Pair.Key.IsEmpty())
		{
			Keys.Add(Pair.Key);
		}
	}
	Keys.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	FillOptions(SourceOptions, Keys);

	// "__NONE__" has no option, so it is cleared here like a project that left the library.
	const TSharedPtr<FString> Selected = FindOptionOrAll(SourceOptions, FilterState.SourceFilter);
	FilterState.SourceFilter = *Selected;
	if (SourceCombo.IsValid())
	{
		SourceCombo->RefreshOptions();
		SourceCombo->SetSelectedItem(Selected);
	}
}

TSharedRef<SWidget> SZellvaneBrowser::OnGenerateComboTextRow(TSharedPtr<FString> Item)
{
	const FString Value = Item.IsValid() ? *Item : FString();
	const TWeakPtr<SZellvaneBrowser> Weak = WeakOptionsPanel(this);
	return SNew(STextBlock)
		.Font(FAppStyle::Get().GetFontStyle("NormalFont"))
		.Text_Lambda([Weak, Value]()
		{
			const TSharedPtr<SZellvaneBrowser> Panel = Weak.Pin();
			return Panel.IsValid() ? VersionCaption(Panel->FilterState, Value, true) : FText::GetEmpty();
		});
}

TSharedRef<SWidget> SZellvaneBrowser::OnGenerateComboTextRowAlt(TSharedPtr<FString> Item)
{
	const FString Value = Item.IsValid() ? *Item : FString();
	const TWeakPtr<SZellvaneBrowser> Weak = WeakOptionsPanel(this);
	return SNew(STextBlock)
		.Font(FAppStyle::Get().GetFontStyle("NormalFont"))
		.Text_Lambda([Weak, Value]()
		{
			const TSharedPtr<SZellvaneBrowser> Panel = Weak.Pin();
			if (!Panel.IsValid())
			{
				return FText::GetEmpty();
			}
			const FString Name = Value.Equals(NoSourceValue, ESearchCase::IgnoreCase) ? LOCTEXT("SourceFilterNoneRow", "（未记录）").ToString() : Value;
			return SourceCaption(Value, Name, FacetCountOf(Panel->FilterState.SourceCounts, Value));
		});
}

FText SZellvaneBrowser::GetEngineVersionFilterText() const
{
	return VersionCaption(FilterState, FilterState.EngineVersionFilter, false);
}

// A chosen source that no entry passing the other filters carries has no count of its own: the face then shows
// how many entries the panel holds.
FText SZellvaneBrowser::GetSourceFilterText() const
{
	const int32* Count = FilterState.SourceCounts.Find(FilterState.SourceFilter);
	return SourceCaption(FilterState.SourceFilter, FilterState.SourceFilter, Count != nullptr ? *Count : AllEntries.Num());
}

// How the selection was made does not matter: a selection set by code filters as well, except the one a panel
// refresh gives back while it rebuilds the options (the refresh filters once it has rebuilt everything).
void SZellvaneBrowser::OnEngineVersionSelectionChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo)
{
	(void)SelectInfo;
	SelectedEngineVersionOption = Item;
	FilterState.EngineVersionFilter = Item.IsValid() ? *Item : FString();
	RebuildFilterChips();
	if (!GZellvaneRebuildingFilterOptions)
	{
		ApplyFilter();
	}
}

void SZellvaneBrowser::OnFilterComboSelectionChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo)
{
	(void)SelectInfo;
	FilterState.SourceFilter = Item.IsValid() ? *Item : FString();
	RebuildFilterChips();
	if (!GZellvaneRebuildingFilterOptions)
	{
		ApplyFilter();
	}
}

#undef LOCTEXT_NAMESPACE
