/*
 * Supplies the brush to draw for a thumbnail, with a placeholder or type icon standing in until a
 * picture exists. A draw looks in Loaded, then in PendingFiles, and otherwise starts a decode on
 * the thread pool; the pixels return through QueueUpload, wait for TickUploads and become a
 * texture and brush in OnDecodeFinished. Failed and blank files become records without a brush.
 * Each decode carries a ticket that must still be the pending one for its key, so results
 * overtaken by Invalidate, Clear or LoadNow are dropped. TrimPictures bounds the pictures held and
 * recycles their textures.
 */
#include "ZellvaneThumbnailCache.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "Async/Async.h"
#include "Brushes/SlateColorBrush.h"
#include "Engine/Texture2D.h"
#include "Misc/Paths.h"
#include "Slate/DeferredCleanupSlateBrush.h"
#include "Containers/Ticker.h"
#include "Styling/StyleColors.h"

namespace
{
	// Raised only by GetBrushForEntry when it starts a decode; LoadNow, RequestAsyncLoad and
	// absolute-path requests are not counted.
	int32 GDecodeRequests = 0;

	// The record drawn with the type icon because there is no picture to show.
	FZellvaneThumbnailRecord MakeFailedRecord()
	{
		FZellvaneThumbnailRecord Record;
		Record.bFailed = true;
		Record.bUseTypeIcon = true;
		return Record;
	}
}

FZellvaneThumbnailCache& FZellvaneThumbnailCache::Get()
{
	static FZellvaneThumbnailCache Instance;
	return Instance;
}

int32 FZellvaneThumbnailCache::GetDecodeRequestCount()
{
	return GDecodeRequests;
}

FString FZellvaneThumbnailCache::ResolveEntryFile(const FZellvaneEntry& Entry, const FString& LibraryRoot)
{
	// The file the value names below the manager's root (the one callers pass), through the library's one rule for
	// thumbnail paths: an absolute or climbing value names nothing and is warned about once. The entry folder's own
	// thumbnail.png never stands in for the value.
	(void)LibraryRoot;
	return ZellvanePaths::ResolveEntryThumbnailFile(FZellvaneManager::Get().GetLibraryRoot(), Entry);
}

const FSlateBrush* FZellvaneThumbnailCache::GetBrushForEntry(const FZellvaneEntry& Entry, const FString& LibraryRoot)
{
	if (Entry.bThumbnailIsPlaceholder || Entry.ThumbnailFile.IsEmpty())
	{
		return GetTypeIconOrPlaceholder(Entry);
	}
	const FString& Key = Entry.ThumbnailFile;
	if (FZellvaneThumbnailRecord* Record = Loaded.Find(Key))
	{
		// Failed and blank records carry no brush, so they end here without touching the disk
		// again.
		if (Record->bUseTypeIcon || !Record->Brush.IsValid())
		{
			return GetTypeIconOrPlaceholder(Entry);
		}
		// Stamped at every draw, because TrimPictures drops the lowest stamps first; a visible
		// picture that was not stamped would age out while on screen.
		Record->LastUse = ++UseClock;
		return Record->Brush->GetSlateBrush();
	}
	if (PendingFiles.Contains(Key))
	{
		return GetPlaceholderBrush();
	}
	const FString Path = ResolveEntryFile(Entry, LibraryRoot);
	if (Path.IsEmpty())
	{
		// An unsafe value: nothing is read, and the refusal was logged once by the path rule.
		Loaded.Add(Key, MakeFailedRecord());
		return GetTypeIconOrPlaceholder(Entry);
	}
	if (FPaths::FileExists(Path))
	{
		if (++GDecodeRequests % 20 == 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[perf] thumbnail PNG decodes so far: %d"), GDecodeRequests);
		}
		RequestAsyncLoadAbsolute(Key, Path);
		return GetPlaceholderBrush();
	}
	// Recording the miss keeps later draws from checking the disk again. The record stays until
	// RevalidateMissingFile, Invalidate or Clear removes it, or another decode of the key replaces
	// it.
	Loaded.Add(Key, MakeFailedRecord());
	UE_LOG(LogOxtarra, Display, TEXT("[thumb] thumbnail file missing on disk -> using the type icon: %s"), *Path);
	return GetTypeIconOrPlaceholder(Entry);
}

