// The filter menu behind the toolbar's filter button: the version and source combos, the type and tag sections,
// the favourites toggle and the clear-all button, the button's caption and the combo style the panel shares.
#include "SZellvaneBrowser.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

bool GSortTagsAlphabetically = true;

namespace
{
	TSharedRef<SWidget> FilterSectionHeader(const FText& Title)
	{
		return SNew(STextBlock).Text(Title).Font(FAppStyle::Get().GetFontStyle("BoldFont")).ColorAndOpacity(FStyleColors::ForegroundHeader);
	}

	TSharedRef<SWidget> MenuText(const FText& Text)
	{
		return SNew(STextBlock).Text(Text).Font(FAppStyle::Get().GetFontStyle("NormalFont"));
	}

	const FButtonStyle& MenuSimpleButtonStyle()
	{
		return FAppStyle::Get().HasWidgetStyle<FButtonStyle>("SimpleButton") ? FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton")
			: FButtonStyle::GetDefault();
	}
}

// Built once with the toolbar; only the type and tag sections are refilled later (on every opening). Everything
// else reads the filter state through bound captions, so the menu never shows stale counts.
TSharedRef<SWidget> SZellvaneBrowser::BuildFilterMenu()
{
	return SNew(SBox).MinDesiredWidth(470.0f).MaxDesiredWidth(640.0f).Padding(10.0f).Tag(TEXT("Zellvane.FilterMenu"))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 2.0f, 0.0f, 2.0f)[FilterSectionHeader(LOCTEXT("FilterSecVersion", "版本"))]
			+ SVerticalBox::Slot().AutoHeight()
			[
				SNew(SBox).MinDesiredWidth(380.0f)
				[
					SAssignNew(EngineVersionCombo, SComboBox<TSharedPtr<FString>>)
					.ComboBoxStyle(&GetComboButtonStyle())
					.OptionsSource(&EngineVersionOptions)
					.InitiallySelectedItem(SelectedEngineVersionOption)
					.OnGenerateWidget(this, &SZellvaneBrowser::OnGenerateComboTextRow)
					.OnSelectionChanged(this, &SZellvaneBrowser::OnEngineVersionSelectionChanged)
					.ToolTipText(LOCTEXT("EngineVersionFilterTip", "只显示用指定引擎版本保存的素材。"))
					.Tag(TEXT("Zellvane.FilterMenu.Version"))
					[
						SNew(STextBlock).Font(FAppStyle::Get().GetFontStyle("NormalFont")).Text(this, &SZellvaneBrowser::GetEngineVersionFilterText)
					]
				]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 8.0f, 0.0f, 2.0f)[FilterSectionHeader(LOCTEXT("FilterSecSource", "来源"))]
			+ SVerticalBox::Slot().AutoHeight()
			[
				SNew(SBox).MinDesiredWidth(380.0f)
				[
					SAssignNew(SourceCombo, SComboBox<TSharedPtr<FString>>)
					.ComboBoxStyle(&GetComboButtonStyle())
					.OptionsSource(&SourceOptions)
					.OnGenerateWidget(this, &SZellvaneBrowser::OnGenerateComboTextRowAlt)
					.OnSelectionChanged(this, &SZellvaneBrowser::OnFilterComboSelectionChanged)
					.ToolTipText(LOCTEXT("SourceFilterTip", "只显示来自指定工程的素材"))
					.Tag(TEXT("Zellvane.FilterMenu.Source"))
					[
						SNew(STextBlock).Font(FAppStyle::Get().GetFontStyle("NormalFont")).Text(this, &SZellvaneBrowser::GetSourceFilterText)
					]
				]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 8.0f, 0.0f, 2.0f)[FilterSectionHeader(LOCTEXT("FilterSecType", "类型"))]
			+ SVerticalBox::Slot().AutoHeight()[SAssignNew(TypeFilterListBox, SVerticalBox).Tag(TEXT("Zellvane.FilterMenu.Types"))]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 8.0f, 0.0f, 2.0f)[FilterSectionHeader(LOCTEXT("FilterSecTag", "标签"))]
			+ SVerticalBox::Slot().AutoHeight()
			[
				// A long tag list scrolls inside its section; the sections above keep their places.
				SNew(SBox).MaxDesiredHeight(300.0f).Tag(TEXT("Zellvane.FilterMenu.TagArea"))
				[
					SNew(SScrollBox) + SScrollBox::Slot()[SAssignNew(TagFilterListBox, SVerticalBox).Tag(TEXT("Zellvane.FilterMenu.Tags"))]
				]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 8.0f, 0.0f, 0.0f)
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
				[
					SNew(SCheckBox)
					.Style(&FAppStyle::Get().GetWidgetStyle<FCheckBoxStyle>("ToggleButtonCheckbox"))
					.ToolTipText(LOCTEXT("FavoritesOnlyTip", "只显示收藏的素材（在素材上右键即可收藏）"))
					.IsChecked(this, &SZellvaneBrowser::GetFavoritesOnlyCheckState)
					.OnCheckStateChanged(this, &SZellvaneBrowser::OnFavoritesOnlyCheckStateChanged)
					.Tag(TEXT("Zellvane.FilterMenu.Favorites"))
					[
						MenuText(LOCTEXT("FavoritesOnly", "只看收藏"))
					]
				]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 8.0f, 0.0f, 0.0f)
			[
				SNew(SButton)
				.ButtonStyle(&MenuSimpleButtonStyle())
				.ContentPadding(FMargin(8.0f, 4.0f, 8.0f, 4.0f))
				.HAlign(HAlign_Left)
				.OnClicked(this, &SZellvaneBrowser::ClearAllFiltersLambda)
				.Tag(TEXT("Zellvane.FilterMenu.ClearAll"))
				[
					MenuText(LOCTEXT("FilterClearAll", "清除全部筛选"))
				]
			]
		];
}

