// The drawer's tag panel: the sort switch and filter buttons on top, the user's own tags, the new-tag button,
// the automatic tags in their groups and the low-value toggle. A change of the library's tags updates it in place:
// the rows of tags that stay are kept (they read their counts and check state at paint), rows are made only for
// tags that appear, and a list whose order changed is laid out again from its rows. It is made whole when the
// lists it holds come or go, or when its switches, its layout or the tag filter change. Of the lists that show the
// same tags elsewhere, the details tag combo's options and the filter menu's type section are refilled; the filter
// menu's tag section keeps its rows the same way (FZellvaneTagRows).
#include "SZellvaneBrowser.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTagPanelModel.h"
#include "ZellvaneTagRows.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	FSlateFontInfo TagPanelFont(const char* Name)
	{
		return FAppStyle::Get().GetFontStyle(Name);
	}

	// The switch follows the flag whoever changes it, so its state is read, never stored.
	ECheckBoxState TagPanelSortCheckState()
	{
		return GSortTagsAlphabetically ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
	}

	TSharedRef<SWidget> TagPanelSimpleButton(const FText& Label, const FText& ToolTip, FOnClicked OnClicked, const TCHAR* Tag)
	{
		return SNew(SButton)
			.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
			.ToolTipText(ToolTip)
			.OnClicked(OnClicked)
			.Tag(FName(Tag))
			[
				SNew(STextBlock).Text(Label).Font(TagPanelFont("NormalFont"))
			];
	}

	// The default button style below a list: the new-tag and low-value buttons.
	TSharedRef<SWidget> TagPanelListButton(const FText& ToolTip, FOnClicked OnClicked, const TCHAR* Tag, const TSharedRef<SWidget>& Content)
	{
		return SNew(SButton).ContentPadding(FMargin(6.0f, 2.0f, 6.0f, 2.0f)).ToolTipText(ToolTip).OnClicked(OnClicked).Tag(FName(Tag))[Content];
	}

	void AddTagPanelRow(SVerticalBox& Box, const TSharedRef<SHorizontalBox>& Row)
	{
		Box.AddSlot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 4.0f)[Row];
	}

	void AddTagPanelTopRows(SZellvaneBrowser& Panel)
	{
		SVerticalBox& Box = *Panel.TagPanelBox;
		if (!Panel.bNextLayout)
		{
			AddTagPanelRow(Box, SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
				[
					TagPanelSimpleButton(NSLOCTEXT("OxtarraTags", "ResetFilters", "重设过滤器"), NSLOCTEXT("OxtarraTags", "ResetFiltersTip", "清空所有标签筛选"),
						FOnClicked::CreateSP(&Panel, &SZellvaneBrowser::ClearTagFiltersLambda), TEXT("Zellvane.TagPanel.Reset"))
				]);
		}
		AddTagPanelRow(Box, SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
			[
				SNew(SCheckBox)
				.ToolTipText(NSLOCTEXT("OxtarraTags", "SortAlphaTip", "开=按字母序; 关=按使用数量降序"))
				.IsChecked_Static(&TagPanelSortCheckState)
				.OnCheckStateChanged_Lambda([Weak = TWeakPtr<SZellvaneBrowser>(StaticCastSharedRef<SZellvaneBrowser>(Panel.AsShared()))](ECheckBoxState NewState)
				{
					GSortTagsAlphabetically = NewState == ECheckBoxState::Checked;
					if (const TSharedPtr<SZellvaneBrowser> Pinned = Weak.Pin())
					{
						Pinned->RebuildTagPanel();
					}
				})
				.Tag(TEXT("Zellvane.TagPanel.Sort"))
				[
					SNew(STextBlock).Text(NSLOCTEXT("OxtarraTags", "SortAlpha", "按字母顺序排列过滤器")).Font(TagPanelFont("NormalFont"))
				]
			]);
		if (!Panel.bNextLayout)
		{
			AddTagPanelRow(Box, SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 6.0f, 0.0f)
				[
					TagPanelSimpleButton(NSLOCTEXT("OxtarraTags", "CopyFilters", "拷贝过滤器"), NSLOCTEXT("OxtarraTags", "CopyFiltersTip", "把当前标签筛选复制到剪贴板"),
						FOnClicked::CreateSP(&Panel, &SZellvaneBrowser::CopyTagFiltersLambda), TEXT("Zellvane.TagPanel.Copy"))
				]
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
				[
					TagPanelSimpleButton(NSLOCTEXT("OxtarraTags", "PasteFilters", "粘贴过滤器"), NSLOCTEXT("OxtarraTags", "PasteFiltersTip", "把剪贴板里的筛选粘贴过来"),
						FOnClicked::CreateSP(&Panel, &SZellvaneBrowser::PasteTagFiltersLambda), TEXT("Zellvane.TagPanel.Paste"))
				]);
		}
	}
}