// The path serves as both cache key and file name. A missing or undecodable file leaves a record
// without a brush, so later calls return null without starting another decode.
const FSlateBrush* FZellvaneThumbnailCache::GetBrushForAbsoluteFile(const FString& AbsolutePath)
{
	if (AbsolutePath.IsEmpty())
	{
		return nullptr;
	}
	if (FZellvaneThumbnailRecord* Record = Loaded.Find(AbsolutePath))
	{
		if (!Record->Brush.IsValid())
		{
			return nullptr;
		}
		Record->LastUse = ++UseClock;
		return Record->Brush->GetSlateBrush();
	}
	if (!PendingFiles.Contains(AbsolutePath))
	{
		RequestAsyncLoadAbsolute(AbsolutePath, AbsolutePath);
	}
	return nullptr;
}

// Does not look in Loaded first, so a key that already has a record is decoded again and the new
// record replaces the old one when it arrives. Until then draws keep using the old one.
void FZellvaneThumbnailCache::RequestAsyncLoad(const FZellvaneEntry& Entry, const FString& LibraryRoot)
{
	if (Entry.ThumbnailFile.IsEmpty())
	{
		return;
	}
	const FString Path = ResolveEntryFile(Entry, LibraryRoot);
	if (Path.IsEmpty())
	{
		Loaded.Add(Entry.ThumbnailFile, MakeFailedRecord());
		return;
	}
	RequestAsyncLoadAbsolute(Entry.ThumbnailFile, Path);
}

void FZellvaneThumbnailCache::RequestAsyncLoadAbsolute(const FString& Key, const FString& AbsolutePath)
{
	// A key that is already pending is not requested twice, so tiles sharing one file, or one tile
	// painted many times, cost a single decode.
	if (Key.IsEmpty() || AbsolutePath.IsEmpty() || PendingFiles.Contains(Key))
	{
		return;
	}
	if (!FPaths::FileExists(AbsolutePath))
	{
		Loaded.Add(Key, MakeFailedRecord());
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] thumbnail file is missing on disk -> falling back to the type icon: %s"), *Key);
		return;
	}
	// Ticket numbers are never handed out twice, not even after Clear, so a late result cannot
	// match a newer request for the same key.
	const uint64 Ticket = NextTicket++;
	PendingFiles.Add(Key, Ticket);
	// The strings are captured as copies, since the task can outlive the caller's references.
	Async(EAsyncExecution::ThreadPool, [Key = FString(Key), Path = FString(AbsolutePath), Ticket]() { DecodeThumbnailTask(Key, Path, Ticket); });
}

// Reads and decodes before returning and calls OnDecodeFinished directly, so it skips both the
// upload queue and the per-frame budget.
void FZellvaneThumbnailCache::LoadNow(const FZellvaneEntry& Entry, const FString& LibraryRoot)
{
	const FString& Key = Entry.ThumbnailFile;
	if (Entry.bThumbnailIsPlaceholder || Key.IsEmpty() || Loaded.Contains(Key))
	{
		return;
	}
	// Missing and unsafe files are left to the draw's own lookup, which records them.
	const FString Path = ResolveEntryFile(Entry, LibraryRoot);
	if (Path.IsEmpty() || !FPaths::FileExists(Path))
	{
		return;
	}
	const uint64 Ticket = NextTicket++;
	// Overwrites the ticket of a decode already in flight for this key; that decode then fails the
	// check in FinishPending and cannot replace the picture made here.
	PendingFiles.Add(Key, Ticket);
	FZellvaneThumbnailDecodeResult Result;
	if (!DecodeFile(Path, Result))
	{
		OnDecodeFailed(Key, Ticket);
		return;
	}
	Result.Key = Key;
	Result.Ticket = Ticket;
	OnDecodeFinished(MoveTemp(Result));
}

// Works on its arguments alone and touches no cache state, which lets the pool task and LoadNow
// share it. Key and Ticket are left for the caller to fill in.
bool FZellvaneThumbnailCache::DecodeFile(const FString& AbsolutePath, FZellvaneThumbnailDecodeResult& OutResult)
{
	TArray<uint8> Png;
	if (!ZellvaneThumbnails::LoadPngFileBytes(AbsolutePath, Png) || !ZellvaneThumbnails::DecodePngBgra(Png, OutResult.Pixels, OutResult.Width, OutResult.Height))
	{
		return false;
	}
	// The last argument is the row length in bytes: four per BGRA pixel, with no padding between
	// rows.
	OutResult.bBlank = ZellvaneThumbnails::IsBlankPixels(OutResult.Pixels.GetData(), OutResult.Width, OutResult.Height, 4 * OutResult.Width);
	return true;
}

