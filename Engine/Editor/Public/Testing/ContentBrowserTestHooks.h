#pragma once

#include "AssetRegistry/AssetData.h"
#include "ContentBrowserDelegates.h"
#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

// Test-only: what the Content Browser was asked to do, the selection a user would have made, and the drop a user
// would make on the asset view.
namespace UE::StandIn::Testing
{
	struct FContentBrowserSyncRecord
	{
		TArray<FAssetData> Assets;
		bool bAllowLockedBrowsers = false;
		bool bFocusContentBrowser = true;
	};

	const TArray<FContentBrowserSyncRecord>& GetContentBrowserSyncs();
	// One entry per ForceShowPluginContent call: its bEnginePlugin argument.
	const TArray<bool>& GetForceShowPluginContentCalls();
	void SetContentBrowserSelection(const TArray<FAssetData>& Assets, const TArray<FString>& Folders = {});
	void SetContentBrowserCurrentPath(const FString& Path);
	// Offers the payload to the drop extenders in order; true when one took it.
	bool DropOnContentBrowserAssetView(const FAssetViewDragAndDropExtender::FPayload& Payload);
	// The asset view's context menu for a selection, as the browser builds it when the user right-clicks: its
	// asset actions section and the base sections, with every registered asset-menu extender applied.
	TSharedRef<SWidget> MakeAssetViewContextMenu(const TArray<FAssetData>& SelectedAssets);
	void ResetContentBrowser();
}
