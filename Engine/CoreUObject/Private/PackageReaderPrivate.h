#pragma once

#include "PackageByteReader.h"

namespace UE::StandIn::Package
{
	// The steps of reading a header, in file order of dependence: the summary gives the offsets of the rest.
	bool ReadSummary(FByteReader& Reader, FPackageFileSummary& Out);
	bool ReadNameMap(FByteReader& Reader, FPackageFileInfo& Info);
	bool ReadImportMap(FByteReader& Reader, FPackageFileInfo& Info);
	bool ReadExportMap(FByteReader& Reader, FPackageFileInfo& Info);
	bool ReadSoftPackageReferences(FByteReader& Reader, FPackageFileInfo& Info);
	bool ReadThumbnails(FByteReader& Reader, FPackageFileInfo& Info);
	bool ReadAssetRegistryData(FByteReader& Reader, FPackageFileInfo& Info);
	bool ReadStandInExportData(FByteReader& Reader, FPackageFileInfo& Info);
	// Checks that package indices point into the maps, and resolves the class paths of exports.
	bool ResolveObjectReferences(FByteReader& Reader, FPackageFileInfo& Info);

	inline bool IsFilterEditorOnly(const FPackageFileSummary& Summary)
	{
		return (Summary.PackageFlags & UE::StandIn::PackageVersion::PKG_FilterEditorOnly) != 0;
	}
	inline bool IsAtLeastUE5(const FPackageFileSummary& Summary, EUnrealEngineObjectUE5Version Version)
	{
		return Summary.FileVersionUE5 >= (int32)Version;
	}
}
