/*
 * Builds a whole package in memory from an FStandInPackageDesc and saves it as one file or as a
 * header with a companion for the exports. Validate rejects bad names, paths and thumbnails first,
 * and the later steps rely on that and report no errors themselves. FStandInPackageLayout then
 * collects names and imports in FHeaderTables, writes the parts one after another while noting
 * their offsets in the summary, and finally writes the summary again over the first, provisional
 * one. For a split save, SplitPackageBytes reads the finished bytes back and cuts them at the
 * header size.
 */
#include "UObject/StandInPackageWriter.h"

#include "PackageWriterPrivate.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <fstream>
#include <map>

namespace
{
	using namespace UE::StandIn::Package;

	// RF_Public | RF_Standalone | RF_Transactional: what an editor gives a saved asset.
	constexpr uint32 AssetObjectFlags = 0x0000000Bu;
	constexpr uint8 PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

	// OuterIndex is 0 for a package and otherwise the negative index of the import that contains
	// this one: -1 is the first import, -2 the second.
	struct FImportEntry
	{
		FString ClassPackage;
		FString ClassName;
		int32 OuterIndex = 0;
		FString ObjectName;
	};

	// The names and imports of the header, each entered once: names case-sensitively, so that every
	// spelling written is read back as written.
	class FHeaderTables
	{
	public:
		// "None" must be in the table from the start, because each import is written with it as
		// its package name; it gets index 0.
		FHeaderTables() { AddName(TEXT("None")); }

		int32 AddName(const FString& Name)
		{
			// Names.Num() is the index the name will have if it is new. For a known name
			// try_emplace changes nothing and returns the existing entry, so the map and the array
			// stay in step.
			auto [It, bAdded] = NameIndices.try_emplace(Name.GetStd(), Names.Num());
			if (bAdded)
			{
				Names.Add(Name);
			}
			return It->second;
		}

		int32 AddImport(const FString& ClassPackage, const FString& ClassName, int32 OuterIndex, const FString& ObjectName)
		{
			for (int32 I = 0; I < Imports.Num(); ++I)
			{
				if (Imports[I].OuterIndex == OuterIndex && Imports[I].ObjectName.Equals(ObjectName))
				{
					return -I - 1;
				}
			}
			AddName(ClassPackage);
			AddName(ClassName);
			AddName(ObjectName);
			Imports.Add({ClassPackage, ClassName, OuterIndex, ObjectName});
			return -Imports.Num();
		}

		int32 AddPackageImport(const FString& PackageName)
		{
			return AddImport(TEXT("/Script/CoreUObject"), TEXT("Package"), 0, PackageName);
		}

		// A native class is a Class of its /Script/ package; any other is a Blueprint's generated class.
		int32 AddClassImport(const FString& ClassPath)
		{
			// "/Script/Engine.StaticMesh" splits into package and name. The package import is made
			// first, as an argument of the outer call, so in empty tables the package becomes -1
			// and the class -2 with outer -1.
			FString Package;
			FString Name;
			ClassPath.Split(TEXT("."), &Package, &Name);
			const bool bNative = Package.StartsWith(TEXT("/Script/"), ESearchCase::CaseSensitive);
			return AddImport(bNative ? TEXT("/Script/CoreUObject") : TEXT("/Script/Engine"), bNative ? TEXT("Class") : TEXT("BlueprintGeneratedClass"),
				AddPackageImport(Package), Name);
		}

		// at() throws for an unknown name, so BuildTables has to enter each name before writing
		// starts. The number is always 0: a name such as "Rock_2" is stored whole instead of being
		// split into base and suffix.
		void WriteName(FByteWriter& Writer, const FString& Name) const
		{
			Writer.WriteInt32(NameIndices.at(Name.GetStd()));
			Writer.WriteInt32(0);
		}

		TArray<FString> Names;
		TArray<FImportEntry> Imports;

	private:
		std::map<std::u16string, int32> NameIndices;
	};

