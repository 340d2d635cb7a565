#include "ExternalProjectBrowser.h"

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
		(void)Entry;
		OutPng.Reset();
		return false;
	}
}
