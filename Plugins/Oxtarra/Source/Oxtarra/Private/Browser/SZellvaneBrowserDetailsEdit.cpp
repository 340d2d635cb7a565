// The edit column of the details pane: name row, category and tag row, tag chips and notes. Typed texts wait as
// pending edits on the panel; Enter in a box, and any category pick, hands them all to the apply action.
#include "SZellvaneBrowser.h"

#include "ZellvaneUtils.h"

#include "Styling/AppStyle.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

// Lays out the editable fields of the focused entry and carries what the user types or picks into
// the pending members of the panel. The name and category handlers store their value first, then
// have the edited flag worked out again, and only Enter goes on to OnApplyDetailsClicked. A
// category picked from the list takes the same path as a typed one, as if Enter had been pressed.
// The category and tag lists are refilled each time their combo opens. Both layouts build the same
// rows and differ through visibility bindings and stretch weights, so the text boxes exist even
// where they are hidden.
#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	const FMargin RowButtonPadding(8.0f, 3.0f);

	// Walks the tree depth first, so a parent is listed before its children. The path handed out
	// is joined from display names, while duplicates are recognised by FullPath. A root shown as
	// "Props" with a child shown as "Chairs" gives "Props", then "Props/Chairs". FString keys in a
	// TSet ignore letter case, so two full paths that differ only in case count as one and the
	// first met wins.
	void CollectCategoryPathsWalk(const TArray<FZellvaneCategoryItemPtr>& Items, const FString& Prefix, TSet<FString>& Seen, TArray<FString>& OutPaths)
	{
		for (const FZellvaneCategoryItemPtr& Item : Items)
		{
			// Skipping here also leaves out whatever hangs below the item, because the recursion
			// further down is not reached.
			if (!Item.IsValid() || Item->bIsAll)
			{
				continue;
			}
			const FString Segment = Item->DisplayName.IsEmpty() ? Item->FullPath : Item->DisplayName;
			const FString Path = Prefix.IsEmpty() ? Segment : Prefix + TEXT("/") + Segment;
			if (!Item->FullPath.IsEmpty() && !Seen.Contains(Item->FullPath))
			{
				Seen.Add(Item->FullPath);
				OutPaths.Add(Path);
			}
			// Done even when the item itself was not added, for an empty or repeated FullPath, so
			// that its descendants are still offered.
			if (Item->Children.Num() > 0)
			{
				CollectCategoryPathsWalk(Item->Children, Path, Seen, OutPaths);
			}
		}
	}

	TSharedRef<SWidget> MakeChevron()
	{
		return SNew(SImage).Image(FAppStyle::GetBrush("Icons.ChevronDown"));
	}
}

TSharedRef<SVerticalBox> SZellvaneBrowser::BuildDetailsEditColumn(const FZellvaneEntryPtr& Entry)
{
	TSharedRef<SVerticalBox> Column = SNew(SVerticalBox).Tag(TEXT("Zellvane.DetailsEditColumn"));
	// The docked layout shows the name as plain text in this head; the name row added next
	// collapses itself there.
	if (bNextLayout)
	{
		Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 6.0f))[BuildDetailsSummaryHead(Entry)];
	}
	Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))[BuildDetailsNameRow()];
	Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))[BuildDetailsCategoryTagRow()];
	if (bNextLayout)
	{
		Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 4.0f, 0.0f, 2.0f))[MakeSectionHeader(LOCTEXT("TagsLabel", "标签"), bTagsSectionExpanded)];
	}
	// A click on the section header flips this flag and rebuilds the whole pane, which brings
	// control back to this test. While the section is collapsed no new wrap box is made, so
	// DetailsTagsBox is not assigned by this build.
	if (bTagsSectionExpanded)
	{
		Column->AddSlot().AutoHeight().Padding(FMargin(58.0f, 0.0f, 0.0f, 4.0f))
			[
				SAssignNew(DetailsTagsBox, SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(4.0, 4.0)).Tag(TEXT("Zellvane.DetailsTagsBox"))
			];
		BuildDetailsTagsSection(Entry);
	}
	Column->AddSlot().AutoHeight()[BuildNotesSection()];
	return Column;
}