// What the panel shows, in order, with the widgets that show it.
struct FZellvaneTagPanelShown
{
	// One list of rows below its header: the user's tags (Key empty) or one group of automatic tags.
	struct FList
	{
		FString Key;
		// What the list is to show, until it is taken into Rows.
		TArray<FString> Tags;
		FZellvaneTagRows Rows;
		TSharedPtr<SWrapBox> Wrap;
		TSharedPtr<STextBlock> Header;
	};

	TWeakPtr<SVerticalBox> Box;
	int32 NumSlots = 0;
	// The switches, the layout and the tag filter the panel was made for.
	FString MadeFor;
	TArray<FList> Lists;
	int32 LowValueCount = 0;
	TSharedPtr<STextBlock> LowValueText;
};

namespace
{
	using FTagPanelList = FZellvaneTagPanelShown::FList;

	FText TagPanelListHeader(const FTagPanelList& List)
	{
		if (List.Key.IsEmpty())
		{
			return FText::Format(LOCTEXT("MyTagsGroupFmt", "我的标签  ({0})"), FText::AsNumber(List.Rows.Tags.Num()));
		}
		return FText::Format(LOCTEXT("TagGroupFmt", "{0}  ({1})"), FText::FromString(List.Key), FText::AsNumber(List.Rows.Tags.Num()));
	}

	FText TagPanelLowValueText(int32 LowValueCount, bool bShowAll)
	{
		return FText::Format(LOCTEXT("ShowAllTagsFmt", "{0} 个低价值标签（{1}）"), FText::AsNumber(LowValueCount), FText::FromString(bShowAll ? TEXT("hide") : TEXT("show")));
	}

	// The user's tags, then the groups in their order; a list without tags is not shown.
	TArray<FTagPanelList> TagPanelLists(const TArray<TSharedPtr<FString>>& Options, const TMap<FString, int32>& Counts, int32 LibrarySize, bool bShowAll,
		int32& OutLowValueCount)
	{
		ZellvaneTagPanel::FTagPanelLists Classified = ZellvaneTagPanel::Classify(Options, Counts, LibrarySize, bShowAll);
		OutLowValueCount = Classified.LowValueTags.Num();
		TArray<FTagPanelList> Lists;
		if (Classified.UserTags.Num() > 0)
		{
			FTagPanelList& User = Lists.AddDefaulted_GetRef();
			User.Tags = MoveTemp(Classified.UserTags);
		}
		for (const FString& Prefix : ZellvaneTagPanel::GroupOrder())
		{
			TArray<FString>* Group = Classified.Groups.Find(Prefix);
			if (Group != nullptr && Group->Num() > 0)
			{
				FTagPanelList& List = Lists.AddDefaulted_GetRef();
				List.Key = Prefix;
				List.Tags = MoveTemp(*Group);
			}
		}
		for (FTagPanelList& List : Lists)
		{
			ZellvaneTagPanel::SortTags(List.Tags, Counts, GSortTagsAlphabetically);
		}
		return Lists;
	}

