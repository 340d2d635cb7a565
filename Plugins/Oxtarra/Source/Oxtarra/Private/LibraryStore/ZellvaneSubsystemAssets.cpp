#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Modules/ModuleManager.h"

FString FZellvaneManager::GetAssetClassShortNameFor(const FAssetData& AssetData)
{
	const FString ClassPath = AssetData.AssetClassPath.ToString();
	int32 Dot = INDEX_NONE;
	if (!ClassPath.FindLastChar('.', Dot) || Dot == 0)
	{
		return ClassPath;
	}
	return ClassPath.Mid(Dot + 1);
}

FString FZellvaneManager::GetAssetDisplayNameFor(const FAssetData& AssetData)
{
	const FString Name = AssetData.AssetName.IsNone() ? FString() : AssetData.AssetName.ToString();
	return Name.IsEmpty() ? FString(TEXT("Asset")) : Name;
}

namespace ZellvaneSubsystem
{
	IAssetRegistry& GetAssetRegistry()
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	}
}
