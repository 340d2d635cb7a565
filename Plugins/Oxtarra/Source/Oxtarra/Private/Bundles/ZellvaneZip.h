#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "Serialization/Archive.h"

// The bundle archive format: plain ZIP with stored (uncompressed) members and UTF-8 names, no ZIP64, no
// data descriptors, no extra fields, so that every common unzip tool opens it. Stateless; calls may run at
// the same time on different archives.
namespace ZellvaneZip
{
	// Packs every file below SourceFolder as "<last folder name>/<relative path>". A failure after the
	// archive was opened deletes the partial archive; OutFileCount then holds the members completed.
	OXTARRA_API bool ZipDirectory(const FString& SourceFolder, const FString& ZipPath, int32& OutFileCount, FString& OutError);
	// The same, leaving out each file (by full path) for which LeaveOut is true.
	OXTARRA_API bool ZipDirectory(const FString& SourceFolder, const FString& ZipPath, int32& OutFileCount, FString& OutError,
		TFunctionRef<bool(const FString&)> LeaveOut);

	// One member as the central directory lists it.
	struct FZipMemberRecord
	{
		// The stored name, "<top folder>/<relative path>".
		FString Name;
		uint32 Crc = 0;
		uint32 Size = 0;
		uint32 LocalHeaderOffset = 0;
		uint16 DosDate = 0;
		uint16 DosTime = 0;
	};

	// Ends an archive whose members are written, as ZipDirectory ends each: the central directory of the records
	// at the archive's current position, then the end record. Refuses what a plain archive cannot describe (more
	// than 65,534 members, a directory starting past 4 GB) with the reason; the caller discards the archive then.
	OXTARRA_API bool WriteCentralDirectory(FArchive& Zip, const FString& ZipPath, const TArray<FZipMemberRecord>& Members, FString& OutError);

	// MS-DOS date and time of a UTC time stamp; only the year is clamped (1980..2107).
	OXTARRA_API uint16 MakeDosDate(const FDateTime& Time);
	OXTARRA_API uint16 MakeDosTime(const FDateTime& Time);

	// Writes (overwrites) the bilingual "README-HowToUse.txt" of a shared bundle into Folder.
	OXTARRA_API void EnsureShareReadme(const FString& Folder, const FString& DisplayName);
}