// Runs on a pool thread, so it must not read or change the cache's members; both outcomes are
// posted to the game thread, where the maps are used without a lock.
void FZellvaneThumbnailCache::DecodeThumbnailTask(FString Key, FString AbsolutePath, uint64 Ticket)
{
	FZellvaneThumbnailDecodeResult Result;
	if (!DecodeFile(AbsolutePath, Result))
	{
		PostDecodeFailed(Key, Ticket);
		return;
	}
	Result.Key = MoveTemp(Key);
	Result.Ticket = Ticket;
	AsyncTask(ENamedThreads::GameThread, [Result = MoveTemp(Result)]() mutable { FZellvaneThumbnailCache::Get().QueueUpload(MoveTemp(Result)); });
}

void FZellvaneThumbnailCache::PostDecodeFailed(const FString& Key, uint64 Ticket)
{
	AsyncTask(ENamedThreads::GameThread, [Key = FString(Key), Ticket]() { FZellvaneThumbnailCache::Get().OnDecodeFailed(Key, Ticket); });
}

void FZellvaneThumbnailCache::QueueUpload(FZellvaneThumbnailDecodeResult Result)
{
	WaitingUploads.Add(MoveTemp(Result));
	// Scrolling asks for pictures faster than the budget makes them: past the cap the oldest waiting ones, whose
	// tiles have most likely left the view, are given up (their keys no longer pending, so a tile that still
	// shows asks again), so that the queue never holds more than a few pages of pictures.
	const int32 Over = WaitingUploads.Num() - MaxWaitingUploads;
	// With 65 results waiting and a cap of 64, Over is 1 and only index 0, the oldest, is given
	// up. If that result was already superseded, its ticket does not match and the newer request
	// stays pending.
	for (int32 Index = 0; Index < Over; ++Index)
	{
		FinishPending(WaitingUploads[Index].Key, WaitingUploads[Index].Ticket);
	}
	if (Over > 0)
	{
		WaitingUploads.RemoveAt(0, Over);
	}
	// The flag keeps a single ticker running however many results arrive before it ends.
	if (!bUploadTickerArmed)
	{
		bUploadTickerArmed = true;
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([](float DeltaTime) { return FZellvaneThumbnailCache::Get().TickUploads(DeltaTime); }));
	}
}

bool FZellvaneThumbnailCache::TickUploads(float DeltaTime)
{
	// Newest first: while the wall scrolls, the pictures asked for last are the ones on screen.
	const int32 Count = FMath::Min(UploadsPerFrame, WaitingUploads.Num());
	TArray<FZellvaneThumbnailDecodeResult> Batch;
	Batch.Reserve(Count);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// The whole batch leaves the queue before any of it is finished, because OnDecodeFinished
		// broadcasts and a listener may call back into the cache and change WaitingUploads.
		Batch.Add(WaitingUploads.Pop());
	}
	for (FZellvaneThumbnailDecodeResult& Result : Batch)
	{
		OnDecodeFinished(MoveTemp(Result));
	}
	// Returning false removes the ticker, so the flag has to agree with the result for QueueUpload
	// to arm a new one later. With 10 waiting and 6 per frame, the first tick leaves 4 and returns
	// true, the second empties the queue and returns false.
	bUploadTickerArmed = WaitingUploads.Num() > 0;
	return bUploadTickerArmed;
}

// For example, a decode starts with ticket 5, Invalidate drops the key and a new request gets
// ticket 6: the result with 5 is refused and leaves the entry alone, the one with 6 is accepted
// and removes it.
bool FZellvaneThumbnailCache::FinishPending(const FString& Key, uint64 Ticket)
{
	const uint64* Current = PendingFiles.Find(Key);
	if (!Current || *Current != Ticket)
	{
		return false;
	}
	PendingFiles.Remove(Key);
	return true;
}

void FZellvaneThumbnailCache::OnDecodeFailed(const FString& Key, uint64 Ticket)
{
	if (!FinishPending(Key, Ticket))
	{
		return;
	}
	Loaded.Add(Key, MakeFailedRecord());
	UE_LOG(LogOxtarra, Display, TEXT("[thumb] thumbnail could not be decoded -> falling back to the type icon: %s"), *Key);
}

