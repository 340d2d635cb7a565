/*
 * Parses the summary at the start of a package, which holds the versions, flags, counts and
 * offsets that the other readers depend on. The fields have no markers, so each must be read in
 * its stored order, and versions and flags read early decide which later fields exist. ReadSummary
 * first rejects files that are no package or have an unreadable version, then reads the rest, and
 * last checks that header size and tables fit. Reads in the void helpers are unchecked because the
 * reader's error sticks until ReadSummary tests it.
 */
#include "PackageReaderPrivate.h"

namespace UE::StandIn::Package
{
	namespace
	{
		namespace Version = UE::StandIn::PackageVersion;

		// A clone without Git LFS holds small text files in place of the packages: say so, since the fix is a fetch.
		bool IsGitLfsPointer(const FByteReader& Reader)
		{
			static constexpr char Prefix[] = "version https://git-lfs";
			// The length leaves out the literal's closing zero, which the file does not contain.
			const int64 Len = (int64)sizeof(Prefix) - 1;
			// Peeking leaves the position at 0 for the tag, and a file shorter than the prefix
			// gives null, which counts as no pointer.
			const uint8* Start = Reader.PeekAt(0, Len);
			return Start && std::memcmp(Start, Prefix, (size_t)Len) == 0;
		}

		bool CheckTag(FByteReader& Reader, FPackageFileSummary& Out)
		{
			// Tested before reading so that a tiny file is reported as not a package and not as a
			// truncated one.
			if (Reader.GetFileSize() < 4)
			{
				return Reader.Fail(EPackageFileFailure::NotAPackage, FString::Printf(TEXT("not a package: the file has only %lld bytes"), (long long)Reader.GetFileSize()));
			}
			Reader.ReadUInt32(Out.Tag);
			// This is the package tag 0x9E2A83C1 with its bytes reversed, as a little-endian read
			// sees it in a big-endian file.
			if (Out.Tag == 0xC1832A9Eu)
			{
				return Reader.Fail(EPackageFileFailure::Unsupported, TEXT("a big-endian package, which this reader does not read"));
			}
			if (Out.Tag != Version::PackageFileTag)
			{
				return Reader.Fail(EPackageFileFailure::NotAPackage, FString::Printf(TEXT("not a package: it starts with 0x%08X, not the package tag 0x9E2A83C1"), Out.Tag));
			}
			return !Reader.IsError();
		}

