#pragma once

#include "CoreMinimal.h"

// Helpers of self-contained entries and of the background import that touch no manager state.
namespace ZellvaneSubsystem
{
	// The folder below "<library>/_backup_before_selfcontained" that one conversion backs an entry up into:
	// "<safe name>__<id8>_<stamp>" (the stamp sorts oldest first), with "_2", "_3", ... when a conversion of the
	// same second already made that folder. An entry without an id gets "<safe name>_<stamp>".
	OXTARRA_API FString MakeSelfContainedBackupFolder(const FString& LibraryRoot, const FString& SafeName, const FString& EntryId);

	// Deletes the oldest backups of the entry with this id, keeping KeepCount. A backup belongs to an entry by
	// the short id in its name alone, so a renamed entry still prunes its own and an entry of the same display
	// name never prunes another's; folders without an id (older layouts) are never touched. JustMade, the name of
	// the backup that a conversion has just made, is always one of those kept: a stamp written by a clock that was
	// ahead must not cost the running conversion the only backup it can undo from.
	OXTARRA_API void PruneSelfContainedBackups(const FString& LibraryRoot, const FString& EntryId, int32 KeepCount, const FString& JustMade = FString());

	// Byte-for-byte comparison through the platform file layer; a file that cannot be opened or read makes them
	// different.
	OXTARRA_API bool AreFilesIdentical(const FString& PathA, const FString& PathB);
}
