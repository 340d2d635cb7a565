#pragma once

#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ZellvaneProcessMark.h"
#include "ZellvaneRecordLock.h"
#include "ZellvaneTypes.h"

// The lock of an entry's record as another machine's writer holds it, just taken: a user's edit of the entry is
// refused meanwhile (kept in memory only), and the record on disk stays the one the entry was read from. The lock
// goes again at the end of the scope, as that writer lets go of it having written nothing.
class FRecordHeldElsewhere
{
public:
	explicit FRecordHeldElsewhere(const FZellvaneEntry& Entry) : Lock(FPaths::Combine(Entry.EntryFolder, FZellvaneRecordLock::FileName))
	{
		FZellvaneProcessMark Holder;
		Holder.Host = TEXT("李四");
		Holder.ProcessId = 4242;
		Holder.StartTime = 133000000000000000ull;
		FFileHelper::SaveStringToFile(Holder.ToText() + TEXT("since=2026-12-18T03:00:00Z\nlock=0123456789ABCDEF0123456789ABCDEF\n"), *Lock,
			FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
	}
	~FRecordHeldElsewhere() { IFileManager::Get().Delete(*Lock, false, true, true); }
	FRecordHeldElsewhere(const FRecordHeldElsewhere&) = delete;
	FRecordHeldElsewhere& operator=(const FRecordHeldElsewhere&) = delete;

private:
	FString Lock;
};
