// The panel's regions as the later drawer, toolbar, tile wall and details work fills them. Until then each builder
// gives the region's frame, so the panel shows its columns at their sizes, and every handler does nothing.
#include "SZellvaneBrowser.h"

#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STileView.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	FReply Handled()
	{
		return FReply::Handled();
	}
}

TSharedRef<SWidget> SZellvaneBrowser::BuildDetailsHeader()
{
	return SNew(SBorder).BorderImage(GetPanelBrush()).Padding(0.0f).Tag(TEXT("Zellvane.DetailsHeader"))
		[
			SAssignNew(DetailsBox, SBox)[BuildDetailsPanel()]
		];
}

void SZellvaneBrowser::BuildDetailsTagsSection(FZellvaneEntryPtr Entry) { (void)Entry; }

FText SZellvaneBrowser::GetSourceStatusText(const FString& SourceProjectPath, const FString& SourceProjectName) const
{
	(void)SourceProjectPath;
	return FText::FromString(SourceProjectName);
}

FReply SZellvaneBrowser::ClearTagFiltersLambda() { return Handled(); }
FReply SZellvaneBrowser::CopyTagFiltersLambda() { return Handled(); }
FReply SZellvaneBrowser::PasteTagFiltersLambda() { return Handled(); }
FReply SZellvaneBrowser::ToggleShowAllTagsLambda() { return Handled(); }
FReply SZellvaneBrowser::NewTagFromTagPanelLambda() { return Handled(); }

bool SZellvaneBrowser::TagRowsByCountLambda(const TMap<FString, int32>& Counts, const FString& TagA, const FString& TagB)
{
	const int32* A = Counts.Find(TagA);
	const int32* B = Counts.Find(TagB);
	return (A != nullptr ? *A : 0) > (B != nullptr ? *B : 0);
}

const FSlateBrush* SZellvaneBrowser::EntryThumbnailBrushLambda() const
{
	return FZellvaneStyle::GetBrush("Zellvane.Placeholder");
}

EVisibility SZellvaneBrowser::GetClassicOnlyVisibility() const { return bNextLayout ? EVisibility::Collapsed : EVisibility::Visible; }
EVisibility SZellvaneBrowser::GetNextOnlyVisibility() const { return bNextLayout ? EVisibility::Visible : EVisibility::Collapsed; }
EVisibility SZellvaneBrowser::GetAssetInfoBodyVisibility() const { return bAssetInfoSectionExpanded ? EVisibility::Visible : EVisibility::Collapsed; }
EVisibility SZellvaneBrowser::GetUpdateEntryVisibility() const { return EVisibility::Collapsed; }

void SZellvaneBrowser::OnDetailsNameCommitted(const FText& NewText, ETextCommit::Type CommitType) { (void)CommitType; PendingName = NewText.ToString(); }

void SZellvaneBrowser::OnDetailsCategoryCommitted(const FText& NewText, ETextCommit::Type CommitType)
{
	(void)CommitType;
	PendingCategory = NormalizeCategoryPath(NewText.ToString());
}

void SZellvaneBrowser::OnDetailsCategoryPicked(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo)
{
	if (Option.IsValid())
	{
		OnDetailsCategoryCommitted(FText::FromString(*Option), ETextCommit::Default);
	}
	(void)SelectInfo;
}

void SZellvaneBrowser::RebuildCategoryOptions() {}
TArray<FString> SZellvaneBrowser::CollectCategoryPaths() const { return TArray<FString>(); }
FText SZellvaneBrowser::GetDetailsCategoryText() const { return FText::FromString(PendingCategory); }

TSharedRef<SWidget> SZellvaneBrowser::MakeCategoryOptionWidget(TSharedPtr<FString> Option)
{
	return SNew(STextBlock).Text(FText::FromString(Option.IsValid() ? *Option : FString()));
}

TSharedRef<SWidget> SZellvaneBrowser::MakeTagOptionWidget(TSharedPtr<FString> Option)
{
	return SNew(STextBlock).Text(FText::FromString(Option.IsValid() ? *Option : FString()));
}

void SZellvaneBrowser::AddDetailsInfoRow(const TSharedRef<SVerticalBox>& Column, const FText& Label, const FText& Value, const FSlateColor& ValueColor)
{
	(void)Column;
	(void)Label;
	(void)Value;
	(void)ValueColor;
}

FReply SZellvaneBrowser::OnFilterBySourceClicked(FString SourceProjectName) { (void)SourceProjectName; return Handled(); }

void SZellvaneBrowser::AddPathLengthRow(const TSharedRef<SVerticalBox>& Column, const FText& Label, int32 Length, int32 Limit)
{
	(void)Column;
	(void)Label;
	(void)Length;
	(void)Limit;
}

FText SZellvaneBrowser::GetAssetInfoLabel(const FString& DisplayKey) { return FText::FromString(DisplayKey); }
FReply SZellvaneBrowser::ShowFileListPopup() { return Handled(); }

#undef LOCTEXT_NAMESPACE
