// Tags of the entry shown in the details pane: the tag combo's pick (which edits the pending tag line only, for
// the details apply to write) and the add-tag button, which adds a tag to the entry and writes it at once.
#include "SZellvaneBrowser.h"
#include "SZellvaneNameDialog.h"
#include "ZellvaneDerivedTags.h"
#include "ZellvaneSubsystem.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Widgets/Input/SEditableTextBox.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	bool ContainsTagIgnoringCase(const TArray<FString>& Tags, const FString& Tag)
	{
		return Tags.ContainsByPredicate([&Tag](const FString& Existing) { return Existing.Equals(Tag, ESearchCase::IgnoreCase); });
	}

	// The entry whose details are shown: the notes entry outlives a deselection, so it wins.
	FZellvaneEntryPtr DetailsTargetEntry(const SZellvaneBrowser& Panel)
	{
		return Panel.NotesEntry.IsValid() ? Panel.NotesEntry : Panel.FocusedEntry;
	}

	// The pending line shows what was just written, and so does its box: a later commit of a stale box text
	// would otherwise put the old list back when the details are applied.
	void ShowPendingTags(SZellvaneBrowser& Panel, const FString& Line)
	{
		Panel.PendingTags = Line;
		if (Panel.DetailsTagsTextBox.IsValid())
		{
			Panel.DetailsTagsTextBox->SetText(FText::FromString(Line));
		}
	}

	void AddTagToDetailsEntry(SZellvaneBrowser& Panel, const FString& Tag)
	{
		const FZellvaneEntryPtr Target = DetailsTargetEntry(Panel);
		if (Tag.IsEmpty() || !Target.IsValid())
		{
			return;
		}
		// On the tags shown: a tag line refused before stays with the new tag.
		TArray<FString> Tags = Panel.GetShownTags(*Target);
		if (!ContainsTagIgnoringCase(Tags, Tag))
		{
			Tags.Add(Tag);
		}
		// The focused entry's line is what its write adds over the record as it is then.
		ShowPendingTags(Panel, FString::Join(Tags, TEXT(", ")));
		if (Target != Panel.FocusedEntry)
		{
			Target->Tags = MoveTemp(Tags);
		}
		// A refused write shows the manager's own warning; a written one refreshes the panel through its change event.
		Panel.SaveDetailsTags(Target);
	}

	void PromptNewTagForDetailsEntry(TWeakPtr<SZellvaneBrowser> Weak)
	{
		// The prompt is modal: the add menu that offered it must not stay open above it.
		FSlateApplication::Get().DismissAllMenus();
		FString Name;
		if (!SZellvaneNameDialog::OpenModal(LOCTEXT("NewTagTitle", "新建标签（会加到当前选中的素材上）"), FString(), Name))
		{
			return;
		}
		if (const TSharedPtr<SZellvaneBrowser> Panel = Weak.Pin())
		{
			AddTagToDetailsEntry(*Panel, Name.TrimStartAndEnd());
		}
	}

	TArray<FString> AddTagCandidates(const SZellvaneBrowser& Panel)
	{
		TSet<FString> Have;
		if (const FZellvaneEntryPtr Target = DetailsTargetEntry(Panel))
		{
			for (const FString& Tag : Panel.GetShownTags(*Target))
			{
				Have.Add(Tag.TrimStartAndEnd());
			}
		}
		TArray<FString> Candidates;
		for (const TSharedPtr<FString>& Item : Panel.AllTagItems)
		{
			if (Item.IsValid() && !ZellvaneDerivedTags::IsFieldEchoTag(*Item) && !Have.Contains(*Item))
			{
				Candidates.Add(*Item);
			}
		}
		return Candidates;
	}

	TSharedRef<SWidget> MakeAddTagMenu(TWeakPtr<SZellvaneBrowser> Weak, const TArray<FString>& Candidates)
	{
		FMenuBuilder Menu(true, nullptr);
		for (const FString& Tag : Candidates)
		{
			Menu.AddMenuEntry(FText::FromString(Tag), FText::GetEmpty(), FSlateIcon(), FUIAction(FExecuteAction::CreateLambda([Weak, Tag]()
			{
				if (const TSharedPtr<SZellvaneBrowser> Panel = Weak.Pin())
				{
					AddTagToDetailsEntry(*Panel, Tag);
				}
			})));
		}
		Menu.AddMenuSeparator();
		Menu.AddMenuEntry(LOCTEXT("NewTagButton", "＋  新建标签"), LOCTEXT("NewTagTip", "输入一个新标签名，它会加到当前选中的素材上（并出现在这里）"), FSlateIcon(),
			FUIAction(FExecuteAction::CreateLambda([Weak]() { PromptNewTagForDetailsEntry(Weak); })));
		return Menu.MakeWidget();
	}
}

// Normalises the line whether or not the tag was new: items trimmed, empty ones dropped, ", " between them.
void SZellvaneBrowser::OnDetailsTagPicked(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo)
{
	(void)SelectInfo;
	if (!Option.IsValid() || Option->IsEmpty() || !FocusedEntry.IsValid())
	{
		return;
	}
	TArray<FString> Items;
	PendingTags.ParseIntoArray(Items, TEXT(","), true);
	for (FString& Item : Items)
	{
		Item.TrimStartAndEndInline();
	}
	Items.RemoveAll([](const FString& Item) { return Item.IsEmpty(); });
	if (!ContainsTagIgnoringCase(Items, *Option))
	{
		Items.Add(*Option);
	}
	ShowPendingTags(*this, FString::Join(Items, TEXT(", ")));
	NoteFieldsEdited();
}

FReply SZellvaneBrowser::NewTagDialogLambda()
{
	RebuildTagPanel();
	const TWeakPtr<SZellvaneBrowser> Weak = StaticCastSharedRef<SZellvaneBrowser>(AsShared());
	const TArray<FString> Candidates = AddTagCandidates(*this);
	if (Candidates.Num() == 0)
	{
		PromptNewTagForDetailsEntry(Weak);
		return FReply::Handled();
	}
	FSlateApplication& App = FSlateApplication::Get();
	App.PushMenu(AsShared(), FWidgetPath(), MakeAddTagMenu(Weak, Candidates), App.GetCursorPos(), FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu));
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
