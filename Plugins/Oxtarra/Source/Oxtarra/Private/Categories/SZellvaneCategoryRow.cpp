/*
 * Builds one category row and turns the drag events that reach it into delegate calls. A drag that
 * starts here carries the row's path. For a drag that arrives, enter, over and drop all ask
 * CanAcceptDrop, so the highlight and the outcome follow the same rule. An accepted drop is sorted
 * by operation type, then handed on as paths, entry ids or package names. The border brush and the
 * count are bound methods, so changing bDropHovered or the item's count is enough to change what
 * is drawn.
 */
#include "SZellvaneCategoryRow.h"

#include "ZellvaneCategoryDragDropOp.h"
#include "ZellvaneStyle.h"
#include "ZellvaneTileDragDropOp.h"

#include "DragAndDrop/AssetDragDropOp.h"
#include "Styling/AppStyle.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	// Records without a package or an asset name name nothing that could be moved.
	TArray<FString> CollectPackageNames(const FAssetDragDropOp& Operation)
	{
		TArray<FString> PackageNames;
		for (const FAssetData& Asset : Operation.GetAssets())
		{
			if (!Asset.PackageName.IsNone() && !Asset.AssetName.IsNone())
			{
				// Two assets of one package add its name twice; the list is not made unique here.
				PackageNames.Add(Asset.PackageName.ToString());
			}
		}
		return PackageNames;
	}

	FString MakeRowLabel(const FZellvaneCategoryItemPtr& Item)
	{
		// A missing item gives an empty label, and an item without a display name is labelled with
		// its full path.
		if (!Item.IsValid())
		{
			return FString();
		}
		return Item->DisplayName.IsEmpty() ? Item->FullPath : Item->DisplayName;
	}
}

void SZellvaneCategoryRow::Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView)
{
	// Filled before the base Construct call, because building its arguments already reads Item:
	// the name text is computed once there and stays fixed for this row.
	Item = InArgs._Item;
	bNextLayout = InArgs._bNextLayout;
	OnCategoryDropped = InArgs._OnCategoryDropped;
	OnAssetsDropped = InArgs._OnAssetsDropped;
	OnTilesDropped = InArgs._OnTilesDropped;
	const FSlateFontInfo Font = FAppStyle::GetFontStyle(bNextLayout ? "NormalFont" : "SmallFont");

	STableRow<FZellvaneCategoryItemPtr>::Construct(
		STableRow<FZellvaneCategoryItemPtr>::FArguments()
		.Padding(FMargin(2.0f, 3.0f))
		[
			SNew(SBorder)
			.BorderImage(this, &SZellvaneCategoryRow::GetBorderBrush)
			.Padding(FMargin(2.0f, 1.0f))
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
				[
					SNew(STextBlock).Text(FText::FromString(MakeRowLabel(Item))).Font(Font).OverflowPolicy(ETextOverflowPolicy::Ellipsis)
				]
				+ SHorizontalBox::Slot().AutoWidth().HAlign(HAlign_Right).VAlign(VAlign_Center).Padding(8.0f, 0.0f, 3.0f, 0.0f)
				[
					SNew(STextBlock)
					.Text(this, &SZellvaneCategoryRow::GetLabelText)
					.Font(Font)
					.ColorAndOpacity(FSlateColor(FLinearColor(0.62f, 0.68f, 0.74f, 1.0f)))
				]
			]
		],
		InOwnerTableView);
}

// CanAcceptDrop has checked Item before calling this. With "A/B" dragged, the row "a/b" is refused
// as the category itself and "A/B/C" as part of its subtree, while "A" is accepted although it is
// already the parent.
bool SZellvaneCategoryRow::AcceptsCategory(const FString& DraggedPath) const
{
	if (Item->bIsAll)
	{
		return !DraggedPath.IsEmpty();
	}
	if (Item->FullPath.Equals(DraggedPath, ESearchCase::IgnoreCase))
	{
		return false;
	}
	// Its own subtree is no target, while a sibling sharing its first letters (Props, PropsOld) is.
	return !Item->FullPath.StartsWith(DraggedPath + TEXT("/"), ESearchCase::IgnoreCase);
}

