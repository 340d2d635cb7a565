/*
 * Describes an asset by its names, class path and tags, built from given values or from a live
 * object, and finds or loads the object from that description. Lookups of the object join package
 * and asset name into one path and pass it to the global find and load functions. Tags lie in a
 * map behind a shared pointer, which stays null when there are none, so readers must allow for a
 * missing map.
 */
#include "AssetRegistry/AssetData.h"

#include "Misc/PackageName.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

FAssetDataTagMapSharedView::FAssetDataTagMapSharedView(const FAssetDataTagMap& InMap)
{
	if (InMap.Num() > 0)
	{
		TSharedPtr<FMap> NewMap = MakeShared<FMap>();
		for (const TPair<FName, FString>& Pair : InMap)
		{
			NewMap->Add(Pair.Key, FAssetTagValueRef(Pair.Value));
		}
		Map = NewMap;
	}
}

const FAssetDataTagMapSharedView::FMap& FAssetDataTagMapSharedView::GetMap() const
{
	// Static, so the reference returned for a null map stays valid after the call.
	static const FMap Empty;
	return Map.IsValid() ? *Map : Empty;
}

FAssetTagValueRef FAssetDataTagMapSharedView::FindTag(FName Key) const
{
	if (const FAssetTagValueRef* Found = Map.IsValid() ? Map->Find(Key) : nullptr)
	{
		return *Found;
	}
	// A missing tag gives an unset value, which GetTagValue tells apart through IsSet.
	return FAssetTagValueRef();
}

FAssetDataTagMap FAssetDataTagMapSharedView::CopyMap() const
{
	FAssetDataTagMap Result;
	for (const TPair<FName, FAssetTagValueRef>& Pair : GetMap())
	{
		Result.Add(Pair.Key, Pair.Value.AsString());
	}
	return Result;
}

bool FAssetDataTagMapSharedView::operator==(const FAssetDataTagMapSharedView& Other) const
{
	// Compares the tags as plain strings, whatever their order. Both maps are copied for each
	// comparison, which costs time on large tag sets.
	return CopyMap().OrderIndependentCompareEqual(Other.CopyMap());
}

FAssetData::FAssetData(FName InPackageName, FName InPackagePath, FName InAssetName, FTopLevelAssetPath InAssetClassPath, FAssetDataTagMap InTags,
	uint32 InPackageFlags)
	: PackageName(InPackageName), PackagePath(InPackagePath), AssetName(InAssetName), AssetClassPath(InAssetClassPath),
	  AssetClass(InAssetClassPath.GetAssetName()), PackageFlags(InPackageFlags), TagsAndValues(InTags)
{
}

// With package /Game/Maps/Town and object path /Game/Maps/Town.Town, the package path becomes
// /Game/Maps and the asset name Town.
FAssetData::FAssetData(const FString& InLongPackageName, const FString& InObjectPath, FTopLevelAssetPath InAssetClassPath, FAssetDataTagMap InTags,
	uint32 InPackageFlags)
	: FAssetData(FName(*InLongPackageName), FName(*FPackageName::GetLongPackagePath(InLongPackageName)),
		  FName(*FPackageName::ObjectPathToObjectName(InObjectPath)), InAssetClassPath, MoveTemp(InTags), InPackageFlags)
{
}

FAssetData::FAssetData(const UObject* InAsset, bool bAllowBlueprintClass)
{
	// A null asset, or one without a package, leaves the fields at their defaults.
	if (!InAsset || !InAsset->GetOutermost())
	{
		return;
	}
	const UPackage* Package = InAsset->GetOutermost();
	PackageName = Package->GetFName();
	PackagePath = FName(*FPackageName::GetLongPackagePath(Package->GetName()));
	AssetName = InAsset->GetFName();
	AssetClassPath = InAsset->GetClass()->GetClassPathName();
	AssetClass = InAsset->GetClass()->GetFName();
	PackageFlags = Package->GetPackageFlags();
	TArray<UObject::FAssetRegistryTag> Tags;
	InAsset->GetAssetRegistryTags(Tags);
	FAssetDataTagMap Map;
	for (const UObject::FAssetRegistryTag& Tag : Tags)
	{
		// Tags with empty text are not stored, so GetTagValue later answers false for them.
		if (!Tag.Value.IsEmpty())
		{
			Map.Add(Tag.Name, Tag.Value);
		}
	}
	TagsAndValues = FAssetDataTagMapSharedView(Map);
}

bool FAssetData::IsUAsset() const
{
	// True for the object that shares its package's short name: Town in /Game/Maps/Town passes,
	// Town_2 in the same package does not.
	return IsValid() && FPackageName::GetShortFName(PackageName.ToString()) == AssetName;
}

bool FAssetData::IsRedirector() const
{
	return AssetClassPath == FTopLevelAssetPath(FName(TEXT("/Script/CoreUObject")), FName(TEXT("ObjectRedirector")));
}

FString FAssetData::GetObjectPathString() const
{
	return IsValid() ? PackageName.ToString() + TEXT(".") + AssetName.ToString() : FString();
}

FString FAssetData::GetFullName() const
{
	return IsValid() ? AssetClassPath.GetAssetName().ToString() + TEXT(" ") + GetObjectPathString() : FString(TEXT("None"));
}

FString FAssetData::GetExportTextName() const
{
	// Puts the object path in single quotes after the full class path, as in
	// /Script/Engine.World'/Game/Maps/Town.Town'.
	return IsValid() ? AssetClassPath.ToString() + TEXT("'") + GetObjectPathString() + TEXT("'") : FString(TEXT("None"));
}

UClass* FAssetData::GetClass() const
{
	return AssetClassPath.IsValid() ? UE::StandIn::FindOrAddClassByPath(AssetClassPath.ToString()) : nullptr;
}

UObject* FAssetData::GetAsset() const
{
	if (!IsValid())
	{
		return nullptr;
	}
	return StaticLoadObject(nullptr, nullptr, *GetObjectPathString());
}

UObject* FAssetData::FastGetAsset(bool bLoad) const
{
	if (!IsValid())
	{
		return nullptr;
	}
	// Memory is searched first; a miss leads to a load only when the caller asked for one.
	if (UObject* Found = StaticFindObject(nullptr, nullptr, *GetObjectPathString()))
	{
		return Found;
	}
	return bLoad ? GetAsset() : nullptr;
}

bool FAssetData::IsAssetLoaded() const
{
	// Passing false keeps this question from loading the asset.
	return FastGetAsset(false) != nullptr;
}

UPackage* FAssetData::GetPackage() const
{
	return PackageName.IsNone() ? nullptr : FindPackage(nullptr, *PackageName.ToString());
}

bool FAssetData::GetTagValue(FName Tag, FString& OutValue) const
{
	const FAssetTagValueRef Value = TagsAndValues.FindTag(Tag);
	// On a missing tag OutValue keeps what the caller had in it.
	if (!Value.IsSet())
	{
		return false;
	}
	OutValue = Value.AsString();
	return true;
}

bool FAssetData::operator==(const FAssetData& Other) const
{
	// Path, flags and tags are left out, so two records of one asset with different tags compare
	// equal.
	return PackageName == Other.PackageName && AssetName == Other.AssetName && AssetClassPath == Other.AssetClassPath;
}
