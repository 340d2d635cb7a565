#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class FMenuBuilder;

// The level viewport's actor menu: save into the library the assets the selected actors, or all actors of the
// level, are made of. An actor stands for its Blueprint when that is project content, else for its meshes.
void AddActorContextMenuEntries(FMenuBuilder& MenuBuilder, TArray<TWeakObjectPtr<AActor>> Actors);
void SaveSelectedActorsAssets(const TArray<TWeakObjectPtr<AActor>>& Actors);
void SaveLevelActorsAssets();
void CollectActorAssets(const AActor* Actor, TArray<FAssetData>& InOutAssets);
// Keeps the assets whose folder lies under "/Game/": engine and plug-in content, and content saved directly in
// the content root, drop out.
void RemoveNonGameAssets(TArray<FAssetData>& InOutAssets);
