#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"

class UObject;
class UTexture;

// Something that owns a brush for others to draw.
class ISlateBrushSource
{
public:
	virtual ~ISlateBrushSource() = default;
	virtual const FSlateBrush* GetSlateBrush() const = 0;
};

// A brush made at run time whose resource must outlive its last use by the renderer: when the last reference
// goes, the brush is released only once the frame that may still draw it has ended (or at shutdown).
class FDeferredCleanupSlateBrush : public ISlateBrushSource
{
public:
	static TSharedRef<FDeferredCleanupSlateBrush> CreateBrush(const FSlateBrush& Brush);
	// Image size: the texture's surface size.
	static TSharedRef<FDeferredCleanupSlateBrush> CreateBrush(UTexture* InTexture, const FLinearColor& InTint = FLinearColor(1, 1, 1, 1),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor);
	static TSharedRef<FDeferredCleanupSlateBrush> CreateBrush(UObject* InResource, const FVector2D& InImageSize,
		const FLinearColor& InTint = FLinearColor(1, 1, 1, 1), ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile,
		ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor);

	const FSlateBrush* GetSlateBrush() const override { return &InternalBrush; }

	// The stand-in's count of brushes released but still waiting for their frame to end (for tests).
	static int32 GetPendingCleanupCount();

private:
	explicit FDeferredCleanupSlateBrush(const FSlateBrush& InBrush) : InternalBrush(InBrush) {}
	static TSharedRef<FDeferredCleanupSlateBrush> MakeDeferred(const FSlateBrush& InBrush);

	FSlateBrush InternalBrush;
};
