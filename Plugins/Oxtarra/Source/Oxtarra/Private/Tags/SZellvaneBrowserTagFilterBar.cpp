// The tag filter bar: one removable chip per active tag filter and a clear button. No layout of the panel gives
// it a container today, so every rebuild returns at once; a layout that assigns TagFilterBar gets the bar.
#include "SZellvaneBrowser.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// An empty tag clears every tag filter; a tag no longer in the set changes nothing but still refreshes.
	FReply DropTagFilterAndRefresh(TWeakPtr<SZellvaneBrowser> Weak, FString Tag, bool bAll)
	{
		if (const TSharedPtr<SZellvaneBrowser> Panel = Weak.Pin())
		{
			if (bAll)
			{
				Panel->FilterState.TagFilter.Empty();
			}
			else
			{
				Panel->FilterState.TagFilter.Remove(Tag);
			}
			Panel->RebuildTagPanel();
			Panel->RebuildTagFilterBar();
			Panel->ApplyFilter();
		}
		return FReply::Handled();
	}

	TSharedRef<SWidget> TagFilterBarButton(const FText& Label, const FText& ToolTip, FOnClicked OnClicked)
	{
		return SNew(SButton)
			.ContentPadding(FMargin(6.0f, 1.0f, 6.0f, 1.0f))
			.ToolTipText(ToolTip)
			.OnClicked(OnClicked)
			[
				SNew(STextBlock).Text(Label).Font(FAppStyle::Get().GetFontStyle("NormalFont"))
			];
	}
}

void SZellvaneBrowser::RebuildTagFilterBar()
{
	if (!TagFilterBar.IsValid())
	{
		return;
	}
	TagFilterBar->ClearChildren();
	if (FilterState.TagFilter.Num() == 0)
	{
		TagFilterBar->AddSlot().Padding(2.0f).VAlign(VAlign_Center)
			[
				SNew(STextBlock)
				.Text(LOCTEXT("NoTagFilters", "没有标签筛选 —— 点左侧标签即可筛选"))
				.Font(FAppStyle::Get().GetFontStyle("NormalFont"))
				.ColorAndOpacity(FStyleColors::ForegroundHeader)
			];
		return;
	}
	const TWeakPtr<SZellvaneBrowser> Weak = StaticCastSharedRef<SZellvaneBrowser>(AsShared());
	TArray<FString> Tags = FilterState.TagFilter.Array();
	Tags.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	for (const FString& Tag : Tags)
	{
		TagFilterBar->AddSlot().AutoWidth().Padding(2.0f).VAlign(VAlign_Center)
			[
				TagFilterBarButton(FText::FromString(Tag + TEXT("  ×")), LOCTEXT("RemoveFilterTip", "移除这个筛选"),
					FOnClicked::CreateStatic(&DropTagFilterAndRefresh, Weak, Tag, false))
			];
	}
	TagFilterBar->AddSlot().AutoWidth().Padding(6.0f, 2.0f, 2.0f, 2.0f).VAlign(VAlign_Center)
		[
			TagFilterBarButton(LOCTEXT("ClearFilters", "清除"), LOCTEXT("ClearFiltersTip", "清除所有标签筛选"),
				FOnClicked::CreateStatic(&DropTagFilterAndRefresh, Weak, FString(), true))
		];
}

// Any commit stores the line; only Enter applies it, so leaving the box never writes the entry by surprise.
void SZellvaneBrowser::OnDetailsTagsLineCommitted(const FText& NewText, ETextCommit::Type CommitType)
{
	PendingTags = NewText.ToString();
	NoteFieldsEdited();
	if (CommitType == ETextCommit::OnEnter)
	{
		OnApplyDetailsClicked();
	}
}

#undef LOCTEXT_NAMESPACE
