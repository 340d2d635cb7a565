/*
 * Holds a thumbnail as raw BGRA pixels, as compressed bytes or as both, converts between the two,
 * and fills a map of thumbnails from a package file. The loader stores compressed bytes and the
 * size, and pixels are decoded when they are first asked for. Map keys are full object names,
 * class first.
 */
#include "Misc/ObjectThumbnail.h"

#include "IImageWrapperModule.h"
#include "ImageWrapperHelper.h"
#include "Misc/PackageName.h"
#include "UObject/PackageFileInfo.h"

const TArray<uint8>& FObjectThumbnail::GetUncompressedImageData() const
{
	// After a failed decode the pixels are still empty, so the next call tries, and logs, again.
	if (ImageData.Num() == 0 && CompressedImageData.Num() > 0)
	{
		DecompressImageData();
	}
	return ImageData;
}

bool FObjectThumbnail::CompressImageData()
{
	// Four bytes per pixel: 256x256 needs 262144 bytes. Widening before the multiplication keeps
	// large sizes from overflowing 32 bits.
	if (IsEmpty() || ImageData.Num() < (int64)ImageWidth * ImageHeight * 4)
	{
		UE_LOG(LogStandIn, Warning, TEXT("FObjectThumbnail: no picture of %dx%d to compress"), ImageWidth, ImageHeight);
		return false;
	}
	TSharedPtr<IImageWrapper> Wrapper = UE::StandIn::GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
	if (!Wrapper || !Wrapper->SetRaw(ImageData.GetData(), (int64)ImageWidth * ImageHeight * 4, ImageWidth, ImageHeight, ERGBFormat::BGRA, 8))
	{
		return false;
	}
	CompressedImageData = Wrapper->GetCompressed();
	return CompressedImageData.Num() > 0;
}

bool FObjectThumbnail::DecompressImageData() const
{
	IImageWrapperModule& Module = UE::StandIn::GetImageWrapperModule();
	const EImageFormat Format = Module.DetectImageFormat(CompressedImageData.GetData(), CompressedImageData.Num());
	// The format is read from the bytes themselves; unknown bytes give no wrapper, and the test
	// below then stops before using it.
	TSharedPtr<IImageWrapper> Wrapper = Format == EImageFormat::Invalid ? nullptr : Module.CreateImageWrapper(Format);
	TArray<uint8> Raw;
	if (!Wrapper || !Wrapper->SetCompressed(CompressedImageData.GetData(), CompressedImageData.Num()) || !Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw))
	{
		UE_LOG(LogStandIn, Warning, TEXT("FObjectThumbnail: the stored picture (%d bytes) does not decode"), CompressedImageData.Num());
		return false;
	}
	// Moved in once every step has succeeded, so a failure leaves the pixels as they were.
	ImageData = MoveTemp(Raw);
	return true;
}

namespace UE::StandIn
{
	bool LoadThumbnailsFromPackageFile(const FString& Filename, const TArray<FName>& ObjectFullNames, FThumbnailMap& OutThumbnails)
	{
		FPackageFileInfo Info;
		FString Error;
		if (!ReadPackageFileInfo(Filename, Info, Error))
		{
			UE_LOG(LogStandIn, Warning, TEXT("Cannot read the thumbnails of %s: %s"), *Filename, *Error);
			return false;
		}
		FString PackageName;
		// The name that follows from the file's place under the mounts comes first; the one stored
		// in the file serves for files outside them.
		if (!FPackageName::TryConvertFilenameToLongPackageName(Filename, PackageName))
		{
			PackageName = Info.PackageName;
		}
		for (const FPackageFileThumbnail& Stored : Info.Thumbnails)
		{
			const FName FullName(*(Stored.ClassName + TEXT(" ") + PackageName + TEXT(".") + Stored.ObjectPath));
			// An empty list of names asks for all thumbnails. Keys look like "World
			// /Game/Maps/Town.Town".
			if (ObjectFullNames.Num() > 0 && !ObjectFullNames.Contains(FullName))
			{
				continue;
			}
			FObjectThumbnail Thumbnail;
			// A negative stored height counts by its size: -256 becomes 256.
			Thumbnail.SetImageSize(Stored.Width, Stored.Height < 0 ? -Stored.Height : Stored.Height);
			Thumbnail.SetLoadedFromPackage(true);
			if (Stored.Format == EPackageThumbnailFormat::JPEG)
			{
				int32 Width = 0;
				int32 Height = 0;
				if (!ConvertThumbnailToPNG(Stored.Bytes, Thumbnail.AccessCompressedImageData(), Width, Height, Error))
				{
					UE_LOG(LogStandIn, Warning, TEXT("Thumbnail of %s in %s does not decode: %s"), *FullName.ToString(), *Filename, *Error);
					// One bad picture is skipped and the rest still load, so true means the file
					// was read, not that each thumbnail arrived.
					continue;
				}
			}
			else
			{
				Thumbnail.AccessCompressedImageData() = Stored.Bytes;
			}
			OutThumbnails.Add(FullName, MoveTemp(Thumbnail));
		}
		return true;
	}
}