	bool IsValidLongPackageName(const FString& Name)
	{
		// The length test comes first so that Name[0] exists, and it also refuses a lone "/".
		return Name.Len() > 1 && Name[0] == TEXT('/') && !Name.EndsWith(TEXT("/")) && !Name.Contains(TEXT(".")) && !Name.Contains(TEXT(":"))
			&& !Name.Contains(TEXT("//"));
	}

	bool IsValidObjectPath(const FString& Path)
	{
		FString Package;
		FString Object;
		// Exactly one dot is allowed: "/Game/A.B" passes, while "/Game/A.B.C" leaves "B.C" as the
		// object and fails.
		return Path.Split(TEXT("."), &Package, &Object) && IsValidLongPackageName(Package) && !Object.IsEmpty() && !Object.Contains(TEXT("."));
	}

	// The sizes are left untouched when the data is too short or is not a PNG; WriteThumbnails
	// relies on this to keep 0 x 0 for an asset without a thumbnail.
	bool ReadPngSize(const TArray<uint8>& Png, int32& OutWidth, int32& OutHeight)
	{
		// 24 bytes reach to the end of the height: signature 8, chunk length 4, "IHDR" 4, width 4,
		// height 4.
		if (Png.Num() < 24 || std::memcmp(Png.GetData(), PngSignature, 8) != 0 || std::memcmp(Png.GetData() + 12, "IHDR", 4) != 0)
		{
			return false;
		}
		// PNG stores its numbers with the highest byte first, so 00 00 01 00 is 256. A value with
		// the top bit set turns negative in the cast and fails the test for a positive size.
		auto BigEndian = [&Png](int32 At) { return (int32)((uint32)Png[At] << 24 | (uint32)Png[At + 1] << 16 | (uint32)Png[At + 2] << 8 | (uint32)Png[At + 3]); };
		OutWidth = BigEndian(16);
		OutHeight = BigEndian(20);
		return OutWidth > 0 && OutHeight > 0;
	}

	bool ValidateAssets(const FStandInPackageDesc& Desc, FString& OutError)
	{
		TArray<FString> Seen;
		for (const FStandInPackageAsset& Asset : Desc.Assets)
		{
			int32 Width = 0;
			int32 Height = 0;
			if (Asset.Name.IsEmpty() || Asset.Name.Contains(TEXT(".")) || Asset.Name.Contains(TEXT("/")) || Asset.Name.Contains(TEXT(":")))
			{
				OutError = FString::Printf(TEXT("asset name '%s' is not a valid object name"), *Asset.Name);
				return false;
			}
			if (!IsValidObjectPath(Asset.ClassPath))
			{
				OutError = FString::Printf(TEXT("class path '%s' of %s is not an object path like /Script/Engine.StaticMesh"), *Asset.ClassPath, *Asset.Name);
				return false;
			}
			// Case is ignored here although the name table keeps spellings apart, so "Rock" and
			// "rock" cannot both be assets of one package.
			if (Seen.ContainsByPredicate([&Asset](const FString& Name) { return Name.Equals(Asset.Name, ESearchCase::IgnoreCase); }))
			{
				OutError = FString::Printf(TEXT("two assets are named %s"), *Asset.Name);
				return false;
			}
			// An empty thumbnail is allowed and means that the asset has none.
			if (!Asset.ThumbnailPNG.IsEmpty() && !ReadPngSize(Asset.ThumbnailPNG, Width, Height))
			{
				OutError = FString::Printf(TEXT("the thumbnail of %s is not a PNG"), *Asset.Name);
				return false;
			}
			Seen.Add(Asset.Name);
		}
		return true;
	}