		bool ReadFileVersions(FByteReader& Reader, FPackageFileSummary& Out)
		{
			Reader.ReadInt32(Out.LegacyFileVersion);
			// The layout version is negative and falls as the layout gets newer. Values outside -9
			// to -1 are corrupt, so -9 passes here and is then refused as too new.
			if (Out.LegacyFileVersion >= 0 || Out.LegacyFileVersion < -9)
			{
				return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("legacy file version %d is not one the engine writes"), Out.LegacyFileVersion));
			}
			if (Out.LegacyFileVersion < Version::NewestLegacyFileVersion)
			{
				return Reader.Fail(EPackageFileFailure::TooNew, FString::Printf(TEXT("legacy file version %d is newer than engine 5.4's layout (-8): saved by a newer editor"), Out.LegacyFileVersion));
			}
			if (Out.LegacyFileVersion > Version::OldestLegacyFileVersion)
			{
				return Reader.Fail(EPackageFileFailure::TooOld, FString::Printf(TEXT("legacy file version %d is older than this reader reads (4.2x and later)"), Out.LegacyFileVersion));
			}
			Reader.ReadInt32(Out.LegacyUE3Version);
			Reader.ReadInt32(Out.FileVersionUE4);
			// The UE5 version is stored only from layout -8 on; at -7 the next four bytes are
			// already the licensee version.
			if (Out.LegacyFileVersion <= -8)
			{
				Reader.ReadInt32(Out.FileVersionUE5);
			}
			Reader.ReadInt32(Out.FileVersionLicenseeUE4);
			return !Reader.IsError();
		}

		bool CheckFileVersions(FByteReader& Reader, const FPackageFileSummary& Out)
		{
			// Must come before the age checks, where a UE4 version of 0 would be reported as too
			// old.
			if (Out.FileVersionUE4 == 0 && Out.FileVersionUE5 == 0 && Out.FileVersionLicenseeUE4 == 0)
			{
				return Reader.Fail(EPackageFileFailure::Unversioned, TEXT("an unversioned (cooked) package: its layout cannot be known without the engine that cooked it"));
			}
			if (Out.FileVersionUE5 > Version::NewestReadableUE5Version || Out.FileVersionUE4 > Version::NewestReadableUE4Version)
			{
				return Reader.Fail(EPackageFileFailure::TooNew, FString::Printf(TEXT("file version UE5 %d (UE4 %d) is too new: saved by an editor newer than engine 5.4 (newest readable %d; the running engine 5.3 is %d)"),
					Out.FileVersionUE5, Out.FileVersionUE4, Version::NewestReadableUE5Version, Version::RunningUE5Version));
			}
			// A UE5 version of 0 is valid and marks a file from a UE4 editor; other values below
			// INITIAL_VERSION are refused.
			if (Out.FileVersionUE4 < Version::OldestReadableUE4Version || (Out.FileVersionUE5 != 0 && Out.FileVersionUE5 < (int32)EUnrealEngineObjectUE5Version::INITIAL_VERSION))
			{
				return Reader.Fail(EPackageFileFailure::TooOld, FString::Printf(TEXT("file version UE4 %d / UE5 %d is older than this reader reads"), Out.FileVersionUE4, Out.FileVersionUE5));
			}
			return true;
		}

		bool ReadCustomVersions(FByteReader& Reader, FPackageFileSummary& Out)
		{
			Reader.SetContext(TEXT("custom versions"));
			int32 Count = 0;
			// An entry is 20 bytes: a 16-byte key and a 4-byte version.
			Reader.ReadCount(Count, 20, TEXT("custom version"));
			for (int32 I = 0; I < Count && !Reader.IsError(); ++I)
			{
				FPackageFileCustomVersion& Entry = Out.CustomVersions.AddDefaulted_GetRef();
				Reader.ReadGuid(Entry.Key);
				Reader.ReadInt32(Entry.Version);
			}
			// The fields that follow belong to the summary again, so errors in them should name
			// it.
			Reader.SetContext(TEXT("summary"));
			return !Reader.IsError();
		}

		bool ReadEngineVersion(FByteReader& Reader, FPackageFileEngineVersion& Out)
		{
			Reader.ReadUInt16(Out.Major);
			Reader.ReadUInt16(Out.Minor);
			Reader.ReadUInt16(Out.Patch);
			Reader.ReadUInt32(Out.Changelist);
			return Reader.ReadString(Out.Branch);
		}

		// Needs the file versions and PackageFlags already read, since they decide whether the
		// soft object path fields and the localization id are present.
		void ReadMapLayout(FByteReader& Reader, FPackageFileSummary& Out)
		{
			Reader.ReadInt32(Out.NameCount);
			Reader.ReadInt32(Out.NameOffset);
			if (IsAtLeastUE5(Out, EUnrealEngineObjectUE5Version::ADD_SOFTOBJECTPATH_LIST))
			{
				Reader.ReadInt32(Out.SoftObjectPathsCount);
				Reader.ReadInt32(Out.SoftObjectPathsOffset);
			}
			// Packages with editor-only data filtered out do not store this string; reading it
			// anyway would take the next count for its length.
			if (Out.FileVersionUE4 >= VER_UE4_ADDED_PACKAGE_SUMMARY_LOCALIZATION_ID && !IsFilterEditorOnly(Out))
			{
				Reader.ReadString(Out.LocalizationId);
			}
			Reader.ReadInt32(Out.GatherableTextDataCount);
			Reader.ReadInt32(Out.GatherableTextDataOffset);
			Reader.ReadInt32(Out.ExportCount);
			Reader.ReadInt32(Out.ExportOffset);
			Reader.ReadInt32(Out.ImportCount);
			Reader.ReadInt32(Out.ImportOffset);
			Reader.ReadInt32(Out.DependsOffset);
			Reader.ReadInt32(Out.SoftPackageReferencesCount);
			Reader.ReadInt32(Out.SoftPackageReferencesOffset);
			Reader.ReadInt32(Out.SearchableNamesOffset);
			Reader.ReadInt32(Out.ThumbnailTableOffset);
		}

		void ReadIdentity(FByteReader& Reader, FPackageFileSummary& Out)
		{
			Reader.ReadGuid(Out.Guid);
			if (!IsFilterEditorOnly(Out))
			{
				Reader.ReadGuid(Out.PersistentGuid);
				if (Out.FileVersionUE4 < VER_UE4_NON_OUTER_PACKAGE_IMPORT)
				{
					FGuid OwnerPersistentGuid;
					// The value is not kept, but its 16 bytes must be consumed so that the
					// generation count is read from the right place.
					Reader.ReadGuid(OwnerPersistentGuid);
				}
			}
			int32 GenerationCount = 0;
			// A generation is two 4-byte counts.
			Reader.ReadCount(GenerationCount, 8, TEXT("generation"));
			for (int32 I = 0; I < GenerationCount && !Reader.IsError(); ++I)
			{
				FPackageFileGeneration& Generation = Out.Generations.AddDefaulted_GetRef();
				Reader.ReadInt32(Generation.ExportCount);
				Reader.ReadInt32(Generation.NameCount);
			}
			ReadEngineVersion(Reader, Out.SavedByEngineVersion);
			ReadEngineVersion(Reader, Out.CompatibleWithEngineVersion);
		}

		bool ReadCompression(FByteReader& Reader, FPackageFileSummary& Out)
		{
			Reader.ReadUInt32(Out.CompressionFlags);
			int32 ChunkCount = 0;
			Reader.ReadCount(ChunkCount, 16, TEXT("compressed chunk"));
			// The error test comes first because a count refused by ReadCount stays in ChunkCount.
			// Either a chunk or a flag is enough to refuse the package, so the chunk entries are
			// never parsed.
			if (!Reader.IsError() && (ChunkCount != 0 || Out.CompressionFlags != 0))
			{
				return Reader.Fail(EPackageFileFailure::Unsupported, TEXT("a compressed package, which editors no longer write and this reader does not read"));
			}
			Reader.ReadUInt32(Out.PackageSource);
			int32 PackageCount = 0;
			// Each entry is a string, which takes at least its 4-byte length.
			Reader.ReadCount(PackageCount, 4, TEXT("additional package to cook"));
			for (int32 I = 0; I < PackageCount && !Reader.IsError(); ++I)
			{
				Reader.ReadString(Out.AdditionalPackagesToCook.AddDefaulted_GetRef());
			}
			// Layouts older than -7, such as -6, hold one more integer here; it is read only to
			// move past it.
			if (Out.LegacyFileVersion > -7)
			{
				int32 NumTextureAllocations = 0;
				Reader.ReadInt32(NumTextureAllocations);
			}
			return !Reader.IsError();
		}

		void ReadTrailer(FByteReader& Reader, FPackageFileSummary& Out)
		{
			Reader.ReadInt32(Out.AssetRegistryDataOffset);
			Reader.ReadInt64(Out.BulkDataStartOffset);
			Reader.ReadInt32(Out.WorldTileInfoDataOffset);
			int32 ChunkCount = 0;
			Reader.ReadCount(ChunkCount, 4, TEXT("chunk id"));
			for (int32 I = 0; I < ChunkCount && !Reader.IsError(); ++I)
			{
				Reader.ReadInt32(Out.ChunkIDs.AddDefaulted_GetRef());
			}
			Reader.ReadInt32(Out.PreloadDependencyCount);
			Reader.ReadInt32(Out.PreloadDependencyOffset);
			// These three fields were added one by one at the end of the summary, so each has its
			// own version test, and an older file leaves the field at its initial value.
			if (IsAtLeastUE5(Out, EUnrealEngineObjectUE5Version::NAMES_REFERENCED_FROM_EXPORT_DATA))
			{
				Reader.ReadInt32(Out.NamesReferencedFromExportDataCount);
			}
			if (IsAtLeastUE5(Out, EUnrealEngineObjectUE5Version::PAYLOAD_TOC))
			{
				Reader.ReadInt64(Out.PayloadTocOffset);
			}
			if (IsAtLeastUE5(Out, EUnrealEngineObjectUE5Version::DATA_RESOURCES))
			{
				Reader.ReadInt32(Out.DataResourceOffset);
			}
		}

		bool CheckLayout(FByteReader& Reader, const FPackageFileSummary& Out)
		{
			const int64 FileSize = Reader.GetFileSize();
			// The position is now the end of the summary, so a smaller header size would cut into
			// what was just read. The upper limit is the file size, not the bytes held, because
			// the header may be only partly loaded.
			if (Out.TotalHeaderSize < Reader.Tell() || Out.TotalHeaderSize > FileSize)
			{
				return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("header size %d does not fit a file of %lld bytes"), Out.TotalHeaderSize, (long long)FileSize));
			}
			const int32 Counts[] = {Out.NameCount, Out.ImportCount, Out.ExportCount, Out.SoftPackageReferencesCount};
			const int32 Offsets[] = {Out.NameOffset, Out.ImportOffset, Out.ExportOffset, Out.SoftPackageReferencesOffset};
			for (int32 I = 0; I < UE_ARRAY_COUNT(Counts); ++I)
			{
				// An empty table may have any offset, since it is not followed. For a filled one,
				// only the start is checked here: with a header of 5000 bytes, offset 5000 passes
				// and 5001 fails.
				if (Counts[I] < 0 || (Counts[I] > 0 && (Offsets[I] <= 0 || Offsets[I] > Out.TotalHeaderSize)))
				{
					return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("a table of %d entries at offset %d lies outside the header (%d bytes)"), Counts[I], Offsets[I], Out.TotalHeaderSize));
				}
			}
			return true;
		}
	}

	bool ReadSummary(FByteReader& Reader, FPackageFileSummary& Out)
	{
		Reader.SetContext(TEXT("summary"));
		// Comes before the tag check, which would also refuse such a file but with a less helpful
		// reason.
		if (IsGitLfsPointer(Reader))
		{
			return Reader.Fail(EPackageFileFailure::NotAPackage, TEXT("not a package but a Git LFS pointer: the content was not fetched (git lfs pull)"));
		}
		// The order matters: the tag shows that this is a package, and the versions must be
		// accepted before any field that depends on them is read.
		if (!CheckTag(Reader, Out) || !ReadFileVersions(Reader, Out) || !CheckFileVersions(Reader, Out) || !ReadCustomVersions(Reader, Out))
		{
			return false;
		}
		Reader.ReadInt32(Out.TotalHeaderSize);
		Reader.ReadString(Out.PackageName);
		// Must be read before ReadMapLayout and ReadIdentity, which both test the editor-only
		// flag.
		Reader.ReadUInt32(Out.PackageFlags);
		ReadMapLayout(Reader, Out);
		ReadIdentity(Reader, Out);
		if (Reader.IsError() || !ReadCompression(Reader, Out))
		{
			return false;
		}
		ReadTrailer(Reader, Out);
		// The layout is checked only after a complete read, because it compares the header size
		// with the final position.
		return !Reader.IsError() && CheckLayout(Reader, Out);
	}
}
