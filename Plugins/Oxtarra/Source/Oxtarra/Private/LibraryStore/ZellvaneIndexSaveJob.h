#pragma once

#include "CoreMinimal.h"
#include "Async/Future.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "ZellvaneTypes.h"

struct FZellvaneIndexSaveOutcome
{
	bool bWritten = false;
	FFileStatData Stat;
	bool bChecked = false;
	int32 CheckedEntries = 0;
	int32 CheckedFiles = 0;
};

// One index save: the whole file's bytes, taken on the game thread from the list as it stood, and written by a
// worker. The worker reads nothing of the manager and of the entries, which the game thread goes on editing: the
// records are blocks that nothing changes once made (an entry's edit makes it a new one), held here until written.
struct FZellvaneIndexSaveJob
{
	FString Path;
	FString LibraryRoot;
	// The header, then a record per entry, in list order.
	TArray<uint8> Header;
	TArray<TSharedPtr<const FZellvaneIndexRecordBlock, ESPMode::ThreadSafe>> Records;
	// Records made anew for this save (the rest were kept with their entries).
	int32 MadeRecords = 0;
	int32 Count = 0;
	int32 FileRecords = 0;
	// The first save of the process reads its file back and compares (the plug-in's version to expect with it).
	bool bSelfCheck = false;
	FString PluginVersion;
	// The deferred save's file is the index the manager knows as its own (a later scan then trusts the list).
	bool bRecordAsKnown = false;
	TFuture<FZellvaneIndexSaveOutcome> Done;
};
