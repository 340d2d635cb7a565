// The details pane's apply action: writes every pending edit of the pane into the focused entry at once.
#include "SZellvaneBrowser.h"

#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Widgets/Input/SEditableTextBox.h"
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
	if (WritePendingFieldsInto(Entry, PendingFieldEdits()))
	{
		bNotesEdited = false;
		ForgetUnsavedNotes(Entry->Id);
	}
	else if (bWithTypedNotes)
	{
		// Nothing typed is lost: the notes come back whenever the entry is shown, and only the user sends them again.
		KeepUnsavedNotes(Entry, PendingNotes);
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

namespace
{
	// Tags compare without case and without the blanks around them (a tag line is read trimmed).
	bool HasTagIgnoringCase(const TArray<FString>& Tags, const FString& Tag)
	{
		const FString Trimmed = Tag.TrimStartAndEnd();
		return Tags.ContainsByPredicate([&Trimmed](const FString& Each) { return Each.TrimStartAndEnd().Equals(Trimmed, ESearchCase::IgnoreCase); });
	}

	// The tags of A that B lacks, without case, each once.
	TArray<FString> TagsMissingFrom(const TArray<FString>& A, const TArray<FString>& B)
	{
		TArray<FString> Missing;
		for (const FString& Tag : A)
		{
			if (!HasTagIgnoringCase(B, Tag) && !HasTagIgnoringCase(Missing, Tag))
			{
				Missing.Add(Tag);
			}
		}
		return Missing;
	}
}

SZellvaneBrowser::FDetailsFieldValues SZellvaneBrowser::FieldValuesOf(const FZellvaneEntry& Entry)
{
	return FDetailsFieldValues{Entry.Id, Entry.DisplayName, NormalizeCategoryPath(Entry.Category), Entry.Tags};
}

SZellvaneBrowser::FDetailsFieldValues SZellvaneBrowser::WithFieldEdits(FDetailsFieldValues Values, const FDetailsFields& Edits)
{
	if (Edits.bName)
	{
		Values.Name = Edits.Name;
	}
	if (Edits.bCategory)
	{
		Values.Category = Edits.Category;
	}
	Values.Tags.RemoveAll([&Edits](const FString& Tag) { return HasTagIgnoringCase(Edits.TagsRemoved, Tag); });
	for (const FString& Tag : Edits.TagsAdded)
	{
		if (!HasTagIgnoringCase(Values.Tags, Tag))
		{
			Values.Tags.Add(Tag);
		}
	}
	return Values;
}

// The category field holds the whole normalised path of the entry's category until the user changes it, so it is
// compared as a normalised path: an apply (which Enter and every category pick run) never moves an entry of a
// nested category to a top-level one the user did not choose. Tags compare without case, as everywhere.
SZellvaneBrowser::FDetailsFields SZellvaneBrowser::PendingFieldEdits() const
{
	FDetailsFields Edits;
	if (!FocusedEntry.IsValid())
	{
		return Edits;
	}
	const FDetailsFieldValues Base = PendingFieldsBase.Id == FocusedEntry->Id ? PendingFieldsBase : FieldValuesOf(*FocusedEntry);
	const FString Name = PendingName.TrimStartAndEnd();
	Edits.bName = !Name.IsEmpty() && !Name.Equals(Base.Name, ESearchCase::IgnoreCase);
	Edits.Name = Edits.bName ? Name : FString();
	const FString Category = NormalizeCategoryPath(PendingCategory.TrimStartAndEnd());
	Edits.bCategory = !PendingCategory.TrimStartAndEnd().IsEmpty() && !Category.Equals(Base.Category, ESearchCase::IgnoreCase);
	Edits.Category = Edits.bCategory ? Category : FString();
	const TArray<FString> Tags = SplitTagLine(PendingTags);
	Edits.TagsAdded = TagsMissingFrom(Tags, Base.Tags);
	Edits.TagsRemoved = TagsMissingFrom(Base.Tags, Tags);
	return Edits;
}

void SZellvaneBrowser::ShowPendingFields(const FDetailsFieldValues& Values)
{
	PendingName = Values.Name;
	PendingCategory = Values.Category;
	PendingTags = FString::Join(Values.Tags, TEXT(", "));
	if (DetailsNameTextBox.IsValid())
	{
		DetailsNameTextBox->SetText(FText::FromString(PendingName));
	}
	if (DetailsCategoryTextBox.IsValid())
	{
		DetailsCategoryTextBox->SetText(FText::FromString(PendingCategory));
	}
	if (DetailsTagsTextBox.IsValid())
	{
		DetailsTagsTextBox->SetText(FText::FromString(PendingTags));
	}
}

// Only what the user changed goes over the record as it is now: a name or category nobody gave here, and the tags
// nobody added or took away here, stay as the record has them (another editor may have changed them meanwhile).
// A record changed on disk since the pane's edits were made on it takes none of them: the save refuses and says
// so, and no folder is moved or renamed for an apply that cannot be written. Refused, the changes stay pending and
// shown for the entry (also after the focus moved on and back) until a later save of it writes them.
bool SZellvaneBrowser::WritePendingFieldsInto(const FZellvaneEntryPtr& Entry, const FDetailsFields& Edits)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const bool bFocused = Entry == FocusedEntry;
	// What the pane holds besides (a name typed and not applied yet) stays pending after this write.
	FDetailsFields Rest = bFocused ? PendingFieldEdits() : FDetailsFields();
	Rest.bName &= !Edits.bName;
	Rest.bCategory &= !Edits.bCategory;
	if (Edits.HasTags())
	{
		Rest.TagsAdded.Reset();
		Rest.TagsRemoved.Reset();
	}
	const TArray<FString> TagsBefore = Entry->Tags;
	const FDetailsFieldValues Merged = WithFieldEdits(FieldValuesOf(*Entry), Edits);
	Entry->Tags = Merged.Tags;
	FString ChangedOnDisk;
	const bool bRecordChanged = Manager.HasEntryChangedOnDisk(*Entry, ChangedOnDisk);
	if (!bRecordChanged && Edits.bCategory && !Merged.Category.Equals(NormalizeCategoryPath(Entry->Category), ESearchCase::IgnoreCase))
	{
		Manager.MoveEntryToCategory(*Entry, CanonicalCategoryName(Merged.Category));
	}
	if (!bRecordChanged && Edits.bName && !Merged.Name.Equals(Entry->DisplayName, ESearchCase::IgnoreCase))
	{
		Manager.RenameEntry(*Entry, Merged.Name);
	}
	if (Manager.SaveEntryMetadata(*Entry))
	{
		UnsavedFields.Remove(Entry->Id);
		if (bFocused)
		{
			PendingFieldsBase = FieldValuesOf(*Entry);
			ShowPendingFields(WithFieldEdits(PendingFieldsBase, Rest));
		}
		NoteFieldsEdited();
		return true;
	}
	// The entry keeps its record's tags; the changes wait in the pane.
	Entry->Tags = TagsBefore;
	UnsavedFields.Add(Entry->Id, Edits);
	if (bFocused)
	{
		PendingFieldsBase = FieldValuesOf(*Entry);
		ShowPendingFields(WithFieldEdits(WithFieldEdits(PendingFieldsBase, Edits), Rest));
	}
	NoteFieldsEdited();
	return false;
}

bool SZellvaneBrowser::SaveDetailsEntry(const FZellvaneEntryPtr& Entry, bool bWithTags)
{
	// The pending texts are the focused entry's: only its changes go along.
	if (Entry == FocusedEntry)
	{
		FDetailsFields Edits = PendingFieldEdits();
		if (!UnsavedFields.Contains(Entry->Id))
		{
			Edits.bName = false;
			Edits.bCategory = false;
			if (!bWithTags)
			{
				Edits.TagsAdded.Reset();
				Edits.TagsRemoved.Reset();
			}
		}
		if (!Edits.IsEmpty() || UnsavedFields.Contains(Entry->Id))
		{
			return WritePendingFieldsInto(Entry, Edits);
		}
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
