#pragma once

#include "CoreMinimal.h"

struct FZellvaneEntry;

namespace ZellvaneEntryJsonWrite
{
	// The record that ends the work on a folder this process marked. A first record is written over the mark, which
	// is then renamed to "entry.json": the folder gets its record and loses its mark in one step. Otherwise (a record
	// is there, or the mark cannot take the text) as FZellvaneManager::WriteEntryJsonFile, and the mark stays for the
	// caller to remove. bOutMarkGone says which. Any thread.
	bool WriteEndingMark(const FZellvaneEntry& Entry, FString& OutError, FDateTime& OutTimestamp, int64& OutSize, bool& bOutMarkGone);

	// The record that ends an update whose backup folder holds the update's mark (ZellvaneRecovery::UnfinishedUpdateMark):
	// the mark takes the record first, then "entry.json" is written as by FZellvaneManager::WriteEntryJsonFile. A start
	// after a crash between the two finds in the mark the record that was to be renamed into place. When the mark cannot
	// take the record, "entry.json" is not written: false, with OutError. Any thread.
	bool WriteUpdateRecord(const FZellvaneEntry& Entry, const FString& BackupFolder, FString& OutError, FDateTime& OutTimestamp, int64& OutSize);

	// Undoes the write of Entry's record by a save that stopped: only while "entry.json" still holds, byte for byte, what
	// that write put there (whatever changed it since is someone else's and stays). Before: the record the write went
	// over, put back as it was; null when the write made the first record, which then goes. True when the file was put
	// back or removed. Any thread.
	bool PutBackIfStillWritten(const FZellvaneEntry& Entry, const TArray<uint8>* Before);
}
