#pragma once

#include "CoreMinimal.h"
#include "Misc/GameTime.h"
#include "RHI.h"

class FRenderTarget;
class FHitProxyConsumer;
class UWorld;

// Batches drawing onto a render target; Flush_GameThread draws the batch. The stand-in's items are clears and
// pictures already rendered on the CPU (what the engine's tile items would draw from a texture).
class FCanvas
{
public:
	enum ECanvasDrawMode
	{
		CDM_DeferDrawing,
		CDM_ImmediateDrawing
	};

	FCanvas(FRenderTarget* InRenderTarget, FHitProxyConsumer* InHitProxyConsumer, const FGameTime& Time, ERHIFeatureLevel::Type InFeatureLevel,
		float InDPIScale = 1.0f);
	FCanvas(FRenderTarget* InRenderTarget, FHitProxyConsumer* InHitProxyConsumer, UWorld* InWorld, ERHIFeatureLevel::Type InFeatureLevel,
		ECanvasDrawMode DrawMode = CDM_DeferDrawing, float InDPIScale = 1.0f);
	~FCanvas();
	FCanvas(const FCanvas&) = delete;
	FCanvas& operator=(const FCanvas&) = delete;

	void Clear(const FLinearColor& Color);
	void Flush_GameThread(bool bForce = false);
	FRenderTarget* GetRenderTarget() const { return RenderTarget; }
	ERHIFeatureLevel::Type GetFeatureLevel() const { return FeatureLevel; }
	float GetDPIScale() const { return DPIScale; }
	const FGameTime& GetTime() const { return Time; }

	// The stand-in's tile item: Width x Height pixels (8-bit sRGB, straight alpha) blended over the target at (X, Y).
	void DrawStandInPixels(int32 X, int32 Y, int32 Width, int32 Height, TArray<FColor> Pixels);
	int32 GetPendingItemCount() const { return Items.Num(); }

private:
	struct FItem
	{
		bool bClear = false;
		FLinearColor ClearColor;
		int32 X = 0;
		int32 Y = 0;
		int32 Width = 0;
		int32 Height = 0;
		TArray<FColor> Pixels;
	};

	void DrawItem(const FItem& Item, TArray<FColor>& Target, const FIntPoint& Size) const;

	FRenderTarget* RenderTarget = nullptr;
	FGameTime Time;
	ERHIFeatureLevel::Type FeatureLevel = ERHIFeatureLevel::SM5;
	float DPIScale = 1.0f;
	TArray<FItem> Items;
};
