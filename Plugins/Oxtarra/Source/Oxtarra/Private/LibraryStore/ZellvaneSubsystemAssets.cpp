/*
 * Derives short class names and display names from asset data, and looks assets up in the asset
 * registry by object path or package name. Both lookups first ask whether the names exist in the
 * engine's name table. A name that was never made cannot belong to a registered asset, so such a
 * lookup ends empty without asking the registry or adding names to the table.
 */
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Modules/ModuleManager.h"

FString FZellvaneManager::GetAssetClassShortNameFor(const FAssetData& AssetData)
{
	const FString ClassPath = AssetData.AssetClassPath.ToString();
	int32 Dot = INDEX_NONE;
	// /Script/Engine.StaticMesh gives StaticMesh; a path with no dot, or with its only dot in
	// front, comes back whole.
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

	FAssetData FindAssetByObjectPathIfNamed(const FString& ObjectPath, bool bIncludeOnlyOnDiskAssets, bool bSkipARFilteredAssets)
	{
		// "/Game/A/B.B:Sub": the package name ends at the first dot (or colon), the asset name at the colon.
		int32 PackageEnd = ObjectPath.Len();
		int32 Dot = INDEX_NONE;
		int32 Colon = INDEX_NONE;
		const bool bHasDot = ObjectPath.FindChar(TEXT('.'), Dot);
		const bool bHasColon = ObjectPath.FindChar(TEXT(':'), Colon);
		if (bHasDot || bHasColon)
		{
			PackageEnd = bHasDot && (!bHasColon || Dot < Colon) ? Dot : Colon;
		}
		if (PackageEnd <= 0 || FName(*ObjectPath.Left(PackageEnd), FNAME_Find).IsNone())
		{
			return FAssetData();
		}
		if (bHasDot && Dot == PackageEnd)
		{
			// For /Game/A/B.B:Sub, Dot is 9 and Colon 11, so one character is taken from index 10:
			// B.
			const int32 AssetEnd = bHasColon && Colon > Dot ? Colon : ObjectPath.Len();
			const FString AssetName = ObjectPath.Mid(Dot + 1, AssetEnd - Dot - 1);
			if (!AssetName.IsEmpty() && FName(*AssetName, FNAME_Find).IsNone())
			{
				return FAssetData();
			}
		}
		return GetAssetRegistry().GetAssetByObjectPath(FSoftObjectPath(ObjectPath), bIncludeOnlyOnDiskAssets, bSkipARFilteredAssets);
	}

	void FindAssetsByPackageNameIfNamed(const FString& PackageName, TArray<FAssetData>& OutAssets, bool bIncludeOnlyOnDiskAssets, bool bSkipARFilteredAssets)
	{
		// Cleared before the name check, so an unknown or empty name leaves no earlier results
		// behind.
		OutAssets.Reset();
		const FName Name(*PackageName, FNAME_Find);
		if (!PackageName.IsEmpty() && !Name.IsNone())
		{
			GetAssetRegistry().GetAssetsByPackageName(Name, OutAssets, bIncludeOnlyOnDiskAssets, bSkipARFilteredAssets);
		}
	}
}
