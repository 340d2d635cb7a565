#include "SZellvaneBrowser.h"

#include "ZellvaneLog.h"

#include "HAL/PlatformTime.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Views/STileView.h"

void SZellvaneBrowser::LoadPendingFields(const FZellvaneEntryPtr& Entry)
{
	// Its field changes whose write was refused come back over the entry as it is now.
	PendingFieldsBase = FieldValuesOf(*Entry);
	const FDetailsFields* Refused = UnsavedFields.Find(Entry->Id);
	const FDetailsFieldValues Shown = Refused != nullptr ? WithFieldEdits(PendingFieldsBase, *Refused) : PendingFieldsBase;
	PendingName = Shown.Name;
	PendingCategory = Shown.Category;
	PendingTags = FString::Join(Shown.Tags, TEXT(", "));
	bFieldsEdited = Refused != nullptr;
	PendingNotes = Entry->Description;
	NotesEntry = Entry;
	bNotesEdited = false;
	// Notes of this entry whose save was refused come back into the editor, still to be written.
	if (const FString* Unsaved = UnsavedNotes.Find(Entry->Id))
	{
		PendingNotes = *Unsaved;
		bNotesEdited = true;
	}
	SyncEditHolds();
}

void SZellvaneBrowser::OnTileSelectionChanged(FZellvaneEntryPtr Item, ESelectInfo::Type SelectInfo)
{
	(void)SelectInfo;
	ZellvaneBrowserPhaseMarker.Set(TEXT("OnTileSelectionChanged(选中)"));
	const double Now = FPlatformTime::Seconds();
	const double SinceLastMs = ZellvaneLastSelectionCallbackTime > 0.0 ? (Now - ZellvaneLastSelectionCallbackTime) * 1000.0 : -1.0;
	ZellvaneLastSelectionCallbackTime = Now;
	const FString ItemName = Item.IsValid() ? Item->DisplayName : FString(TEXT("(none)"));
	UE_LOG(LogOxtarra, Display, TEXT("[perf] click: selection callback (suppressed=%d, since-last=%.1f ms, %s)"), bSyncingSelection ? 1 : 0, SinceLastMs, *ItemName);
	if (bSyncingSelection)
	{
		return;
	}
	LogTileSelection(ItemName);
	const double T0 = FPlatformTime::Seconds();
	// The entry losing the focus keeps what was typed for it: its notes are written before the fields reload.
	FlushPendingNotes(FString());
	FocusedEntry = Item;
	if (Item.IsValid())
	{
		LoadPendingFields(Item);
	}
	SyncEditHolds();
	const double T1 = FPlatformTime::Seconds();
	if (DetailsBox.IsValid())
	{
		DetailsBox->SetContent(BuildDetailsPanel());
		BuildDetailsTagsSection(nullptr);
	}
	const double T2 = FPlatformTime::Seconds();
	UE_LOG(LogOxtarra, Display, TEXT("[perf] select: fields %.2f ms, details %.2f ms, total %.2f ms  (%s)"), (T1 - T0) * 1000.0, (T2 - T1) * 1000.0,
		(T2 - T0) * 1000.0, *ItemName);
}

void SZellvaneBrowser::LogTileSelection(const FString& ChangedName) const
{
	if (!TileView.IsValid() || !UE_LOG_ACTIVE(LogOxtarra, Display))
	{
		return;
	}
	TArray<FString> Names;
	int32 Lowest = -1;
	int32 Highest = -1;
	const TArray<FZellvaneEntryPtr> Selected = TileView->GetSelectedItems();
	for (const FZellvaneEntryPtr& Entry : Selected)
	{
		if (Entry.IsValid())
		{
			Names.Add(Entry->DisplayName);
		}
	}
	// One pass over the wall asking the view's selection set: a whole wall selected must not cost a search per item.
	for (int32 Index = 0; Index < FilteredEntries.Num() && Selected.Num() > 0; ++Index)
	{
		if (FilteredEntries[Index].IsValid() && TileView->IsItemSelected(FilteredEntries[Index]))
		{
			Lowest = Lowest < 0 ? Index : Lowest;
			Highest = Index;
		}
	}
	UE_LOG(LogOxtarra, Display, TEXT("[diag] tile selection changed -> %d selected | changed=\"%s\" | index range=[%d..%d]"), Selected.Num(), *ChangedName, Lowest,
		Highest);
	UE_LOG(LogOxtarra, Display, TEXT("[diag]    selected list: %s"), *FString::Join(Names, TEXT(" | ")));
}

