/*
 * Answers questions about a package that has already been parsed: its dependencies, versions,
 * assets and object paths. The methods work on the import and export maps, where a positive index
 * n means Exports[n - 1], a negative one Imports[-n - 1] and zero no entry. SetPackageName must
 * follow the filling of the maps, because it derives each export's class path through
 * GetObjectPath. Returned pointers lead into the arrays of the info and last only while those are
 * unchanged.
 */
#include "UObject/PackageFileInfo.h"

namespace UE::StandIn
{
	// "OxtarraStandInVersion": the bytes spell "OxtarraStandIn01" so that the key is recognisable in a dump.
	const FGuid OxtarraStandInVersionGuid = {0x6174784Fu, 0x53617272u, 0x646E6174u, 0x31306E49u};
}

namespace
{
	bool IsScriptPackage(const FString& PackageName)
	{
		return PackageName.StartsWith(TEXT("/Script/"), ESearchCase::CaseSensitive);
	}

	// Package names sort by code unit, so that listings are the same on every machine.
	void SortOrdinal(TArray<FString>& Names)
	{
		Names.Sort([](const FString& A, const FString& B) { return A.GetStd() < B.GetStd(); });
	}

	TArray<FString> ImportPackages(const FPackageFileInfo& Info, bool bScript)
	{
		TArray<FString> Result;
		for (const FPackageFileImport& Import : Info.Imports)
		{
			// Only imports without an outer count as packages; objects inside them are passed
			// over, and a name imported twice is listed once.
			if (Import.OuterIndex == 0 && IsScriptPackage(Import.ObjectName) == bScript && !Result.Contains(Import.ObjectName))
			{
				Result.Add(Import.ObjectName);
			}
		}
		SortOrdinal(Result);
		return Result;
	}
}

FString FPackageFileEngineVersion::ToString() const
{
	// Version 5.3.2 with changelist 100 and branch "Main" gives "5.3.2-100+Main".
	return FString::Printf(TEXT("%u.%u.%u-%u+%s"), (uint32)Major, (uint32)Minor, (uint32)Patch, Changelist, *Branch);
}

int32 FPackageFileSummary::GetCustomVersion(const FGuid& Key) const
{
	const FPackageFileCustomVersion* Found = CustomVersions.FindByPredicate([&Key](const FPackageFileCustomVersion& V) { return V.Key == Key; });
	// A missing key gives -1, which keeps it apart from a stored version 0.
	return Found ? Found->Version : -1;
}

const FString* FPackageFileRegistryObject::FindTag(const FString& Key) const
{
	const TPair<FString, FString>* Found = Tags.FindByPredicate([&Key](const TPair<FString, FString>& Tag) { return Tag.Key.Equals(Key); });
	// Null means the tag is absent; a tag with an empty value still returns a pointer.
	return Found ? &Found->Value : nullptr;
}

TArray<FString> FPackageFileInfo::GetHardPackageDependencies() const
{
	return ImportPackages(*this, false);
}

TArray<FString> FPackageFileInfo::GetScriptPackages() const
{
	return ImportPackages(*this, true);
}

TArray<const FPackageFileExport*> FPackageFileInfo::GetAssetExports() const
{
	TArray<const FPackageFileExport*> Result;
	for (const FPackageFileExport& Export : Exports)
	{
		if (Export.bIsAsset)
		{
			Result.Add(&Export);
		}
	}
	return Result;
}

// Builds the path by recursing through the outers, so they must be in range and free of loops, as
// ResolveObjectReferences checks. An index of zero or outside the maps gives an empty string.
FString FPackageFileInfo::GetObjectPath(int32 PackageIndex) const
{
	auto OuterOf = [this](int32 Index) { return Index > 0 ? Exports[Index - 1].OuterIndex : Imports[-Index - 1].OuterIndex; };
	// This package's own exports hang under the package, which is no entry of the maps.
	auto IsPackage = [this, &OuterOf](int32 Index) { return Index == 0 || (Index < 0 && OuterOf(Index) == 0); };
	const bool bValid = (PackageIndex > 0 && PackageIndex <= Exports.Num()) || (PackageIndex < 0 && -(int64)PackageIndex <= Imports.Num());
	if (!bValid)
	{
		return FString();
	}
	const FString& Name = PackageIndex > 0 ? Exports[PackageIndex - 1].ObjectName : Imports[-PackageIndex - 1].ObjectName;
	const int32 Outer = OuterOf(PackageIndex);
	if (PackageIndex < 0 && Outer == 0)
	{
		return Name;
	}
	const FString Parent = Outer == 0 ? PackageName : GetObjectPath(Outer);
	// In package /Game/M, export M is "/Game/M.M", its child Level is "/Game/M.M:Level" and a
	// child A of that is "/Game/M.M:Level.A": the colon appears once, below the top-level object.
	// OuterOf(Outer) is evaluated only for a non-package Outer, so zero never indexes the maps.
	const TCHAR* Separator = !IsPackage(Outer) && IsPackage(OuterOf(Outer)) ? TEXT(":") : TEXT(".");
	return Parent + Separator + Name;
}

const FPackageFileExport* FPackageFileInfo::FindAssetExport(const FString& AssetName) const
{
	return Exports.FindByPredicate([&AssetName](const FPackageFileExport& E) { return E.bIsAsset && E.OuterIndex == 0 && E.ObjectName == AssetName; });
}

const FPackageFileExport* FPackageFileInfo::FindMainAssetExport() const
{
	int32 Slash = INDEX_NONE;
	PackageName.FindLastChar(TEXT('/'), Slash);
	// "/Game/Maps/Arena" has its last slash at 10, so "Arena" is looked up. Without a slash,
	// INDEX_NONE + 1 is 0 and the whole name is used.
	if (const FPackageFileExport* Named = FindAssetExport(PackageName.RightChop(Slash + 1)))
	{
		return Named;
	}
	// With no asset named after the package, the first top-level asset in export order is taken.
	return Exports.FindByPredicate([](const FPackageFileExport& E) { return E.bIsAsset && E.OuterIndex == 0; });
}

bool FPackageFileInfo::IsStandInPackage() const
{
	return Summary.GetCustomVersion(UE::StandIn::OxtarraStandInVersionGuid) >= 0;
}

void FPackageFileInfo::SetPackageName(const FString& InPackageName)
{
	PackageName = InPackageName;
	for (FPackageFileExport& Export : Exports)
	{
		// A class may be an export of this same package, so its path changes with the package
		// name.
		Export.ClassPath = GetObjectPath(Export.ClassIndex);
	}
}

bool FPackageFileInfo::IsNewerThanRunningEngine() const
{
	return Summary.FileVersionUE5 > UE::StandIn::PackageVersion::RunningUE5Version;
}

const TCHAR* LexToString(EPackageThumbnailFormat Format)
{
	switch (Format)
	{
	case EPackageThumbnailFormat::PNG:
		return TEXT("PNG");
	case EPackageThumbnailFormat::JPEG:
		return TEXT("JPEG");
	default:
		return TEXT("empty");
	}
}
