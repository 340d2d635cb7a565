/*
 * Defines the delegate types through which other code extends asset and path context menus and
 * takes part in drag and drop. Menu delegates receive the current selection and return an
 * extender; drag delegates receive a payload and answer true or false.
 */
#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"
#include "Framework/MultiBox/MultiBoxExtender.h"

class FDragDropOperation;

// The result is a shared reference, so a bound function must return an extender even when it has
// nothing to add.
DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<FExtender>, FContentBrowserMenuExtender_SelectedAssets, const TArray<FAssetData>&);
DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<FExtender>, FContentBrowserMenuExtender_SelectedPaths, const TArray<FString>&);

// A hook of the asset view's drag and drop: the first extender whose drop delegate answers true takes the drop.
struct FAssetViewDragAndDropExtender
{
	// Copies both name arrays and shares ownership of the operation, so it stays usable after the
	// caller's own data is gone.
	struct FPayload
	{
		FPayload(TSharedPtr<FDragDropOperation> InDragDropOp, const TArray<FName>& InPackagePaths, const TArray<FName>& InObjectPaths)
			: DragDropOp(InDragDropOp), PackagePaths(InPackagePaths), ObjectPaths(InObjectPaths)
		{
		}

		TSharedPtr<FDragDropOperation> DragDropOp;
		TArray<FName> PackagePaths;
		TArray<FName> ObjectPaths;
	};

	DECLARE_DELEGATE_RetVal_OneParam(bool, FOnDropDelegate, const FPayload&);
	DECLARE_DELEGATE_RetVal_OneParam(bool, FOnDragOverDelegate, const FPayload&);
	DECLARE_DELEGATE_RetVal_OneParam(bool, FOnDragLeaveDelegate, const FPayload&);

	// Leaves the drag-over and drag-leave delegates unbound; check IsBound before executing them,
	// as an unbound delegate has no value to return.
	FAssetViewDragAndDropExtender(FOnDropDelegate InOnDropDelegate) : OnDropDelegate(InOnDropDelegate) {}
	FAssetViewDragAndDropExtender(FOnDropDelegate InOnDropDelegate, FOnDragOverDelegate InOnDragOverDelegate, FOnDragLeaveDelegate InOnDragLeaveDelegate)
		: OnDropDelegate(InOnDropDelegate), OnDragOverDelegate(InOnDragOverDelegate), OnDragLeaveDelegate(InOnDragLeaveDelegate)
	{
	}

	FOnDropDelegate OnDropDelegate;
	FOnDragOverDelegate OnDragOverDelegate;
	FOnDragLeaveDelegate OnDragLeaveDelegate;
};