TArray<FZellvaneEntryPtr> SZellvaneBrowser::GetSelectedEntries() const
{
	TArray<FZellvaneEntryPtr> Selected;
	if (TileView.IsValid())
	{
		Selected = TileView->GetSelectedItems();
	}
	if (Selected.Num() == 0 && FocusedEntry.IsValid())
	{
		Selected.Add(FocusedEntry);
	}
	return Selected;
}

void SZellvaneBrowser::SelectAllEntries()
{
	if (!TileView.IsValid())
	{
		return;
	}
	// The selection callback would rebuild the details for every addition; it is held off and the pane is built
	// once, for the first entry, whose texts become the pending ones (never another entry's, which an apply
	// would write into the focused one).
	const bool bHadSelection = TileView->GetNumItemsSelected() > 0;
	FlushPendingNotes(FString());
	bSyncingSelection = true;
	TileView->ClearSelection();
	for (const FZellvaneEntryPtr& Entry : FilteredEntries)
	{
		if (Entry.IsValid())
		{
			TileView->SetItemSelection(Entry, true, ESelectInfo::Direct);
		}
	}
	bSyncingSelection = false;
	const FZellvaneEntryPtr* First = FilteredEntries.FindByPredicate([](const FZellvaneEntryPtr& Entry) { return Entry.IsValid(); });
	if (First != nullptr)
	{
		FocusedEntry = *First;
		LoadPendingFields(*First);
	}
	else if (bHadSelection)
	{
		FocusedEntry.Reset();
	}
	UE_LOG(LogOxtarra, Display, TEXT("[diag] SelectAllEntries: %d entries selected"), FilteredEntries.Num());
	if (DetailsBox.IsValid())
	{
		DetailsBox->SetContent(BuildDetailsPanel());
		BuildDetailsTagsSection(nullptr);
	}
}

void SZellvaneBrowser::JumpToCategory(const FString& CategoryPath)
{
	FilterState.SelectedCategory = CategoryPath.IsEmpty() ? FString(TEXT("__ALL__")) : CategoryPath;
	SelectCategoryInTree(FilterState.SelectedCategory);
	ApplyFilter();
	PushCategoryHistory(FilterState.SelectedCategory);
}

bool SZellvaneBrowser::SelectEntryByName(const FString& NameFragment)
{
	const FZellvaneEntryPtr* Found = FilteredEntries.FindByPredicate([&NameFragment](const FZellvaneEntryPtr& Entry)
	{
		return Entry.IsValid() && (NameFragment.IsEmpty() || Entry->DisplayName.Contains(NameFragment, ESearchCase::IgnoreCase));
	});
	if (Found == nullptr)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("No entry matching \"%s\" to select"), *NameFragment);
		return false;
	}
	const FZellvaneEntryPtr Entry = *Found;
	FlushPendingNotes(FString());
	FocusedEntry = Entry;
	LoadPendingFields(Entry);
	if (TileView.IsValid())
	{
		TileView->SetSelection(Entry, ESelectInfo::Direct);
	}
	if (DetailsBox.IsValid())
	{
		DetailsBox->SetContent(BuildDetailsPanel());
	}
	UE_LOG(LogOxtarra, Log, TEXT("Selected \"%s\" for testing"), *Entry->DisplayName);
	return true;
}

FReply SZellvaneBrowser::ToggleDetailsCollapsed()
{
	bDetailsCollapsed = !bDetailsCollapsed;
	if (DetailsArea.IsValid())
	{
		DetailsArea->SetContent(BuildDetailsHeader());
	}
	return FReply::Handled();
}

void SZellvaneBrowser::OnThumbnailCacheChanged()
{
	Invalidate(EInvalidateWidgetReason::Paint);
}