bool SZellvaneCategoryRow::CanAcceptDrop(const TSharedPtr<FDragDropOperation>& Operation) const
{
	if (!Item.IsValid() || !Operation.IsValid())
	{
		return false;
	}
	// Asked before the all row is turned away below, because that row takes categories but neither
	// tiles nor assets.
	if (Operation->IsOfType<FZellvaneCategoryDragDropOp>())
	{
		return AcceptsCategory(StaticCastSharedPtr<FZellvaneCategoryDragDropOp>(Operation)->CategoryPath);
	}
	if (Item->bIsAll)
	{
		return false;
	}
	return Operation->IsOfType<FZellvaneTileDragDropOp>() || Operation->IsOfType<FAssetDragDropOp>();
}

FText SZellvaneCategoryRow::GetLabelText() const
{
	if (!Item.IsValid())
	{
		return FText::GetEmpty();
	}
	return FText::FromString(FString::Printf(TEXT("(%d)"), Item->Count));
}

const FSlateBrush* SZellvaneCategoryRow::GetBorderBrush() const
{
	return FZellvaneStyle::GetBrush(bDropHovered ? "Zellvane.TileThumbnailAreaHovered" : "Zellvane.Placeholder");
}

FReply SZellvaneCategoryRow::OnDragDetected(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	(void)MyGeometry;
	(void)MouseEvent;
	// The all row is no category of its own, so it can receive a drag but not start one.
	if (!Item.IsValid() || Item->bIsAll)
	{
		return FReply::Unhandled();
	}
	const TSharedRef<FZellvaneCategoryDragDropOp> Operation = MakeShared<FZellvaneCategoryDragDropOp>();
	// Has to be set before Construct, which asks for the cursor decorator; the decorator copies
	// the path into its text at that moment.
	Operation->CategoryPath = Item->FullPath;
	Operation->Construct();
	return FReply::Handled().BeginDragDrop(Operation);
}

void SZellvaneCategoryRow::OnDragEnter(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	(void)MyGeometry;
	bDropHovered = CanAcceptDrop(DragDropEvent.GetOperation());
}

void SZellvaneCategoryRow::OnDragLeave(const FDragDropEvent& DragDropEvent)
{
	(void)DragDropEvent;
	bDropHovered = false;
}

FReply SZellvaneCategoryRow::OnDragOver(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	(void)MyGeometry;
	// An unhandled reply lets the event go on to the widgets around the row.
	return CanAcceptDrop(DragDropEvent.GetOperation()) ? FReply::Handled() : FReply::Unhandled();
}

FReply SZellvaneCategoryRow::OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	(void)MyGeometry;
	// Cleared before any return below, so a refused drop cannot leave the row highlighted.
	bDropHovered = false;
	const TSharedPtr<FDragDropOperation> Operation = DragDropEvent.GetOperation();
	// Past this check both Item and Operation are valid, which the code below relies on.
	if (!CanAcceptDrop(Operation))
	{
		return FReply::Unhandled();
	}
	if (Operation->IsOfType<FZellvaneCategoryDragDropOp>())
	{
		// An empty target path stands for the all row.
		const FString TargetPath = Item->bIsAll ? FString() : Item->FullPath;
		OnCategoryDropped.ExecuteIfBound(StaticCastSharedPtr<FZellvaneCategoryDragDropOp>(Operation)->CategoryPath, TargetPath);
		return FReply::Handled();
	}
	// A tile drag is an asset drag too, so it is told apart first.
	if (Operation->IsOfType<FZellvaneTileDragDropOp>())
	{
		const TSharedPtr<FZellvaneTileDragDropOp> TileOperation = StaticCastSharedPtr<FZellvaneTileDragDropOp>(Operation);
		TArray<FString> EntryIds;
		TArray<FString> PackageNames;
		if (TileOperation->Entry.IsValid())
		{
			// Other entries saved from the same assets share the package names; the drop moves only this one.
			EntryIds.Add(TileOperation->Entry->Id);
		}
		else
		{
			// Without an entry the id list stays empty, which leaves the package names as the only
			// thing to match by.
			PackageNames = CollectPackageNames(*TileOperation);
		}
		OnTilesDropped.ExecuteIfBound(EntryIds, PackageNames, Item);
		return FReply::Handled();
	}
	const TArray<FString> PackageNames = CollectPackageNames(*StaticCastSharedPtr<FAssetDragDropOp>(Operation));
	if (PackageNames.Num() > 0)
	{
		OnAssetsDropped.ExecuteIfBound(PackageNames, Item);
	}
	// Handled even when no usable package name was found, so an accepted drop ends at this row.
	return FReply::Handled();
}
