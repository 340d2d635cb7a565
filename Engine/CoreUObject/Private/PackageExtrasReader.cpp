#include "PackageReaderPrivate.h"

namespace UE::StandIn::Package
{
	namespace
	{
		// Thumbnails are at most a few hundred pixels a side; a bigger claim is damage, not a picture.
		constexpr int32 MaxThumbnailSide = 1 << 14;

		// Expects FileOffset to be filled in from the table; the image there is width, height,
		// byte count and then the bytes.
		bool ReadThumbnailImage(FByteReader& Reader, FPackageFileThumbnail& Thumbnail)
		{
			if (!Reader.Seek(Thumbnail.FileOffset))
			{
				return false;
			}
			int32 ByteCount = 0;
			Reader.ReadInt32(Thumbnail.Width);
			Reader.ReadInt32(Thumbnail.Height);
			Reader.ReadCount(ByteCount, 1, TEXT("thumbnail byte"));
			if (Reader.IsError())
			{
				return false;
			}
			// Width must lie in 0 to 16384, but height may be negative down to -16384, because its
			// sign carries the image format.
			if (Thumbnail.Width < 0 || Thumbnail.Width > MaxThumbnailSide || Thumbnail.Height < -MaxThumbnailSide || Thumbnail.Height > MaxThumbnailSide)
			{
				return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("thumbnail of %s claims %d x %d pixels"), *Thumbnail.ObjectPath, Thumbnail.Width, Thumbnail.Height));
			}
			// ReadCount has already held ByteCount to the bytes left in the buffer, so a damaged
			// count cannot cause a huge allocation.
			Thumbnail.Bytes.SetNumUninitialized(ByteCount);
			Reader.ReadBytes(Thumbnail.Bytes.GetData(), ByteCount);
			// The format comes from the size fields, not from the image bytes: 256 x -256 with
			// data is JPEG, 256 x 256 is PNG, and no data is Empty whatever the sides say.
			Thumbnail.Format = ByteCount == 0 ? EPackageThumbnailFormat::Empty
				: Thumbnail.Height < 0 ? EPackageThumbnailFormat::JPEG : EPackageThumbnailFormat::PNG;
			return !Reader.IsError();
		}

		bool ReadRegistryObject(FByteReader& Reader, FPackageFileRegistryObject& Out)
		{
			Reader.ReadString(Out.ObjectPath);
			Reader.ReadString(Out.ObjectClassName);
			int32 TagCount = 0;
			// A tag takes at least 8 bytes: two strings, each with a 4-byte length.
			Reader.ReadCount(TagCount, 8, TEXT("registry tag"));
			for (int32 I = 0; I < TagCount && !Reader.IsError(); ++I)
			{
				TPair<FString, FString>& Tag = Out.Tags.AddDefaulted_GetRef();
				Reader.ReadString(Tag.Key);
				Reader.ReadString(Tag.Value);
			}
			return !Reader.IsError();
		}

		bool CheckPackageIndex(FByteReader& Reader, const FPackageFileInfo& Info, int32 Index, const TCHAR* What, const FString& Owner)
		{
			// Zero means no object, n > 0 means Exports[n - 1] and n < 0 means Imports[-n - 1], so
			// -3 is the third import. The cast to int64 keeps the lowest int32 from overflowing
			// when negated.
			const bool bValid = Index == 0 || (Index > 0 && Index <= Info.Exports.Num()) || (Index < 0 && -(int64)Index <= Info.Imports.Num());
			return bValid || Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("%s index %d of %s is outside the maps (%d imports, %d exports)"),
				What, Index, *Owner, Info.Imports.Num(), Info.Exports.Num()));
		}

		// An outer chain longer than the maps loops; refusing it keeps every later walk finite.
		bool CheckOuterChain(FByteReader& Reader, const FPackageFileInfo& Info, int32 Index)
		{
			const int32 Limit = Info.Imports.Num() + Info.Exports.Num() + 1;
			int32 Steps = 0;
			// The entries are indexed without a check, so the outer indices must have passed
			// CheckPackageIndex. Two exports that are each other's outer give a limit of 3; the
			// walk stops after 4 steps with Index still nonzero and fails.
			while (Index != 0 && Steps++ <= Limit)
			{
				Index = Index > 0 ? Info.Exports[Index - 1].OuterIndex : Info.Imports[-Index - 1].OuterIndex;
			}
			return Index == 0 || Reader.Fail(EPackageFileFailure::Corrupt, TEXT("the outers of the objects form a loop"));
		}
	}

	bool ReadThumbnails(FByteReader& Reader, FPackageFileInfo& Info)
	{
		Reader.SetContext(TEXT("thumbnail table"));
		// An offset of zero or less means there is no table, which is a success with no
		// thumbnails; a failed seek returns false through the same line.
		if (Info.Summary.ThumbnailTableOffset <= 0 || !Reader.Seek(Info.Summary.ThumbnailTableOffset))
		{
			return !Reader.IsError();
		}
		int32 Count = 0;
		// The smallest entry is 12 bytes: two string lengths and the file offset.
		Reader.ReadCount(Count, 12, TEXT("thumbnail"));
		for (int32 I = 0; I < Count && !Reader.IsError(); ++I)
		{
			FPackageFileThumbnail& Thumbnail = Info.Thumbnails.AddDefaulted_GetRef();
			Reader.ReadString(Thumbnail.ClassName);
			Reader.ReadString(Thumbnail.ObjectPath);
			Reader.ReadInt32(Thumbnail.FileOffset);
		}
		// Images are read only after the whole table, because each one seeks away from it.
		for (FPackageFileThumbnail& Thumbnail : Info.Thumbnails)
		{
			if (!ReadThumbnailImage(Reader, Thumbnail))
			{
				return false;
			}
		}
		return !Reader.IsError();
	}

	bool ReadAssetRegistryData(FByteReader& Reader, FPackageFileInfo& Info)
	{
		Reader.SetContext(TEXT("asset registry data"));
		if (Info.Summary.AssetRegistryDataOffset <= 0 || !Reader.Seek(Info.Summary.AssetRegistryDataOffset))
		{
			return !Reader.IsError();
		}
		// Older files start directly with the object count, so reading the offset there would
		// shift everything after it.
		if (Info.Summary.FileVersionUE4 >= VER_UE4_ASSETREGISTRY_DEPENDENCYFLAGS)
		{
			Reader.ReadInt64(Info.AssetRegistryDependencyDataOffset);
			// Measured against the whole file, not the bytes held, since the offset is only
			// recorded here and not followed.
			if (!Reader.IsError() && (Info.AssetRegistryDependencyDataOffset < 0 || Info.AssetRegistryDependencyDataOffset > Reader.GetFileSize()))
			{
				return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("dependency data offset %lld is outside the file"), (long long)Info.AssetRegistryDependencyDataOffset));
			}
		}
		int32 Count = 0;
		// An object needs at least 12 bytes: two string lengths and a tag count.
		Reader.ReadCount(Count, 12, TEXT("registry object"));
		for (int32 I = 0; I < Count && !Reader.IsError(); ++I)
		{
			ReadRegistryObject(Reader, Info.RegistryObjects.AddDefaulted_GetRef());
		}
		return !Reader.IsError();
	}

	bool ReadStandInExportData(FByteReader& Reader, FPackageFileInfo& Info)
	{
		Reader.SetContext(TEXT("export data"));
		if (!Info.IsStandInPackage())
		{
			return true;
		}
		for (FPackageFileExport& Export : Info.Exports)
		{
			const uint8* Data = Reader.PeekAt(Export.SerialOffset, Export.SerialSize);
			// Export data that is not held, as when only the header was loaded, is no error: the
			// export is skipped and bHasStandInData is not set.
			if (Export.SerialSize == 0 || !Data)
			{
				continue;
			}
			FString Error;
			if (!Export.StandInData.Parse(Data, Export.SerialSize, Error))
			{
				return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("%s: %s"), *Export.ObjectName, *Error));
			}
			Export.bHasStandInData = true;
		}
		return true;
	}

	bool ResolveObjectReferences(FByteReader& Reader, FPackageFileInfo& Info)
	{
		Reader.SetContext(TEXT("object references"));
		for (const FPackageFileImport& Import : Info.Imports)
		{
			// For an index outside the maps, CheckPackageIndex has already recorded its reason,
			// and the second Fail leaves that one in place.
			if (!CheckPackageIndex(Reader, Info, Import.OuterIndex, TEXT("outer"), Import.ObjectName) || Import.OuterIndex > 0)
			{
				return Reader.Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("import %s has an export as its outer"), *Import.ObjectName));
			}
		}
		for (const FPackageFileExport& Export : Info.Exports)
		{
			if (!CheckPackageIndex(Reader, Info, Export.ClassIndex, TEXT("class"), Export.ObjectName)
				|| !CheckPackageIndex(Reader, Info, Export.SuperIndex, TEXT("super"), Export.ObjectName)
				|| !CheckPackageIndex(Reader, Info, Export.TemplateIndex, TEXT("template"), Export.ObjectName)
				|| !CheckPackageIndex(Reader, Info, Export.OuterIndex, TEXT("outer"), Export.ObjectName))
			{
				return false;
			}
		}
		// The chains are walked only now, when the outer index of every import and export is known
		// to be in range.
		for (int32 I = 1; I <= Info.Exports.Num(); ++I)
		{
			if (!CheckOuterChain(Reader, Info, I))
			{
				return false;
			}
		}
		for (int32 I = 1; I <= Info.Imports.Num(); ++I)
		{
			if (!CheckOuterChain(Reader, Info, -I))
			{
				return false;
			}
		}
		return true;
	}
}
