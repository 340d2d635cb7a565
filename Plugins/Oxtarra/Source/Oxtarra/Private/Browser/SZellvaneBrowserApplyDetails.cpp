// The details pane's apply action: writes every pending edit of the pane into the focused entry at once.
#include "SZellvaneBrowser.h"

#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Widgets/Layout/SBox.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

FReply SZellvaneBrowser::OnApplyDetailsClicked()
{
	const FZellvaneEntryPtr Entry = FocusedEntry;
	if (!Entry.IsValid())
	{
		ZellvaneNotify::Info(LOCTEXT("NothingSelectedApply", "请先在素材墙里选一个素材"), 9.0f);
		return FReply::Handled();
	}
	const bool bWithTypedNotes = bNotesEdited && NotesEntry == Entry;
	Entry->Description = PendingNotes;
	if (WritePendingFieldsInto(Entry))
	{
		bNotesEdited = false;
		UnsavedNotes.Remove(Entry->Id);
		RefusedNotesIds.Remove(Entry->Id);
	}
	else if (bWithTypedNotes)
	{
		// Nothing typed is lost: the notes come back whenever the entry is shown, and only the user sends them again.
		UnsavedNotes.Add(Entry->Id, PendingNotes);
		RefusedNotesIds.Add(Entry->Id);
	}
	// The apply wrote (or was refused) what a timed flush of the same typing would write.
	if (NotesEntry == Entry)
	{
		CancelNotesFlush();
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

// The category field holds the whole normalised path of the entry's category until the user changes it, so it is
// compared as a normalised path: an apply (which Enter and every category pick run) never moves an entry of a
// nested category to a top-level one the user did not choose.
// A record changed on disk since the pane's edits were made on it takes none of them: the save refuses and says
// so, and no folder is moved or renamed for an apply that cannot be written. Refused, the fields stay pending and
// shown for the entry (also after the focus moved on and back) until a later save of it writes them.
bool SZellvaneBrowser::WritePendingFieldsInto(const FZellvaneEntryPtr& Entry)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Name = PendingName.TrimStartAndEnd();
	const FString Category = PendingCategory.TrimStartAndEnd();
	Entry->Tags = SplitTagLine(PendingTags);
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
		bFieldsEdited = false;
		UnsavedFields.Remove(Entry->Id);
		return true;
	}
	bFieldsEdited = true;
	UnsavedFields.Add(Entry->Id, FDetailsFields{PendingName, PendingCategory, PendingTags});
	return false;
}

bool SZellvaneBrowser::SaveDetailsEntry(const FZellvaneEntryPtr& Entry)
{
	// The pending texts are the focused entry's: only its refused fields go along.
	if (Entry == FocusedEntry && UnsavedFields.Contains(Entry->Id))
	{
		return WritePendingFieldsInto(Entry);
	}
	return FZellvaneManager::Get().SaveEntryMetadata(*Entry);
}

TArray<FString> SZellvaneBrowser::SplitTagLine(const FString& Line)
{
	TArray<FString> Parts;
	Line.ParseIntoArray(Parts, TEXT(","), true);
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

#undef LOCTEXT_NAMESPACE
