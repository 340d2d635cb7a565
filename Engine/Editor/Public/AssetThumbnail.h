#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"
#include "Layout/Margin.h"
#include "Misc/Attribute.h"

class SWidget;
class FAssetThumbnailPool;

// How a thumbnail widget draws its picture. The stand-in draws the rendered picture whatever the options; they
// are kept so that callers build them as they do for the engine.
struct FAssetThumbnailConfig
{
	bool bForceGenericThumbnail = false;
	bool bAllowHintText = true;
	bool bAllowRealTimeOnHovered = true;
	bool bAllowAssetSpecificThumbnailOverlay = false;
	FName ThumbnailLabel;
	TAttribute<FText> HighlightedText;
	TAttribute<FLinearColor> HintColorAndOpacity = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
	TOptional<FLinearColor> AssetTypeColorOverride;
	FMargin Padding;
	int32 GenericThumbnailSize = 64;
};

// The picture of one asset at one size, rendered by its pool. Widgets made from it paint the picture once the
// pool has rendered it and nothing before.
class FAssetThumbnail : public TSharedFromThis<FAssetThumbnail>
{
public:
	FAssetThumbnail(const FAssetData& InAsset, uint32 InWidth, uint32 InHeight, const TSharedPtr<FAssetThumbnailPool>& InThumbnailPool);
	~FAssetThumbnail();

	const FAssetData& GetAssetData() const { return AssetData; }
	FIntPoint GetSize() const { return FIntPoint((int32)Width, (int32)Height); }
	// Asks the pool to render the picture; repeated calls while it is queued or rendered do nothing.
	void RefreshThumbnail();
	TSharedRef<SWidget> MakeThumbnailWidget(const FAssetThumbnailConfig& InConfig = FAssetThumbnailConfig());

	// The rendered picture's brush; null until the pool has rendered it (or when it could not).
	const struct FSlateBrush* GetRenderedBrush() const;

private:
	FAssetData AssetData;
	uint32 Width;
	uint32 Height;
	TWeakPtr<FAssetThumbnailPool> ThumbnailPool;
};

// Renders the pictures of asset thumbnails on the game thread, a few per frame: the host loop ticks it once per
// frame, and a tick renders queued pictures until it has spent MaxFrameTimeAllowance seconds (at least one
// picture per tick). Holds at most NumInPool pictures; the oldest rendered one goes first.
class FAssetThumbnailPool
{
public:
	FAssetThumbnailPool(uint32 InNumInPool, double InMaxFrameTimeAllowance = 0.005, uint32 InMaxRealTimeThumbnailsPerFrame = 3);
	~FAssetThumbnailPool();
	FAssetThumbnailPool(const FAssetThumbnailPool&) = delete;
	FAssetThumbnailPool& operator=(const FAssetThumbnailPool&) = delete;

	void Tick(float DeltaTime);
	void ReleaseResources();
	// Drops what the pool drew for the thumbnail's asset at its size and draws it again (an asset that changed).
	void RefreshThumbnail(const TSharedPtr<FAssetThumbnail>& ThumbnailToRefresh);

	// Construction values and queue state, for tests and diagnostics.
	uint32 GetNumInPool() const { return NumInPool; }
	double GetMaxFrameTimeAllowance() const { return MaxFrameTimeAllowance; }
	uint32 GetMaxRealTimeThumbnailsPerFrame() const { return MaxRealTimeThumbnailsPerFrame; }
	int32 GetNumQueued() const;
	int32 GetNumRendered() const;

	struct FImpl;

private:
	friend class FAssetThumbnail;
	void RequestThumbnail(const FAssetData& Asset, uint32 Width, uint32 Height);
	const FSlateBrush* FindRenderedBrush(const FAssetData& Asset, uint32 Width, uint32 Height) const;

	uint32 NumInPool;
	double MaxFrameTimeAllowance;
	uint32 MaxRealTimeThumbnailsPerFrame;
	// The frame hook holds it weakly, so a pool destroyed inside a frame is not ticked again.
	TSharedPtr<FImpl> Impl;
	int32 FrameHookId = -1;
};
