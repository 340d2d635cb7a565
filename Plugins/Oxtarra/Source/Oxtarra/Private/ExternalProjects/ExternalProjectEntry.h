#pragma once

#include "CoreMinimal.h"
#include "ExternalProjectSource.h"

class SExpandableArea;
template <typename ItemType>
class STreeView;

namespace OxtarraExternalProjectUI
{
	using FExtProjFolderItemPtr = TSharedPtr<FExtProjFolderItem>;

	// One open project's area in the panel's drawer; every drawer rebuild makes them afresh.
	struct FExternalProjectEntry
	{
		FString ProjectPath;
		FExternalProjectSourcePtr Source;
		// A copy of the source's roots: the tree's items source must outlive a replaced source record.
		TArray<FExtProjFolderItemPtr> FolderRoots;
		TSharedPtr<SExpandableArea> Area;
		TSharedPtr<STreeView<FExtProjFolderItemPtr>> TreeView;
		// The last expansion the user gave this area.
		bool bExpanded = false;
	};
	using FExternalProjectEntryPtr = TSharedPtr<FExternalProjectEntry>;
}
