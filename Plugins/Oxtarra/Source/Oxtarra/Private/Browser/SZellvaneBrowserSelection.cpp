#include "SZellvaneBrowser.h"

#include "ZellvaneLog.h"

#include "HAL/PlatformTime.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Views/STileView.h"

void SZellvaneBrowser::LoadPendingFields(const FZellvaneEntryPtr& Entry)
{
	PendingName = Entry->DisplayName;
	PendingCategory = NormalizeCategoryPath(Entry->Category);
	PendingTags = FString::Join(Entry->Tags, TEXT(", "));
	PendingNotes = Entry->Description;
	NotesEntry = Entry;
}

void SZellvaneBrowser::OnTileSelectionChanged(FZellvaneEntryPtr Item, ESelectInfo::Type SelectInfo)
{
	(void)SelectInfo;
	ZellvaneBrowserPhaseMarker.Set(TEXT("OnTileSelectionChanged(选中)"));
	ZellvaneLastSelectionCallbackTime = FPlatformTime::Seconds();
	if (bSyncingSelection)
	{
		return;
	}
	FlushPendingNotes(FString());
	FocusedEntry = Item;
	if (Item.IsValid())
	{
		LoadPendingFields(Item);
	}
	if (DetailsBox.IsValid())
	{
		DetailsBox->SetContent(BuildDetailsPanel());
		BuildDetailsTagsSection(nullptr);
	}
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
	TileView->ClearSelection();
	for (const FZellvaneEntryPtr& Entry : FilteredEntries)
	{
		if (Entry.IsValid())
		{
			TileView->SetItemSelection(Entry, true, ESelectInfo::Direct);
		}
	}
	if (FilteredEntries.Num() > 0)
	{
		FocusedEntry = FilteredEntries[0];
	}
	UE_LOG(LogOxtarra, Display, TEXT("[diag] SelectAllEntries: %d entries selected"), FilteredEntries.Num());
	if (DetailsBox.IsValid())
	{
		DetailsBox->SetContent(BuildDetailsPanel());
	}
}

void SZellvaneBrowser::JumpToCategory(const FString& CategoryPath)
{
	FilterState.SelectedCategory = CategoryPath.IsEmpty() ? FString(TEXT("__ALL__")) : CategoryPath;
	ApplyFilter();
	PushCategoryHistory(FilterState.SelectedCategory);
}

bool SZellvaneBrowser::SelectEntryByName(const FString& NameFragment)
{
	const FZellvaneEntryPtr* Found = FilteredEntries.FindByPredicate([&NameFragment](const FZellvaneEntryPtr& Entry)
	{
		return Entry.IsValid() && Entry->DisplayName.Contains(NameFragment, ESearchCase::IgnoreCase);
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

FReply SZellvaneBrowser::TileClickedLambda(FZellvaneEntryPtr Entry)
{
	if (!Entry.IsValid())
	{
		return FReply::Handled();
	}
	FlushPendingNotes(FString());
	FocusedEntry = Entry;
	LoadPendingFields(Entry);
	if (TileView.IsValid())
	{
		bSyncingSelection = true;
		TileView->SetSelection(Entry, ESelectInfo::Direct);
		bSyncingSelection = false;
	}
	if (DetailsBox.IsValid())
	{
		DetailsBox->SetContent(BuildDetailsPanel());
	}
	return FReply::Handled();
}
