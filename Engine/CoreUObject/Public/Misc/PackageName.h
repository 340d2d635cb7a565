#pragma once

#include "CoreMinimal.h"

// Long package names ("/Game/Meshes/SM_Rock") and the files behind them, through mount points: "/Game/" is the
// project's Content folder, "/Engine/" the stand-in's engine content, "/<Plugin>/" the Content folder of each
// enabled plugin with content, "/Script/" native classes (no file). Mount points of plugins are read from the
// plugin manager when asked; RegisterMountPoint adds others.
class FPackageName
{
public:
	static const FString& GetAssetPackageExtension();
	static const FString& GetMapPackageExtension();
	static bool IsPackageExtension(const TCHAR* Ext);
	static bool IsScriptPackage(const FString& PackageName) { return PackageName.StartsWith(TEXT("/Script/")); }
	static bool IsMemoryPackage(const FString& PackageName) { return PackageName.StartsWith(TEXT("/Memory/")); }

	// A long name starts with "/", has a root and a name, no '.', ':', '\\', doubled or trailing '/',
	// nor any character the engine refuses in names. With OutReason the failure's reason.
	static bool IsValidLongPackageName(const FString& InLongPackageName, bool bIncludeReadOnlyRoots = false, FText* OutReason = nullptr);
	static bool IsValidObjectPath(const FString& InObjectPath, FText* OutReason = nullptr);
	static bool IsShortPackageName(const FString& PossiblyLongName);

	// File of a package (with Extension, "" gives none); false for a package outside every mount point.
	static bool TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension = FString());
	static FString LongPackageNameToFilename(const FString& InLongPackageName, const FString& InExtension = FString());
	// Package of a file (or folder) under a mount point; false with a reason when it lies under none.
	static bool TryConvertFilenameToLongPackageName(const FString& InFilename, FString& OutPackageName, FString* OutFailureReason = nullptr);
	static FString FilenameToLongPackageName(const FString& InFilename);
	// True when the package's file (.uasset or .umap) exists; its path in OutFilename.
	static bool DoesPackageExist(const FString& LongPackageName, FString* OutFilename = nullptr, bool bAllowTextFormats = true);
	// The existing file of "<path without extension>" (.uasset, then .umap); false when neither exists.
	static bool FindPackageFileWithoutExtension(const FString& InPackageFilename, FString& OutFilename);

	// "/Game/Meshes/SM_Rock" -> "/Game/Meshes".
	static FString GetLongPackagePath(const FString& InLongPackageName);
	// "/Game/Meshes/SM_Rock" -> "SM_Rock" (also of an object path or file name).
	static FString GetShortName(const FString& LongName);
	static FName GetShortFName(const FString& LongName);
	// "/Game/Meshes/SM_Rock.SM_Rock" -> "/Game/Meshes/SM_Rock".
	static FString ObjectPathToPackageName(const FString& InObjectPath);
	// "/Game/Meshes/SM_Rock.SM_Rock" -> "SM_Rock"; ":Sub" parts are cut.
	static FString ObjectPathToObjectName(const FString& InObjectPath);
	static FString ObjectPathToPathWithinPackage(const FString& InObjectPath);
	// "/Game/Meshes/SM_Rock" -> "/Game/Meshes/SM_Rock.SM_Rock".
	static FString GetPackageAssetPath(const FString& LongPackageName) { return LongPackageName + TEXT(".") + GetShortName(LongPackageName); }
	// "/Game/Meshes/SM_Rock" -> root "/Game/", path "Meshes/", name "SM_Rock".
	static bool SplitLongPackageName(const FString& InLongPackageName, FString& OutPackageRoot, FString& OutPackagePath,
		FString& OutPackageName, const bool bStripRootLeadingSlash = false);
	// "/Game/" for anything under it; empty FName when under no mount point.
	static FName GetPackageMountPoint(const FString& InPackagePath, bool InWithoutSlashes = true);

	// RootPath "/MyRoot/" (slashes at both ends) maps to ContentPath (a folder).
	static void RegisterMountPoint(const FString& RootPath, const FString& ContentPath);
	static void UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath);
	static bool MountPointExists(const FString& RootPath);
	// The mounted roots ("/Engine/", "/Game/", "/<Plugin>/"...).
	static void QueryRootContentPaths(TArray<FString>& OutRootContentPaths, bool bIncludeReadOnlyRoots = false, bool bWithoutLeadingSlashes = false,
		bool bWithoutTrailingSlashes = false);
	// The content folder of a root ("/Game/"); empty when not mounted.
	static FString GetContentPathForRoot(const FString& RootPath);
};

namespace UE::StandIn::PackageName
{
	// Forgets the mount points added by RegisterMountPoint and the plugin mounts read so far (tests).
	void ResetMountPoints();
}