void FZellvaneThumbnailCache::OnDecodeFinished(FZellvaneThumbnailDecodeResult Result)
{
	// A decode that started before its key was invalidated read an older file: the next request reads it again.
	if (!FinishPending(Result.Key, Result.Ticket))
	{
		return;
	}
	if (Result.bBlank)
	{
		FZellvaneThumbnailRecord Record;
		// bFailed stays false: the file was read properly, so HasFailedFiles and
		// RevalidateMissingFile pass over this record.
		Record.bUseTypeIcon = true;
		Loaded.Add(Result.Key, MoveTemp(Record));
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] stored thumbnail is blank/black: %s -> will draw the asset type icon instead"), *Result.Key);
		ThumbnailDecodedEvent.Broadcast();
		return;
	}
	UTexture2D* Texture = TakeTexture(Result.Width, Result.Height);
	FTexturePlatformData* PlatformData = Texture ? Texture->GetPlatformData() : nullptr;
	if (!PlatformData || PlatformData->Mips.Num() == 0)
	{
		return;
	}
	FByteBulkData& Mip = PlatformData->Mips[0].BulkData;
	if (void* Data = Mip.Lock(LOCK_READ_WRITE))
	{
		// Copies no more than the smaller of the two buffers, so neither is overrun if their sizes
		// differ.
		FMemory::Memcpy(Data, Result.Pixels.GetData(), FMath::Min<int64>(Mip.GetBulkDataSize(), Result.Pixels.Num()));
		Mip.Unlock();
	}
	// The new pixels reach the render resource only through this call, which has to follow the
	// unlock. It matters for a recycled texture too, which would otherwise keep showing its former
	// picture.
	Texture->UpdateResource();
	FZellvaneThumbnailRecord Record;
	Record.Texture.Reset(Texture);
	Record.Brush = FDeferredCleanupSlateBrush::CreateBrush(Texture, FVector2D(128.0, 128.0), FLinearColor::White, ESlateBrushTileType::NoTile,
		ESlateBrushImageType::FullColor);
	// A new picture gets the highest stamp, so the trim that may follow at once does not drop it.
	Record.LastUse = ++UseClock;
	Loaded.Add(Result.Key, MoveTemp(Record));
	// Invalidate does not lower PictureCount, so it can run ahead of the real number; TrimPictures
	// recounts before it drops anything.
	if (++PictureCount > MaxPictures)
	{
		TrimPictures();
	}
	ThumbnailDecodedEvent.Broadcast();
}

UTexture2D* FZellvaneThumbnailCache::TakeTexture(int32 Width, int32 Height)
{
	for (int32 Index = SpareTextures.Num() - 1; Index >= 0; --Index)
	{
		UTexture2D* Spare = SpareTextures[Index].Get();
		if (Spare && Spare->GetSizeX() == Width && Spare->GetSizeY() == Height)
		{
			// This gives up the strong reference that kept the texture alive, so the caller must
			// take its own, as OnDecodeFinished does through Record.Texture.
			SpareTextures.RemoveAtSwap(Index);
			return Spare;
		}
	}
	return UTexture2D::CreateTransient(Width, Height, PF_B8G8R8A8);
}

void FZellvaneThumbnailCache::TrimPictures()
{
	TArray<TPair<uint64, FString>> Pictures;
	for (const TPair<FString, FZellvaneThumbnailRecord>& Pair : Loaded)
	{
		// Only records with a brush count against the budget; failed and blank ones hold no
		// texture and are never trimmed.
		if (Pair.Value.Brush.IsValid())
		{
			Pictures.Emplace(Pair.Value.LastUse, Pair.Key);
		}
	}
	PictureCount = Pictures.Num();
	if (PictureCount <= MaxPictures)
	{
		return;
	}
	// With a budget of 1024, the 1025th picture leads to Keep = 768 and Drop = 257. The floor of 1
	// matters for a budget of 1, where the division gives 0.
	const int32 Keep = FMath::Max(1, MaxPictures * 3 / 4);
	Pictures.Sort([](const TPair<uint64, FString>& A, const TPair<uint64, FString>& B) { return A.Key < B.Key; });
	const int32 Drop = PictureCount - Keep;
	for (int32 Index = 0; Index < Drop; ++Index)
	{
		FZellvaneThumbnailRecord* Record = Loaded.Find(Pictures[Index].Value);
		// The spare list is capped at the size of this drop, so textures whose size is no longer
		// asked for cannot pile up over many trims.
		if (Record && Record->Texture.IsValid() && SpareTextures.Num() < Drop)
		{
			SpareTextures.Add(MoveTemp(Record->Texture));
		}
		Loaded.Remove(Pictures[Index].Value);
	}
	PictureCount = Keep;
	UE_LOG(LogOxtarra, Verbose, TEXT("[thumb] %d least recently drawn thumbnail(s) dropped; %d kept"), Drop, Keep);
}

