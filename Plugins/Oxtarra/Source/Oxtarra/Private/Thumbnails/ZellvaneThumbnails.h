#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

class UObject;

// Rendering, judging and writing entry thumbnails.
namespace ZellvaneThumbnails
{
	// Loads an asset by object path; none when the path is empty or its package is not on disk.
	OXTARRA_API UObject* LoadAssetByObjectPath(const FString& ObjectPath);
	OXTARRA_API bool CanRenderThumbnail(UObject* Object);
	// The thumbnail the engine stored in the object's package, as PNG.
	OXTARRA_API bool GetStoredThumbnailPng(UObject* Object, TArray<uint8>& OutPng);
	// Renders the object's editor thumbnail (edge clamped to 32..1024) and encodes it as PNG.
	OXTARRA_API bool RenderAssetThumbnailPng(UObject* Object, int32 Size, TArray<uint8>& OutPng);
	// Process-wide: a commandlet has no viewport, so the renderer leaves out its transparent scene render.
	OXTARRA_API void SetThumbnailHeadlessMode(bool bHeadless);
	OXTARRA_API bool IsThumbnailHeadlessMode();

	OXTARRA_API bool IsBlankPixels(const uint8* Bgra, int32 Width, int32 Height, int32 Stride);
	OXTARRA_API bool LooksLikeBlankPng(const TArray<uint8>& Png);
	OXTARRA_API bool LooksLikeTransparentThumbnailPng(const TArray<uint8>& Png);
	// A generated placeholder whose colour follows from the name (callers pass the primary class name).
	OXTARRA_API bool MakeFallbackThumbnailPng(const FString& Name, int32 Size, TArray<uint8>& OutPng);
	bool FindEmbeddedPngInFile(const FString& Path, TArray<uint8>& OutPng);
	// Writes through "<target>.tmp" and a move over the target.
	OXTARRA_API bool WritePngFile(const TArray<uint8>& Png, const FString& TargetPath);
}

// Turns thumbnail files into tile brushes in the background and announces each decoded thumbnail.
// Until the tiles exist it holds no records: there is nothing to drop or revalidate.
class OXTARRA_API FZellvaneThumbnailCache
{
public:
	static FZellvaneThumbnailCache& Get();

	void Clear();
	void Invalidate(const FString& ThumbnailFile);
	bool RevalidateMissingFile(const FZellvaneEntry& Entry, const FString& LibraryRoot);
	FSimpleMulticastDelegate& GetThumbnailDecodedEvent() { return ThumbnailDecoded; }

private:
	FSimpleMulticastDelegate ThumbnailDecoded;
};

namespace OxtarraThumbRepair
{
	// Starts (or feeds) the repair pass over placeholder thumbnails after an import.
	OXTARRA_API bool ScheduleAfterImport(const TArray<FString>& EntryIds, float DelaySeconds, bool bFast);
}
