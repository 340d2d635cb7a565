// The details column's header (title and collapse button, or the narrow strip), the tag chips of the shown entry,
// the source-project status, and the tag panel's filter clipboard, show-all switch and new-tag button.
#include "SZellvaneBrowser.h"

#include "SZellvaneNameDialog.h"
#include "ZellvaneDerivedTags.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"

#include "Misc/Paths.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

// Builds the details header in its collapsed or full form, refills the tag chips, and handles
// clicks on chips and in the tag panel. Chips come from GetShownTags, which prefers edits that are
// not yet saved over the record. A click on a chip changes PendingTags for the focused entry or
// the record for another one, then saves and refreshes from the library. The filter handlers
// change FilterState.TagFilter first and rebuild the widgets that show it afterwards.
#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// Works on a copy, so the tags left out here stay on the entry. An entry whose tags are all
	// field echoes therefore shows the "no tags" text although its list is not empty.
	TArray<FString> ChipTagsOf(const TArray<FString>& EntryTags)
	{
		TArray<FString> Tags;
		for (const FString& Tag : EntryTags)
		{
			if (!ZellvaneDerivedTags::IsFieldEchoTag(Tag))
			{
				Tags.Add(Tag);
			}
		}
		// Ignoring case keeps capitals from sorting ahead of all small letters: "wood", "Stone",
		// "brick" become brick, Stone, wood.
		Tags.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		return Tags;
	}

	// Returns a reference into the style set because SButton keeps the pointer it is given; the
	// address of a local copy would dangle.
	const FButtonStyle& SimpleButtonStyle()
	{
		return FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton");
	}
}

TSharedRef<SWidget> SZellvaneBrowser::BuildDetailsHeader()
{
	// The flag is read once, so a toggle shows only after this is called again. The strip creates
	// no new DetailsBox, and both forms carry the same widget tags, so a search by tag finds the
	// header and its toggle in either state.
	if (bDetailsCollapsed)
	{
		return SNew(SBorder).BorderImage(FZellvaneStyle::GetBrush("Zellvane.PanelBackground")).Padding(2.0f).Tag(TEXT("Zellvane.DetailsHeader"))
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(FMargin(0.0f, 4.0f, 0.0f, 4.0f))
				[
					SNew(SButton).ButtonStyle(&SimpleButtonStyle()).ToolTipText(LOCTEXT("DetailsExpandTip", "展开详情面板"))
						.OnClicked(this, &SZellvaneBrowser::ToggleDetailsCollapsed).Tag(TEXT("Zellvane.DetailsToggle"))
					[
						SNew(STextBlock).Text(FText::FromString(TEXT("◀"))).Font(FAppStyle::GetFontStyle("NormalFont"))
					]
				]
			];
	}
	return SNew(SBorder).BorderImage(FZellvaneStyle::GetBrush("Zellvane.PanelBackground")).Padding(4.0f).Tag(TEXT("Zellvane.DetailsHeader"))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(2.0f, 0.0f, 2.0f, 4.0f))
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
				[
					SNew(STextBlock).Text(LOCTEXT("DetailsTitle", "详情")).Font(FAppStyle::GetFontStyle("BoldFont")).ColorAndOpacity(FStyleColors::ForegroundHeader)
				]
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
				[
					SNew(SButton).ButtonStyle(&SimpleButtonStyle()).ToolTipText(LOCTEXT("DetailsCollapseTip", "收起详情面板"))
						.OnClicked(this, &SZellvaneBrowser::ToggleDetailsCollapsed).Tag(TEXT("Zellvane.DetailsToggle"))
					[
						SNew(STextBlock).Text(FText::FromString(TEXT("▶"))).Font(FAppStyle::GetFontStyle("NormalFont"))
					]
				]
			]
			+ SVerticalBox::Slot().FillHeight(1.0f)
			[
				SAssignNew(DetailsBox, SBox)[BuildDetailsPanel()]
			]
		];
}

