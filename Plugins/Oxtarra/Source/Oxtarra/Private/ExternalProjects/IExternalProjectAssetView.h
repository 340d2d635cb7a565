#pragma once

#include "CoreMinimal.h"
#include "ExternalProjectSource.h"

// How the panel's drawer tells the external asset view what to show; the view never asks the drawer back.
class IExternalProjectAssetView
{
public:
	virtual ~IExternalProjectAssetView() = default;
	// Keeps the search text and the folder filter; the type choice starts over, as the new project's types differ.
	virtual void SetProject(const TArray<FExternalAssetItemPtr>& InItems, const FString& InName, const FString& InPath) = 0;
	// Empty shows every folder.
	virtual void SetFolderFilter(const FString& FolderPath) = 0;
};
