#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"
#include "UObject/StrongObjectPtr.h"
#include "ZellvaneTypes.h"

class FDeferredCleanupSlateBrush;
class UTexture2D;
struct FSlateBrush;

// What the cache knows about one thumbnail file.
struct FZellvaneThumbnailRecord
{
	TStrongObjectPtr<UTexture2D> Texture;
	TSharedPtr<FDeferredCleanupSlateBrush> Brush;
	// The file was missing, unsafe or not decodable.
	bool bFailed = false;
	bool bUseTypeIcon = false;
	// When a draw last asked for the picture (the cache's own clock), so that the least recently drawn go first.
	uint64 LastUse = 0;
};

// A decoded picture on its way from a worker to the game thread.
struct FZellvaneThumbnailDecodeResult
{
	FString Key;
	TArray<uint8> Pixels;
	int32 Width = 0;
	int32 Height = 0;
	bool bBlank = false;
	uint64 Ticket = 0;
};

// Turns thumbnail files into tile brushes in the background and announces each decoded thumbnail. Files that are
// missing, undecodable or blank are remembered and drawn with the entry's type icon. Decoded pictures are kept up
// to a budget: past it the least recently drawn are dropped (a tile that shows one asks for it at every paint, so
// those on screen stay) and their textures take the next pictures of their size, so that scrolling through a big
// library holds a budget's worth of pictures, not one per entry. Game thread only; decoding runs on the thread
// pool and hands its result back to the game thread, which makes textures of at most a few decoded pictures per
// frame (the tiles draw the placeholder until theirs is made), so that a page of new tiles costs no long frame.
class OXTARRA_API FZellvaneThumbnailCache : public TSharedFromThis<FZellvaneThumbnailCache>
{
public:
	static FZellvaneThumbnailCache& Get();

	FSimpleMulticastDelegate& GetThumbnailDecodedEvent() { return ThumbnailDecodedEvent; }
	// The brush to draw now for the entry's thumbnail; never null. The first request starts a decode.
	const FSlateBrush* GetBrushForEntry(const FZellvaneEntry& Entry, const FString& LibraryRoot);
	// The decoded picture of an absolute PNG path; null while there is none (the caller draws its own fallback).
	const FSlateBrush* GetBrushForAbsoluteFile(const FString& AbsolutePath);
	void RequestAsyncLoad(const FZellvaneEntry& Entry, const FString& LibraryRoot);
	// Decodes the entry's thumbnail on the calling game thread when the cache holds no record of it yet (a decode in
	// flight is superseded), so that a single off-screen draw, which no later frame repaints, shows the picture
	// rather than the placeholder of a decode still running.
	void LoadNow(const FZellvaneEntry& Entry, const FString& LibraryRoot);
	// Forgets the key (after its file was rewritten); a decode of it already running is discarded when it ends.
	void Invalidate(const FString& ThumbnailFile);
	bool RevalidateMissingFile(const FZellvaneEntry& Entry, const FString& LibraryRoot);
	// Whether any file is remembered as missing or undecodable: without one, no entry has a record to revalidate.
	bool HasFailedFiles() const;
	bool UsesTypeIcon(const FZellvaneEntry& Entry) const;
	void Clear();

	static constexpr int32 DefaultMaxPictures = 1024;
	static constexpr int32 DefaultUploadsPerFrame = 6;
	// Decoded pictures kept waiting at most; past it the oldest are given up and asked for again when drawn.
	static constexpr int32 MaxWaitingUploads = 64;
	// The number of decoded pictures made into textures per frame at most (at least 1).
	void SetUploadsPerFrame(int32 InUploadsPerFrame) { UploadsPerFrame = FMath::Max(1, InUploadsPerFrame); }
	// Decoded pictures waiting for their frame.
	int32 GetWaitingUploadCount() const { return WaitingUploads.Num(); }
	// The number of decoded pictures kept at most (at least 1); a smaller budget drops the oldest at once.
	void SetMaxPictures(int32 InMaxPictures);
	int32 GetMaxPictures() const { return MaxPictures; }

	// For tests and diagnostics.
	bool IsPending(const FString& Key) const { return PendingFiles.Contains(Key); }
	int32 GetPendingCount() const { return PendingFiles.Num(); }
	const FZellvaneThumbnailRecord* FindRecord(const FString& Key) const { return Loaded.Find(Key); }
	static int32 GetDecodeRequestCount();

private:
	FZellvaneThumbnailCache() = default;

	void RequestAsyncLoadAbsolute(const FString& Key, const FString& AbsolutePath);
	static void DecodeThumbnailTask(FString Key, FString AbsolutePath, uint64 Ticket);
	static bool DecodeFile(const FString& AbsolutePath, FZellvaneThumbnailDecodeResult& OutResult);
	static void PostDecodeFailed(const FString& Key, uint64 Ticket);
	void OnDecodeFailed(const FString& Key, uint64 Ticket);
	void OnDecodeFinished(FZellvaneThumbnailDecodeResult Result);
	// A decode from the pool waits for a frame with room in its budget; the key stays pending until then.
	void QueueUpload(FZellvaneThumbnailDecodeResult Result);
	bool TickUploads(float DeltaTime);
	// True (and the key no longer pending) when the decode belongs to the current record of its key.
	bool FinishPending(const FString& Key, uint64 Ticket);
	void StoreFailedRecord(const FString& Key);
	// Past the budget, the least recently drawn pictures are dropped down to three quarters of it, so that the
	// next trim is a quarter of the budget's decodes away; their textures are kept for reuse.
	void TrimPictures();
	// A spare texture of the size, or a new one.
	UTexture2D* TakeTexture(int32 Width, int32 Height);
	const FSlateBrush* GetPlaceholderBrush();
	const FSlateBrush* GetTypeIconOrPlaceholder(const FZellvaneEntry& Entry);
	// The file of an entry's thumbnail by the library's one thumbnail-path rule; empty when the value is unsafe.
	static FString ResolveEntryFile(const FZellvaneEntry& Entry, const FString& LibraryRoot);

	// Keys whose decode is in flight, with the ticket of that decode. Invalidate and Clear drop the key, so a
	// decode that ends with another ticket (or none) belongs to an older file and is discarded.
	TMap<FString, uint64> PendingFiles;
	FSimpleMulticastDelegate ThumbnailDecodedEvent;
	TMap<FString, FZellvaneThumbnailRecord> Loaded;
	TSharedPtr<FSlateBrush> PlaceholderBrush;
	uint64 NextTicket = 1;
	uint64 UseClock = 0;
	int32 MaxPictures = DefaultMaxPictures;
	// Pictures held, counted exactly at each trim and raised by each decode between trims.
	int32 PictureCount = 0;
	TArray<TStrongObjectPtr<UTexture2D>> SpareTextures;
	TArray<FZellvaneThumbnailDecodeResult> WaitingUploads;
	int32 UploadsPerFrame = DefaultUploadsPerFrame;
	bool bUploadTickerArmed = false;
};
