#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtrTemplates.h"

class SDockTab;

// The editor's asset editors: which assets are open for editing. Reached through
// GEditor->GetEditorSubsystem<UAssetEditorSubsystem>(). An asset opens only once it loads; in the windowed host
// each open asset gets a tab titled with its name that shows its rendered thumbnail (the stand-in has no real
// editors). Game thread only.
class UAssetEditorSubsystem : public UObject
{
	DECLARE_STANDIN_CLASS(UAssetEditorSubsystem, UObject)

public:
	// Loads the asset and opens it; false (logged) when it cannot be loaded.
	bool OpenEditorForAsset(const FSoftObjectPath& AssetPath);
	bool OpenEditorForAsset(UObject* Asset);
	TArray<UObject*> GetAllEditedAssets();
	void CloseAllEditorsForAsset(UObject* Asset);
	void CloseAllAssetEditors();

	// The tab of an open asset in the windowed host; null headless or when the asset is not open.
	TSharedPtr<SDockTab> FindEditorTab(UObject* Asset) const;

private:
	void OpenHostTab(UObject* Asset);
	void CloseHostTab(UObject* Asset);

	TArray<TWeakObjectPtr<UObject>> EditedAssets;
};
