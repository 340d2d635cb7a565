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

// The wall's items source is DisplayedEntries: the filter replaces it only when the shown list changes.
TSharedRef<SWidget> SZellvaneBrowser::BuildTileWall()
{
	return SNew(SBorder).BorderImage(GetRecessedBrush()).Padding(4.0f).Tag(TEXT("Zellvane.TileWall"))
		[
			SAssignNew(TileView, STileView<FZellvaneEntryPtr>)
				.ListItemsSource(&DisplayedEntries)
				.OnGenerateTile(this, &SZellvaneBrowser::OnGenerateTile)
				.OnSelectionChanged(this, &SZellvaneBrowser::OnTileSelectionChanged)
				.OnContextMenuOpening(this, &SZellvaneBrowser::OnTileContextMenuOpening)
				.ItemWidth(this, &SZellvaneBrowser::GetTileWidth)
				.ItemHeight(this, &SZellvaneBrowser::GetTileHeight)
				.SelectionMode(ESelectionMode::Multi)
		];
}

TSharedRef<SWidget> SZellvaneBrowser::BuildFilterChipStrip()
{
	return SAssignNew(FilterChipStrip, SBorder).Visibility(EVisibility::Collapsed)[SAssignNew(FilterChipBox, SHorizontalBox)];
}

void SZellvaneBrowser::GoBackInCategoryHistory() {}
void SZellvaneBrowser::GoForwardInCategoryHistory() {}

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

void SZellvaneBrowser::OnNotesTextChangedLambda(const FText& NewText) { PendingNotes = NewText.ToString(); }
void SZellvaneBrowser::OnNotesCommitted(const FText& NewText, ETextCommit::Type CommitType) { (void)CommitType; PendingNotes = NewText.ToString(); }
void SZellvaneBrowser::ScheduleNotesFlush() {}
bool SZellvaneBrowser::NotesFlushTickLambda(float DeltaTime) { (void)DeltaTime; return false; }
void SZellvaneBrowser::FlushPendingNotes(const FString& Text) { (void)Text; }
bool SZellvaneBrowser::SaveNotesLambda(FZellvaneEntryPtr Entry, FString Text) { (void)Entry; (void)Text; return false; }
FReply SZellvaneBrowser::OnSaveNotesClicked() { return Handled(); }

TSharedRef<SWidget> SZellvaneBrowser::BuildDetailsPanel()
{
	DetailsEntryId = FocusedEntry.IsValid() ? FocusedEntry->Id : FString();
	return SNew(SBox).Tag(TEXT("Zellvane.DetailsPanel"));
}

void SZellvaneBrowser::RebuildDetails()
{
	if (DetailsBox.IsValid())
	{
		DetailsBox->SetContent(BuildDetailsPanel());
	}
}

TSharedRef<SWidget> SZellvaneBrowser::MakeSectionHeader(const FText& Title, bool& bExpandedFlag)
{
	(void)bExpandedFlag;
	return SNew(STextBlock).Text(Title);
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