	bool Validate(const FStandInPackageDesc& Desc, FString& OutError)
	{
		if (!IsValidLongPackageName(Desc.PackageName))
		{
			OutError = FString::Printf(TEXT("'%s' is not a long package name like /Game/Folder/Name"), *Desc.PackageName);
			return false;
		}
		for (const FStandInPackageDependency& Dependency : Desc.Dependencies)
		{
			// A dot decides which kind of dependency this is. Without one only the package name is
			// checked and the class path is ignored; with one both paths must be valid, because
			// BuildTables splits both.
			const bool bPackageOnly = !Dependency.ObjectPath.Contains(TEXT("."));
			if (bPackageOnly ? !IsValidLongPackageName(Dependency.ObjectPath) : !IsValidObjectPath(Dependency.ObjectPath) || !IsValidObjectPath(Dependency.ClassPath))
			{
				OutError = FString::Printf(TEXT("dependency '%s' (class '%s') is not a package name or an object path with its class"), *Dependency.ObjectPath, *Dependency.ClassPath);
				return false;
			}
		}
		for (const FString& Soft : Desc.SoftPackageReferences)
		{
			if (!IsValidLongPackageName(Soft))
			{
				OutError = FString::Printf(TEXT("soft reference '%s' is not a long package name"), *Soft);
				return false;
			}
		}
		return ValidateAssets(Desc, OutError);
	}
}

namespace
{
	// Sets only what is known before the tables are built; counts and offsets follow while the
	// layout is written.
	FPackageFileSummary MakeSummary(const FStandInPackageDesc& Desc)
	{
		FPackageFileSummary Summary;
		Summary.Tag = UE::StandIn::PackageVersion::PackageFileTag;
		// With -8 WriteVersions includes the UE5 version, and WriteIdentity leaves out the int
		// that closes older layouts.
		Summary.LegacyFileVersion = -8;
		Summary.LegacyUE3Version = 864;
		Summary.FileVersionUE4 = VER_UE4_AUTOMATIC_VERSION;
		Summary.FileVersionUE5 = UE::StandIn::PackageVersion::RunningUE5Version;
		Summary.CustomVersions.Add({UE::StandIn::OxtarraStandInVersionGuid, UE::StandIn::OxtarraStandInVersionLatest});
		Summary.PackageName = Desc.PackageName;
		// Saved by the stand-in of 5.3, and the branch says so: these packages are not the engine's.
		Summary.SavedByEngineVersion = {ENGINE_MAJOR_VERSION, ENGINE_MINOR_VERSION, ENGINE_PATCH_VERSION, 0, TEXT("++Oxtarra+StandIn-5.3")};
		Summary.CompatibleWithEngineVersion = Summary.SavedByEngineVersion;
		// No step of the layout sets these two offsets again, so -1 is what ends up in the file.
		Summary.PayloadTocOffset = -1;
		Summary.DataResourceOffset = -1;
		return Summary;
	}

	FString ShortClassName(const FString& ClassPath)
	{
		int32 Dot = INDEX_NONE;
		ClassPath.FindLastChar(TEXT('.'), Dot);
		// Without a dot the index stays -1 and the whole path is returned;
		// "/Script/Engine.StaticMesh" gives "StaticMesh".
		return ClassPath.RightChop(Dot + 1);
	}

	// Writes the bit count and then whole 32-bit words, with the unused high bits of the last one
	// clear. 40 bits become 40, 0xFFFFFFFF and 0xFF; 0 bits write the count alone.
	void WriteBitArrayAllSet(FByteWriter& Writer, int32 NumBits)
	{
		Writer.WriteInt32(NumBits);
		for (int32 Bit = 0; Bit < NumBits; Bit += 32)
		{
			const int32 Bits = NumBits - Bit < 32 ? NumBits - Bit : 32;
			// A full word is handled apart because shifting a 32-bit value by 32 is undefined.
			Writer.WriteUInt32(Bits == 32 ? 0xFFFFFFFFu : (1u << Bits) - 1u);
		}
	}

	// The layout of one package being written: the tables first, then each part at the end of the last.
	class FStandInPackageLayout
	{
	public:
		explicit FStandInPackageLayout(const FStandInPackageDesc& InDesc) : Desc(InDesc), Summary(MakeSummary(InDesc)) {}