void SZellvaneBrowser::BuildDetailsTagsSection(FZellvaneEntryPtr Entry)
{
	// The chips can be asked for while no box exists to hold them; there is nothing to refill
	// then.
	if (!DetailsTagsBox.IsValid())
	{
		return;
	}
	// Cleared before the entry is resolved, so that with no entry to show the old chips do not
	// stay behind.
	DetailsTagsBox->ClearChildren();
	// An entry passed in wins; a null argument falls back to the focused entry, then to the notes
	// entry.
	const FZellvaneEntryPtr Shown = Entry.IsValid() ? Entry : (FocusedEntry.IsValid() ? FocusedEntry : NotesEntry);
	if (!Shown.IsValid())
	{
		return;
	}
	const TArray<FString> Tags = ChipTagsOf(GetShownTags(*Shown));
	if (Tags.Num() == 0)
	{
		DetailsTagsBox->AddSlot().Padding(FMargin(2.0f, 0.0f, 6.0f, 0.0f))
			[
				SNew(STextBlock).Text(LOCTEXT("NoTagsOnEntry", "（暂无标签）")).Font(FAppStyle::GetFontStyle("NormalFont")).ColorAndOpacity(FStyleColors::ForegroundHeader)
			];
	}
	for (const FString& Tag : Tags)
	{
		// The delegate stores its own copy of the tag, so it outlives the local array. The payload
		// is the bare tag; the cross is added to the caption only and never reaches
		// RemoveEntryTagLambda.
		DetailsTagsBox->AddSlot().Padding(FMargin(2.0f, 0.0f, 2.0f, 0.0f))
			[
				SNew(SButton).ContentPadding(FMargin(6.0f, 1.0f, 6.0f, 1.0f)).ToolTipText(LOCTEXT("RemoveTagTip", "点一下把这个标签从选中素材上删掉"))
					.OnClicked(this, &SZellvaneBrowser::RemoveEntryTagLambda, Tag).Tag(TEXT("Zellvane.TagChip"))
				[
					SNew(STextBlock).Text(FText::FromString(Tag + TEXT("  ×"))).Font(FAppStyle::GetFontStyle("NormalFont"))
				]
			];
	}
	// Reached with or without chips, so an entry that has no tags can still be given its first
	// one.
	DetailsTagsBox->AddSlot().Padding(FMargin(4.0f, 0.0f, 4.0f, 0.0f))
		[
			SNew(SButton).ButtonStyle(&SimpleButtonStyle()).ToolTipText(LOCTEXT("TagPickTip", "选一个已有标签加到该素材"))
				.OnClicked(this, &SZellvaneBrowser::NewTagDialogLambda).Tag(TEXT("Zellvane.AddTagButton"))
			[
				SNew(STextBlock).Text(LOCTEXT("AddTagButton", "＋ 添加标签")).Font(FAppStyle::GetFontStyle("NormalFont")).ColorAndOpacity(FStyleColors::ForegroundHeader)
			]
		];
}

// May return null when neither entry is set, so callers must check the result.
FZellvaneEntryPtr SZellvaneBrowser::GetDetailsTagTarget() const
{
	return NotesEntry.IsValid() ? NotesEntry : FocusedEntry;
}

TArray<FString> SZellvaneBrowser::GetShownTags(const FZellvaneEntry& Entry) const
{
	// An entry without a record of unsaved fields simply shows its stored tags.
	const FDetailsFields* Refused = UnsavedFields.Find(Entry.Id);
	if (Refused == nullptr)
	{
		return Entry.Tags;
	}
	// Compares addresses, not ids: only the focused object itself is described by the pending
	// text. Another entry gets its current field values with its unsaved edits laid over them.
	return FocusedEntry.Get() == &Entry ? SplitTagLine(PendingTags) : WithFieldEdits(FieldValuesOf(Entry), *Refused).Tags;
}

void SZellvaneBrowser::SaveDetailsTags(const FZellvaneEntryPtr& Entry)
{
	// The save comes first, so that SyncEditHolds works on the state it leaves behind.
	SaveDetailsEntry(Entry, true);
	SyncEditHolds();
}

// Changes PendingTags only; it neither saves nor updates the text box. Removing "WOOD" from "Wood,
// brick,, wood" leaves "brick".
void SZellvaneBrowser::RemoveTagFromPendingTags(const FString& Tag)
{
	TArray<FString> Parts;
	PendingTags.ParseIntoArray(Parts, TEXT(","), true);
	TArray<FString> Kept;
	for (const FString& Part : Parts)
	{
		const FString Trimmed = Part.TrimStartAndEnd();
		// The split already drops zero-length parts, but a part made of blanks becomes empty only
		// after trimming and is dropped here.
		if (!Trimmed.IsEmpty() && !Trimmed.Equals(Tag.TrimStartAndEnd(), ESearchCase::IgnoreCase))
		{
			Kept.Add(Trimmed);
		}
	}
	// Joining also evens out the spacing when nothing was removed: "a,b" becomes "a, b".
	PendingTags = FString::Join(Kept, TEXT(", "));
}

