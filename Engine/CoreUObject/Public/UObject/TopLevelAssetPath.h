#pragma once

#include "CoreMinimal.h"

// The path of a top-level object: a package name and an asset name ("/Script/Engine.StaticMesh",
// "/Game/Meshes/SM_Rock.SM_Rock").
struct FTopLevelAssetPath
{
	FTopLevelAssetPath() = default;
	FTopLevelAssetPath(FName InPackageName, FName InAssetName) : PackageName(InPackageName), AssetName(InAssetName) {}
	// Parses "/Pkg/Path.Asset"; an unparsable text leaves the path empty (logged at Warning, as in the engine).
	explicit FTopLevelAssetPath(const FString& Path) { TrySetPath(Path); }
	explicit FTopLevelAssetPath(const TCHAR* Path) { TrySetPath(FString(Path)); }

	bool TrySetPath(const FString& Path);
	bool TrySetPath(FName InPackageName, FName InAssetName);
	FName GetPackageName() const { return PackageName; }
	FName GetAssetName() const { return AssetName; }
	FString ToString() const;
	void AppendString(FString& Out) const { Out += ToString(); }
	bool IsValid() const { return !PackageName.IsNone(); }
	bool IsNull() const { return PackageName.IsNone() && AssetName.IsNone(); }
	void Reset() { PackageName = FName(); AssetName = FName(); }

	bool operator==(const FTopLevelAssetPath& Other) const { return PackageName == Other.PackageName && AssetName == Other.AssetName; }
	bool operator!=(const FTopLevelAssetPath& Other) const { return !(*this == Other); }
	// Orders by text (used for stable listings).
	int32 Compare(const FTopLevelAssetPath& Other) const;

	friend uint32 GetTypeHash(const FTopLevelAssetPath& Path) { return GetTypeHash(Path.PackageName) * 31u + GetTypeHash(Path.AssetName); }

private:
	FName PackageName;
	FName AssetName;
};

inline FString LexToString(const FTopLevelAssetPath& Path)
{
	return Path.ToString();
}