		// The order matters: the tables fix the length of the summary, the first WriteSummary
		// takes up that space, and PatchSummary fills in the offsets once all are known. It works
		// once per object, since the tables and the writer are not reset and the bytes are moved
		// out at the end.
		TArray<uint8> Write()
		{
			BuildTables();
			WriteSummary(Writer, Summary);
			WriteNamesAndImports();
			WriteExportMap();
			WriteReferences();
			WriteThumbnails();
			WriteRegistryData();
			// Taken before any export data is written, so the header ends exactly where the first
			// export begins. SplitPackageBytes cuts here.
			Summary.TotalHeaderSize = (int32)Writer.Tell();
			WriteExportData();
			Summary.BulkDataStartOffset = Writer.Tell();
			Writer.WriteUInt32(Summary.Tag);
			PatchSummary();
			return MoveTemp(Writer.GetBytes());
		}

	private:
		// Enters each name and import that the later steps look up, and fills ClassImports in the
		// order of Desc.Assets.
		void BuildTables()
		{
			Tables.AddName(Desc.PackageName);
			for (const FStandInPackageAsset& Asset : Desc.Assets)
			{
				ClassImports.Add(Tables.AddClassImport(Asset.ClassPath));
				Tables.AddName(Asset.Name);
			}
			for (const FStandInPackageDependency& Dependency : Desc.Dependencies)
			{
				// Starting with the full path covers a dependency on a package alone: there is no
				// dot to split at, so the path stays the package and Object stays empty.
				FString Package = Dependency.ObjectPath;
				FString Object;
				Dependency.ObjectPath.Split(TEXT("."), &Package, &Object);
				const int32 PackageImport = Tables.AddPackageImport(Package);
				if (!Object.IsEmpty())
				{
					FString ClassPackage;
					FString ClassName;
					Dependency.ClassPath.Split(TEXT("."), &ClassPackage, &ClassName);
					Tables.AddImport(ClassPackage, ClassName, PackageImport, Object);
				}
			}
			for (const FString& Soft : Desc.SoftPackageReferences)
			{
				Tables.AddName(Soft);
			}
			// The counts are taken after the last name and import has gone in; anything added
			// later would be written without being counted in the summary's first pass.
			Summary.NameCount = Tables.Names.Num();
			Summary.NamesReferencedFromExportDataCount = Tables.Names.Num();
			Summary.ImportCount = Tables.Imports.Num();
			Summary.ExportCount = Desc.Assets.Num();
			Summary.SoftPackageReferencesCount = Desc.SoftPackageReferences.Num();
			// This adds to an array of the summary and so changes its size, which is why it has to
			// happen before the first WriteSummary.
			Summary.Generations.Add({Summary.ExportCount, Summary.NameCount});
		}

		void WriteNamesAndImports()
		{
			Summary.NameOffset = (int32)Writer.Tell();
			for (const FString& Name : Tables.Names)
			{
				Writer.WriteString(Name);
				// The name hashes only speed up the engine's own loading, which never loads these packages.
				Writer.WriteUInt32(0);
			}
			// No soft object paths are written, so this offset equals that of the import map.
			Summary.SoftObjectPathsOffset = (int32)Writer.Tell();
			Summary.ImportOffset = (int32)Writer.Tell();
			for (const FImportEntry& Import : Tables.Imports)
			{
				Tables.WriteName(Writer, Import.ClassPackage);
				Tables.WriteName(Writer, Import.ClassName);
				Writer.WriteInt32(Import.OuterIndex);
				Tables.WriteName(Writer, Import.ObjectName);
				// ReadImportMap turns this "None" back into an empty package name.
				Tables.WriteName(Writer, TEXT("None"));
				Writer.WriteBool32(false);
			}
		}

		// Writes each entry in the field order of ReadExport, but without version tests: it fits
		// only the versions MakeSummary sets, and a change to those may call for a change here.
		// The start of each entry is kept for WriteExportData.
		void WriteExportMap()
		{
			Summary.ExportOffset = (int32)Writer.Tell();
			for (int32 I = 0; I < Desc.Assets.Num(); ++I)
			{
				ExportEntryOffsets.Add(Writer.Tell());
				const int32 Indices[] = {ClassImports[I], 0, 0, 0};
				for (int32 Index : Indices)
				{
					Writer.WriteInt32(Index);
				}
				Tables.WriteName(Writer, Desc.Assets[I].Name);
				Writer.WriteUInt32(AssetObjectFlags);
				// Serial size and serial offset are unknown until the export data is written, so
				// two zeros hold their 16 bytes.
				Writer.WriteInt64(0);
				Writer.WriteInt64(0);
				const bool Flags[] = {false, false, false, false};
				for (bool bFlag : Flags)
				{
					Writer.WriteBool32(bFlag);
				}
				Writer.WriteUInt32(0);
				Writer.WriteBool32(false);
				// In the order of ReadExportFlags this is bIsAsset, the one flag that is set.
				Writer.WriteBool32(true);
				Writer.WriteBool32(false);
				const int32 Dependencies[] = {-1, 0, 0, 0, 0};
				for (int32 Value : Dependencies)
				{
					Writer.WriteInt32(Value);
				}
			}
		}

