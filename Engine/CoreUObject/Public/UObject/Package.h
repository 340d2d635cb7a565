#pragma once

#include "CoreMinimal.h"
#include "Misc/ObjectThumbnail.h"
#include "UObject/Object.h"
#include "UObject/SavePackage.h"

// Package flags (a subset, same bits).
enum EPackageFlags : uint32
{
	PKG_None = 0x00000000,
	PKG_NewlyCreated = 0x00000001,
	PKG_ClientOptional = 0x00000002,
	PKG_ServerSideOnly = 0x00000004,
	PKG_CompiledIn = 0x00000010,
	PKG_ForDiffing = 0x00000020,
	PKG_EditorOnly = 0x00000040,
	PKG_Developer = 0x00000080,
	PKG_ContainsMapData = 0x00004000,
	PKG_ContainsMap = 0x00020000,
	PKG_PlayInEditor = 0x00100000,
	PKG_ContainsScript = 0x00200000,
	PKG_FilterEditorOnly = 0x80000000,
};

// A package: the outermost object of the objects saved in one file. Its name is the long package name
// ("/Game/Meshes/SM_Rock").
class UPackage : public UObject
{
	DECLARE_STANDIN_CLASS(UPackage, UObject)

public:
	UPackage() = default;

	void SetDirtyFlag(bool bInIsDirty);
	bool IsDirty() const { return bDirty; }
	void MarkAsFullyLoaded() { bFullyLoaded = true; }
	bool IsFullyLoaded() const { return bFullyLoaded; }
	void FullyLoad() { bFullyLoaded = true; }

	uint32 GetPackageFlags() const { return PackageFlags; }
	void SetPackageFlags(uint32 NewFlags) { PackageFlags |= NewFlags; }
	void ClearPackageFlags(uint32 NewFlags) { PackageFlags &= ~NewFlags; }
	bool HasAnyPackageFlags(uint32 FlagsToCheck) const { return (PackageFlags & FlagsToCheck) != 0; }

	// The file the package was loaded from or last saved to; empty for a package only in memory.
	const FString& GetLoadedPath() const { return LoadedPath; }
	FName FileName;
	void SetLoadedPath(const FString& InPath);
	int64 GetFileSize() const { return FileSize; }

	// The thumbnails of the package's objects, by object full name.
	bool HasThumbnailMap() const { return ThumbnailMap.IsValid(); }
	FThumbnailMap& AccessThumbnailMap();
	const FThumbnailMap& GetThumbnailMap() const;

	// The package's one asset: the top-level object flagged RF_Public that is not a class default object
	// (the first such object when there are several).
	UObject* FindAssetInPackage(EObjectFlags RequiredTopLevelFlags = RF_NoFlags) const;
	// The top-level objects of the package, in creation order.
	TArray<UObject*> GetTopLevelObjects() const;

	// Writes the package through the stand-in's package writer: its public top-level objects as assets with the
	// registry tags of their class, their export data, the packages of the objects they reference as imports
	// and the thumbnails of the thumbnail map. False (and logged, and on the error device) when it cannot.
	static bool SavePackage(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, const FSavePackageArgs& SaveArgs);
	static FSavePackageResultStruct Save(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, const FSavePackageArgs& SaveArgs);
	// The engine's older form, still used by callers.
	static bool SavePackage(UPackage* InOuter, UObject* InAsset, EObjectFlags TopLevelFlags, const TCHAR* Filename,
		FOutputDevice* Error = nullptr, void* Conform = nullptr, bool bForceByteSwapping = false, bool bWarnIfAlreadyExists = true,
		uint32 SaveFlags = SAVE_None, void* TargetPlatform = nullptr, const FDateTime& FinalTimeStamp = FDateTime(), bool bSlowTask = true);

private:
	bool bDirty = false;
	bool bFullyLoaded = false;
	uint32 PackageFlags = PKG_None;
	FString LoadedPath;
	int64 FileSize = 0;
	TUniquePtr<FThumbnailMap> ThumbnailMap;
};

// Called after a package was saved (the engine's UPackage::PackageSavedWithContextEvent in a simpler form):
// the package file name and the package.
DECLARE_MULTICAST_DELEGATE_TwoParams(FStandInPackageSavedEvent, const FString&, UPackage*);
namespace UE::StandIn
{
	FStandInPackageSavedEvent& OnPackageSaved();
}
