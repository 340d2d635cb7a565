/*
 * Keeps the list of assets being edited and shows each one as a tab with its thumbnail when a host
 * window is open. Opening records the asset first and then registers and invokes a tab whose type
 * is derived from the asset's path; closing removes the record, closes the tab and unregisters its
 * spawner. The list holds weak pointers, so being listed does not keep an asset loaded.
 */
#include "Subsystems/AssetEditorSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetThumbnail.h"
#include "Framework/Docking/TabManager.h"
#include "StandIn/SlateWindowedHost.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Layout/SBox.h"

IMPLEMENT_STANDIN_CLASS(UAssetEditorSubsystem, "/Script/UnrealEd.AssetEditorSubsystem")

DEFINE_LOG_CATEGORY_STATIC(LogAssetEditorSubsystem, Log, All);

namespace
{
	// The path makes the tab type unique per asset, and opening, finding and closing all derive it
	// the same way. Asset must not be null.
	FName AssetEditorTabType(UObject* Asset)
	{
		return FName(*(TEXT("StandInAssetEditor:") + Asset->GetPathName()));
	}
}

bool UAssetEditorSubsystem::OpenEditorForAsset(const FSoftObjectPath& AssetPath)
{
	UObject* Asset = AssetPath.TryLoad();
	if (!Asset)
	{
		UE_LOG(LogAssetEditorSubsystem, Warning, TEXT("OpenEditorForAsset: cannot load %s"), *AssetPath.ToString());
		return false;
	}
	return OpenEditorForAsset(Asset);
}

bool UAssetEditorSubsystem::OpenEditorForAsset(UObject* Asset)
{
	if (!Asset)
	{
		UE_LOG(LogAssetEditorSubsystem, Warning, TEXT("OpenEditorForAsset: no asset"));
		return false;
	}
	// Opening an asset twice leaves a single entry, but the tab is invoked again below. Without a
	// host window the asset is still recorded and the call still returns true.
	if (!EditedAssets.Contains(TWeakObjectPtr<UObject>(Asset)))
	{
		EditedAssets.Add(Asset);
	}
	UE_LOG(LogAssetEditorSubsystem, Log, TEXT("Opened the asset editor of %s"), *Asset->GetPathName());
	OpenHostTab(Asset);
	return true;
}

TArray<UObject*> UAssetEditorSubsystem::GetAllEditedAssets()
{
	TArray<UObject*> Assets;
	for (const TWeakObjectPtr<UObject>& Edited : EditedAssets)
	{
		// Assets that have been destroyed since they were opened are left out, while their stale
		// entries stay in the list.
		if (UObject* Asset = Edited.Get())
		{
			Assets.Add(Asset);
		}
	}
	return Assets;
}

void UAssetEditorSubsystem::CloseAllEditorsForAsset(UObject* Asset)
{
	// Null and assets that are not listed are ignored, so no tab is touched for them.
	if (Asset && EditedAssets.Remove(TWeakObjectPtr<UObject>(Asset)) > 0)
	{
		CloseHostTab(Asset);
	}
}

void UAssetEditorSubsystem::CloseAllAssetEditors()
{
	// The loop runs over a separate array because each call removes an entry from EditedAssets.
	// The reset afterwards drops entries whose asset no longer exists.
	for (UObject* Asset : GetAllEditedAssets())
	{
		CloseAllEditorsForAsset(Asset);
	}
	EditedAssets.Reset();
}

TSharedPtr<SDockTab> UAssetEditorSubsystem::FindEditorTab(UObject* Asset) const
{
	return Asset ? FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(AssetEditorTabType(Asset))) : nullptr;
}

void UAssetEditorSubsystem::OpenHostTab(UObject* Asset)
{
	if (!UE::StandIn::Slate::IsHostWindowOpen())
	{
		return;
	}
	const FName TabType = AssetEditorTabType(Asset);
	const TSharedRef<FGlobalTabmanager>& Tabs = FGlobalTabmanager::Get();
	// The spawner stays registered until CloseHostTab, so a second opening goes straight to the
	// invocation.
	if (!Tabs->HasTabSpawner(TabType))
	{
		const FAssetData AssetData(Asset);
		const FText Label = FText::FromString(Asset->GetName());
		// The lambda outlives this call, so it captures the asset data and label by value and not
		// the object pointer.
		Tabs->RegisterNomadTabSpawner(TabType, FOnSpawnTab::CreateLambda([AssetData, Label](const FSpawnTabArgs&)
		{
			UThumbnailManager* Manager = UThumbnailManager::TryGet();
			// Without a thumbnail manager the pool is empty, and the tab opens with a blank
			// picture.
			const TSharedRef<FAssetThumbnail> Thumbnail = MakeShared<FAssetThumbnail>(AssetData, 256, 256,
				Manager ? Manager->GetSharedThumbnailPool() : TSharedPtr<FAssetThumbnailPool>());
			return SNew(SDockTab).TabRole(ETabRole::MajorTab).Label(Label)
				[
					SNew(SBox).WidthOverride(256.0f).HeightOverride(256.0f).HAlign(HAlign_Center).VAlign(VAlign_Center)
					[
						Thumbnail->MakeThumbnailWidget()
					]
				];
		})).SetDisplayName(Label);
	}
	Tabs->TryInvokeTab(FTabId(TabType));
}

void UAssetEditorSubsystem::CloseHostTab(UObject* Asset)
{
	// The tab is looked up and closed before its type is unregistered; the next opening then
	// registers a new spawner with the current name.
	if (const TSharedPtr<SDockTab> Tab = FindEditorTab(Asset))
	{
		Tab->RequestCloseTab();
	}
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(AssetEditorTabType(Asset));
}
