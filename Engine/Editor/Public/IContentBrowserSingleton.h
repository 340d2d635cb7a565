#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"

// The Content Browser's operations. The stand-in has no browser panel: it keeps the current selection and records
// what it was asked to show, so that callers and tests can see the effect.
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
