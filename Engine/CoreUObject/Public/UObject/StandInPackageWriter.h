#pragma once

#include "CoreMinimal.h"
#include "UObject/PackageFileInfo.h"

// What the stand-in saves as a package: the header in the engine's 5.3 layout (so every tool that reads package
// headers sees names, imports, exports, dependencies, registry tags and thumbnails), marked by the stand-in's
// custom version, with export data that only the stand-in reads.

struct FStandInPackageAsset
{
	// The asset's object name ("SM_Rock") and its class as a path ("/Script/Engine.StaticMesh").
	FString Name;
	FString ClassPath;
	// Asset registry tags, with the engine's tag names ("Triangles", "Dimensions", ...).
	TArray<TPair<FString, FString>> Tags;
	// A PNG picture; empty writes an empty thumbnail, as the engine does for assets without one.
	TArray<uint8> ThumbnailPNG;
	FStandInExportData ExportData;
};

// A hard reference: an object of another package ("/Game/M/M_Red.M_Red" of class "/Script/Engine.Material"),
// or a package alone (no '.' in the path; the class is then unused).
struct FStandInPackageDependency
{
	FString ObjectPath;
	FString ClassPath;
};

struct FStandInPackageDesc
{
	// The long package name ("/Game/Meshes/SM_Rock").
	FString PackageName;
	TArray<FStandInPackageAsset> Assets;
	TArray<FStandInPackageDependency> Dependencies;
	// Packages referenced softly ("/Game/Textures/T_Rock").
	TArray<FString> SoftPackageReferences;
};

namespace UE::StandIn
{
	// Refuses (with a reason) a description it cannot write faithfully: a bad package name, an asset without
	// name or class, two assets of one name, a thumbnail that is not a PNG.
	bool WriteStandInPackage(const FStandInPackageDesc& Desc, TArray<uint8>& OutBytes, FString& OutError);
	// bSplitExports: the header goes to Filename and the exports to the ".uexp" beside it, as the engine stores a
	// split package. Otherwise a ".uexp" left beside Filename is removed: readers take it for this package's exports.
	bool WriteStandInPackageToFile(const FStandInPackageDesc& Desc, const FString& Filename, FString& OutError, bool bSplitExports = false);

	// The two files of a split package: the header (everything before the summary's total header size) and the
	// exports after it. False with a reason for bytes that are not a readable package.
	bool SplitPackageBytes(const TArray<uint8>& Bytes, TArray<uint8>& OutHeader, TArray<uint8>& OutExports, FString& OutError);
	// The ".uexp" that holds the exports of a split package stored in Filename.
	FString GetExportsCompanionFilename(const FString& Filename);
}
