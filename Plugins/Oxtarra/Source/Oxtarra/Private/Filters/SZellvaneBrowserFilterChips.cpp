// The chips below the toolbar: one removable chip per active filter value, then a clear-all button. The strip
// collapses while no filter is active; a search text and the selected category are not chips.
#include "SZellvaneBrowser.h"
#include "ZellvaneUtils.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	const FButtonStyle& ChipButtonStyle()
	{
		return FAppStyle::Get().HasWidgetStyle<FButtonStyle>("SimpleButton") ? FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton")
			: FButtonStyle::GetDefault();
	}

	// The chip holds its panel weakly: a click that arrives after the panel went does nothing.
	TFunction<FReply()> ChipAction(SZellvaneBrowser& Panel, TFunction<FReply(SZellvaneBrowser&)> Action)
	{
		const TWeakPtr<SZellvaneBrowser> Weak = StaticCastSharedRef<SZellvaneBrowser>(Panel.AsShared());
		return [Weak, Action]()
		{
			const TSharedPtr<SZellvaneBrowser> Pinned = Weak.Pin();
			return Pinned.IsValid() ? Action(*Pinned) : FReply::Handled();
		};
	}

	// Chip labels are plain formats: the value is shown as stored, sentinels included.
	FText ChipLabel(const TCHAR* Facet, const FString& Value)
	{
		return FText::FromString(FString::Printf(TEXT("%s %s  ×"), Facet, *Value));
	}
}

void SZellvaneBrowser::RebuildFilterChips()
{
	if (!FilterChipBox.IsValid() || !FilterChipStrip.IsValid())
	{
		return;
	}
	FilterChipBox->ClearChildren();
	if (!FilterState.EngineVersionFilter.IsEmpty())
	{
		MakeFilterChip(ChipLabel(TEXT("版本"), FilterState.EngineVersionFilter), ChipAction(*this, [](SZellvaneBrowser& Panel) { return Panel.ClearEngineVersionFilterLambda(); }));
	}
	if (!FilterState.SourceFilter.IsEmpty())
	{
		MakeFilterChip(ChipLabel(TEXT("来源"), FilterState.SourceFilter), ChipAction(*this, [](SZellvaneBrowser& Panel) { return Panel.ClearSourceFilterLambda(); }));
	}
	for (const FString& ClassName : FilterState.TypeFilter)
	{
		MakeFilterChip(ChipLabel(TEXT("类型"), ZellvanePaths::GetClassDisplayName(ClassName).ToString()),
			ChipAction(*this, [ClassName](SZellvaneBrowser& Panel) { return Panel.RemoveTypeChipLambda(ClassName); }));
	}
	for (const FString& Tag : FilterState.TagFilter)
	{
		MakeFilterChip(ChipLabel(TEXT("标签"), Tag), ChipAction(*this, [Tag](SZellvaneBrowser& Panel) { return Panel.RemoveTagChipLambda(Tag); }));
	}
	if (FilterState.bFavoritesOnly)
	{
		MakeFilterChip(LOCTEXT("ChipFavorites", "只看收藏  ×"), ChipAction(*this, [](SZellvaneBrowser& Panel) { return Panel.ClearFavoritesFilterLambda(); }));
	}
	const bool bAnyFilter = GetActiveFilterCount() > 0;
	if (bAnyFilter)
	{
		FilterChipBox->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(8.0f, 1.0f, 2.0f, 1.0f)
			[
				SNew(SButton)
				.ButtonStyle(&ChipButtonStyle())
				.OnClicked(this, &SZellvaneBrowser::ClearAllChipLambda)
				[
					SNew(STextBlock)
					.Text(LOCTEXT("ChipClearAll", "清除全部"))
					.Font(FAppStyle::Get().GetFontStyle("NormalFont"))
					.ColorAndOpacity(FStyleColors::ForegroundHeader)
				]
			];
	}
	FilterChipStrip->SetVisibility(bAnyFilter ? EVisibility::Visible : EVisibility::Collapsed);
}

void SZellvaneBrowser::MakeFilterChip(const FText& Label, TFunction<FReply()> OnClicked)
{
	FilterChipBox->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(1.0f)
		[
			SNew(SButton)
			.ButtonStyle(&ChipButtonStyle())
			.ContentPadding(FMargin(8.0f, 2.0f, 8.0f, 2.0f))
			.ToolTipText(LOCTEXT("ChipRemoveTip", "点这里去掉这个筛选"))
			.OnClicked_Lambda([OnClicked]() { return OnClicked(); })
			[
				SNew(STextBlock).Text(Label).Font(FAppStyle::Get().GetFontStyle("NormalFont"))
			]
		];
}

// The combo goes back to its all option too: had it kept the removed value chosen, choosing that value again
// would not count as a change, and the wall would stay unfiltered.
FReply SZellvaneBrowser::ClearEngineVersionFilterLambda()
{
	FilterState.EngineVersionFilter.Empty();
	if (EngineVersionCombo.IsValid() && EngineVersionOptions.Num() > 0)
	{
		SelectedEngineVersionOption = EngineVersionOptions[0];
		EngineVersionCombo->SetSelectedItem(EngineVersionOptions[0]);
	}
	RebuildFilterChips();
	ApplyFilter();
	return FReply::Handled();
}

FReply SZellvaneBrowser::ClearSourceFilterLambda()
{
	FilterState.SourceFilter.Empty();
	if (SourceCombo.IsValid() && SourceOptions.Num() > 0)
	{
		SourceCombo->SetSelectedItem(SourceOptions[0]);
	}
	RebuildFilterChips();
	ApplyFilter();
	return FReply::Handled();
}

FReply SZellvaneBrowser::RemoveTypeChipLambda(FString ClassName)
{
	FilterState.TypeFilter.Remove(ClassName);
	RebuildTypeFilterList();
	RebuildFilterChips();
	ApplyFilter();
	return FReply::Handled();
}

FReply SZellvaneBrowser::RemoveTagChipLambda(FString Tag)
{
	FilterState.TagFilter.Remove(Tag);
	RebuildTagPanel();
	RebuildFilterChips();
	ApplyFilter();
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
