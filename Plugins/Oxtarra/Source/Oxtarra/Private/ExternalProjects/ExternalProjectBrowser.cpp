#include "ExternalProjectBrowser.h"

#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

namespace OxtarraExternalProjectUI
{
	// The thumbnail the primary package carries inside its own file in the entry folder.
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
