#pragma once

#include "CoreMinimal.h"
#include "Misc/Guid.h"
#include "UObject/ObjectVersion.h"
#include "UObject/StandInExportData.h"

// What the header of an engine package file says: the facts the registry, loading and PkgInfo work from. It is
// read from versioned packages saved by editors of engine 4.2x to 5.4 and from packages the stand-in writes.
// Names are kept as strings, as in the file (a name's number already applied: "Node_3").

struct FPackageFileCustomVersion
{
	FGuid Key;
	int32 Version = 0;
};

struct FPackageFileEngineVersion
{
	uint16 Major = 0;
	uint16 Minor = 0;
	uint16 Patch = 0;
	uint32 Changelist = 0;
	FString Branch;

	// "5.3.2-29314046+++UE5+Release-5.3", as the engine prints a version.
	FString ToString() const;
};

struct FPackageFileGeneration
{
	int32 ExportCount = 0;
	int32 NameCount = 0;
};

struct FPackageFileSummary
{
	uint32 Tag = 0;
	int32 LegacyFileVersion = 0;
	int32 LegacyUE3Version = 0;
	int32 FileVersionUE4 = 0;
	int32 FileVersionUE5 = 0;
	int32 FileVersionLicenseeUE4 = 0;
	TArray<FPackageFileCustomVersion> CustomVersions;
	int32 TotalHeaderSize = 0;
	// "None" in packages saved by 4.2x editors; the package's long name in later ones.
	FString PackageName;
	uint32 PackageFlags = 0;
	int32 NameCount = 0;
	int32 NameOffset = 0;
	int32 SoftObjectPathsCount = 0;
	int32 SoftObjectPathsOffset = 0;
	FString LocalizationId;
	int32 GatherableTextDataCount = 0;
	int32 GatherableTextDataOffset = 0;
	int32 ExportCount = 0;
	int32 ExportOffset = 0;
	int32 ImportCount = 0;
	int32 ImportOffset = 0;
	int32 DependsOffset = 0;
	int32 SoftPackageReferencesCount = 0;
	int32 SoftPackageReferencesOffset = 0;
	int32 SearchableNamesOffset = 0;
	int32 ThumbnailTableOffset = 0;
	FGuid Guid;
	FGuid PersistentGuid;
	TArray<FPackageFileGeneration> Generations;
	FPackageFileEngineVersion SavedByEngineVersion;
	FPackageFileEngineVersion CompatibleWithEngineVersion;
	uint32 CompressionFlags = 0;
	uint32 PackageSource = 0;
	TArray<FString> AdditionalPackagesToCook;
	int32 AssetRegistryDataOffset = 0;
	int64 BulkDataStartOffset = 0;
	int32 WorldTileInfoDataOffset = 0;
	TArray<int32> ChunkIDs;
	int32 PreloadDependencyCount = 0;
	int32 PreloadDependencyOffset = 0;
	int32 NamesReferencedFromExportDataCount = 0;
	int64 PayloadTocOffset = 0;
	int32 DataResourceOffset = 0;

	int32 GetCustomVersion(const FGuid& Key) const;
};

// A package index: 0 is null, N > 0 is export N-1, -N is import N-1.
struct FPackageFileImport
{
	FString ClassPackage;
	FString ClassName;
	int32 OuterIndex = 0;
	FString ObjectName;
	// Only in packages saved since imports could name their package apart from their outer.
	FString PackageName;
	bool bImportOptional = false;
};

struct FPackageFileExport
{
	int32 ClassIndex = 0;
	int32 SuperIndex = 0;
	int32 TemplateIndex = 0;
	int32 OuterIndex = 0;
	FString ObjectName;
	uint32 ObjectFlags = 0;
	int64 SerialSize = 0;
	int64 SerialOffset = 0;
	bool bForcedExport = false;
	bool bNotForClient = false;
	bool bNotForServer = false;
	bool bIsInheritedInstance = false;
	uint32 PackageFlags = 0;
	bool bNotAlwaysLoadedForEditorGame = false;
	bool bIsAsset = false;
	bool bGeneratePublicHash = false;
	int32 FirstExportDependency = -1;
	int32 SerializationBeforeSerializationDependencies = 0;
	int32 CreateBeforeSerializationDependencies = 0;
	int32 SerializationBeforeCreateDependencies = 0;
	int32 CreateBeforeCreateDependencies = 0;
	int64 ScriptSerializationStartOffset = 0;
	int64 ScriptSerializationEndOffset = 0;

