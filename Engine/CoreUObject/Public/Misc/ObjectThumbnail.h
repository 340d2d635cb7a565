#pragma once

#include "CoreMinimal.h"

// A thumbnail as the engine keeps it with a package: a size, the uncompressed picture (8-bit BGRA, rows top
// to bottom, 4 bytes a pixel) and its compressed form (PNG here; a JPEG read from an editor's package is
// handed on as PNG). Either side is made from the other on demand.
class FObjectThumbnail
{
public:
	FObjectThumbnail() = default;

	int32 GetImageWidth() const { return ImageWidth; }
	int32 GetImageHeight() const { return ImageHeight; }
	void SetImageSize(int32 InWidth, int32 InHeight)
	{
		ImageWidth = InWidth;
		ImageHeight = InHeight;
	}
	// Empty: no picture at all (an asset saved without a thumbnail).
	bool IsEmpty() const { return ImageWidth == 0 || ImageHeight == 0; }

	// The BGRA picture, decompressed first when only the compressed form is held; empty when it cannot be.
	const TArray<uint8>& GetUncompressedImageData() const;
	TArray<uint8>& AccessImageData() { return ImageData; }
	const TArray<uint8>& GetCompressedImageData() const { return CompressedImageData; }
	TArray<uint8>& AccessCompressedImageData() { return CompressedImageData; }
	int32 GetCompressedDataSize() const { return CompressedImageData.Num(); }
	bool HasValidImageData() const { return !IsEmpty() && (ImageData.Num() > 0 || CompressedImageData.Num() > 0); }

	// Encodes the BGRA picture as PNG into the compressed data; false (and logged) when there is no picture.
	bool CompressImageData();
	// Decodes the compressed data into the BGRA picture; false (and logged) when it is not a picture.
	bool DecompressImageData() const;

	bool IsDirty() const { return bIsDirty; }
	void MarkAsDirty() { bIsDirty = true; }
	void SetCreatedAfterCustomThumbsEnabled() { bCreatedAfterCustomThumbForSharedTypesEnabled = true; }
	bool IsCreatedAfterCustomThumbsEnabled() const { return bCreatedAfterCustomThumbForSharedTypesEnabled; }
	bool IsLoadedFromPackage() const { return bLoadedFromPackage; }
	void SetLoadedFromPackage(bool bInLoaded) { bLoadedFromPackage = bInLoaded; }

private:
	int32 ImageWidth = 0;
	int32 ImageHeight = 0;
	mutable TArray<uint8> ImageData;
	TArray<uint8> CompressedImageData;
	bool bIsDirty = false;
	bool bCreatedAfterCustomThumbForSharedTypesEnabled = false;
	bool bLoadedFromPackage = false;
};

// Thumbnails of a package by the full name of their object ("StaticMesh /Game/Meshes/SM_Rock.SM_Rock").
using FThumbnailMap = TMap<FName, FObjectThumbnail>;

namespace UE::StandIn
{
	// The thumbnails stored in a package file for the given object full names (all when the list is empty),
	// with their compressed picture as PNG. False (and logged) when the file cannot be read as a package.
	bool LoadThumbnailsFromPackageFile(const FString& Filename, const TArray<FName>& ObjectFullNames, FThumbnailMap& OutThumbnails);
}
