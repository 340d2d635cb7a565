#include "Slate/DeferredCleanupSlateBrush.h"

#include "Brushes/SlateImageBrush.h"
#include "Engine/Texture.h"
#include "Misc/FrameLoop.h"

#include <memory>
#include <mutex>
#include <vector>

namespace
{
	// Brushes whose last reference went: the painter may still hold them for the frame in progress. A brush
	// waits one whole frame in Aged, whatever the order of the frame's hooks, before it is freed.
	struct FPendingCleanup
	{
		std::mutex Mutex;
		std::vector<std::unique_ptr<FDeferredCleanupSlateBrush>> Brushes;
		std::vector<std::unique_ptr<FDeferredCleanupSlateBrush>> Aged;
	};

	// Never freed: brushes held by other statics (a module's picture cache) are released at process exit, after a
	// list made on first use would already be gone.
	FPendingCleanup& Pending()
	{
		static FPendingCleanup* Instance = new FPendingCleanup();
		return *Instance;
	}

	void ReleasePending()
	{
		std::vector<std::unique_ptr<FDeferredCleanupSlateBrush>> Released;
		{
			std::lock_guard<std::mutex> Lock(Pending().Mutex);
			Released.swap(Pending().Aged);
			Pending().Aged.swap(Pending().Brushes);
		}
	}

	// The game-thread frame ends after Slate has painted, so a brush released before then is no longer drawn.
	void EnsureFrameHook()
	{
		static const int32 HookId = UE::StandIn::AddFrameHook([](float) { ReleasePending(); });
		(void)HookId;
	}
}

TSharedRef<FDeferredCleanupSlateBrush> FDeferredCleanupSlateBrush::MakeDeferred(const FSlateBrush& InBrush)
{
	EnsureFrameHook();
	FDeferredCleanupSlateBrush* Raw = new FDeferredCleanupSlateBrush(InBrush);
	return MakeShareable(Raw, [](FDeferredCleanupSlateBrush* Brush) {
		std::lock_guard<std::mutex> Lock(Pending().Mutex);
		Pending().Brushes.emplace_back(Brush);
	}).ToSharedRef();
}

TSharedRef<FDeferredCleanupSlateBrush> FDeferredCleanupSlateBrush::CreateBrush(const FSlateBrush& Brush)
{
	return MakeDeferred(Brush);
}

TSharedRef<FDeferredCleanupSlateBrush> FDeferredCleanupSlateBrush::CreateBrush(UTexture* InTexture, const FLinearColor& InTint,
	ESlateBrushTileType::Type InTiling, ESlateBrushImageType::Type InImageType)
{
	const FVector2D Size = InTexture ? FVector2D(InTexture->GetSurfaceWidth(), InTexture->GetSurfaceHeight()) : FVector2D(0.0, 0.0);
	return CreateBrush(InTexture, Size, InTint, InTiling, InImageType);
}

TSharedRef<FDeferredCleanupSlateBrush> FDeferredCleanupSlateBrush::CreateBrush(UObject* InResource, const FVector2D& InImageSize,
	const FLinearColor& InTint, ESlateBrushTileType::Type InTiling, ESlateBrushImageType::Type InImageType)
{
	FSlateImageBrush Brush(NAME_None, InImageSize, FSlateColor(InTint), InTiling, InImageType);
	Brush.SetResourceObject(InResource);
	return MakeDeferred(Brush);
}

int32 FDeferredCleanupSlateBrush::GetPendingCleanupCount()
{
	std::lock_guard<std::mutex> Lock(Pending().Mutex);
	return (int32)(Pending().Brushes.size() + Pending().Aged.size());
}
