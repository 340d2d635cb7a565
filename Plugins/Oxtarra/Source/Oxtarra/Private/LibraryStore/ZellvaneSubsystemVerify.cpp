#include "ZellvaneSubsystem.h"

#include "ZellvaneUtils.h"

#include "Misc/Paths.h"

namespace
{
	// Per entry id, the number of missing files last found; shared by all libraries, emptied by every scan.
	TMap<FString, int32>& IntegrityCache()
	{
		static TMap<FString, int32> Cache;
		return Cache;
	}
}

int32 FZellvaneManager::VerifyEntryFiles(const FZellvaneEntry& Entry, TArray<FString>& OutMissing) const
{
	OutMissing.Reset();
	const FString Folder = GetEntryFolder(Entry);
	if (!FPaths::DirectoryExists(Folder))
	{
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			OutMissing.Add(File.RelativePath);
		}
		if (OutMissing.Num() == 0)
		{
			OutMissing.Add(TEXT("<entry folder missing>"));
		}
		return OutMissing.Num();
	}
	for (const FZellvaneFileRecord& File : Entry.Files)
	{
		// A record whose path leaves the entry folder names no file of the entry: it counts as missing.
		const FString Path = ZellvanePaths::ResolveRecordFileInEntry(Folder, File);
		if (Path.IsEmpty() || !FPaths::FileExists(Path))
		{
			OutMissing.Add(File.RelativePath.IsEmpty() ? File.FileNameInEntry : File.RelativePath);
		}
	}
	return OutMissing.Num();
}

int32 FZellvaneManager::GetMissingFileCountCached(const FZellvaneEntry& Entry) const
{
	TArray<FString> Missing;
	if (Entry.Id.IsEmpty())
	{
		return VerifyEntryFiles(Entry, Missing);
	}
	if (const int32* Cached = IntegrityCache().Find(Entry.Id))
	{
		return *Cached;
	}
	const int32 Count = VerifyEntryFiles(Entry, Missing);
	TMap<FString, int32>& Cache = IntegrityCache();
	// The wall's cards fill this an entry at a time as it scrolls: room for the whole library is made at once, so
	// that no frame moves the map to a bigger one (at 100,000 entries, tens of ms in the frame it passed 65,536).
	if (Cache.Num() == 0)
	{
		Cache.Reserve(Entries.Num());
	}
	Cache.Add(Entry.Id, Count);
	return Count;
}

bool FZellvaneManager::FindMissingFileCountCached(const FZellvaneEntry& Entry, int32& OutCount) const
{
	const int32* Cached = Entry.Id.IsEmpty() ? nullptr : IntegrityCache().Find(Entry.Id);
	OutCount = Cached ? *Cached : 0;
	return Cached != nullptr;
}

void FZellvaneManager::InvalidateIntegrityCache()
{
	IntegrityCache().Reset();
}
