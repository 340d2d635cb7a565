// The panel's left drawer: the library row, the own-library area with the category filter and tree above the
// areas of open external projects, and the tag panel at the foot. Built once; later changes arrive through
// bindings and through the boxes and lists it creates, which other code refills.
#include "SZellvaneBrowser.h"

#include "ZellvaneStyle.h"

#include "Styling/AppStyle.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STreeView.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	SSplitter::ESizeRule DrawerSlotRule(bool bExpanded)
	{
		return bExpanded ? SSplitter::FractionOfParent : SSplitter::SizeToContent;
	}

	// The tag area's share of the drawer's column, and its cap before the column has been laid out once.
	constexpr float TagAreaShareOfColumn = 0.4f;
	constexpr float TagAreaCapBeforeLayout = 200.0f;

	float TagAreaMaxHeight(const TSharedPtr<SVerticalBox>& Column)
	{
		const float Height = Column.IsValid() ? (float)Column->GetCachedGeometry().GetLocalSize().Y : 0.0f;
		return Height > 0.0f ? FMath::Max(Height * TagAreaShareOfColumn, 1.0f) : TagAreaCapBeforeLayout;
	}
}

TSharedRef<SWidget> SZellvaneBrowser::BuildLeftDrawer()
{
	const TSharedRef<SVerticalBox> Column = SNew(SVerticalBox);
	Column->AddSlot().AutoHeight().Padding(FMargin(2.0f, 5.0f))
	[
		SNew(SBox).HeightOverride(31.0f)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().FillWidth(1.0f)[SNew(SBox).MinDesiredWidth(90.0f)[BuildLibraryCombo()]]
			+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(4.0f, 0.0f, 0.0f, 0.0f))[BuildLibraryOpsButton()]
		]
	];
	Column->AddSlot().FillHeight(1.0f)
	[
		SNew(SSplitter).Orientation(Orient_Vertical)
		+ SSplitter::Slot().Value(1.0f).SizeRule(TAttribute<SSplitter::ESizeRule>::CreateLambda([this]() { return DrawerSlotRule(bMineDrawerExpanded); }))
		[
			BuildMineDrawerArea()
		]
		+ SSplitter::Slot().Value(1.0f).SizeRule(TAttribute<SSplitter::ESizeRule>::CreateLambda([this]() { return DrawerSlotRule(bExternalDrawerExpanded); }))
		[
			SAssignNew(ExternalDrawerSplitter, SSplitter).Orientation(Orient_Vertical)
		]
	];
	// The tag panel at the drawer's foot takes the height of its tags up to a share of the column, and scrolls
	// past it: a library of many tags never pushes the category tree out of a short column.
	const TWeakPtr<SVerticalBox> WeakColumn = Column;
	Column->AddSlot().AutoHeight().MaxHeight(TAttribute<float>::CreateLambda([WeakColumn]() { return TagAreaMaxHeight(WeakColumn.Pin()); }))
	[
		SNew(SBorder)
			.BorderImage(FZellvaneStyle::GetBrush("Zellvane.PanelBackground"))
			.Padding(4.0f)
			.Tag(TEXT("Zellvane.TagPanelRegion"))
			[
				SNew(SScrollBox)
				+ SScrollBox::Slot()[SAssignNew(TagPanelBox, SVerticalBox)]
			]
	];
	return SNew(SBorder)
		.BorderImage(FZellvaneStyle::GetBrush("Zellvane.PanelBackground"))
		.Padding(3.0f)
		.Tag(TEXT("Zellvane.LeftDrawer"))
		[
			Column
		];
}

TSharedRef<SWidget> SZellvaneBrowser::BuildLibraryCombo()
{
	// Not kept in a member: the caption follows CurrentLibraryOption, and the list reads LibraryOptions afresh
	// each time it opens.
	return SNew(SComboBox<TSharedPtr<FString>>)
		.ComboBoxStyle(&GetComboButtonStyle())
		.OptionsSource(&LibraryOptions)
		.ToolTipText(LOCTEXT("LibraryComboTip", "在你的个人Oxtarra和团队共享库之间切换"))
		.OnGenerateWidget(this, &SZellvaneBrowser::LibraryComboRowLambda)
		.OnSelectionChanged(this, &SZellvaneBrowser::SwitchLibrary)
		.Tag(TEXT("Zellvane.LibraryCombo"))
		[
			SNew(STextBlock).Text(this, &SZellvaneBrowser::LibraryComboTextLambda).Font(FAppStyle::Get().GetFontStyle("BoldFont"))
		];
}

TSharedRef<SWidget> SZellvaneBrowser::BuildLibraryOpsButton()
{
	return SNew(SComboButton)
		.ComboButtonStyle(&GetFlatComboButtonStyle())
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
		.ToolTipText(LOCTEXT("LibraryOpsTip2", "Oxtarra操作：新增 / 更改目录 / 在资源管理器中打开 / 删除Oxtarra"))
		.Tag(TEXT("Zellvane.LibraryOpsButton"))
		.ButtonContent()[SNew(STextBlock).Text(LOCTEXT("LibraryOpsShort", "操作")).Font(FAppStyle::Get().GetFontStyle("NormalFont"))]
		.MenuContent()[BuildLibraryOpsMenu()];
}

