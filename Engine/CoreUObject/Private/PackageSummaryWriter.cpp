/*
 * Serialises a package summary, the block at the head of a package file, field by field into a
 * byte writer. WriteSummary runs the helpers in a fixed order; no field carries a tag or name, so
 * that order and the version tests are the format. Some fields exist only for certain file
 * versions or when editor-only data is not filtered out, and the versions and flags deciding this
 * are written too, so that the bytes tell a reader what to expect. Nothing is validated here.
 */
#include "PackageWriterPrivate.h"
#include "PackageReaderPrivate.h"

namespace UE::StandIn::Package
{
	namespace
	{
		void WriteEngineVersion(FByteWriter& Writer, const FPackageFileEngineVersion& Version)
		{
			Writer.WriteUInt16(Version.Major);
			Writer.WriteUInt16(Version.Minor);
			Writer.WriteUInt16(Version.Patch);
			Writer.WriteUInt32(Version.Changelist);
			Writer.WriteString(Version.Branch);
		}

		void WriteVersions(FByteWriter& Writer, const FPackageFileSummary& Summary)
		{
			Writer.WriteUInt32(Summary.Tag);
			Writer.WriteInt32(Summary.LegacyFileVersion);
			Writer.WriteInt32(Summary.LegacyUE3Version);
			Writer.WriteInt32(Summary.FileVersionUE4);
			// Lower numbers are newer: -8 and below carry the UE5 version, while at -7 the
			// licensee version follows the UE4 version directly.
			if (Summary.LegacyFileVersion <= -8)
			{
				Writer.WriteInt32(Summary.FileVersionUE5);
			}
			Writer.WriteInt32(Summary.FileVersionLicenseeUE4);
			Writer.WriteInt32(Summary.CustomVersions.Num());
			for (const FPackageFileCustomVersion& Version : Summary.CustomVersions)
			{
				Writer.WriteGuid(Version.Key);
				Writer.WriteInt32(Version.Version);
			}
		}

		void WriteMapLayout(FByteWriter& Writer, const FPackageFileSummary& Summary)
		{
			Writer.WriteInt32(Summary.NameCount);
			Writer.WriteInt32(Summary.NameOffset);
			if (IsAtLeastUE5(Summary, EUnrealEngineObjectUE5Version::ADD_SOFTOBJECTPATH_LIST))
			{
				Writer.WriteInt32(Summary.SoftObjectPathsCount);
				Writer.WriteInt32(Summary.SoftObjectPathsOffset);
			}
			if (Summary.FileVersionUE4 >= VER_UE4_ADDED_PACKAGE_SUMMARY_LOCALIZATION_ID && !IsFilterEditorOnly(Summary))
			{
				Writer.WriteString(Summary.LocalizationId);
			}
			// These values depend on no version test, so the order in the array is their order in
			// the file; swapping two of them changes the format without any error here.
			const int32 Values[] = {Summary.GatherableTextDataCount, Summary.GatherableTextDataOffset, Summary.ExportCount, Summary.ExportOffset,
				Summary.ImportCount, Summary.ImportOffset, Summary.DependsOffset, Summary.SoftPackageReferencesCount,
				Summary.SoftPackageReferencesOffset, Summary.SearchableNamesOffset, Summary.ThumbnailTableOffset};
			for (int32 Value : Values)
			{
				Writer.WriteInt32(Value);
			}
		}

		void WriteIdentity(FByteWriter& Writer, const FPackageFileSummary& Summary)
		{
			Writer.WriteGuid(Summary.Guid);
			if (!IsFilterEditorOnly(Summary))
			{
				Writer.WriteGuid(Summary.PersistentGuid);
				if (Summary.FileVersionUE4 < VER_UE4_NON_OUTER_PACKAGE_IMPORT)
				{
					// The summary has no value for this older slot, so an empty GUID keeps its
					// place and the fields after it stay where a reader expects them.
					Writer.WriteGuid(FGuid());
				}
			}
			Writer.WriteInt32(Summary.Generations.Num());
			for (const FPackageFileGeneration& Generation : Summary.Generations)
			{
				Writer.WriteInt32(Generation.ExportCount);
				Writer.WriteInt32(Generation.NameCount);
			}
			WriteEngineVersion(Writer, Summary.SavedByEngineVersion);
			WriteEngineVersion(Writer, Summary.CompatibleWithEngineVersion);
			Writer.WriteUInt32(Summary.CompressionFlags);
			Writer.WriteInt32(0);
			Writer.WriteUInt32(Summary.PackageSource);
			Writer.WriteInt32(Summary.AdditionalPackagesToCook.Num());
			for (const FString& Package : Summary.AdditionalPackagesToCook)
			{
				Writer.WriteString(Package);
			}
			// Written for -6 and above only. With the -8 that MakeSummary sets, the list of
			// packages to cook is directly followed by the trailer.
			if (Summary.LegacyFileVersion > -7)
			{
				Writer.WriteInt32(0);
			}
		}

		void WriteTrailer(FByteWriter& Writer, const FPackageFileSummary& Summary)
		{
			Writer.WriteInt32(Summary.AssetRegistryDataOffset);
			Writer.WriteInt64(Summary.BulkDataStartOffset);
			Writer.WriteInt32(Summary.WorldTileInfoDataOffset);
			Writer.WriteInt32(Summary.ChunkIDs.Num());
			for (int32 ChunkId : Summary.ChunkIDs)
			{
				Writer.WriteInt32(ChunkId);
			}
			Writer.WriteInt32(Summary.PreloadDependencyCount);
			Writer.WriteInt32(Summary.PreloadDependencyOffset);
			if (IsAtLeastUE5(Summary, EUnrealEngineObjectUE5Version::NAMES_REFERENCED_FROM_EXPORT_DATA))
			{
				Writer.WriteInt32(Summary.NamesReferencedFromExportDataCount);
			}
			if (IsAtLeastUE5(Summary, EUnrealEngineObjectUE5Version::PAYLOAD_TOC))
			{
				Writer.WriteInt64(Summary.PayloadTocOffset);
			}
			if (IsAtLeastUE5(Summary, EUnrealEngineObjectUE5Version::DATA_RESOURCES))
			{
				Writer.WriteInt32(Summary.DataResourceOffset);
			}
		}
	}

	// FStandInPackageLayout calls this twice on one summary: first with the offsets still unset,
	// to take up the space, then with the final values to overwrite it. The number of bytes must
	// therefore depend on versions, flags, strings and array lengths, never on the value of an
	// offset or count.
	void WriteSummary(FByteWriter& Writer, const FPackageFileSummary& Summary)
	{
		WriteVersions(Writer, Summary);
		Writer.WriteInt32(Summary.TotalHeaderSize);
		Writer.WriteString(Summary.PackageName);
		Writer.WriteUInt32(Summary.PackageFlags);
		WriteMapLayout(Writer, Summary);
		WriteIdentity(Writer, Summary);
		WriteTrailer(Writer, Summary);
	}
}
