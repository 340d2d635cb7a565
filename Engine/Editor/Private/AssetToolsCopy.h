#pragma once

#include "CoreMinimal.h"
#include "UObject/PackageFileInfo.h"
#include "UObject/StandInPackageWriter.h"

// The package rewrite behind IAssetTools::AdvancedCopyPackages.
//
// The rule for what can be rewritten: a package the stand-in wrote is rebuilt whole from what its header and
// export data say (names, imports, soft references, registry tags, thumbnails and the export data's paths), with
// every copied package's name replaced, and written again by the stand-in's writer, which lays out every offset
// anew. A package an editor saved is refused: its export data holds tagged properties, and paths inside them (soft
// object paths in strings, Blueprint bytecode) cannot be proven rewritten from the header alone, so copying it
// could leave references to the originals that no check here would notice.
namespace UE::StandIn::AssetTools
{
	// Old long package name -> new long package name.
	using FPackageRenames = TMap<FString, FString>;

	// Replaces every reference to a renamed package in Text: the package name where it stands alone or is followed by
	// an object part ('.', ':'), and the object name that repeats the package's short name when that changes.
	FString RenameReferences(const FString& Text, const FPackageRenames& Renames);
	// True when Text still names one of the renamed (old) packages.
	bool ReferencesAnyOld(const FString& Text, const FPackageRenames& Renames);

	// Rebuilds the package read from Bytes under its new name. False with a reason when the package cannot be
	// rewritten by the rule above.
	bool RewritePackage(const TArray<uint8>& Bytes, const FString& NewPackageName, const FPackageRenames& Renames, TArray<uint8>& OutBytes,
		FString& OutError);
	// Re-reads a rewritten package and checks it: its name, no reference left to an old package, every hard
	// dependency on a renamed package moved to the new name.
	bool VerifyRewrittenPackage(const TArray<uint8>& Bytes, const FPackageFileInfo& Original, const FString& NewPackageName,
		const FPackageRenames& Renames, FString& OutError);
}
