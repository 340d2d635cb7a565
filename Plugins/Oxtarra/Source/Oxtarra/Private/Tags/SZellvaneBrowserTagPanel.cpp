// The drawer's tag panel: the sort switch and filter buttons on top, the user's own tags, the new-tag button,
// the automatic tags in their groups and the low-value toggle. It is never patched: every change of tags, tag
// filters, order or library rebuilds it whole, together with the lists that show the same tags elsewhere
// (the details tag combo's options, the filter menu's type and tag sections).
#include "SZellvaneBrowser.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTagPanelModel.h"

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

	void AddTagPanelHeader(SVerticalBox& Box, const FText& Text, const FMargin& Padding)
	{
		Box.AddSlot().AutoHeight().Padding(Padding)[SNew(STextBlock).Text(Text).Font(TagPanelFont("BoldFont"))];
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

	TSharedRef<SWidget> MakeTagPanelWrapBox(SZellvaneBrowser& Panel, const TArray<FString>& Tags)
	{
		const TSharedRef<SWrapBox> Wrap = SNew(SWrapBox).InnerSlotPadding(FVector2D(2.0f, 2.0f)).UseAllottedSize(true);
		for (const FString& Tag : Tags)
		{
			Wrap->AddSlot()[Panel.MakeFilterCheckRow(Tag)];
		}
		return Wrap;
	}

	void AddTagPanelUserTags(SZellvaneBrowser& Panel, const TArray<FString>& UserTags)
	{
		if (UserTags.Num() > 0)
		{
			AddTagPanelHeader(*Panel.TagPanelBox, FText::Format(LOCTEXT("MyTagsGroupFmt", "我的标签  ({0})"), FText::AsNumber(UserTags.Num())), FMargin(0.0f, 0.0f, 0.0f, 2.0f));
			Panel.TagPanelBox->AddSlot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 4.0f)[MakeTagPanelWrapBox(Panel, UserTags)];
		}
		Panel.TagPanelBox->AddSlot().AutoHeight().Padding(0.0f, 2.0f, 0.0f, 6.0f)
			[
				TagPanelListButton(LOCTEXT("NewTagTip", "输入一个新标签名，它会加到当前选中的素材上（并出现在这里）"),
					FOnClicked::CreateSP(&Panel, &SZellvaneBrowser::NewTagFromTagPanelLambda), TEXT("Zellvane.TagPanel.NewTag"),
					SNew(STextBlock).Text(LOCTEXT("NewTagButton", "＋  新建标签")).Font(TagPanelFont("NormalFont")))
			];
	}

	void AddTagPanelGroups(SZellvaneBrowser& Panel, const TMap<FString, TArray<FString>>& Groups)
	{
		for (const FString& Prefix : ZellvaneTagPanel::GroupOrder())
		{
			const TArray<FString>* Group = Groups.Find(Prefix);
			if (Group == nullptr || Group->Num() == 0)
			{
				continue;
			}
			AddTagPanelHeader(*Panel.TagPanelBox, FText::Format(LOCTEXT("TagGroupFmt", "{0}  ({1})"), FText::FromString(Prefix), FText::AsNumber(Group->Num())),
				FMargin(0.0f, 4.0f, 0.0f, 2.0f));
			Panel.TagPanelBox->AddSlot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 4.0f)[MakeTagPanelWrapBox(Panel, *Group)];
		}
	}

	void AddTagPanelLowValueToggle(SZellvaneBrowser& Panel, int32 LowValueCount)
	{
		if (LowValueCount == 0)
		{
			return;
		}
		Panel.TagPanelBox->AddSlot().AutoHeight().Padding(0.0f, 6.0f, 0.0f, 2.0f)
			[
				TagPanelListButton(LOCTEXT("ShowAllTagsTip", "这些标签几乎每个素材都有（或只有一个），默认收起，因为它们让筛选失去意义"),
					FOnClicked::CreateSP(&Panel, &SZellvaneBrowser::ToggleShowAllTagsLambda), TEXT("Zellvane.TagPanel.LowValue"),
					SNew(STextBlock)
					.Text(FText::Format(LOCTEXT("ShowAllTagsFmt", "{0} 个低价值标签（{1}）"), FText::AsNumber(LowValueCount),
						FText::FromString(Panel.bShowAllTags ? TEXT("hide") : TEXT("show"))))
					.Font(TagPanelFont("NormalFont"))
					.ColorAndOpacity(FStyleColors::ForegroundHeader))
			];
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
	// What the rows are made from; a library change that leaves it as it was (a note, a favourite, a move) keeps
	// the rows it would make again.
	FString BuiltFor = FString::Printf(TEXT("%d|%d|%d|%d|"), Manager.GetEntries().Num(), bShowAllTags ? 1 : 0, GSortTagsAlphabetically ? 1 : 0,
		FilterState.TagFilter.Num());
	for (const FString& Tag : FilterState.TagFilter)
	{
		BuiltFor += FString::Printf(TEXT("%d:%s|"), Tag.Len(), *Tag);
	}
	for (const TPair<FString, int32>& Count : Counts)
	{
		BuiltFor += FString::Printf(TEXT("%d:%s=%d|"), Count.Key.Len(), *Count.Key, Count.Value);
	}
	if (BuiltFor.Equals(TagPanelBuiltFor, ESearchCase::CaseSensitive) && TagPanelBox->NumSlots() > 0)
	{
		return;
	}
	TagPanelBuiltFor = MoveTemp(BuiltFor);
	TagPanelBox->ClearChildren();
	AddTagPanelTopRows(*this);
	ZellvaneTagPanel::FTagPanelLists Lists = ZellvaneTagPanel::Classify(AllTagItems, Counts, Manager.GetEntries().Num(), bShowAllTags);
	ZellvaneTagPanel::SortTags(Lists.UserTags, Counts, GSortTagsAlphabetically);
	for (TPair<FString, TArray<FString>>& Group : Lists.Groups)
	{
		ZellvaneTagPanel::SortTags(Group.Value, Counts, GSortTagsAlphabetically);
	}
	AddTagPanelUserTags(*this, Lists.UserTags);
	AddTagPanelGroups(*this, Lists.Groups);
	AddTagPanelLowValueToggle(*this, Lists.LowValueTags.Num());
	RebuildFilterMenuTagSection(Counts);
}

#undef LOCTEXT_NAMESPACE
