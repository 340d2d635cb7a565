#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"

class SWidget;

namespace UE::StandIn::Editor::ContentBrowser
{
	// The asset view's context menu for a selection: the asset actions section and the base sections, with every
	// asset-menu extender registered with the "ContentBrowser" module applied.
	TSharedRef<SWidget> MakeAssetContextMenu(const TArray<FAssetData>& SelectedAssets);
	// The folder tree's context menu: only what the registered folder-menu extenders add; null (no menu) when
	// none is registered.
	TSharedPtr<SWidget> MakeFolderContextMenu(const TArray<FString>& SelectedFolders);
	// Opens the assets' editors through the asset editor subsystem; the number opened.
	int32 OpenAssetEditors(const TArray<FAssetData>& Assets);
}
