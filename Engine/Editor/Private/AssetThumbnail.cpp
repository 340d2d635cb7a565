/*
 * Renders asset thumbnails in the background and hands them to Slate as brushes. A thumbnail asks
 * its pool for a picture; the pool queues the request, works through the queue under a time limit
 * on each tick, and keeps the finished textures up to its capacity. The widget asks for the brush
 * again at each draw, so a picture appears once it is ready. Thumbnails hold their pool weakly,
 * and without a pool they draw nothing.
 */
#include "AssetThumbnail.h"

#include "Engine/Texture2D.h"
#include "HAL/PlatformTime.h"
#include "Misc/FrameLoop.h"
#include "Misc/ObjectThumbnail.h"
#include "ObjectTools.h"
#include "Slate/DeferredCleanupSlateBrush.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "UObject/StrongObjectPtr.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/SCompoundWidget.h"

DEFINE_LOG_CATEGORY_STATIC(LogAssetThumbnail, Log, All);

namespace
{
	// The size is part of the key, so one asset at two sizes has two pictures: /Game/Chair.Chair
	// at 256 by 128 becomes "/Game/Chair.Chair|256x128".
	FString ThumbnailPoolKey(const FAssetData& Asset, uint32 Width, uint32 Height)
	{
		return FString::Printf(TEXT("%s|%ux%u"), *Asset.GetObjectPathString(), Width, Height);
	}

	// The renderer's picture of the asset, else (a class without a renderer, or no thumbnail manager) the
	// thumbnail stored with its package, as the engine's pool draws such assets.
	bool RenderAssetPixels(const FAssetData& Asset, uint32 Width, uint32 Height, FObjectThumbnail& OutThumbnail)
	{
		// May load the asset, which makes this the slow part of a tick.
		UObject* Object = Asset.GetAsset();
		if (!Object)
		{
			UE_LOG(LogAssetThumbnail, Log, TEXT("Cannot load %s for its thumbnail"), *Asset.GetObjectPathString());
			return false;
		}
		UThumbnailManager* Manager = UThumbnailManager::TryGet();
		const FThumbnailRenderingInfo* Info = Manager ? Manager->GetRenderingInfo(Object) : nullptr;
		if (Info && Info->Renderer)
		{
			ThumbnailTools::RenderThumbnail(Object, Width, Height, ThumbnailTools::EThumbnailTextureFlushMode::NeverFlush, nullptr, &OutThumbnail);
			// An empty result from the renderer is not final: the stored thumbnail is tried next.
			if (!OutThumbnail.IsEmpty())
			{
				return true;
			}
		}
		// Stored thumbnails are looked up by full name, not by object path.
		const FName FullName(*Asset.GetFullName());
		FThumbnailMap Stored;
		ThumbnailTools::ConditionallyLoadThumbnailsForObjects({FullName}, Stored);
		const FObjectThumbnail* Found = Stored.Find(FullName);
		if (!Found || Found->IsEmpty() || Found->GetUncompressedImageData().IsEmpty())
		{
			UE_LOG(LogAssetThumbnail, Log, TEXT("No picture for %s: no renderer result and no stored thumbnail"), *Asset.GetObjectPathString());
			return false;
		}
		// A stored picture keeps its own dimensions, which may differ from Width and Height. The
		// caller must size its texture from OutThumbnail.
		OutThumbnail.SetImageSize(Found->GetImageWidth(), Found->GetImageHeight());
		OutThumbnail.AccessImageData() = Found->GetUncompressedImageData();
		return true;
	}

	// Draws the pool's picture of one thumbnail; nothing until the pool has rendered it.
	class SAssetThumbnail : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SAssetThumbnail) {}
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs, const TSharedRef<FAssetThumbnail>& InThumbnail)
		{
			Thumbnail = InThumbnail;
			ChildSlot
			[
				SNew(SImage).Image_Lambda([this]() { return Thumbnail->GetRenderedBrush(); })
			];
		}

	private:
		// Keeps the thumbnail alive as long as the widget, since the image lambda reads it.
		TSharedPtr<FAssetThumbnail> Thumbnail;
	};
}

// The pool's state, shared so that the frame hook can watch it weakly. Pictures holds each known
// request, Queue the keys still to be rendered in order of arrival, and RenderedOrder the finished
// keys with the oldest first. Code that removes a picture must keep the two lists in step.
struct FAssetThumbnailPool::FImpl
{
	struct FPicture
	{
		FAssetData Asset;
		uint32 Width = 0;
		uint32 Height = 0;
		bool bRendered = false;
		// A strong pointer, because nothing else here protects the transient texture from garbage
		// collection.
		TStrongObjectPtr<UTexture2D> Texture;
		TSharedPtr<FDeferredCleanupSlateBrush> Brush;
	};

