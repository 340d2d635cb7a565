#pragma once

#include "CoreMinimal.h"
#include "ExternalProjectRuns.h"
#include "ExternalProjectSource.h"
#include "ZellvaneTypes.h"

// Read-only browsing of other projects on disk, and the thumbnails it leaves behind for library entries.
namespace OxtarraExternalProjectUI
{
	// PNG bytes of an entry's picture from the thumbnail maps of its source project, else from its own package.
	OXTARRA_API bool TryGetAuthoritativeThumbnailPng(const FZellvaneEntry& Entry, TArray<uint8>& OutPng);
	// PNG bytes of the thumbnail stored inside the entry's own primary package file.
	OXTARRA_API bool TryGetEntryEmbeddedThumbnailPng(const FZellvaneEntry& Entry, TArray<uint8>& OutPng);
}
