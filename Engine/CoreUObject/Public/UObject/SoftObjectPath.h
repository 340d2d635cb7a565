#pragma once

#include "CoreMinimal.h"
#include "UObject/TopLevelAssetPath.h"

class UObject;

// A path to an object that may not be loaded: "/Game/Meshes/SM_Rock.SM_Rock", or a subobject
// "/Game/Maps/Map.Map:PersistentLevel.Actor_1".
struct FSoftObjectPath
{
	FSoftObjectPath() = default;
	FSoftObjectPath(const FString& Path) { SetPath(Path); }
	FSoftObjectPath(const TCHAR* Path) { SetPath(FString(Path)); }
	FSoftObjectPath(const FTopLevelAssetPath& InAssetPath, const FString& InSubPathString = FString())
		: AssetPath(InAssetPath), SubPathString(InSubPathString)
	{
	}
	FSoftObjectPath(FName InPackageName, FName InAssetName, const FString& InSubPathString)
		: AssetPath(InPackageName, InAssetName), SubPathString(InSubPathString)
	{
	}
	FSoftObjectPath(const UObject* Object);

	// Accepts "/Pkg/Name.Asset", "/Pkg/Name.Asset:Sub", a package name alone, and "Class'/Pkg/Name.Asset'".
	void SetPath(const FString& Path);
	void SetPath(const FTopLevelAssetPath& InAssetPath, const FString& InSubPathString = FString());
	FString ToString() const;
	FString GetAssetPathString() const { return AssetPath.ToString(); }
	FTopLevelAssetPath GetAssetPath() const { return AssetPath; }
	FName GetAssetFName() const { return AssetPath.GetAssetName(); }
	FString GetAssetName() const { return AssetPath.GetAssetName().ToString(); }
	FName GetLongPackageFName() const { return AssetPath.GetPackageName(); }
	FString GetLongPackageName() const { return AssetPath.GetPackageName().ToString(); }
	const FString& GetSubPathString() const { return SubPathString; }
	bool IsValid() const { return AssetPath.IsValid(); }
	bool IsNull() const { return AssetPath.IsNull(); }
	bool IsAsset() const { return AssetPath.IsValid() && !AssetPath.GetAssetName().IsNone() && SubPathString.IsEmpty(); }
	bool IsSubobject() const { return !SubPathString.IsEmpty(); }
	void Reset()
	{
		AssetPath.Reset();
		SubPathString.Reset();
	}

	// The object when it is in memory; null otherwise.
	UObject* ResolveObject() const;
	// The object, loading its package when needed; null (logged by loading) when it cannot.
	UObject* TryLoad() const;

	bool operator==(const FSoftObjectPath& Other) const { return AssetPath == Other.AssetPath && SubPathString.Equals(Other.SubPathString, ESearchCase::IgnoreCase); }
	bool operator!=(const FSoftObjectPath& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FSoftObjectPath& Path) { return GetTypeHash(Path.AssetPath) ^ GetTypeHash(Path.SubPathString); }

private:
	FTopLevelAssetPath AssetPath;
	FString SubPathString;
};

using FSoftClassPath = FSoftObjectPath;
