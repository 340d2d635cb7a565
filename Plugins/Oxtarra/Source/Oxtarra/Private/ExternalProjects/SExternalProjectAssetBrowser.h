#pragma once

#include "CoreMinimal.h"
#include "ExternalProjectRuns.h"
#include "IExternalProjectAssetView.h"

#include "Input/Reply.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class ITableRow;
class STableViewBase;
struct FComboBoxStyle;
struct FSlateBrush;
template <typename OptionType>
class SComboBox;
template <typename ItemType>
class STileView;

// The read-only view of another project's assets, shown in the panel's main area in place of the tile wall.
// It only reads the other project: its actions export into the library, render thumbnails into the cache,
// open the folder, copy package paths, or read the project's list again.
class OXTARRA_API SExternalProjectAssetBrowser : public SCompoundWidget, public IExternalProjectAssetView
{
public:
	SLATE_BEGIN_ARGS(SExternalProjectAssetBrowser) {}
		SLATE_ARGUMENT(FString, ProjectName)
		SLATE_ARGUMENT(FString, ProjectPath)
		SLATE_ARGUMENT(TArray<FExternalAssetItemPtr>, Items)
		// Runs after an export changed the library.
		SLATE_ARGUMENT(OxtarraExternalProjectUI::FRunCallback, OnRunComplete)
		SLATE_ARGUMENT(TFunction<void()>, OnRefresh)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	void SetProject(const TArray<FExternalAssetItemPtr>& InItems, const FString& InName, const FString& InPath) override;
	void SetFolderFilter(const FString& FolderPath) override;

	// Package names of the selected items in the view's selection order, each once (letter case ignored).
	TArray<FString> GetSelectedPackagePaths() const;
	FReply OnExportToLibraryClicked();

	void ApplyFilters();
	void RebuildTypeFilterOptions();
	void OnSearchTextChanged(const FText& NewText);
	void OnTypeFilterChanged(TSharedPtr<FString> NewSelection, ESelectInfo::Type SelectInfo);
	TSharedRef<SWidget> OnGenerateTypeOption(TSharedPtr<FString> Option) const;
	TSharedRef<ITableRow> OnGenerateAssetTile(FExternalAssetItemPtr Item, const TSharedRef<STableViewBase>& OwnerTable);
	const FSlateBrush* GetItemBrush(FExternalAssetItemPtr Item) const;
	TSharedPtr<SWidget> OnTileContextMenu();
	void CopySelectedPackagePaths();
	FReply OnSelectAllInFolderClicked();
	FReply OnOpenProjectFolderClicked();
	FReply OnRefreshClicked();
	FReply OnBakeThumbnailsClicked();
	FText GetTitleText() const;
	FText GetSummaryText() const;
	FText GetSelectAllInFolderText() const;
	static const FComboBoxStyle& MakeComboStyle();

	FString ProjectName;
	FString ProjectPath;
	TArray<FExternalAssetItemPtr> Items;
	TArray<FExternalAssetItemPtr> FilteredItems;
	TSharedPtr<STileView<FExternalAssetItemPtr>> TileView;
	TArray<TSharedPtr<FString>> TypeOptions;
	TArray<FString> TypeOptionClasses;
	TSharedPtr<FString> SelectedType;
	FString SearchText;
	OxtarraExternalProjectUI::FRunCallback OnRunComplete;
	TFunction<void()> OnRefresh;
	FString FolderFilter;
	TSharedPtr<SComboBox<TSharedPtr<FString>>> TypeCombo;

private:
	TSharedRef<SWidget> BuildHeaderRow();
	TSharedRef<SWidget> BuildBottomRow();
	FText GetProjectPathText() const;
	FText GetSelectedTypeText() const;
	EVisibility GetSelectAllVisibility() const;
};