TSharedRef<SWidget> SZellvaneBrowser::BuildDetailsNameRow()
{
	// The box takes PendingName once, when it is built; it is no binding. A later change of
	// PendingName from code shows only after a SetText or a rebuild. The visibility of the update
	// button, in contrast, is bound and asked for again by Slate.
	return SNew(SBox).Visibility(this, &SZellvaneBrowser::GetClassicOnlyVisibility).Tag(TEXT("Zellvane.DetailsNameRow"))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 6.0f, 0.0f))
			[
				SNew(STextBlock).Text(LOCTEXT("NameLabel", "名称")).Font(FAppStyle::GetFontStyle("BoldFont"))
			]
			+ SHorizontalBox::Slot().FillWidth(1.0f).Padding(FMargin(0.0f, 0.0f, 6.0f, 0.0f))
			[
				SAssignNew(DetailsNameTextBox, SEditableTextBox).Text(FText::FromString(PendingName)).Font(FAppStyle::GetFontStyle("NormalFont"))
					.OnTextCommitted(this, &SZellvaneBrowser::OnDetailsNameCommitted).Tag(TEXT("Zellvane.DetailsNameBox"))
			]
			+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(2.0f, 0.0f))
			[
				SNew(SButton).ContentPadding(RowButtonPadding).Visibility(this, &SZellvaneBrowser::GetUpdateEntryVisibility)
					.ToolTipText(LOCTEXT("UpdateEntryTip", "工程里的这份副本被改过了 —— 把它存回这个库条目（原地更新，不会产生重复）"))
					.OnClicked(this, &SZellvaneBrowser::OnUpdateEntryFromProject).Tag(TEXT("Zellvane.UpdateEntryButton"))
				[
					SNew(STextBlock).Text(LOCTEXT("UpdateEntryButton", "Update library / 更新库")).Font(FAppStyle::GetFontStyle("NormalFont"))
				]
			]
			+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(2.0f, 0.0f))
			[
				SNew(SButton).ContentPadding(RowButtonPadding).OnClicked(this, &SZellvaneBrowser::OnApplyDetailsClicked).Tag(TEXT("Zellvane.ApplyButton"))
				[
					SNew(STextBlock).Text(LOCTEXT("ApplyButton", "应用")).Font(FAppStyle::GetFontStyle("NormalFont"))
				]
			]
		];
}

