#pragma once

#include "CoreMinimal.h"

// The reading half of the bundle format: extracts plain (non-ZIP64) archives whose file members are stored.
// Stateless, so it runs on worker threads.
namespace ZellvaneZip
{
	// Little-endian values at an offset the caller has checked against the array's length.
	OXTARRA_API uint16 ReadLE16(const TArray<uint8>& Bytes, int64 Offset);
	OXTARRA_API uint32 ReadLE32(const TArray<uint8>& Bytes, int64 Offset);

	// Makes Folder (with its parents) unless this call already made it; an empty path is ignored.
	OXTARRA_API void EnsureDirectoryOnce(const FString& Folder, TSet<FString>& MadeFolders);

	// True for a member name (already "/"-separated) that could land outside the target folder: empty,
	// any "..", a leading "/" or "\", or a drive letter.
	OXTARRA_API bool IsUnsafeZipName(const FString& Name);

	// Extracts every member into TargetFolder; what was written before a failure stays on disk.
	OXTARRA_API bool UnzipToDirectory(const FString& ZipPath, const FString& TargetFolder, int32& OutFileCount, FString& OutError);
}
