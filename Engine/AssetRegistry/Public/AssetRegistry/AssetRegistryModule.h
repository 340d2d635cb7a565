#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"

// The module "AssetRegistry". FModuleManager::LoadModuleChecked<FAssetRegistryModule>("AssetRegistry") starts it;
// its registry scans nothing until asked (ScanPathsSynchronous, SearchAllAssets).
class FAssetRegistryModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;

	virtual IAssetRegistry& Get() const;
	static IAssetRegistry& GetRegistry();

	static void AssetCreated(UObject* NewAsset);
	static void AssetDeleted(UObject* DeletedAsset);
	static void AssetRenamed(const UObject* RenamedAsset, const FString& OldObjectPath);
	static void PackageDeleted(UPackage* DeletedPackage);
};

namespace UE::AssetRegistry::Private
{
	// The module registers with the module manager from here, so it is known whatever the link order: any code
	// that can name the module includes this header.
	bool RegisterAssetRegistryModule();
	inline const bool GAssetRegistryModuleRegistered = RegisterAssetRegistryModule();
}
