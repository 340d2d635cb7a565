#pragma once

#include "CoreMinimal.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/TopLevelAssetPath.h"

class UClass;
class UObject;
class UPackage;

using FAssetDataTagMap = TMap<FName, FString>;

// One tag value as the registry holds it: text.
class FAssetTagValueRef
{
public:
	FAssetTagValueRef() = default;
	explicit FAssetTagValueRef(const FString& InValue) : Value(InValue), bSet(true) {}

	bool IsSet() const { return bSet; }
	FString AsString() const { return Value; }
	FString GetValue() const { return Value; }
	FName AsName() const { return FName(*Value); }
	FText AsText() const { return FText::FromString(Value); }
	bool Equals(const FString& Str) const { return Value.Equals(Str, ESearchCase::CaseSensitive); }
	operator FString() const { return Value; }

private:
	FString Value;
	bool bSet = false;
};

// The tags of one asset, shared between copies of its asset data (the engine's shared view).
class FAssetDataTagMapSharedView
{
public:
	using FMap = TMap<FName, FAssetTagValueRef>;

	FAssetDataTagMapSharedView() = default;
	explicit FAssetDataTagMapSharedView(const FAssetDataTagMap& InMap);

	FAssetTagValueRef FindTag(FName Key) const;
	bool Contains(FName Key) const { return Map.IsValid() && Map->Contains(Key); }
	int32 Num() const { return Map.IsValid() ? Map->Num() : 0; }
	FAssetDataTagMap CopyMap() const;

	// Iterates TPair<FName, FAssetTagValueRef>.
	auto begin() const { return GetMap().begin(); }
	auto end() const { return GetMap().end(); }

	bool operator==(const FAssetDataTagMapSharedView& Other) const;

private:
	const FMap& GetMap() const;

	TSharedPtr<const FMap> Map;
};

// What the registry knows of one asset: its package and name, its class and its registry tags. Made from a
// package file's header or from a loaded object.
struct FAssetData
{
	FName PackageName;
	FName PackagePath;
	FName AssetName;
	FTopLevelAssetPath AssetClassPath;
	// The short class name ("StaticMesh"), the engine's older field.
	FName AssetClass;
	uint32 PackageFlags = 0;
	FAssetDataTagMapSharedView TagsAndValues;

	FAssetData() = default;
	// From a package name ("/Game/Meshes/SM_Rock"), the asset's name within it and its class.
	FAssetData(FName InPackageName, FName InPackagePath, FName InAssetName, FTopLevelAssetPath InAssetClassPath,
		FAssetDataTagMap InTags = FAssetDataTagMap(), uint32 InPackageFlags = 0);
	FAssetData(const FString& InLongPackageName, const FString& InObjectPath, FTopLevelAssetPath InAssetClassPath,
		FAssetDataTagMap InTags = FAssetDataTagMap(), uint32 InPackageFlags = 0);
	// From a loaded object: its package, name, class and the registry tags its class gives.
	FAssetData(const UObject* InAsset, bool bAllowBlueprintClass = false);

	bool IsValid() const { return !PackageName.IsNone() && !AssetName.IsNone(); }
	bool IsUAsset() const;
	bool IsRedirector() const;
	bool IsTopLevelAsset() const { return true; }
	// "/Game/Meshes/SM_Rock.SM_Rock".
	FString GetObjectPathString() const;
	FSoftObjectPath GetSoftObjectPath() const { return FSoftObjectPath(PackageName, AssetName, FString()); }
	FSoftObjectPath ToSoftObjectPath() const { return GetSoftObjectPath(); }
	// "StaticMesh /Game/Meshes/SM_Rock.SM_Rock".
	FString GetFullName() const;
	// "/Script/Engine.StaticMesh'/Game/Meshes/SM_Rock.SM_Rock'".
	FString GetExportTextName() const;
	// The class, from the class table (made for an unknown class of a foreign package).
	UClass* GetClass() const;

	// The asset in memory, loading it when needed; null when it cannot be loaded (logged by loading).
	UObject* GetAsset() const;
	// The asset when it is in memory; with bLoad, loads it when it is not.
	UObject* FastGetAsset(bool bLoad = false) const;
	bool IsAssetLoaded() const;
	UPackage* GetPackage() const;

	bool GetTagValue(FName Tag, FString& OutValue) const;
	FString GetTagValueRef(FName Tag) const { return TagsAndValues.FindTag(Tag).AsString(); }
	bool FindTag(FName Tag) const { return TagsAndValues.Contains(Tag); }

	bool operator==(const FAssetData& Other) const;
	bool operator!=(const FAssetData& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FAssetData& Data) { return GetTypeHash(Data.PackageName) * 31u + GetTypeHash(Data.AssetName); }
};
