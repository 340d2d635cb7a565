#pragma once

#include "CoreMinimal.h"

// The arithmetic of the transparent matte, over plain pixel arrays (8-bit BGRA, rows from the top): the border
// colour of a plate, the subject mask from a black and a white plate, the cut-out of the stock colours and the
// judgement of the result. The render code feeds it the engine's plates; tests feed it small synthetic ones.
namespace ZellvaneThumbnails
{
	struct FZellvaneMatteStats
	{
		// Output pixels with alpha > 8 and alpha > 200.
		int32 SubjectCount = 0;
		int32 SolidCount = 0;
		// The largest of R, G, B over the subject pixels.
		int32 BrightestChannel = 0;
		// 0.299 R + 0.587 G + 0.114 B summed over the subject pixels.
		double LuminanceSum = 0.0;
	};

	// The mean colour of every (Size / 64)-th pixel along the four edges of a Size x Size plate (corners counted
	// twice), R, G, B in 0..1 and alpha 1; opaque black for an empty size or a short plate.
	FLinearColor EstimateBorderColor(int32 Size, FLinearColor& OutColor, const TArray<FColor>& Pixels);

	// The subject mask of two Size x Size plates of one scene over black (A) and over white (B): 1 where a pixel
	// changes by less than half of what the background itself changed. False (mask empty) when the plates are
	// short or their borders differ by less than 8/255, i.e. no background was seen to change.
	bool MaskFromPlates(const TArray<FColor>& PlateA, const TArray<FColor>& PlateB, int32 Size, TArray<uint8>& OutMask);

	// The Size x Size cut-out: each output pixel's alpha counts the subject samples of its block of the mask
	// (MaskSize / Size on a side), its colour is the stock picture's pixel there (nearest neighbour). Statistics
	// over the result go to OutStats.
	void ComposeMattePixels(const TArray<uint8>& Mask, int32 MaskSize, const uint8* StockBgra, int32 StockWidth, int32 StockHeight, int32 Size,
		TArray<FColor>& OutPixels, FZellvaneMatteStats& OutStats);

	// Whether the cut-out looks like a real subject; a refusal is logged with the object's name.
	bool AcceptMatte(const FZellvaneMatteStats& Stats, int32 Size, const FString& ObjectName);
	// The percentage of a Size x Size picture that Count pixels cover.
	double MattePercent(int32 Count, int32 Size);
}