// The docked layout edits the category only through the combo, the classic one mostly through the text box: the
// stretch weights give the whole free width to one of the two.
TSharedRef<SWidget> SZellvaneBrowser::BuildDetailsCategoryTagRow()
{
	// Both combos keep a pointer to their option array, CategoryOptions or AllTagItems, and not a
	// copy. These arrays must therefore stay members of the panel that outlive the widgets, and be
	// refilled in place. The category label inside the combo is a binding, while the text boxes
	// hold the text given to them here.
	return SNew(SHorizontalBox).Tag(TEXT("Zellvane.DetailsCategoryRow"))
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 6.0f, 0.0f))
		[
			SNew(STextBlock).Text(LOCTEXT("CategoryLabel", "分类")).Font(FAppStyle::GetFontStyle("BoldFont"))
		]
		+ SHorizontalBox::Slot().FillWidth(bNextLayout ? 0.0f : 0.4f).Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
		[
			SAssignNew(DetailsCategoryTextBox, SEditableTextBox).Text(FText::FromString(PendingCategory)).Font(FAppStyle::GetFontStyle("NormalFont"))
				.ToolTipText(LOCTEXT("CategoryBoxTip", "可以直接输入分类名，也可以点右边的下拉选")).Visibility(this, &SZellvaneBrowser::GetClassicOnlyVisibility)
				.OnTextCommitted(this, &SZellvaneBrowser::OnDetailsCategoryCommitted).Tag(TEXT("Zellvane.DetailsCategoryBox"))
		]
		+ SHorizontalBox::Slot().FillWidth(bNextLayout ? 1.0f : 0.0f).VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 8.0f, 0.0f))
		[
			SNew(SComboBox<TSharedPtr<FString>>).ComboBoxStyle(&GetComboButtonStyle()).OptionsSource(&CategoryOptions).HasDownArrow(false)
				.OnComboBoxOpening(this, &SZellvaneBrowser::RebuildCategoryOptions).OnGenerateWidget(this, &SZellvaneBrowser::MakeCategoryOptionWidget)
				.OnSelectionChanged(this, &SZellvaneBrowser::OnDetailsCategoryPicked).ToolTipText(LOCTEXT("CategoryPickTip", "选一个已有分类"))
				.Tag(TEXT("Zellvane.DetailsCategoryCombo"))
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center).Padding(FMargin(4.0f, 0.0f))
				[
					SNew(STextBlock).Text(this, &SZellvaneBrowser::GetDetailsCategoryText).Font(FAppStyle::GetFontStyle("NormalFont"))
						.Visibility(this, &SZellvaneBrowser::GetNextOnlyVisibility)
				]
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeChevron()]
			]
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 6.0f, 0.0f))
		[
			SNew(STextBlock).Text(LOCTEXT("TagsLabel", "标签")).Font(FAppStyle::GetFontStyle("BoldFont")).Visibility(this, &SZellvaneBrowser::GetClassicOnlyVisibility)
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
		[
			SAssignNew(DetailsTagCombo, SComboBox<TSharedPtr<FString>>).ComboBoxStyle(&GetComboButtonStyle()).OptionsSource(&AllTagItems).HasDownArrow(false)
				.OnComboBoxOpening(this, &SZellvaneBrowser::RefillTagListsFromLibrary).OnGenerateWidget(this, &SZellvaneBrowser::MakeTagOptionWidget)
				.OnSelectionChanged(this, &SZellvaneBrowser::OnDetailsTagPicked).ToolTipText(LOCTEXT("TagPickTip", "选一个已有标签加到该素材"))
				.Visibility(this, &SZellvaneBrowser::GetClassicOnlyVisibility).Tag(TEXT("Zellvane.DetailsTagCombo"))
			[
				MakeChevron()
			]
		]
		+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
		[
			SAssignNew(DetailsTagsTextBox, SEditableTextBox).Text(FText::FromString(PendingTags)).Font(FAppStyle::GetFontStyle("NormalFont"))
				.HintText(LOCTEXT("TagsHint", "用逗号分隔输入标签，或点这里的下拉箭头；瓦片上方的筛选按钮会列出所有标签，左栏标签上右键可加到选中素材"))
				.ToolTipText(LOCTEXT("TagsHintTip", "逗号分隔，例如：场景,椅子,木制。也可以点左边的下拉从已有标签里选，或在左侧标签上右键选\"加到选中素材\""))
				.OnTextCommitted(this, &SZellvaneBrowser::OnDetailsTagsLineCommitted).Visibility(this, &SZellvaneBrowser::GetClassicOnlyVisibility)
				.Tag(TEXT("Zellvane.DetailsTagsTextBox"))
		];
}

void SZellvaneBrowser::NoteFieldsEdited()
{
	// Worked out anew instead of just set to true, so the flag drops again when no pending
	// difference is left. An entry listed in UnsavedFields keeps it raised regardless, and without
	// a focused entry it is false.
	bFieldsEdited = FocusedEntry.IsValid() && (UnsavedFields.Contains(FocusedEntry->Id) || !PendingFieldEdits().IsEmpty());
	SyncEditHolds();
}

void SZellvaneBrowser::OnDetailsNameCommitted(const FText& NewText, ETextCommit::Type CommitType)
{
	// Slate also commits when the box loses focus. The text is then kept as pending and nothing is
	// applied, so moving on to another field does not lose it.
	PendingName = NewText.ToString();
	NoteFieldsEdited();
	if (CommitType == ETextCommit::OnEnter)
	{
		OnApplyDetailsClicked();
	}
}

