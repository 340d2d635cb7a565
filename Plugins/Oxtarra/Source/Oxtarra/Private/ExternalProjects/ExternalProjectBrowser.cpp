#include "ExternalProjectBrowser.h"

#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

namespace OxtarraExternalProjectUI
{
	// The external-project browser has not been built yet, so it holds no thumbnail maps and reads no
	// package thumbnails: both lookups answer that they found nothing, which every caller already handles.
	bool TryGetAuthoritativeThumbnailPng(const FZellvaneEntry& Entry, TArray<uint8>& OutPng)
	{
		(void)Entry;
		OutPng.Reset();
		return false;
	}

	bool TryGetEntryEmbeddedThumbnailPng(const FZellvaneEntry& Entry, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		if (Entry.PrimaryPackage.IsEmpty())
		{
			return false;
		}
		const FString EntryFolder = FZellvaneManager::Get().GetEntryFolder(Entry);
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			const FString Extension = ZellvanePaths::RecordFileExtension(Record);
			if (!Record.PackageName.Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase)
				|| !(Extension.Equals(TEXT(".uasset"), ESearchCase::IgnoreCase) || Extension.Equals(TEXT(".umap"), ESearchCase::IgnoreCase)))
			{
				continue;
			}
			// The record's file name comes from entry.json: one that would leave the entry folder resolves to nothing.
			const FString PackageFile = ZellvanePaths::ResolveRecordFileInEntry(EntryFolder, Record);
			if (!PackageFile.IsEmpty() && ZellvaneThumbnails::FindEmbeddedPngInFile(PackageFile, OutPng) && OutPng.Num() > 0)
			{
				return true;
			}
			OutPng.Reset();
		}
		return false;
	}
}
