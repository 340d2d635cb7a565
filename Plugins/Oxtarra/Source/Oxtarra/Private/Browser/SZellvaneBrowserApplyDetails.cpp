// The details pane's apply action: writes every pending edit of the pane into the focused entry at once.
#include "SZellvaneBrowser.h"

#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Widgets/Layout/SBox.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	TArray<FString> SplitPendingTags(const FString& Text)
	{
		TArray<FString> Parts;
		Text.ParseIntoArray(Parts, TEXT(","), true);
		TArray<FString> Tags;
		for (const FString& Part : Parts)
		{
			const FString Trimmed = Part.TrimStartAndEnd();
			if (!Trimmed.IsEmpty())
			{
				Tags.Add(Trimmed);
			}
		}
		return Tags;
	}
}

// The category field holds the whole normalised path of the entry's category until the user changes it, so it is
// compared as a normalised path: an apply (which Enter and every category pick run) never moves an entry of a
// nested category to a top-level one the user did not choose.
FReply SZellvaneBrowser::OnApplyDetailsClicked()
{
	const FZellvaneEntryPtr Entry = FocusedEntry;
	if (!Entry.IsValid())
	{
		ZellvaneNotify::Info(LOCTEXT("NothingSelectedApply", "请先在素材墙里选一个素材"), 9.0f);
		return FReply::Handled();
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Name = PendingName.TrimStartAndEnd();
	const FString Category = PendingCategory.TrimStartAndEnd();
	Entry->Tags = SplitPendingTags(PendingTags);
	Entry->Description = PendingNotes;
	// A record changed on disk since the pane's edits were made on it takes none of them: the save below refuses
	// and says so, and no folder is moved or renamed for an apply that cannot be written.
	FString ChangedOnDisk;
	const bool bRecordChanged = Manager.HasEntryChangedOnDisk(*Entry, ChangedOnDisk);
	if (!bRecordChanged && !Category.IsEmpty() && !NormalizeCategoryPath(Category).Equals(NormalizeCategoryPath(Entry->Category), ESearchCase::IgnoreCase))
	{
		Manager.MoveEntryToCategory(*Entry, CanonicalCategoryName(Category));
	}
	if (!bRecordChanged && !Name.IsEmpty() && !Name.Equals(Entry->DisplayName, ESearchCase::IgnoreCase))
	{
		Manager.RenameEntry(*Entry, Name);
	}
	if (Manager.SaveEntryMetadata(*Entry))
	{
		bNotesEdited = false;
		bFieldsEdited = false;
		UnsavedNotes.Remove(Entry->Id);
	}
	else
	{
		// Nothing typed is lost: the pending texts stay, and typed notes come back whenever the entry is shown.
		bFieldsEdited = true;
		if (bNotesEdited && NotesEntry == Entry)
		{
			UnsavedNotes.Add(Entry->Id, PendingNotes);
		}
	}
	SyncEditHolds();
	RebuildCategoryTree();
	RebuildEngineVersionOptions();
	RebuildTagFilterBar();
	ApplyFilter();
	if (DetailsBox.IsValid())
	{
		DetailsBox->SetContent(BuildDetailsPanel());
	}
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
