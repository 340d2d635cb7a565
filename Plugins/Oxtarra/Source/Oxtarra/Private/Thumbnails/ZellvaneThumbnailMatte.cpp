/*
 * Cuts a subject out of its background by comparing two renders of one scene over different
 * backgrounds. MaskFromPlates measures how far the background moved, using EstimateBorderColor on
 * each plate, and marks the pixels that moved much less. ComposeMattePixels shrinks that mask into
 * alpha, takes colours from a stock picture and gathers statistics, from which AcceptMatte decides
 * whether the result is usable. The functions share no state, and refused input yields empty or
 * transparent output.
 */
#include "ZellvaneThumbnailMatte.h"

#include "ZellvaneLog.h"

namespace
{
	// Below this change of the background between the plates (in 0..255) the mask would be noise.
	constexpr double MinBackgroundChange = 8.0;

	void AddBorderSample(const FColor& Pixel, double Sums[3], int32& Count)
	{
		Sums[0] += Pixel.R;
		Sums[1] += Pixel.G;
		Sums[2] += Pixel.B;
		++Count;
	}

	// The integer nearest to Value, halves going to the even neighbour.
	int32 RoundHalfToEven(double Value)
	{
		// 2.5 has the even floor 2 and stays 2, while 3.5 has the odd floor 3 and becomes 4.
		const double Floor = FMath::FloorToDouble(Value);
		const double Fraction = Value - Floor;
		int32 Result = (int32)Floor;
		if (Fraction > 0.5 || (Fraction == 0.5 && (Result % 2) != 0))
		{
			++Result;
		}
		return Result;
	}

	// X and Y are output pixel coordinates, not mask ones. There is no bounds check here;
	// ComposeMattePixels first makes sure that all blocks lie inside the mask.
	int32 CountBlockSamples(const TArray<uint8>& Mask, int32 MaskSize, int32 X, int32 Y, int32 Block)
	{
		int32 Count = 0;
		for (int32 Row = 0; Row < Block; ++Row)
		{
			const int32 Start = (Y * Block + Row) * MaskSize + X * Block;
			for (int32 Column = 0; Column < Block; ++Column)
			{
				Count += Mask[Start + Column] == 1 ? 1 : 0;
			}
		}
		return Count;
	}

	void CountSubjectPixel(const FColor& Pixel, ZellvaneThumbnails::FZellvaneMatteStats& Stats)
	{
		if (Pixel.A <= 8)
		{
			return;
		}
		++Stats.SubjectCount;
		// With 4 x 4 blocks, 13 of 16 samples give alpha 207 and count as solid, while 12 give 191
		// and do not.
		Stats.SolidCount += Pixel.A > 200 ? 1 : 0;
		Stats.BrightestChannel = FMath::Max(Stats.BrightestChannel, (int32)FMath::Max3(Pixel.R, Pixel.G, Pixel.B));
		Stats.LuminanceSum += 0.299 * Pixel.R + 0.587 * Pixel.G + 0.114 * Pixel.B;
	}
}

namespace ZellvaneThumbnails
{
	FLinearColor EstimateBorderColor(int32 Size, FLinearColor& OutColor, const TArray<FColor>& Pixels)
	{
		OutColor = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
		if (Size < 1 || Pixels.Num() < Size * Size)
		{
			return OutColor;
		}
		// A 256-pixel plate is sampled every 4 pixels, 64 samples per edge; plates under 128
		// pixels use every edge pixel. Count is at least 4 for any size of 1 or more, so the
		// division below never meets zero.
		const int32 Step = FMath::Max(1, Size / 64);
		double Sums[3] = {0.0, 0.0, 0.0};
		int32 Count = 0;
		for (int32 X = 0; X < Size; X += Step)
		{
			AddBorderSample(Pixels[X], Sums, Count);
			AddBorderSample(Pixels[(Size - 1) * Size + X], Sums, Count);
		}
		for (int32 Y = 0; Y < Size; Y += Step)
		{
			AddBorderSample(Pixels[Y * Size], Sums, Count);
			AddBorderSample(Pixels[Y * Size + Size - 1], Sums, Count);
		}
		OutColor = FLinearColor((float)(Sums[0] / Count / 255.0), (float)(Sums[1] / Count / 255.0), (float)(Sums[2] / Count / 255.0), 1.0f);
		return OutColor;
	}

