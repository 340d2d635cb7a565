/*
 * Supplies the category row tests with their input and their output record. The builders make tree
 * items, asset records and the drag operations a row may meet, including one it does not know.
 * FCategoryDropRecorder takes the other end: bound to a row, it turns each delegate call into a
 * string that a test can compare.
 */
#pragma once

#include "OxtarraTestEnvironment.h"
#include "SZellvaneCategoryRow.h"
#include "ZellvaneCategoryDragDropOp.h"
#include "ZellvaneTileDragDropOp.h"

#include "DragAndDrop/AssetDragDropOp.h"
#include "Widgets/Views/STreeView.h"

// The row for all categories is marked by bIsAll, not by its path or name.
inline FZellvaneCategoryItemPtr MakeCategoryItem(const FString& FullPath, const FString& DisplayName, int32 Count = 0, bool bIsAll = false)
{
	FZellvaneCategoryItemPtr Item = MakeShared<FZellvaneCategoryItem>();
	Item->FullPath = FullPath;
	Item->DisplayName = DisplayName;
	Item->Count = Count;
	Item->bIsAll = bIsAll;
	return Item;
}

inline TSharedRef<FZellvaneCategoryDragDropOp> MakeCategoryOp(const FString& Path)
{
	TSharedRef<FZellvaneCategoryDragDropOp> Operation = MakeShared<FZellvaneCategoryDragDropOp>();
	Operation->CategoryPath = Path;
	return Operation;
}

// An asset record; an empty name leaves that part of the record unset.
inline FAssetData MakeAssetRecord(const TCHAR* PackageName, const TCHAR* AssetName)
{
	FAssetData Asset;
	Asset.PackageName = *PackageName ? FName(PackageName) : FName();
	Asset.AssetName = *AssetName ? FName(AssetName) : FName();
	return Asset;
}

inline TSharedRef<FZellvaneTileDragDropOp> MakeTileOp(const TArray<FAssetData>& Assets, const FZellvaneEntryPtr& Entry)
{
	TSharedRef<FZellvaneTileDragDropOp> Operation = MakeShared<FZellvaneTileDragDropOp>();
	Operation->Init(Assets, TArray<FString>(), nullptr);
	// Init takes only the assets, so the entry is set separately. A null Entry makes a tile drag
	// that carries nothing but assets.
	Operation->Entry = Entry;
	return Operation;
}

inline TSharedRef<FAssetDragDropOp> MakeAssetOp(const TArray<FAssetData>& Assets)
{
	TSharedRef<FAssetDragDropOp> Operation = MakeShared<FAssetDragDropOp>();
	Operation->Init(Assets, TArray<FString>(), nullptr);
	return Operation;
}

// Any drag the rows do not know, as a drag of library entries (not an asset drag) is.
class FUnknownDragDropOp : public FDragDropOperation
{
public:
	// Gives the class a type id of its own, so a row's checks for the operation types it handles
	// fail.
	DRAG_DROP_OPERATOR_TYPE(FUnknownDragDropOp, FDragDropOperation)
};

// What the row's delegates were handed.
struct FCategoryDropRecorder
{
	TArray<FString> CategoryDrops;
	TArray<FString> AssetDrops;
	TArray<FString> TileDrops;

	static FString Join(const TArray<FString>& Values) { return FString::Join(Values, TEXT(",")); }

	// The lambdas keep a pointer to this recorder, so it must stay in place for as long as a bound
	// row can still receive a drop.
	void Bind(SZellvaneCategoryRow& Row)
	{
		Row.OnCategoryDropped.BindLambda([this](const FString& Dragged, const FString& Target) { CategoryDrops.Add(Dragged + TEXT("->") + Target); });
		Row.OnAssetsDropped.BindLambda([this](const TArray<FString>& Packages, FZellvaneCategoryItemPtr Target) {
			// An unset target is written as an empty string after the arrow.
			AssetDrops.Add(Join(Packages) + TEXT("->") + (Target.IsValid() ? Target->FullPath : FString()));
		});
		Row.OnTilesDropped.BindLambda([this](const TArray<FString>& Ids, const TArray<FString>& Packages, FZellvaneCategoryItemPtr Target) {
			TileDrops.Add(TEXT("ids[") + Join(Ids) + TEXT("] packages[") + Join(Packages) + TEXT("]->") + (Target.IsValid() ? Target->FullPath : FString()));
		});
	}
};