	FString TagPanelMadeFor(const SZellvaneBrowser& Panel)
	{
		TArray<FString> Filter = Panel.FilterState.TagFilter.Array();
		Filter.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
		FString MadeFor = FString::Printf(TEXT("%d|%d|%d|"), Panel.bShowAllTags ? 1 : 0, GSortTagsAlphabetically ? 1 : 0, Panel.bNextLayout ? 1 : 0);
		for (const FString& Tag : Filter)
		{
			MadeFor += FString::Printf(TEXT("%d:%s|"), Tag.Len(), *Tag);
		}
		return MadeFor;
	}

	// The same lists in the same places: only their tags may differ.
	bool SameListsShown(const TArray<FTagPanelList>& Shown, const TArray<FTagPanelList>& Lists)
	{
		if (Shown.Num() != Lists.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < Lists.Num(); ++Index)
		{
			if (!Shown[Index].Key.Equals(Lists[Index].Key, ESearchCase::CaseSensitive))
			{
				return false;
			}
		}
		return true;
	}

	// The list shows its Tags: the rows of the tags it held stay, rows are made for the tags that appeared.
	void FillTagPanelList(SZellvaneBrowser& Panel, FTagPanelList& List)
	{
		List.Rows.Take(MoveTemp(List.Tags), [&Panel](const FString& Tag) { return Panel.MakeFilterCheckRow(Tag); });
		List.Wrap->ClearChildren();
		for (const TSharedRef<SWidget>& Row : List.Rows.Rows)
		{
			List.Wrap->AddSlot()[Row];
		}
	}

	void AddTagPanelList(SZellvaneBrowser& Panel, FTagPanelList& List)
	{
		List.Wrap = SNew(SWrapBox).InnerSlotPadding(FVector2D(2.0f, 2.0f)).UseAllottedSize(true);
		FillTagPanelList(Panel, List);
		const FMargin HeaderPadding = List.Key.IsEmpty() ? FMargin(0.0f, 0.0f, 0.0f, 2.0f) : FMargin(0.0f, 4.0f, 0.0f, 2.0f);
		Panel.TagPanelBox->AddSlot().AutoHeight().Padding(HeaderPadding)
			[
				SAssignNew(List.Header, STextBlock).Text(TagPanelListHeader(List)).Font(TagPanelFont("BoldFont"))
			];
		Panel.TagPanelBox->AddSlot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 4.0f)[List.Wrap.ToSharedRef()];
	}

	void AddTagPanelNewTagButton(SZellvaneBrowser& Panel)
	{
		Panel.TagPanelBox->AddSlot().AutoHeight().Padding(0.0f, 2.0f, 0.0f, 6.0f)
			[
				TagPanelListButton(LOCTEXT("NewTagTip", "输入一个新标签名，它会加到当前选中的素材上（并出现在这里）"),
					FOnClicked::CreateSP(&Panel, &SZellvaneBrowser::NewTagFromTagPanelLambda), TEXT("Zellvane.TagPanel.NewTag"),
					SNew(STextBlock).Text(LOCTEXT("NewTagButton", "＋  新建标签")).Font(TagPanelFont("NormalFont")))
			];
	}

	void AddTagPanelLowValueToggle(SZellvaneBrowser& Panel, FZellvaneTagPanelShown& Shown)
	{
		if (Shown.LowValueCount == 0)
		{
			return;
		}
		Panel.TagPanelBox->AddSlot().AutoHeight().Padding(0.0f, 6.0f, 0.0f, 2.0f)
			[
				TagPanelListButton(LOCTEXT("ShowAllTagsTip", "这些标签几乎每个素材都有（或只有一个），默认收起，因为它们让筛选失去意义"),
					FOnClicked::CreateSP(&Panel, &SZellvaneBrowser::ToggleShowAllTagsLambda), TEXT("Zellvane.TagPanel.LowValue"),
					SAssignNew(Shown.LowValueText, STextBlock)
					.Text(TagPanelLowValueText(Shown.LowValueCount, Panel.bShowAllTags))
					.Font(TagPanelFont("NormalFont"))
					.ColorAndOpacity(FStyleColors::ForegroundHeader))
			];
	}

	void MakeTagPanel(SZellvaneBrowser& Panel, FZellvaneTagPanelShown& Shown)
	{
		Panel.TagPanelBox->ClearChildren();
		AddTagPanelTopRows(Panel);
		// The user's tags, then the new-tag button below them (where they would be when there are none), then the groups.
		int32 Index = 0;
		if (Shown.Lists.Num() > 0 && Shown.Lists[0].Key.IsEmpty())
		{
			AddTagPanelList(Panel, Shown.Lists[Index++]);
		}
		AddTagPanelNewTagButton(Panel);
		for (; Index < Shown.Lists.Num(); ++Index)
		{
			AddTagPanelList(Panel, Shown.Lists[Index]);
		}
		AddTagPanelLowValueToggle(Panel, Shown);
		Shown.Box = Panel.TagPanelBox;
		Shown.NumSlots = Panel.TagPanelBox->NumSlots();
	}

	void UpdateTagPanelList(SZellvaneBrowser& Panel, FTagPanelList& Shown, TArray<FString>&& Tags)
	{
		if (Shown.Rows.Shows(Tags))
		{
			return;
		}
		const int32 NumBefore = Shown.Rows.Tags.Num();
		Shown.Tags = MoveTemp(Tags);
		FillTagPanelList(Panel, Shown);
		if (Shown.Rows.Tags.Num() != NumBefore)
		{
			Shown.Header->SetText(TagPanelListHeader(Shown));
		}
	}
}