	uint32 NumInPool = 0;
	double MaxFrameTimeAllowance = 0.0;
	TMap<FString, FPicture> Pictures;
	TArray<FString> Queue;
	TArray<FString> RenderedOrder;

	void Tick()
	{
		const double Start = FPlatformTime::Seconds();
		// The clock is read after each picture, so a tick renders at least one even with an
		// allowance of 0. With 5 ms allowed and 4 ms per picture, the second ends at 8 ms and
		// stops the loop.
		while (Queue.Num() > 0)
		{
			// Copied, since the next line removes the element from the queue.
			const FString Key = Queue[0];
			Queue.RemoveAt(0);
			RenderOne(Key);
			if (FPlatformTime::Seconds() - Start >= MaxFrameTimeAllowance)
			{
				break;
			}
		}
	}

	void RenderOne(const FString& Key)
	{
		FPicture* Picture = Pictures.Find(Key);
		if (!Picture)
		{
			return;
		}
		Picture->bRendered = true;
		FObjectThumbnail Rendered;
		// On failure the entry stays without a brush. RequestThumbnail then treats the key as
		// known, so the asset is not tried again until the pool's RefreshThumbnail or
		// ReleaseResources clears it.
		if (!RenderAssetPixels(Picture->Asset, Picture->Width, Picture->Height, Rendered))
		{
			return;
		}
		UTexture2D* Texture = UTexture2D::CreateTransient(Rendered.GetImageWidth(), Rendered.GetImageHeight(), PF_B8G8R8A8);
		FTexturePlatformData* Data = Texture ? Texture->GetPlatformData() : nullptr;
		if (!Data || Data->Mips.Num() == 0)
		{
			return;
		}
		FByteBulkData& Mip = Data->Mips[0].BulkData;
		if (void* Bytes = Mip.Lock(LOCK_READ_WRITE))
		{
			const TArray<uint8>& Source = Rendered.GetUncompressedImageData();
			// The smaller of the two sizes bounds the copy, so neither the mip nor the source is
			// overrun when they differ.
			FMemory::Memcpy(Bytes, Source.GetData(), FMath::Min<int64>(Mip.GetBulkDataSize(), Source.Num()));
			Mip.Unlock();
		}
		// Comes after the pixels are written, as it builds the render resource from them.
		Texture->UpdateResource();
		Picture->Texture.Reset(Texture);
		// The brush takes the requested size, not the texture's, so a smaller stored picture is
		// still laid out at the size asked for.
		Picture->Brush = FDeferredCleanupSlateBrush::CreateBrush(Texture, FVector2D(Picture->Width, Picture->Height));
		RenderedOrder.Add(Key);
		TrimToCapacity();
	}

	// Evicts by age of rendering, not by last use. An evicted key is unknown again, so a later
	// request renders it anew.
	void TrimToCapacity()
	{
		while ((uint32)RenderedOrder.Num() > NumInPool)
		{
			Pictures.Remove(RenderedOrder[0]);
			RenderedOrder.RemoveAt(0);
		}
	}
};

FAssetThumbnailPool::FAssetThumbnailPool(uint32 InNumInPool, double InMaxFrameTimeAllowance, uint32 InMaxRealTimeThumbnailsPerFrame)
	: NumInPool(InNumInPool)
	, MaxFrameTimeAllowance(InMaxFrameTimeAllowance)
	, MaxRealTimeThumbnailsPerFrame(InMaxRealTimeThumbnailsPerFrame)
	, Impl(MakeShared<FImpl>())
{
	// At least 1, or trimming would discard each picture right after it was rendered.
	Impl->NumInPool = FMath::Max(InNumInPool, 1u);
	Impl->MaxFrameTimeAllowance = InMaxFrameTimeAllowance;
	// The hook holds the state weakly, so it neither keeps it alive nor touches it after the pool
	// is gone.
	TWeakPtr<FImpl> WeakImpl = Impl;
	FrameHookId = UE::StandIn::AddFrameHook([WeakImpl](float)
	{
		if (const TSharedPtr<FImpl> Pinned = WeakImpl.Pin())
		{
			Pinned->Tick();
		}
	});
}