	// The class as an object path ("/Script/Engine.Blueprint", or "/Pkg/Name.Name_C" for a class in this package).
	FString ClassPath;
	// Filled for packages the stand-in wrote, when the export's data lies within the bytes read.
	bool bHasStandInData = false;
	FStandInExportData StandInData;
};

enum class EPackageThumbnailFormat : uint8
{
	Empty,
	PNG,
	JPEG,
};

struct FPackageFileThumbnail
{
	// The short class name and the object's path inside the package, as the thumbnail table stores them.
	FString ClassName;
	FString ObjectPath;
	int32 FileOffset = 0;
	int32 Width = 0;
	// Negative when the picture is a JPEG, as the engine marks it.
	int32 Height = 0;
	EPackageThumbnailFormat Format = EPackageThumbnailFormat::Empty;
	TArray<uint8> Bytes;
};

struct FPackageFileRegistryObject
{
	// As stored: the object path within the package and the class, a short name ("CurveFloat") in packages of
	// older editors, a class path ("/Script/Engine.Blueprint") in newer ones.
	FString ObjectPath;
	FString ObjectClassName;
	TArray<TPair<FString, FString>> Tags;

	const FString* FindTag(const FString& Key) const;
};

enum class EPackageFileFailure : uint8
{
	None,
	NotAPackage,
	Truncated,
	Unversioned,
	TooOld,
	TooNew,
	Unsupported,
	Corrupt,
	CannotOpen,
};

struct FPackageFileInfo
{
	FPackageFileSummary Summary;
	// The package's long name: the summary's when it carries one; callers that know the mount set it.
	FString PackageName;
	int64 FileSize = 0;
	TArray<FString> Names;
	TArray<FPackageFileImport> Imports;
	TArray<FPackageFileExport> Exports;
	TArray<FString> SoftPackageReferences;
	TArray<FPackageFileThumbnail> Thumbnails;
	int64 AssetRegistryDependencyDataOffset = -1;
	TArray<FPackageFileRegistryObject> RegistryObjects;
	// Set when a read fails, with the reason in the error text.
	EPackageFileFailure Failure = EPackageFileFailure::None;

	FString GetSavedBy() const { return Summary.SavedByEngineVersion.ToString(); }
	// Packages of the imports, sorted: the ones with files, then the native (/Script/) ones.
	TArray<FString> GetHardPackageDependencies() const;
	TArray<FString> GetScriptPackages() const;
	// The exports flagged as assets, in export order.
	TArray<const FPackageFileExport*> GetAssetExports() const;
	// The object path of a package index; empty for null or out of range.
	FString GetObjectPath(int32 PackageIndex) const;
	// The top-level asset export named AssetName; null when none.
	const FPackageFileExport* FindAssetExport(const FString& AssetName) const;
	// The main asset: the one named like the package, else the first top-level asset export.
	const FPackageFileExport* FindMainAssetExport() const;
	bool IsStandInPackage() const;
	// Updates the package name and every class path that runs through this package.
	void SetPackageName(const FString& InPackageName);
	// Newer than the running 5.3: the registry and loading skip such packages.
	bool IsNewerThanRunningEngine() const;
};

namespace UE::StandIn
{
	// The custom version that marks packages written by the stand-in ("OxtarraStandInVersion").
	extern const FGuid OxtarraStandInVersionGuid;
	constexpr int32 OxtarraStandInVersionLatest = 1;
}

// Reads the header of a package held in memory. Refuses, with a reason, anything that is not a package (a Git
// LFS pointer included), an unversioned (cooked) or compressed package, a layout older than 4.2x or newer than
// 5.4, and any count, offset or index that points outside the file.
bool ReadPackageFileInfo(const TArray<uint8>& Bytes, FPackageFileInfo& Out, FString& OutError);
// The same over the first bytes of a file whose whole size is FileSize: export data beyond them is not read.
bool ReadPackageFileInfo(const uint8* Data, int64 NumBytes, int64 FileSize, FPackageFileInfo& Out, FString& OutError);
// Reads a file; a big file is read only up to the end of its header.
bool ReadPackageFileInfo(const FString& Filename, FPackageFileInfo& Out, FString& OutError);
// The whole bytes of a package file as one range: a split package's .uexp beside it is appended, since its export
// offsets count on from the header's end. False when a file cannot be read.
bool LoadPackageFileBytes(const FString& Filename, TArray<uint8>& Out);
const TCHAR* LexToString(EPackageThumbnailFormat Format);