FText SZellvaneBrowser::GetFilterButtonText() const
{
	const int32 Count = GetActiveFilterCount();
	if (Count > 0)
	{
		return FText::Format(LOCTEXT("FilterButtonWithCount", "筛选 · {0}"), FText::AsNumber(Count));
	}
	return LOCTEXT("FilterButtonEmpty", "筛选");
}

// Types and tags may have changed since the last opening; closing leaves everything as it is.
void SZellvaneBrowser::OnFilterMenuOpenChanged(bool bOpened)
{
	if (bOpened)
	{
		// The lists show the library as it is when the menu opens, edits in place included.
		PrepareEntries();
		RebuildTypeFilterList();
		RebuildTagPanel();
	}
}

FComboBoxStyle SZellvaneBrowser::FilterComboStyleLambda()
{
	FComboBoxStyle Style = FAppStyle::Get().HasWidgetStyle<FComboBoxStyle>("ComboBox") ? FAppStyle::Get().GetWidgetStyle<FComboBoxStyle>("ComboBox")
		: FComboBoxStyle::GetDefault();
	Style.MenuRowPadding.Top += 2.0f;
	Style.MenuRowPadding.Bottom += 2.0f;
	Style.ComboButtonStyle.MenuBorderPadding = FMargin(6.0f);
	return Style;
}

ECheckBoxState SZellvaneBrowser::GetFavoritesOnlyCheckState() const
{
	return FilterState.bFavoritesOnly ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
}

void SZellvaneBrowser::OnFavoritesOnlyCheckStateChanged(ECheckBoxState NewState)
{
	FilterState.bFavoritesOnly = NewState == ECheckBoxState::Checked;
	RebuildFilterChips();
	ApplyFilter();
}

// The reset keeps favourites-only and the category: those stay until the user turns them off.
FReply SZellvaneBrowser::ClearAllFiltersLambda()
{
	ResetAllFilters();
	RebuildFilterChips();
	ApplyFilter();
	return FReply::Handled();
}

FReply SZellvaneBrowser::ClearAllChipLambda()
{
	return ClearAllFiltersLambda();
}

FReply SZellvaneBrowser::ClearFavoritesFilterLambda()
{
	FilterState.bFavoritesOnly = false;
	RebuildFilterChips();
	ApplyFilter();
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
