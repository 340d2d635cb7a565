#pragma once

#include "CoreMinimal.h"

// What one deduplication run found and did. Linked counts duplicates in a dry run (copies that would be
// linked) and copies replaced by links in a live run.
struct FZellvaneDedupeStats
{
	bool bRan = false;
	bool bDryRun = false;
	int32 Scanned = 0;
	int32 Linked = 0;
	int32 AlreadyLinked = 0;
	int32 Failed = 0;
	int32 Verified = 0;
	// Files whose digest and size matched a first copy but whose bytes did not: never linked.
	int32 DigestCollisions = 0;
	int64 SavedBytes = 0;
	// A live run found, before a link, that the library's lock was no longer this editor's, and linked nothing more.
	bool bStopped = false;
};

// Replaces identical files of the active library's entries by hard links to one first copy, so identical bytes
// occupy the disk once while every entry folder stays complete. Only the files that listed entries' records name,
// inside their entry folders, are considered: nothing else in the library is the system's to link.
namespace ZellvaneDedupe
{
	// MD5 of the whole file as 32 lower-case hexadecimal digits; empty when the file cannot be read. A caller
	// that hashes many files passes one scratch buffer for all of them.
	OXTARRA_API FString HashFileMd5Hex(const FString& Path, TArray<uint8>* Scratch = nullptr);
	// The file index (high part, then low part); false when the file cannot be opened or asked.
	OXTARRA_API bool GetFileIdentity(const FString& Path, uint64& OutIdentity);
	// True only when both files can be read and hold the same bytes.
	OXTARRA_API bool AreFilesByteIdentical(const FString& PathA, const FString& PathB, TArray<uint8>* ScratchA = nullptr, TArray<uint8>* ScratchB = nullptr);
	// Console handler of "Oxtarra.DedupeLibrary": a first argument starting with "dry" (any case) only counts; any
	// other word refuses the run (nothing ran: bRan stays false).
	OXTARRA_API FZellvaneDedupeStats DedupeLibrary(const TArray<FString>& Args);
}
