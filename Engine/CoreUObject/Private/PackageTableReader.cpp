/*
 * Reads the name, import and export maps and the soft package references of a package into
 * FPackageFileInfo, guided by the offsets, counts and versions of a summary read beforehand. Each
 * table reader goes through SeekTable, which moves to the table and compares its count with the
 * bytes left, and then reads entry by entry. ReadNameMap has to run first, because the other
 * tables store names as indices into Info.Names. Many single reads ignore their result and rely on
 * the reader's error state, which is tested per entry or at the end, so a failed call can leave
 * partly filled entries in Info.
 */
#include "PackageReaderPrivate.h"

namespace UE::StandIn::Package
{
	namespace
	{
		// A name in the header: an index into the name map and a number (N > 0 spells "Name_<N-1>").
		bool ReadName(FByteReader& Reader, const FPackageFileInfo& Info, FString& Out)
		{
			int32 Index = 0;
			int32 Number = 0;
			if (!Reader.ReadInt32(Index) || !Reader.ReadInt32(Number))
			{
				return false;
			}
			if (!Info.Names.IsValidIndex(Index))
			{
				// Index and number take 4 bytes each and have both been read, so stepping back 8
				// reports the offset where the name began.
				return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("name index %d at offset %lld is outside the name map (%d names)"),
					Index, (long long)(Reader.Tell() - 8), Info.Names.Num()));
			}
			// Number 1 gives "Rock_0" and number 3 gives "Rock_2", which leaves 0 free to mean a
			// name without a suffix.
			Out = Number > 0 ? FString::Printf(TEXT("%s_%d"), *Info.Names[Index], Number - 1) : Info.Names[Index];
			return true;
		}

		// MinEntryBytes is a lower bound for one entry, so passing this check does not prove that
		// the whole table fits; the entry reads still have to detect the end of the file.
		bool SeekTable(FByteReader& Reader, const TCHAR* Context, int32 Offset, int32 Count, int64 MinEntryBytes)
		{
			Reader.SetContext(Context);
			// An empty table is accepted before its offset is looked at, so that offset may hold
			// anything, and the reader stays where it was.
			if (Count == 0)
			{
				return true;
			}
			if (!Reader.Seek(Offset))
			{
				return false;
			}
			// Widening before the multiplication keeps a large count from overflowing:
			// 1,000,000,000 entries of 40 bytes are 40,000,000,000, far beyond an int32. Failing
			// here also comes before the callers reserve memory for the count.
			if ((int64)Count * MinEntryBytes > Reader.Remaining())
			{
				return Reader.Fail(EPackageFileFailure::Truncated, FString::Printf(TEXT("%d entries at offset %d run past the end of the file"), Count, Offset));
			}
			return true;
		}

		// The fields sit back to back, so each version test must match what the file was saved
		// with; one wrong test shifts everything read after it. Results are ignored because
		// ReadExport asks for the error state once at the end.
		void ReadExportFlags(FByteReader& Reader, const FPackageFileSummary& Summary, FPackageFileExport& Out)
		{
			Reader.ReadBool32(Out.bForcedExport);
			Reader.ReadBool32(Out.bNotForClient);
			Reader.ReadBool32(Out.bNotForServer);
			if (!IsAtLeastUE5(Summary, EUnrealEngineObjectUE5Version::REMOVE_OBJECT_EXPORT_PACKAGE_GUID))
			{
				// Read only to move past its bytes; the value is dropped.
				FGuid PackageGuid;
				Reader.ReadGuid(PackageGuid);
			}
			if (IsAtLeastUE5(Summary, EUnrealEngineObjectUE5Version::TRACK_OBJECT_EXPORT_IS_INHERITED))
			{
				Reader.ReadBool32(Out.bIsInheritedInstance);
			}
			Reader.ReadUInt32(Out.PackageFlags);
			if (Summary.FileVersionUE4 >= VER_UE4_LOAD_FOR_EDITOR_GAME)
			{
				Reader.ReadBool32(Out.bNotAlwaysLoadedForEditorGame);
			}
			if (Summary.FileVersionUE4 >= VER_UE4_COOKED_ASSETS_IN_EDITOR_SUPPORT)
			{
				Reader.ReadBool32(Out.bIsAsset);
			}
			if (IsAtLeastUE5(Summary, EUnrealEngineObjectUE5Version::OPTIONAL_RESOURCES))
			{
				Reader.ReadBool32(Out.bGeneratePublicHash);
			}
		}

		void ReadExportDependencies(FByteReader& Reader, const FPackageFileSummary& Summary, FPackageFileExport& Out)
		{
			if (Summary.FileVersionUE4 >= VER_UE4_PRELOAD_DEPENDENCIES_IN_COOKED_EXPORTS)
			{
				Reader.ReadInt32(Out.FirstExportDependency);
				Reader.ReadInt32(Out.SerializationBeforeSerializationDependencies);
				Reader.ReadInt32(Out.CreateBeforeSerializationDependencies);
				Reader.ReadInt32(Out.SerializationBeforeCreateDependencies);
				Reader.ReadInt32(Out.CreateBeforeCreateDependencies);
			}
			if (IsAtLeastUE5(Summary, EUnrealEngineObjectUE5Version::SCRIPT_SERIALIZATION_OFFSET))
			{
				Reader.ReadInt64(Out.ScriptSerializationStartOffset);
				Reader.ReadInt64(Out.ScriptSerializationEndOffset);
			}
		}

		// Fills one export in file order. A bad name index does not stop the remaining reads at
		// once, but ReadName has then reported a failure to the reader, and the final IsError test
		// turns that into false.
		bool ReadExport(FByteReader& Reader, FPackageFileInfo& Info, FPackageFileExport& Out)
		{
			const FPackageFileSummary& Summary = Info.Summary;
			Reader.ReadInt32(Out.ClassIndex);
			Reader.ReadInt32(Out.SuperIndex);
			if (Summary.FileVersionUE4 >= VER_UE4_TemplateIndex_IN_COOKED_EXPORTS)
			{
				Reader.ReadInt32(Out.TemplateIndex);
			}
			Reader.ReadInt32(Out.OuterIndex);
			ReadName(Reader, Info, Out.ObjectName);
			Reader.ReadUInt32(Out.ObjectFlags);
			if (Summary.FileVersionUE4 >= VER_UE4_64BIT_EXPORTMAP_SERIALSIZES)
			{
				Reader.ReadInt64(Out.SerialSize);
				Reader.ReadInt64(Out.SerialOffset);
			}
			else
			{
				// Older files store both values in 32 bits. They are read into locals of that
				// width, since reading into the 64-bit fields would take 8 bytes each, and then
				// widened with their sign, so a negative value still fails CheckExportData.
				int32 Size32 = 0;
				int32 Offset32 = 0;
				Reader.ReadInt32(Size32);
				Reader.ReadInt32(Offset32);
				Out.SerialSize = Size32;
				Out.SerialOffset = Offset32;
			}
			ReadExportFlags(Reader, Summary, Out);
			ReadExportDependencies(Reader, Summary, Out);
			return !Reader.IsError();
		}

		bool CheckExportData(FByteReader& Reader, const FPackageFileExport& Export, int32 Index)
		{
			const int64 FileSize = Reader.GetFileSize();
			// Subtracting the offset from the file size, after the offset is known to lie within
			// it, avoids the overflow that offset plus size could cause. In a file of 1000 bytes,
			// offset 900 with size 100 passes and size 101 fails.
			if (Export.SerialSize < 0 || Export.SerialOffset < 0 || Export.SerialOffset > FileSize || Export.SerialSize > FileSize - Export.SerialOffset)
			{
				return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("export %d (%s) claims %lld bytes at offset %lld, outside the file (%lld bytes)"),
					Index, *Export.ObjectName, (long long)Export.SerialSize, (long long)Export.SerialOffset, (long long)FileSize));
			}
			return true;
		}
	}

	bool ReadNameMap(FByteReader& Reader, FPackageFileInfo& Info)
	{
		const FPackageFileSummary& Summary = Info.Summary;
		// The 4 bytes per name leave out the hash, which files below the version tested next do
		// not have.
		if (!SeekTable(Reader, TEXT("name map"), Summary.NameOffset, Summary.NameCount, 4))
		{
			return false;
		}
		const bool bHashes = Summary.FileVersionUE4 >= VER_UE4_NAME_HASHES_SERIALIZED;
		Info.Names.Reserve(Summary.NameCount);
		for (int32 I = 0; I < Summary.NameCount && !Reader.IsError(); ++I)
		{
			Reader.ReadString(Info.Names.AddDefaulted_GetRef());
			if (bHashes)
			{
				// The hash is read to reach the next name and is not kept.
				uint32 Hashes = 0;
				Reader.ReadUInt32(Hashes);
			}
		}
		return !Reader.IsError();
	}

	bool ReadImportMap(FByteReader& Reader, FPackageFileInfo& Info)
	{
		const FPackageFileSummary& Summary = Info.Summary;
		// 28 bytes are three names of 8 and one outer index of 4; the package name and the
		// optional flag depend on the version and are not counted.
		if (!SeekTable(Reader, TEXT("import map"), Summary.ImportOffset, Summary.ImportCount, 28))
		{
			return false;
		}
		const bool bPackageName = Summary.FileVersionUE4 >= VER_UE4_NON_OUTER_PACKAGE_IMPORT && !IsFilterEditorOnly(Summary);
		const bool bOptional = IsAtLeastUE5(Summary, EUnrealEngineObjectUE5Version::OPTIONAL_RESOURCES);
		Info.Imports.Reserve(Summary.ImportCount);
		for (int32 I = 0; I < Summary.ImportCount && !Reader.IsError(); ++I)
		{
			FPackageFileImport& Import = Info.Imports.AddDefaulted_GetRef();
			ReadName(Reader, Info, Import.ClassPackage);
			ReadName(Reader, Info, Import.ClassName);
			Reader.ReadInt32(Import.OuterIndex);
			ReadName(Reader, Info, Import.ObjectName);
			if (bPackageName)
			{
				// Most imports leave it unset, which the file spells as the name "None".
				ReadName(Reader, Info, Import.PackageName);
				if (Import.PackageName.Equals(TEXT("None")))
				{
					Import.PackageName.Reset();
				}
			}
			if (bOptional)
			{
				Reader.ReadBool32(Import.bImportOptional);
			}
		}
		return !Reader.IsError();
	}

	bool ReadExportMap(FByteReader& Reader, FPackageFileInfo& Info)
	{
		const FPackageFileSummary& Summary = Info.Summary;
		// 40 stays below the smallest entry: the fields up to the serial offset take at least 32
		// bytes, and flags follow in every version.
		if (!SeekTable(Reader, TEXT("export map"), Summary.ExportOffset, Summary.ExportCount, 40))
		{
			return false;
		}
		Info.Exports.Reserve(Summary.ExportCount);
		for (int32 I = 0; I < Summary.ExportCount; ++I)
		{
			FPackageFileExport& Export = Info.Exports.AddDefaulted_GetRef();
			// The range check runs only on an export that was read without error, so it never
			// judges half-read values. Its message uses the index, which is why the loop counts
			// rather than iterates.
			if (!ReadExport(Reader, Info, Export) || !CheckExportData(Reader, Export, I))
			{
				return false;
			}
		}
		return true;
	}

	bool ReadSoftPackageReferences(FByteReader& Reader, FPackageFileInfo& Info)
	{
		const FPackageFileSummary& Summary = Info.Summary;
		// An entry is a single name, index plus number, hence 8 bytes.
		if (!SeekTable(Reader, TEXT("soft package references"), Summary.SoftPackageReferencesOffset, Summary.SoftPackageReferencesCount, 8))
		{
			return false;
		}
		for (int32 I = 0; I < Summary.SoftPackageReferencesCount && !Reader.IsError(); ++I)
		{
			ReadName(Reader, Info, Info.SoftPackageReferences.AddDefaulted_GetRef());
		}
		return !Reader.IsError();
	}
}