void FZellvaneThumbnailCache::SetMaxPictures(int32 InMaxPictures)
{
	MaxPictures = FMath::Max(1, InMaxPictures);
	TrimPictures();
}

void FZellvaneThumbnailCache::Invalidate(const FString& ThumbnailFile)
{
	if (!ThumbnailFile.IsEmpty())
	{
		Loaded.Remove(ThumbnailFile);
		PendingFiles.Remove(ThumbnailFile);
	}
}

// An armed ticker is left to run; its next tick finds the queue empty and ends itself. Decodes
// still on the pool come back to find no pending key and are discarded.
void FZellvaneThumbnailCache::Clear()
{
	Loaded.Empty();
	PendingFiles.Empty();
	WaitingUploads.Empty();
	SpareTextures.Empty();
	PictureCount = 0;
}

bool FZellvaneThumbnailCache::RevalidateMissingFile(const FZellvaneEntry& Entry, const FString& LibraryRoot)
{
	const FZellvaneThumbnailRecord* Record = Entry.ThumbnailFile.IsEmpty() ? nullptr : Loaded.Find(Entry.ThumbnailFile);
	if (!Record || !Record->bUseTypeIcon || !Record->bFailed)
	{
		return false;
	}
	const FString Path = ResolveEntryFile(Entry, LibraryRoot);
	if (Path.IsEmpty() || !FPaths::FileExists(Path))
	{
		return false;
	}
	// Removing the record is enough: the next GetBrushForEntry finds nothing for the key and
	// starts a decode.
	Loaded.Remove(Entry.ThumbnailFile);
	UE_LOG(LogOxtarra, Display, TEXT("[thumb] file appeared again -> cache revalidated: %s"), *Path);
	return true;
}

bool FZellvaneThumbnailCache::HasFailedFiles() const
{
	for (const TPair<FString, FZellvaneThumbnailRecord>& Pair : Loaded)
	{
		if (Pair.Value.bUseTypeIcon && Pair.Value.bFailed)
		{
			return true;
		}
	}
	return false;
}

bool FZellvaneThumbnailCache::UsesTypeIcon(const FZellvaneEntry& Entry) const
{
	// Levels, sequences and animation Blueprints keep their type icon on tiles whatever picture they have (a level's
	// picture still goes into its bundle). A substring test, so WorldSettings and the like match too.
	for (const TCHAR* Kind : {TEXT("LevelSequence"), TEXT("World"), TEXT("AnimBlueprint")})
	{
		if (Entry.PrimaryClass.Contains(Kind, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	if (Entry.ThumbnailFile.IsEmpty())
	{
		return true;
	}
	const FZellvaneThumbnailRecord* Record = Loaded.Find(Entry.ThumbnailFile);
	// A key with no record yet, pending or never requested, answers false. Looking here does not
	// stamp LastUse.
	return Record && Record->bUseTypeIcon;
}

const FSlateBrush* FZellvaneThumbnailCache::GetPlaceholderBrush()
{
	// Built on first use and kept in the member, so the raw pointer handed out stays valid between
	// calls.
	if (!PlaceholderBrush.IsValid())
	{
		PlaceholderBrush = MakeShared<FSlateColorBrush>(FStyleColors::Recessed);
		PlaceholderBrush->ImageSize = FVector2D(0.0, 0.0);
	}
	return PlaceholderBrush.Get();
}

const FSlateBrush* FZellvaneThumbnailCache::GetTypeIconOrPlaceholder(const FZellvaneEntry& Entry)
{
	const FSlateBrush* Icon = ZellvaneThumbnails::GetTypeIconBrush(Entry.PrimaryClass);
	return Icon ? Icon : GetPlaceholderBrush();
}