FAssetThumbnailPool::~FAssetThumbnailPool()
{
	UE::StandIn::RemoveFrameHook(FrameHookId);
}

void FAssetThumbnailPool::Tick(float DeltaTime)
{
	Impl->Tick();
}

void FAssetThumbnailPool::ReleaseResources()
{
	Impl->Pictures.Reset();
	Impl->Queue.Reset();
	Impl->RenderedOrder.Reset();
}

void FAssetThumbnailPool::RefreshThumbnail(const TSharedPtr<FAssetThumbnail>& ThumbnailToRefresh)
{
	if (!ThumbnailToRefresh.IsValid())
	{
		return;
	}
	const FIntPoint Size = ThumbnailToRefresh->GetSize();
	const FString Key = ThumbnailPoolKey(ThumbnailToRefresh->GetAssetData(), (uint32)Size.X, (uint32)Size.Y);
	// The key has to leave all three containers first, because RequestThumbnail ignores a key it
	// already knows.
	Impl->Pictures.Remove(Key);
	Impl->Queue.Remove(Key);
	Impl->RenderedOrder.Remove(Key);
	RequestThumbnail(ThumbnailToRefresh->GetAssetData(), (uint32)Size.X, (uint32)Size.Y);
}

int32 FAssetThumbnailPool::GetNumQueued() const
{
	return Impl->Queue.Num();
}

int32 FAssetThumbnailPool::GetNumRendered() const
{
	return Impl->RenderedOrder.Num();
}

// Invalid assets and empty sizes are ignored, as are repeated requests, so widgets may ask freely
// without queueing the same work twice.
void FAssetThumbnailPool::RequestThumbnail(const FAssetData& Asset, uint32 Width, uint32 Height)
{
	if (!Asset.IsValid() || Width == 0 || Height == 0)
	{
		return;
	}
	const FString Key = ThumbnailPoolKey(Asset, Width, Height);
	if (Impl->Pictures.Contains(Key))
	{
		return;
	}
	FImpl::FPicture Picture;
	Picture.Asset = Asset;
	Picture.Width = Width;
	Picture.Height = Height;
	Impl->Pictures.Add(Key, MoveTemp(Picture));
	Impl->Queue.Add(Key);
}

// Null until the picture is ready. The brush belongs to the pool's entry and can go with it on
// eviction, so callers should ask again instead of storing the pointer.
const FSlateBrush* FAssetThumbnailPool::FindRenderedBrush(const FAssetData& Asset, uint32 Width, uint32 Height) const
{
	const FImpl::FPicture* Picture = Impl->Pictures.Find(ThumbnailPoolKey(Asset, Width, Height));
	return Picture && Picture->Brush.IsValid() ? Picture->Brush->GetSlateBrush() : nullptr;
}

FAssetThumbnail::FAssetThumbnail(const FAssetData& InAsset, uint32 InWidth, uint32 InHeight, const TSharedPtr<FAssetThumbnailPool>& InThumbnailPool)
	: AssetData(InAsset)
	, Width(InWidth)
	, Height(InHeight)
	, ThumbnailPool(InThumbnailPool)
{
}

FAssetThumbnail::~FAssetThumbnail() = default;

// Unlike the pool's method of the same name, this keeps a finished picture and merely requests one
// that is absent.
void FAssetThumbnail::RefreshThumbnail()
{
	if (const TSharedPtr<FAssetThumbnailPool> Pool = ThumbnailPool.Pin())
	{
		Pool->RequestThumbnail(AssetData, Width, Height);
	}
}

// Requests the picture right away, so the widget needs no further call to be filled.
TSharedRef<SWidget> FAssetThumbnail::MakeThumbnailWidget(const FAssetThumbnailConfig& InConfig)
{
	RefreshThumbnail();
	return SNew(SAssetThumbnail, SharedThis(this));
}

const FSlateBrush* FAssetThumbnail::GetRenderedBrush() const
{
	const TSharedPtr<FAssetThumbnailPool> Pool = ThumbnailPool.Pin();
	return Pool.IsValid() ? Pool->FindRenderedBrush(AssetData, Width, Height) : nullptr;
}

TSharedPtr<FAssetThumbnailPool> UThumbnailManager::GetSharedThumbnailPool()
{
	// Lives as long as the editor: a pool released at exit would outlive the textures it holds.
	static TSharedPtr<FAssetThumbnailPool>* SharedPool = new TSharedPtr<FAssetThumbnailPool>(MakeShared<FAssetThumbnailPool>(1024));
	return *SharedPool;
}