void SZellvaneBrowser::OnDetailsCategoryCommitted(const FText& NewText, ETextCommit::Type CommitType)
{
	// The pending value is the normalized path; the box is not rewritten here and goes on showing
	// what was typed.
	PendingCategory = NormalizeCategoryPath(NewText.ToString());
	NoteFieldsEdited();
	if (CommitType == ETextCommit::OnEnter)
	{
		OnApplyDetailsClicked();
	}
}

// The panel's own selections (a refilled list, a reset) are not the user's choice and apply nothing.
void SZellvaneBrowser::OnDetailsCategoryPicked(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo)
{
	if (!Option.IsValid() || SelectInfo == ESelectInfo::Direct)
	{
		return;
	}
	PendingCategory = NormalizeCategoryPath(*Option);
	if (DetailsCategoryTextBox.IsValid())
	{
		// Keeps the box in step with the pick. With the old text left in it, the next commit of
		// the box, a mere loss of focus included, would put the old category back as pending.
		DetailsCategoryTextBox->SetText(FText::FromString(PendingCategory));
	}
	// Opening the list sent the typed notes already: a refusal of the pick's write that says the same is not said again.
	FZellvaneNoticeScope Notices;
	// Notices lives until the function returns, so it has to be declared before the call below for
	// the apply to run within its scope.
	Notices.KeepQuiet(NoticesSinceCategoryListOpened);
	NoticesSinceCategoryListOpened.Reset();
	// Enter makes the handler apply at once. It normalizes the path a second time, which relies on
	// a normalized path coming out unchanged; otherwise the box and PendingCategory would differ.
	OnDetailsCategoryCommitted(FText::FromString(PendingCategory), ETextCommit::OnEnter);
}

void SZellvaneBrowser::RebuildCategoryOptions()
{
	// Cleared at each opening, so that a pick is only measured against notices given since this
	// list was opened.
	NoticesSinceCategoryListOpened.Reset();
	CategoryOptions.Reset();
	for (const FString& Path : CollectCategoryPaths())
	{
		CategoryOptions.Add(MakeShared<FString>(Path));
	}
}

TArray<FString> SZellvaneBrowser::CollectCategoryPaths() const
{
	TArray<FString> Paths;
	TSet<FString> Seen;
	CollectCategoryPathsWalk(CategoryRootItems, FString(), Seen, Paths);
	return Paths;
}

// The stored category, or the one picked for the entry while its write, refused, waits.
FText SZellvaneBrowser::GetDetailsCategoryText() const
{
	if (!FocusedEntry.IsValid())
	{
		return FText::GetEmpty();
	}
	// The stored category is normalized for display just as the handlers normalize the pending
	// one, so the label does not change its form when it switches between the two.
	return FText::FromString(UnsavedFields.Contains(FocusedEntry->Id) ? PendingCategory : NormalizeCategoryPath(FocusedEntry->Category));
}

TSharedRef<SWidget> SZellvaneBrowser::MakeCategoryOptionWidget(TSharedPtr<FString> Option)
{
	const FString Whole = Option.IsValid() ? *Option : FString();
	int32 LastSlash = INDEX_NONE;
	// For "Props/Chairs" the last slash is at index 5 and RightChop(6) leaves "Chairs". A path
	// without a slash is shown whole, and so is one ending in a slash, whose leaf would be empty.
	// The tooltip carries the full path, which tells apart equal leaves under different parents.
	const FString Leaf = Whole.FindLastChar(TEXT('/'), LastSlash) ? Whole.RightChop(LastSlash + 1) : Whole;
	return SNew(STextBlock).Text(FText::FromString(Leaf.IsEmpty() ? Whole : Leaf)).ToolTipText(FText::FromString(Whole));
}

TSharedRef<SWidget> SZellvaneBrowser::MakeTagOptionWidget(TSharedPtr<FString> Option)
{
	// Tags are shown uncut, a slash included, unlike the category options; a null option gives an
	// empty row.
	return SNew(STextBlock).Text(FText::FromString(Option.IsValid() ? *Option : FString()));
}

#undef LOCTEXT_NAMESPACE
