#include "ExternalProjectBrowser.h"

namespace OxtarraExternalProjectUI
{
	// Package thumbnails are not read yet: the lookup answers that it found nothing, which every caller handles.
	bool TryGetEntryEmbeddedThumbnailPng(const FZellvaneEntry& Entry, TArray<uint8>& OutPng)
	{
		(void)Entry;
		OutPng.Reset();
		return false;
	}
}
