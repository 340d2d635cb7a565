#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

struct FExternalProjectSource;

// Read-only browsing of other projects on disk, and the thumbnails it leaves behind for library entries.
namespace OxtarraExternalProjectUI
{
	// PNG bytes of an entry's picture from the thumbnail maps of its source project, else from its own package.
	OXTARRA_API bool TryGetAuthoritativeThumbnailPng(const FZellvaneEntry& Entry, TArray<uint8>& OutPng);
	// PNG bytes of the thumbnail stored inside the entry's own primary package file.
	OXTARRA_API bool TryGetEntryEmbeddedThumbnailPng(const FZellvaneEntry& Entry, TArray<uint8>& OutPng);
}

// The external projects open for browsing, oldest first. Nothing opens one yet: the list stays empty until the
// external-project tools fill it. The panel follows it through OnChanged.
class OXTARRA_API FExternalProjectSources
{
public:
	static FExternalProjectSources& Get();

	TArray<TSharedPtr<FExternalProjectSource>> Projects;
	FSimpleMulticastDelegate OnChanged;
};