TSharedRef<SWidget> SZellvaneBrowser::BuildMineDrawerArea()
{
	return SAssignNew(MineDrawerArea, SExpandableArea)
		.BorderImage(GetPanelBrush())
		.BodyBorderImage(GetRecessedBrush())
		.HeaderPadding(FMargin(10.0f, 4.0f))
		.Padding(FMargin(0.0f, 1.0f, 0.0f, 0.0f))
		.InitiallyCollapsed(false)
		.OnAreaExpansionChanged(this, &SZellvaneBrowser::OnMineDrawerExpansionChanged)
		.Tag(TEXT("Zellvane.MineDrawerArea"))
		.HeaderContent()[BuildOwnLibraryDrawerHeader()]
		.BodyContent()
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()
			[
				SNew(SBorder)
					.BorderImage(FAppStyle::Get().GetBrush("Brushes.Header"))
					.Padding(FMargin(4.0f, 2.0f))
					.Visibility(this, &SZellvaneBrowser::GetDrawerSearchVisibility)
					.Tag(TEXT("Zellvane.DrawerSearchRow"))
					[
						SNew(SEditableTextBox)
							.HintText(LOCTEXT("MineDrawerSearchHint", "在我的Oxtarra里搜索…"))
							.Text(this, &SZellvaneBrowser::DrawerSearchTextLambda)
							.OnTextChanged(this, &SZellvaneBrowser::OnSearchTextChanged)
					]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(4.0f, 2.0f, 4.0f, 0.0f))
			[
				SAssignNew(DrawerSearchBox, SSearchBox)
					.HintText(LOCTEXT("CategoryFilterHint", "过滤分类…"))
					.OnTextChanged(this, &SZellvaneBrowser::CategorySearchChangedLambda)
			]
			+ SVerticalBox::Slot().FillHeight(1.0f)
			[
				SAssignNew(CategoryTree, STreeView<FZellvaneCategoryItemPtr>)
					.TreeItemsSource(&CategoryRootItems)
					.OnGenerateRow(this, &SZellvaneBrowser::OnGenerateCategoryRow)
					.OnGetChildren(this, &SZellvaneBrowser::OnGetCategoryChildren)
					.OnSelectionChanged(this, &SZellvaneBrowser::OnCategorySelectionChanged)
					.OnContextMenuOpening(this, &SZellvaneBrowser::OnCategoryContextMenuOpening)
					.SelectionMode(ESelectionMode::Single)
			]
		];
}

TSharedRef<SWidget> SZellvaneBrowser::BuildOwnLibraryDrawerHeader()
{
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
		[
			SNew(STextBlock)
				.Text(this, &SZellvaneBrowser::DrawerTitleLambda, true)
				.TextStyle(&FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>("ButtonText"))
				.Font(FAppStyle::Get().GetFontStyle("NormalFontBold"))
				.Visibility(EVisibility::HitTestInvisible)
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
		[
			SNew(SBox)
				.Tag(TEXT("Zellvane.DrawerImportButton"))
				[
					MakeDrawerIconButton("Icons.PlusCircle",
						LOCTEXT("DrawerImportTip", "导入：选一个分享包 .zip，解压进Oxtarra变成一个条目（和右上角「导入」完全一样）"),
						[this]() { return OnImportBundles(); })
				]
		];
}

void SZellvaneBrowser::OnMineDrawerExpansionChanged(bool bExpanded)
{
	bMineDrawerExpanded = bExpanded;
	if (bExpanded)
	{
		// The own library takes the main area back from whichever external project held it.
		for (const TSharedPtr<SExpandableArea>& Area : ExternalProjectAreas)
		{
			if (Area.IsValid())
			{
				Area->SetExpanded(false);
			}
		}
		if (ExternalDrawerArea.IsValid())
		{
			ExternalDrawerArea->SetExpanded(false);
		}
		bExternalDrawerExpanded = false;
		bExternalInMainArea = false;
	}
	else if (bDrawerSearchVisible)
	{
		// A search typed into the row that is now hidden must not keep narrowing the wall unseen.
		bDrawerSearchVisible = false;
		FilterState.SearchText.Empty();
		ApplyFilter();
	}
	Invalidate(EInvalidateWidgetReason::Layout);
}

FText SZellvaneBrowser::DrawerTitleLambda(bool bMine) const
{
	(void)bMine;
	return LOCTEXT("MineDrawerTitle", "我的Oxtarra");
}

void SZellvaneBrowser::CategorySearchChangedLambda(const FText& NewText)
{
	const FString Text = NewText.ToString();
	// A change of letter case alone narrows the tree no differently: keep it, and skip the rebuild.
	if (Text.Equals(CategorySearchText, ESearchCase::IgnoreCase))
	{
		return;
	}
	CategorySearchText = Text;
	if (bHaveCategoryKeys)
	{
		RebuildCategoryItems();
		return;
	}
	RebuildCategoryTree();
}

TSharedRef<SWidget> SZellvaneBrowser::LibraryComboRowLambda(TSharedPtr<FString> Option)
{
	return SNew(STextBlock).Text(FText::FromString(Option.IsValid() ? *Option : FString())).Font(FAppStyle::Get().GetFontStyle("NormalFont"));
}

FText SZellvaneBrowser::LibraryComboTextLambda() const
{
	return CurrentLibraryOption.IsValid() ? FText::FromString(*CurrentLibraryOption) : LOCTEXT("NoLibrarySelected", "（无Oxtarra）");
}

FText SZellvaneBrowser::DrawerSearchTextLambda() const
{
	return FText::FromString(FilterState.SearchText);
}

FReply SZellvaneBrowser::CloseExternalProjectLambda(FString ProjectPath)
{
	CloseExternalProject(ProjectPath);
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
