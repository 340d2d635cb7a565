#pragma once

#include "CoreMinimal.h"
#include "ZellvaneCategoryItem.h"

#include "Widgets/Views/STableRow.h"

class FDragDropOperation;
struct FSlateBrush;

DECLARE_DELEGATE_TwoParams(FOnZellvaneCategoryDropped, const FString& /*DraggedPath*/, const FString& /*TargetPath*/)
DECLARE_DELEGATE_TwoParams(FOnZellvaneAssetsDroppedOnCategory, const TArray<FString>& /*PackageNames*/, FZellvaneCategoryItemPtr /*Target*/)
DECLARE_DELEGATE_ThreeParams(FOnZellvaneTilesDroppedOnCategory, const TArray<FString>& /*EntryIds*/, const TArray<FString>& /*PackageNames*/,
	FZellvaneCategoryItemPtr /*Target*/)

// One row of the category tree: name and entry count, the drag source of a category move and the drop target of
// categories, library tiles and Content Browser assets. It only decides what it accepts and hands the drop to
// its delegates; the panel does the moving.
class OXTARRA_API SZellvaneCategoryRow : public STableRow<FZellvaneCategoryItemPtr>
{
public:
	SLATE_BEGIN_ARGS(SZellvaneCategoryRow) : _bNextLayout(false) {}
		SLATE_ARGUMENT(FZellvaneCategoryItemPtr, Item)
		SLATE_ARGUMENT(bool, bNextLayout)
		SLATE_EVENT(FOnZellvaneCategoryDropped, OnCategoryDropped)
		SLATE_EVENT(FOnZellvaneAssetsDroppedOnCategory, OnAssetsDropped)
		SLATE_EVENT(FOnZellvaneTilesDroppedOnCategory, OnTilesDropped)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView);

	FReply OnDragDetected(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnDragEnter(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override;
	void OnDragLeave(const FDragDropEvent& DragDropEvent) override;
	FReply OnDragOver(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override;
	FReply OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override;

	bool CanAcceptDrop(const TSharedPtr<FDragDropOperation>& Operation) const;
	FText GetLabelText() const;
	const FSlateBrush* GetBorderBrush() const;

	FZellvaneCategoryItemPtr Item;
	bool bNextLayout = false;
	FOnZellvaneCategoryDropped OnCategoryDropped;
	FOnZellvaneAssetsDroppedOnCategory OnAssetsDropped;
	FOnZellvaneTilesDroppedOnCategory OnTilesDropped;
	bool bDropHovered = false;

private:
	bool AcceptsCategory(const FString& DraggedPath) const;
};