		void WriteReferences()
		{
			Summary.DependsOffset = (int32)Writer.Tell();
			for (int32 I = 0; I < Desc.Assets.Num(); ++I)
			{
				Writer.WriteInt32(0);
			}
			Summary.SoftPackageReferencesOffset = (int32)Writer.Tell();
			for (const FString& Soft : Desc.SoftPackageReferences)
			{
				Tables.WriteName(Writer, Soft);
			}
		}

		// The images go first and the table after them, because the table holds the offset of each
		// image. ThumbnailTableOffset therefore points at the count behind the images, not at the
		// first image.
		void WriteThumbnails()
		{
			TArray<int32> Offsets;
			for (const FStandInPackageAsset& Asset : Desc.Assets)
			{
				int32 Width = 0;
				int32 Height = 0;
				// The result can be ignored: Validate has refused broken images, and an empty one
				// leaves width and height at 0 and is written with a length of 0.
				ReadPngSize(Asset.ThumbnailPNG, Width, Height);
				Offsets.Add((int32)Writer.Tell());
				Writer.WriteInt32(Width);
				Writer.WriteInt32(Height);
				Writer.WriteInt32(Asset.ThumbnailPNG.Num());
				Writer.WriteBytes(Asset.ThumbnailPNG.GetData(), Asset.ThumbnailPNG.Num());
			}
			Summary.ThumbnailTableOffset = (int32)Writer.Tell();
			Writer.WriteInt32(Desc.Assets.Num());
			for (int32 I = 0; I < Desc.Assets.Num(); ++I)
			{
				Writer.WriteString(ShortClassName(Desc.Assets[I].ClassPath));
				Writer.WriteString(Desc.Assets[I].Name);
				Writer.WriteInt32(Offsets[I]);
			}
		}

		void WriteRegistryData()
		{
			Summary.AssetRegistryDataOffset = (int32)Writer.Tell();
			const int64 DependencyOffsetAt = Writer.Tell();
			// Holds the place of the offset to the bit arrays, which is patched in once the asset
			// entries are written and their end is known.
			Writer.WriteInt64(0);
			Writer.WriteInt32(Desc.Assets.Num());
			for (const FStandInPackageAsset& Asset : Desc.Assets)
			{
				Writer.WriteString(Asset.Name);
				Writer.WriteString(Asset.ClassPath);
				Writer.WriteInt32(Asset.Tags.Num());
				for (const TPair<FString, FString>& Tag : Asset.Tags)
				{
					Writer.WriteString(Tag.Key);
					Writer.WriteString(Tag.Value);
				}
			}
			// Every import and soft reference is used in game: the stand-in has no editor-only references.
			Writer.PatchInt64(DependencyOffsetAt, Writer.Tell());
			WriteBitArrayAllSet(Writer, Tables.Imports.Num());
			WriteBitArrayAllSet(Writer, Desc.SoftPackageReferences.Num());
			Summary.PreloadDependencyOffset = (int32)Writer.Tell();
		}

		void WriteExportData()
		{
			for (int32 I = 0; I < Desc.Assets.Num(); ++I)
			{
				TArray<uint8> Data;
				Desc.Assets[I].ExportData.Serialize(Data);
				// Class index, super, template, outer (4 x 4), name (8) and flags (4) precede the serial size.
				Writer.PatchInt64(ExportEntryOffsets[I] + 28, Data.Num());
				// The offset field follows the 8-byte size, 28 + 8 = 36. It is patched before the
				// data is written, while the writer still stands at the start of this export.
				Writer.PatchInt64(ExportEntryOffsets[I] + 36, Writer.Tell());
				Writer.WriteBytes(Data.GetData(), Data.Num());
			}
		}

