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
	TSharedRef<SWidget> MakeRegion(const FSlateBrush* Brush, const TCHAR* Tag)
	{
		return SNew(SBorder).BorderImage(Brush).Padding(0.0f).Tag(FName(Tag))[SNullWidget::NullWidget];
	}

	FReply Handled()
	{
		return FReply::Handled();
	}
}

TSharedRef<SWidget> SZellvaneBrowser::BuildLeftDrawer()
{
	return MakeRegion(GetPanelBrush(), TEXT("Zellvane.LeftDrawer"));
}

void SZellvaneBrowser::OnMineDrawerExpansionChanged(bool bExpanded)
{
	bMineDrawerExpanded = bExpanded;
}

FText SZellvaneBrowser::DrawerTitleLambda(bool bMine) const
{
	(void)bMine;
	return FText::GetEmpty();
}

void SZellvaneBrowser::CategorySearchChangedLambda(const FText& NewText)
{
	CategorySearchText = NewText.ToString();
}

TSharedRef<SWidget> SZellvaneBrowser::LibraryComboRowLambda(TSharedPtr<FString> Option)
{
	return SNew(STextBlock).Text(FText::FromString(Option.IsValid() ? *Option : FString()));
}

FText SZellvaneBrowser::LibraryComboTextLambda() const
{
	return FText::FromString(CurrentLibraryOption.IsValid() ? *CurrentLibraryOption : FString());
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

void SZellvaneBrowser::RebuildLibraryOptions()
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString ActiveName = Manager.GetActiveLibraryName();
	LibraryOptions.Empty();
	CurrentLibraryOption.Reset();
	for (const FZellvaneSettings::FZellvaneLocation& Library : Manager.GetLibraries())
	{
		TSharedPtr<FString> Option = MakeShared<FString>(Library.Name);
		if (!CurrentLibraryOption.IsValid() && Library.Name.Equals(ActiveName, ESearchCase::IgnoreCase))
		{
			CurrentLibraryOption = Option;
		}
		LibraryOptions.Add(Option);
	}
	if (!CurrentLibraryOption.IsValid() && LibraryOptions.Num() > 0)
	{
		CurrentLibraryOption = LibraryOptions[0];
	}
}

void SZellvaneBrowser::SwitchLibrary(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo)
{
	(void)Option;
	(void)SelectInfo;
}

TSharedRef<SWidget> SZellvaneBrowser::BuildLibraryOpsMenu()
{
	return SNew(SVerticalBox);
}

TSharedRef<SWidget> SZellvaneBrowser::LibraryOpsMenuEntryLambda(const FText& Label, const FText& ToolTip, TFunction<FReply()> Action)
{
	(void)Label;
	(void)ToolTip;
	(void)Action;
	return SNew(SBox);
}

FReply SZellvaneBrowser::OnAddLibraryClicked() { return Handled(); }
FReply SZellvaneBrowser::OnChangeLibraryRootClicked() { return Handled(); }
FReply SZellvaneBrowser::OpenLibraryFolderLambda() { return Handled(); }
FReply SZellvaneBrowser::RemoveLibrary() { return Handled(); }
bool SZellvaneBrowser::AddLibraryDeferredLambda(float DeltaTime) { (void)DeltaTime; return false; }
bool SZellvaneBrowser::ChangeRootDeferredLambda(float DeltaTime) { (void)DeltaTime; return false; }
void SZellvaneBrowser::ShowAddLibraryDialog() {}
void SZellvaneBrowser::ShowChangeLibraryRootDialog() {}
void SZellvaneBrowser::DebugTriggerAddLibraryDialog() {}

TSharedRef<SWidget> SZellvaneBrowser::BuildToolbar()
{
	return SNew(SBox).Tag(TEXT("Zellvane.Toolbar"));
}

TSharedRef<SWidget> SZellvaneBrowser::BuildViewMenu() { return SNew(SVerticalBox); }
TSharedRef<SWidget> SZellvaneBrowser::BuildMoreMenu() { return SNew(SVerticalBox); }

TSharedRef<SWidget> SZellvaneBrowser::MakeMenuRow(const FText& Label, TFunction<FReply()> OnClicked)
{
	(void)OnClicked;
	return SNew(STextBlock).Text(Label);
}

TSharedRef<SWidget> SZellvaneBrowser::BuildStatusBar()
{
	return SNew(SBorder).BorderImage(GetRecessedBrush()).Tag(TEXT("Zellvane.StatusBar"))[SNew(SBox).HeightOverride(22.0f)];
}

FText SZellvaneBrowser::GetViewButtonText() const
{
	return LOCTEXT("ViewButton", "视图");
}

FText SZellvaneBrowser::GetStatusBarText() const { return FText::GetEmpty(); }
FText SZellvaneBrowser::ZoomMenuEntryLambda(int32 Level) const { (void)Level; return FText::GetEmpty(); }

FReply SZellvaneBrowser::ZoomRowClickedLambda(int32 Level)
{
	SetTileSizeIndex(Level);
	return FReply::Handled();
}

FReply SZellvaneBrowser::RefreshMenuLambda() { return Handled(); }
FReply SZellvaneBrowser::CopyLibraryPathLambda() { return Handled(); }
FReply SZellvaneBrowser::ShowAboutLambda() { return Handled(); }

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
