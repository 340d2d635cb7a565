#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"

// The Content Browser's operations, answered by the browser of the "ContentBrowserTab1" tab while it is open. A sync
// that asks for focus opens the tab inside the editor's frame; without a frame (headless) the stand-in keeps the
// selection it was given and records what it was asked to show, so that callers and tests can see the effect.
class IContentBrowserSingleton
{
public:
	virtual ~IContentBrowserSingleton() = default;

	virtual void SyncBrowserToAssets(const TArray<FAssetData>& AssetDataList, bool bAllowLockedBrowsers = false, bool bFocusContentBrowser = true,
		const FName& InstanceName = FName(), bool bNewSpawnBrowser = false) = 0;
	// Turns on the browser's filter that shows plugin content (and engine plugins' when asked).
	virtual void ForceShowPluginContent(bool bEnginePlugin) = 0;
	virtual void GetSelectedAssets(TArray<FAssetData>& SelectedAssets) = 0;
	virtual void GetSelectedFolders(TArray<FString>& SelectedFolders) = 0;
	virtual FString GetCurrentPath() = 0;
};