	bool MaskFromPlates(const TArray<FColor>& PlateA, const TArray<FColor>& PlateB, int32 Size, TArray<uint8>& OutMask)
	{
		OutMask.Reset();
		const int32 Total = Size * Size;
		if (Size < 1 || PlateA.Num() < Total || PlateB.Num() < Total)
		{
			return false;
		}
		FLinearColor BackgroundA, BackgroundB;
		EstimateBorderColor(Size, BackgroundA, PlateA);
		EstimateBorderColor(Size, BackgroundB, PlateB);
		// The channel that changed most decides, so a background that differs in a single channel
		// is still recognised.
		const double Change = FMath::Max3(FMath::Abs((double)BackgroundB.R - BackgroundA.R), FMath::Abs((double)BackgroundB.G - BackgroundA.G),
			FMath::Abs((double)BackgroundB.B - BackgroundA.B));
		if (Change * 255.0 < MinBackgroundChange)
		{
			return false;
		}
		// A subject pixel keeps its colour whatever lies behind it; half the background's own change separates the two.
		const double Threshold = FMath::Max(Change * 127.5, 1.0);
		OutMask.SetNumUninitialized(Total);
		// Black and white borders give Change = 1 and a threshold of 127.5. An opaque pixel, with
		// difference 0, becomes 1; bare background, with difference 255, becomes 0.
		for (int32 Index = 0; Index < Total; ++Index)
		{
			const FColor& A = PlateA[Index];
			const FColor& B = PlateB[Index];
			const int32 Difference = FMath::Max3(FMath::Abs((int32)A.B - B.B), FMath::Abs((int32)A.G - B.G), FMath::Abs((int32)A.R - B.R));
			OutMask[Index] = Threshold > (double)Difference ? 1 : 0;
		}
		return true;
	}

	void ComposeMattePixels(const TArray<uint8>& Mask, int32 MaskSize, const uint8* StockBgra, int32 StockWidth, int32 StockHeight, int32 Size,
		TArray<FColor>& OutPixels, FZellvaneMatteStats& OutStats)
	{
		OutStats = FZellvaneMatteStats();
		OutPixels.Init(FColor(0, 0, 0, 0), FMath::Max(Size, 0) * FMath::Max(Size, 0));
		// A 1024 mask for a 256 output gives blocks of 4 x 4 samples. A mask smaller than the
		// output gives 1, and the size test below then refuses it.
		const int32 Block = Size > 0 ? FMath::Max(MaskSize / Size, 1) : 1;
		if (Size < 1 || !StockBgra || StockWidth < 1 || StockHeight < 1 || Mask.Num() < MaskSize * MaskSize || Size * Block > MaskSize)
		{
			return;
		}
		const int32 Area = Block * Block;
		for (int32 Y = 0; Y < Size; ++Y)
		{
			for (int32 X = 0; X < Size; ++X)
			{
				const int32 Samples = CountBlockSamples(Mask, MaskSize, X, Y, Block);
				if (Samples == 0)
				{
					// The pixel keeps the transparent black set by Init and stays out of the
					// statistics.
					continue;
				}
				const int32 SX = FMath::Min(StockWidth * X / Size, StockWidth - 1);
				const int32 SY = FMath::Min(StockHeight * Y / Size, StockHeight - 1);
				// The offset is computed in 64 bits so that a large stock picture cannot overflow
				// it.
				const uint8* Stock = StockBgra + ((int64)SY * StockWidth + SX) * 4;
				// Works in half steps of alpha, then halves the result. In a block of 16, 8
				// samples give 255.5, which rounds to 256 and yields 128; all 16 give 510.5, which
				// rounds to 510 and yields 255.
				const int32 Doubled = RoundHalfToEven((double)Samples * 510.0 / Area + 0.5);
				FColor& Pixel = OutPixels[Y * Size + X];
				// Stock bytes are in B, G, R order, hence the reversed indices. The stock
				// picture's own alpha is ignored; only the mask decides coverage.
				Pixel = FColor(Stock[2], Stock[1], Stock[0], (uint8)FMath::Min(255, Doubled >> 1));
				CountSubjectPixel(Pixel, OutStats);
			}
		}
	}

	double MattePercent(int32 Count, int32 Size)
	{
		// Size is widened before multiplying, so the square cannot overflow an int32.
		return Size > 0 ? (double)Count * 100.0 / ((double)Size * Size) : 0.0;
	}

	// Empty statistics, as left when ComposeMattePixels refuses its input, give 0 percent and are
	// rejected. In a 64 x 64 picture 0.3 percent is only 13 pixels, so the minimum of 64 solid
	// pixels is the stricter test there. With 1000 subject pixels at least 250 must be solid.
	bool AcceptMatte(const FZellvaneMatteStats& Stats, int32 Size, const FString& ObjectName)
	{
		const double SubjectPercent = MattePercent(Stats.SubjectCount, Size);
		const double SolidPercent = MattePercent(Stats.SolidCount, Size);
		// Too little or too much subject, or a subject made mostly of partial blocks (a wireframe, thin lines):
		// none of these cuts out cleanly.
		if (SubjectPercent < 0.3 || SubjectPercent > 99.5 || Stats.SolidCount < 64 || 4 * Stats.SolidCount < Stats.SubjectCount)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb] transparent matte rejected for %s (subject %.2f%%, solid %.2f%%) -> stored thumbnail/class icon fallback"),
				*ObjectName, SubjectPercent, SolidPercent);
			return false;
		}
		// Judged over subject pixels only, so the transparent black around the subject has no
		// influence. A good mask over a nearly black stock picture ends here.
		if (Stats.BrightestChannel < 12)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb] stock colour is blank inside the subject area for %s -> stored thumbnail/class icon fallback"), *ObjectName);
			return false;
		}
		return true;
	}
}