// The pending tag text is what the next apply writes (a category pick applies at once): a removed tag left in it
// would come back. It belongs to the focused entry, so it follows only that entry's tags.
FReply SZellvaneBrowser::RemoveEntryTagLambda(FString Tag)
{
	const FZellvaneEntryPtr Target = GetDetailsTagTarget();
	if (Target.IsValid())
	{
		// Starts from the shown tags, so unsaved tag edits survive the removal. The list is not
		// filtered as for the chips, so hidden field echo tags are kept as well.
		TArray<FString> Tags = GetShownTags(*Target);
		Tags.RemoveAll([&Tag](const FString& Existing) { return Existing.Equals(Tag, ESearchCase::IgnoreCase); });
		if (Target == FocusedEntry)
		{
			// The tag goes from the pending line; the write takes it away from the record as it is then.
			PendingTags = FString::Join(Tags, TEXT(", "));
			// Keeps the visible line equal to PendingTags; without this the box would still show
			// the removed tag.
			if (DetailsTagsTextBox.IsValid())
			{
				DetailsTagsTextBox->SetText(FText::FromString(PendingTags));
			}
		}
		else
		{
			// The pending text belongs to the focused entry, so for another one the change goes
			// straight into the record before the save.
			Target->Tags = MoveTemp(Tags);
		}
		SaveDetailsTags(Target);
	}
	RefreshFromLibrary();
	return FReply::Handled();
}

FText SZellvaneBrowser::GetSourceStatusText(const FString& SourceProjectPath, const FString& SourceProjectName) const
{
	if (SourceProjectPath.IsEmpty())
	{
		return NSLOCTEXT("OxtarraBrowser", "SourceStatusNoRecord", "no path recorded (older entry)");
	}
	// For a folder D:/Work/Demo and the name Demo this looks for D:/Work/Demo/Demo.uproject. The
	// file is tested before the folder because an existing folder alone does not prove the project
	// is there.
	if (!SourceProjectName.IsEmpty() && FPaths::FileExists(FPaths::Combine(SourceProjectPath, SourceProjectName + TEXT(".uproject"))))
	{
		return NSLOCTEXT("OxtarraBrowser", "SourceStatusAlive", "source project is still on disk");
	}
	if (FPaths::DirectoryExists(SourceProjectPath))
	{
		return NSLOCTEXT("OxtarraBrowser", "SourceStatusFolderOnly", "folder exists but the .uproject is gone");
	}
	return NSLOCTEXT("OxtarraBrowser", "SourceStatusGone", "moved or deleted");
}

FReply SZellvaneBrowser::ClearTagFiltersLambda()
{
	FilterState.TagFilter.Empty();
	// The panel and the bar are rebuilt after the filter has changed, since they would otherwise
	// still show the old selection.
	RebuildTagPanel();
	RebuildTagFilterBar();
	ApplyFilter();
	return FReply::Handled();
}

FReply SZellvaneBrowser::CopyTagFiltersLambda()
{
	CopiedTagFilter = FilterState.TagFilter;
	return FReply::Handled();
}

FReply SZellvaneBrowser::PasteTagFiltersLambda()
{
	// Replaces the current tag filter instead of merging with it.
	FilterState.TagFilter = CopiedTagFilter;
	RebuildTagPanel();
	RebuildTagFilterBar();
	ApplyFilter();
	return FReply::Handled();
}

FReply SZellvaneBrowser::ToggleShowAllTagsLambda()
{
	// Changes only how much the panel lists; the filter stays as it is, so ApplyFilter is not
	// needed.
	bShowAllTags = !bShowAllTags;
	RebuildTagPanel();
	return FReply::Handled();
}

FReply SZellvaneBrowser::NewTagFromTagPanelLambda()
{
	FString Name;
	if (SZellvaneNameDialog::OpenModal(LOCTEXT("NewTagTitle", "新建标签（会加到当前选中的素材上）"), FString(), Name, FText::GetEmpty(), FString(), false))
	{
		const FString Trimmed = Name.TrimStartAndEnd();
		if (!Trimmed.IsEmpty())
		{
			// Takes the same path as a tag picked from the list, so a typed name is handled like
			// an existing one. A name of blanks only never gets here.
			OnDetailsTagPicked(MakeShared<FString>(Trimmed), ESelectInfo::Direct);
		}
	}
	RebuildTagPanel();
	return FReply::Handled();
}

bool SZellvaneBrowser::TagRowsByCountLambda(const TMap<FString, int32>& Counts, const FString& TagA, const FString& TagB)
{
	// A tag without a count is treated as zero. The strict comparison puts the most used tag
	// first, 5 before 2, and returns false both ways for equal counts, as a sort predicate must.
	const int32* A = Counts.Find(TagA);
	const int32* B = Counts.Find(TagB);
	return (A != nullptr ? *A : 0) > (B != nullptr ? *B : 0);
}

#undef LOCTEXT_NAMESPACE