void SZellvaneBrowser::RebuildTagPanel()
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// One count of the library's tags serves the options, the grouping and the filter menu's tag section.
	const TMap<FString, int32> Counts = CountLibraryTags();
	AllTagItems = ZellvaneTagPanel::CollectTagOptionsFromCounts(Counts);
	RebuildTypeFilterList();
	if (DetailsTagCombo.IsValid())
	{
		DetailsTagCombo->RefreshOptions();
	}
	if (!TagPanelBox.IsValid())
	{
		return;
	}
	int32 LowValueCount = 0;
	TArray<FTagPanelList> Lists = TagPanelLists(AllTagItems, Counts, Manager.GetEntries().Num(), bShowAllTags, LowValueCount);
	FString MadeFor = TagPanelMadeFor(*this);
	FZellvaneTagPanelShown* Shown = TagPanelShown.Get();
	// Anything else that filled the box, or a toggle that comes or goes, makes it whole again.
	const bool bInPlace = Shown != nullptr && Shown->Box.Pin() == TagPanelBox && Shown->NumSlots == TagPanelBox->NumSlots()
		&& Shown->MadeFor.Equals(MadeFor, ESearchCase::CaseSensitive) && SameListsShown(Shown->Lists, Lists) && (Shown->LowValueCount == 0) == (LowValueCount == 0);
	if (bInPlace)
	{
		for (int32 Index = 0; Index < Lists.Num(); ++Index)
		{
			UpdateTagPanelList(*this, Shown->Lists[Index], MoveTemp(Lists[Index].Tags));
		}
		if (Shown->LowValueCount != LowValueCount)
		{
			Shown->LowValueCount = LowValueCount;
			Shown->LowValueText->SetText(TagPanelLowValueText(LowValueCount, bShowAllTags));
		}
	}
	else
	{
		TagPanelShown = MakeShared<FZellvaneTagPanelShown>();
		TagPanelShown->MadeFor = MoveTemp(MadeFor);
		TagPanelShown->Lists = MoveTemp(Lists);
		TagPanelShown->LowValueCount = LowValueCount;
		MakeTagPanel(*this, *TagPanelShown);
	}
	RebuildFilterMenuTagSection(Counts);
}

#undef LOCTEXT_NAMESPACE