		// The summary's size depends only on its strings and arrays, which are set before the first write.
		void PatchSummary()
		{
			FByteWriter Final;
			WriteSummary(Final, Summary);
			// The copy overlays the first summary byte for byte. If the second one came out
			// longer, it would run into the name map that follows.
			std::memcpy(Writer.GetBytes().GetData(), Final.GetBytes().GetData(), (size_t)Final.Tell());
		}

		// Held by reference, so the description has to outlive the layout.
		const FStandInPackageDesc& Desc;
		FPackageFileSummary Summary;
		FHeaderTables Tables;
		FByteWriter Writer;
		TArray<int32> ClassImports;
		TArray<int64> ExportEntryOffsets;
	};
}

namespace UE::StandIn
{
	// On a validation error OutBytes is left as it was and OutError says why.
	bool WriteStandInPackage(const FStandInPackageDesc& Desc, TArray<uint8>& OutBytes, FString& OutError)
	{
		if (!Validate(Desc, OutError))
		{
			return false;
		}
		OutBytes = FStandInPackageLayout(Desc).Write();
		return true;
	}

	FString GetExportsCompanionFilename(const FString& Filename)
	{
		return FPaths::ChangeExtension(Filename, TEXT(".uexp"));
	}

	// Only the bytes are divided; the offsets inside stay counted from the start of the joined
	// package. With a header of 1000 bytes, an export at offset 1200 begins at byte 200 of
	// OutExports.
	bool SplitPackageBytes(const TArray<uint8>& Bytes, TArray<uint8>& OutHeader, TArray<uint8>& OutExports, FString& OutError)
	{
		FPackageFileInfo Info;
		if (!ReadPackageFileInfo(Bytes, Info, OutError))
		{
			return false;
		}
		const int32 HeaderSize = Info.Summary.TotalHeaderSize;
		// A header as long as the package is accepted and leaves OutExports empty.
		if (HeaderSize <= 0 || HeaderSize > Bytes.Num())
		{
			OutError = FString::Printf(TEXT("the header size %d does not fit the package's %d bytes"), HeaderSize, Bytes.Num());
			return false;
		}
		OutHeader = TArray<uint8>(Bytes.GetData(), HeaderSize);
		OutExports = TArray<uint8>(Bytes.GetData() + HeaderSize, Bytes.Num() - HeaderSize);
		return true;
	}

	bool WriteStandInPackageToFile(const FStandInPackageDesc& Desc, const FString& Filename, FString& OutError, bool bSplitExports)
	{
		TArray<uint8> Bytes;
		if (!WriteStandInPackage(Desc, Bytes, OutError))
		{
			return false;
		}
		TArray<uint8> Header;
		TArray<uint8> Exports;
		// Building and splitting both finish before the disk is touched, so an error up to here
		// leaves existing files unchanged.
		if (bSplitExports && !SplitPackageBytes(Bytes, Header, Exports, OutError))
		{
			return false;
		}
		// Through the platform file chain, as every file the engine writes: read-only files and file layers apply.
		const FString Companion = GetExportsCompanionFilename(Filename);
		// In a split save the exports go first, and the header is not written if they fail. A save
		// in one file deletes a companion of the same name, so that no exports from an earlier
		// split save remain beside it.
		const bool bWritten = bSplitExports ? FFileHelper::SaveArrayToFile(Exports, *Companion) && FFileHelper::SaveArrayToFile(Header, *Filename)
			: FFileHelper::SaveArrayToFile(Bytes, *Filename) && (!IFileManager::Get().FileExists(*Companion) || IFileManager::Get().Delete(*Companion));
		if (!bWritten)
		{
			OutError = FString::Printf(TEXT("cannot write %s"), *Filename);
			return false;
		}
		return true;
	}
}
