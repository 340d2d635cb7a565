#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"

// The bundle archive format: plain ZIP with stored (uncompressed) members and UTF-8 names, no ZIP64, no
// data descriptors, no extra fields, so that every common unzip tool opens it. Stateless; calls may run at
// the same time on different archives.
namespace ZellvaneZip
{
	// Packs every file below SourceFolder as "<last folder name>/<relative path>". A failure after the
	// archive was opened deletes the partial archive; OutFileCount then holds the members completed.
	OXTARRA_API bool ZipDirectory(const FString& SourceFolder, const FString& ZipPath, int32& OutFileCount, FString& OutError);

	// MS-DOS date and time of a UTC time stamp; only the year is clamped (1980..2107).
	OXTARRA_API uint16 MakeDosDate(const FDateTime& Time);
	OXTARRA_API uint16 MakeDosTime(const FDateTime& Time);

	// Writes (overwrites) the bilingual "README-HowToUse.txt" of a shared bundle into Folder.
	OXTARRA_API void EnsureShareReadme(const FString& Folder, const FString& DisplayName);
}
