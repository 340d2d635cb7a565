// The context menu of a tag row: filter by the tag, hand it to the details pane, and the library-wide edits
// (rename, which merges onto an existing name; merge; delete after a question). The edits go through the
// manager, which writes every entry concerned and tells the panel (its tag filter follows the edit); the panel then
// refreshes from the library.
#include "SZellvaneBrowser.h"
#include "SZellvaneNameDialog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Misc/MessageDialog.h"
#include "Styling/AppStyle.h"
#include "Widgets/Input/SEditableTextBox.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	using FTagMenuPanel = TWeakPtr<SZellvaneBrowser>;

	// The success line tells what reached the disk; entries whose "entry.json" another program changed are
	// left as they are on disk and reported apart, so the user knows to refresh and try again.
	void ReportTagEdit(const FText& Done, int32 NotSaved)
	{
		ZellvaneNotify::Success(Done, 5.0f);
		if (NotSaved > 0)
		{
			ZellvaneNotify::Warning(FText::Format(LOCTEXT("TagEditNotSavedFmt", "有 {0} 个素材没能保存（entry.json 在磁盘上已被改动），请刷新后重试"),
				FText::AsNumber(NotSaved)), 9.0f);
		}
	}

	// A modal question must not open under the menu that asked for it.
	void DismissMenusBeforeAsking()
	{
		FSlateApplication::Get().DismissAllMenus();
	}

	bool HasTag(const FZellvaneEntryPtr& Entry, const FString& Tag)
	{
		return Entry.IsValid() && Entry->Tags.ContainsByPredicate([&Tag](const FString& Existing) { return Existing.Equals(Tag, ESearchCase::IgnoreCase); });
	}

	// Whether the focused entry, whose tags the pending tag text holds, carries the tag before an edit.
	bool FocusedHasTag(const FTagMenuPanel& Weak, const FString& Tag)
	{
		const TSharedPtr<SZellvaneBrowser> Panel = Weak.Pin();
		return Panel.IsValid() && HasTag(Panel->FocusedEntry, Tag);
	}

	// The pending tag text is what the next apply (and every category pick) writes: when the edit changed the
	// focused entry's stored tags, the text changes alike, or the apply would bring the old tag back. An empty
	// new tag means the tag was deleted.
	void FollowTagEditInPendingTags(const FTagMenuPanel& Weak, const FString& OldTag, const FString& NewTag, bool bFocusedHadTag)
	{
		const TSharedPtr<SZellvaneBrowser> Panel = Weak.Pin();
		if (!Panel.IsValid() || !bFocusedHadTag || HasTag(Panel->FocusedEntry, OldTag))
		{
			return;
		}
		Panel->RemoveTagFromPendingTags(OldTag);
		if (!NewTag.IsEmpty())
		{
			TArray<FString> Parts;
			Panel->PendingTags.ParseIntoArray(Parts, TEXT(","), true);
			const bool bListed = Parts.ContainsByPredicate([&NewTag](const FString& Part) { return Part.TrimStartAndEnd().Equals(NewTag, ESearchCase::IgnoreCase); });
			if (!bListed)
			{
				Panel->PendingTags = Panel->PendingTags.IsEmpty() ? NewTag : Panel->PendingTags + TEXT(", ") + NewTag;
			}
		}
		if (Panel->DetailsTagsTextBox.IsValid())
		{
			Panel->DetailsTagsTextBox->SetText(FText::FromString(Panel->PendingTags));
		}
	}

	void RefreshAfterTagEdit(const FTagMenuPanel& Weak)
	{
		if (const TSharedPtr<SZellvaneBrowser> Panel = Weak.Pin())
		{
			Panel->RebuildTagFilterBar();
			Panel->RefreshFromLibrary();
		}
	}

	void ToggleTagFilter(const FTagMenuPanel& Weak, const FString& Tag)
	{
		const TSharedPtr<SZellvaneBrowser> Panel = Weak.Pin();
		if (!Panel.IsValid())
		{
			return;
		}
		// The panel's check boxes read the set when drawn, so only the bar and the wall need rebuilding.
		TSet<FString>& Filter = Panel->FilterState.TagFilter;
		if (Filter.Contains(Tag))
		{
			Filter.Remove(Tag);
		}
		else
		{
			Filter.Add(Tag);
		}
		Panel->RebuildTagFilterBar();
		Panel->ApplyFilter();
	}

	void MergeTag(const FTagMenuPanel& Weak, const FString& Source, const FString& Target)
	{
		int32 NotSaved = 0;
		const bool bFocusedHad = FocusedHasTag(Weak, Source);
		const int32 Changed = FZellvaneManager::Get().RenameTag(Source, Target, &NotSaved);
		FollowTagEditInPendingTags(Weak, Source, Target, bFocusedHad);
		ReportTagEdit(FText::Format(LOCTEXT("TagMergedFmt", "已把\"{0}\"合并进\"{1}\"（{2} 个素材）"), FText::FromString(Source), FText::FromString(Target),
			FText::AsNumber(Changed)), NotSaved);
		RefreshAfterTagEdit(Weak);
	}

	// A change of letter case alone is no rename: tags compare without case everywhere.
	void RenameTagFromMenu(const FTagMenuPanel& Weak, const FString& Tag)
	{
		DismissMenusBeforeAsking();
		FString NewName;
		if (!SZellvaneNameDialog::OpenModal(FText::Format(LOCTEXT("TagRenameTitleFmt", "重命名标签\"{0}\"（输入已有名字=合并）"), FText::FromString(Tag)), Tag, NewName))
		{
			return;
		}
		NewName.TrimStartAndEndInline();
		if (NewName.IsEmpty() || NewName.Equals(Tag, ESearchCase::IgnoreCase))
		{
			return;
		}
		int32 NotSaved = 0;
		const bool bFocusedHad = FocusedHasTag(Weak, Tag);
		const int32 Changed = FZellvaneManager::Get().RenameTag(Tag, NewName, &NotSaved);
		FollowTagEditInPendingTags(Weak, Tag, NewName, bFocusedHad);
		ReportTagEdit(FText::Format(LOCTEXT("TagRenamedFmt", "已在 {2} 个素材上把\"{0}\"改名为\"{1}\""), FText::FromString(Tag), FText::FromString(NewName),
			FText::AsNumber(Changed)), NotSaved);
		RefreshAfterTagEdit(Weak);
	}

	// The question shows the count taken when the menu opened; the result, what was actually written.
	void DeleteTagFromMenu(const FTagMenuPanel& Weak, const FString& Tag, int32 CountAtOpening)
	{
		DismissMenusBeforeAsking();
		const FText Question = FText::Format(LOCTEXT("TagDeleteConfirmFmt", "从 {1} 个素材上删除标签\"{0}\"？\n\n此操作不可撤销。"), FText::FromString(Tag),
			FText::AsNumber(CountAtOpening));
		if (ZellvaneModalWait::Ask(EAppMsgType::YesNo, Question) != EAppReturnType::Yes)
		{
			return;
		}
		int32 NotSaved = 0;
		const bool bFocusedHad = FocusedHasTag(Weak, Tag);
		const int32 Changed = FZellvaneManager::Get().DeleteTag(Tag, &NotSaved);
		FollowTagEditInPendingTags(Weak, Tag, FString(), bFocusedHad);
		ReportTagEdit(FText::Format(LOCTEXT("TagDeletedFmt", "已从 {1} 个素材上删除\"{0}\""), FText::FromString(Tag), FText::AsNumber(Changed)), NotSaved);
		RefreshAfterTagEdit(Weak);
	}

	TArray<FString> MergeTargets(const TArray<TSharedPtr<FString>>& AllTags, const FString& Tag)
	{
		TArray<FString> Targets;
		for (const TSharedPtr<FString>& Item : AllTags)
		{
			if (Item.IsValid() && !Item->Equals(Tag, ESearchCase::IgnoreCase))
			{
				Targets.Add(*Item);
			}
		}
		Targets.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		return Targets;
	}

	void FillMergeMenu(FMenuBuilder& Menu, FTagMenuPanel Weak, FString Tag, TArray<FString> Targets)
	{
		for (const FString& Target : Targets)
		{
			Menu.AddMenuEntry(FText::FromString(Target), FText::GetEmpty(), FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.Comment"),
				FUIAction(FExecuteAction::CreateLambda([Weak, Tag, Target]() { MergeTag(Weak, Tag, Target); })));
		}
	}

	FUIAction TagMenuAction(TFunction<void()> Action)
	{
		return FUIAction(FExecuteAction::CreateLambda(MoveTemp(Action)));
	}

	TSharedRef<SWidget> MakeTagMenu(SZellvaneBrowser& Panel, const FString& Tag, int32 Count)
	{
		const FTagMenuPanel Weak = StaticCastSharedRef<SZellvaneBrowser>(Panel.AsShared());
		const FSlateIcon MenuIcon(FAppStyle::GetAppStyleSetName(), "Icons.Menu");
		FMenuBuilder Menu(true, nullptr);
		Menu.BeginSection("TagInfo", FText::Format(LOCTEXT("TagMenuHeaderFmt", "标签: {0}  ({1} 个素材)"), FText::FromString(Tag), FText::AsNumber(Count)));
		Menu.AddMenuEntry(Panel.FilterState.TagFilter.Contains(Tag) ? LOCTEXT("TagUnfilter", "从筛选中移除") : LOCTEXT("TagFilter", "用这个标签筛选"),
			LOCTEXT("TagFilterTip", "只显示带这个标签的素材"), MenuIcon, TagMenuAction([Weak, Tag]() { ToggleTagFilter(Weak, Tag); }));
		Menu.AddMenuEntry(LOCTEXT("TagAddToSelected", "加到选中的素材"), LOCTEXT("TagAddToSelectedTip", "把这个标签加到所有选中的素材"), MenuIcon,
			TagMenuAction([Weak, Tag]()
			{
				if (const TSharedPtr<SZellvaneBrowser> Pinned = Weak.Pin())
				{
					Pinned->OnDetailsTagPicked(MakeShared<FString>(Tag), ESelectInfo::Direct);
				}
			}));
		Menu.AddMenuEntry(LOCTEXT("TagRename", "重命名标签…"), LOCTEXT("TagRenameTip", "在整个Oxtarra里重命名这个标签；输入已存在的标签名就是合并"), MenuIcon,
			TagMenuAction([Weak, Tag]() { RenameTagFromMenu(Weak, Tag); }));
		Menu.AddSubMenu(LOCTEXT("TagMergeInto", "合并到…"), LOCTEXT("TagMergeIntoTip", "把这个标签合并进另一个标签（素材转移过去，这个标签消失）"),
			FNewMenuDelegate::CreateStatic(&FillMergeMenu, Weak, Tag, MergeTargets(Panel.AllTagItems, Tag)));
		Menu.EndSection();
		Menu.BeginSection("TagDanger");
		Menu.AddMenuEntry(LOCTEXT("TagDelete", "从Oxtarra删除这个标签"), LOCTEXT("TagDeleteTip", "从所有素材上删掉这个标签（会先让你确认）"),
			FSlateIcon(FZellvaneStyle::GetStyleSetName(), "Oxtarra.Delete"), TagMenuAction([Weak, Tag, Count]() { DeleteTagFromMenu(Weak, Tag, Count); }));
		Menu.EndSection();
		return Menu.MakeWidget();
	}
}

void SZellvaneBrowser::ShowTagContextMenu(const FString& Tag)
{
	const TMap<FString, int32> Counts = FZellvaneManager::Get().ComputeTagCounts();
	const int32* Found = Counts.Find(Tag);
	FSlateApplication& App = FSlateApplication::Get();
	App.PushMenu(AsShared(), FWidgetPath(), MakeTagMenu(*this, Tag, Found != nullptr ? *Found : 0), App.GetCursorPos(),
		FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu));
}

#undef LOCTEXT_NAMESPACE
