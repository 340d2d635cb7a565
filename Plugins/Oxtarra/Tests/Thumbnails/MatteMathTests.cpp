/*
 * Checks the arithmetic that turns two renders of one subject, over black and over white, into a
 * transparent thumbnail. Synthetic plates go through MaskFromPlates, ComposeMattePixels and
 * AcceptMatte in that order, since each step works on what the one before it produced. The mask
 * may have more samples per side than the output, and the samples that fall in one output pixel
 * decide its alpha. The early tests take the steps alone; the last runs the chain through RunMatte
 * and reads the verdict from the log.
 */
#include "ZellvaneThumbnailMatte.h"

#include "Testing/LogCapture.h"

#include <gtest/gtest.h>

using namespace ZellvaneThumbnails;

namespace
{
	const FColor Black(0, 0, 0, 255);
	const FColor White(255, 255, 255, 255);

	// Two plates of one scene: the background black in A and white in B, the subject (where IsSubject) the same
	// colour in both.
	struct FPlates
	{
		TArray<FColor> A;
		TArray<FColor> B;
	};

	// Pixels are added row by row, so (X, Y) is at Y * Size + X. The default subject colour is
	// neither black nor white, so a subject pixel can be told from the background of both plates.
	FPlates MakePlates(int32 Size, TFunctionRef<bool(int32 X, int32 Y)> IsSubject, const FColor& SubjectColour = FColor(90, 140, 200, 255))
	{
		FPlates Plates;
		for (int32 Y = 0; Y < Size; ++Y)
		{
			for (int32 X = 0; X < Size; ++X)
			{
				const bool bSubject = IsSubject(X, Y);
				Plates.A.Add(bSubject ? SubjectColour : Black);
				Plates.B.Add(bSubject ? SubjectColour : White);
			}
		}
		return Plates;
	}

	// Tightly packed bytes in the order blue, green, red, alpha, which is the layout
	// ComposeMattePixels reads its stock picture in.
	TArray<uint8> SolidStock(int32 Size, const FColor& Colour)
	{
		TArray<uint8> Bgra;
		for (int32 Index = 0; Index < Size * Size; ++Index)
		{
			Bgra.Append({Colour.B, Colour.G, Colour.R, Colour.A});
		}
		return Bgra;
	}

	// The whole matte over synthetic plates: mask, cut-out of the stock colours, judgement.
	bool RunMatte(const FPlates& Plates, int32 Size, const TArray<uint8>& Stock, const FString& Name, TArray<FColor>& OutPixels, FZellvaneMatteStats& OutStats)
	{
		// The plates must be 2 * Size on a side, so that a 2 x 2 block of samples decides each
		// output pixel.
		const int32 MaskSize = 2 * Size;
		TArray<uint8> Mask;
		// On failure OutPixels and OutStats are left as the caller passed them.
		if (!MaskFromPlates(Plates.A, Plates.B, MaskSize, Mask))
		{
			return false;
		}
		ComposeMattePixels(Mask, MaskSize, Stock.GetData(), Size, Size, Size, OutPixels, OutStats);
		return AcceptMatte(OutStats, Size, Name);
	}
}

TEST(MatteMath, BorderColourSamplesEveryStepAlongTheEdgesWithCornersTwice)
{
	struct FCase
	{
		int32 Size;
		// The one red pixel, as (x, y), on a plate that is black elsewhere.
		FIntPoint Lit;
		// Expected red in 0..1: the lit pixel's 255 times its samples over the sample count.
		double Red;
		const char* Why;
	};
	const FCase Cases[] = {
		{128, {0, 0}, 2.0 / 256.0, "a corner is on the top row and the left column: two samples of 256"},
		{128, {2, 0}, 1.0 / 256.0, "an edge pixel on the step (128 / 64 = 2)"},
		{128, {3, 0}, 0.0, "an edge pixel between steps is not sampled"},
		{128, {64, 64}, 0.0, "the inside is never sampled"},
		{128, {127, 126}, 1.0 / 256.0, "the right column at a sampled row"},
		{64, {5, 63}, 1.0 / 256.0, "at 64 every border pixel is sampled (step 1)"},
		{32, {0, 31}, 2.0 / 128.0, "below 64 the step stays 1: 128 samples, the corner twice"},
	};
	for (const FCase& Case : Cases)
	{
		TArray<FColor> Plate;
		// Channels of 0 and 255 become 0.0 and 1.0 with or without sRGB decoding, so the expected
		// red is a plain share of the samples: 64 on each of 4 edges at size 128, hence 256.
		Plate.Init(FColor(0, 0, 0, 255), Case.Size * Case.Size);
		Plate[Case.Lit.Y * Case.Size + Case.Lit.X] = FColor(255, 0, 0, 255);
		FLinearColor Colour;
		const FLinearColor Returned = EstimateBorderColor(Case.Size, Colour, Plate);
		EXPECT_NEAR(Colour.R, Case.Red, 1e-6) << Case.Why;
		EXPECT_EQ(Returned, Colour);
		EXPECT_EQ(Colour.G, 0.0f);
		EXPECT_EQ(Colour.A, 1.0f);
	}
	// Starting from transparent white shows that the result is not just the input handed back.
	FLinearColor Colour(1, 1, 1, 0);
	EXPECT_EQ(EstimateBorderColor(0, Colour, {}), FLinearColor(0, 0, 0, 1)) << "an empty plate is opaque black";
}

TEST(MatteMath, PlatesMaskOnlyWhereTheBackgroundVisiblyChanged)
{
	struct FCase
	{
		uint8 BorderB;
		bool bMasked;
	};
	// Plate A's background is black; plate B's is a grey of BorderB; a 4 x 4 subject sits in the middle.
	for (const FCase& Case : {FCase{7, false}, FCase{8, true}, FCase{255, true}})
	{
		FPlates Plates = MakePlates(64, [](int32 X, int32 Y) { return X >= 30 && X < 34 && Y >= 30 && Y < 34; });
		for (FColor& Pixel : Plates.B)
		{
			// Only the background is white, so the subject stays equal in both plates while the
			// background difference shrinks to BorderB. The step from 7 to 8 is where the change
			// starts to count.
			if (Pixel == White)
			{
				Pixel = FColor(Case.BorderB, Case.BorderB, Case.BorderB, 255);
			}
		}
		// A stale element, so that the failing case proves the mask is emptied and not merely left
		// alone.
		TArray<uint8> Mask = {7};
		EXPECT_EQ(MaskFromPlates(Plates.A, Plates.B, 64, Mask), Case.bMasked) << (int32)Case.BorderB;
		if (Case.bMasked)
		{
			ASSERT_EQ(Mask.Num(), 64 * 64);
			// Sample (32, 32) lies in the subject, which spans 30 to 33 both ways; 1 marks the
			// subject and 0 the background.
			EXPECT_EQ(Mask[32 * 64 + 32], 1);
			EXPECT_EQ(Mask[0], 0);
		}
		else
		{
			EXPECT_EQ(Mask.Num(), 0) << "a failed mask is empty";
		}
	}
	TArray<uint8> Mask;
	EXPECT_FALSE(MaskFromPlates({Black}, {White}, 64, Mask)) << "short plates";
}

TEST(MatteMath, AlphaCountsTheSubjectSamplesOfEachBlock)
{
	// 2 x 2 blocks (mask twice the output): 1 to 4 samples give 64, 128, 191 and 255.
	TArray<uint8> Mask;
	Mask.SetNumZeroed(8 * 8);
	const int32 Samples[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
	for (int32 Block = 0; Block < 4; ++Block)
	{
		// Block n gets n + 1 samples. Block 2 sets mask elements 4, 5 and 12, three of its four,
		// and 255 * 3 / 4 = 191.25 rounds to 191.
		for (int32 Sample = 0; Sample <= Block; ++Sample)
		{
			Mask[(Samples[Sample][1]) * 8 + Block * 2 + Samples[Sample][0]] = 1;
		}
	}
	TArray<uint8> Stock;
	for (int32 Index = 0; Index < 16; ++Index)
	{
		// Blue carries the pixel's index, so an output pixel tells which stock pixel it was read
		// from.
		Stock.Append({(uint8)Index, 20, 200, 255});
	}
	TArray<FColor> Pixels;
	FZellvaneMatteStats Stats;
	ComposeMattePixels(Mask, 8, Stock.GetData(), 4, 4, 4, Pixels, Stats);
	ASSERT_EQ(Pixels.Num(), 16);
	EXPECT_EQ(Pixels[0].A, 64);
	EXPECT_EQ(Pixels[1].A, 128);
	EXPECT_EQ(Pixels[2].A, 191);
	EXPECT_EQ(Pixels[3].A, 255);
	EXPECT_EQ(Pixels[4], FColor(0, 0, 0, 0)) << "no sample: fully transparent";
	EXPECT_EQ(Pixels[2].B, 2) << "the colour is the stock pixel at the same place";
	// A pixel with at least one sample counts as subject, and only one with all four as solid. The
	// brightest channel is the red 200, so the alpha of 255 is not taken for a channel.
	EXPECT_EQ(Stats.SubjectCount, 4);
	EXPECT_EQ(Stats.SolidCount, 1);
	EXPECT_EQ(Stats.BrightestChannel, 200);

	// One sample per pixel (a mask of the output's size): only 0 and 255.
	TArray<uint8> Single = {1, 0, 0, 1};
	// The temporary stock array lives until the end of this statement, so the pointer into it
	// holds for the call.
	ComposeMattePixels(Single, 2, SolidStock(2, White).GetData(), 2, 2, 2, Pixels, Stats);
	EXPECT_EQ(Pixels[0].A, 255);
	EXPECT_EQ(Pixels[1].A, 0);

	// A stock picture of another size is scaled by nearest neighbour.
	TArray<uint8> Wide;
	for (int32 Index = 0; Index < 8 * 4; ++Index)
	{
		// Blue is the column number in a picture 8 wide and 4 high.
		Wide.Append({(uint8)(Index % 8), 0, 0, 255});
	}
	TArray<uint8> Full;
	Full.Init(1, 8 * 8);
	ComposeMattePixels(Full, 8, Wide.GetData(), 8, 4, 4, Pixels, Stats);
	EXPECT_EQ(Pixels[1].B, 2) << "x = 1 of 4 reads column 8 * 1 / 4 of the stock";
	EXPECT_EQ(Pixels[3].B, 6);
}

TEST(MatteMath, JudgementOfTheCutOutWithItsLogLine)
{
	constexpr int32 Size = 64;
	constexpr int32 Plate = 2 * Size;
	struct FCase
	{
		const TCHAR* Name;
		TFunction<bool(int32, int32)> IsSubject;
		FColor StockColour;
		bool bAccepted;
		// Text the log must hold exactly once, or null for an accepted matte. The figures follow
		// from 64 x 64 = 4096 output pixels: Full is solid in 62 x 62 = 3844 of them, 93.85%, and
		// Speck covers 2 x 2, 0.10%.
		const TCHAR* Line;
	};
	const FCase Cases[] = {
		{TEXT("Square"), [](int32 X, int32 Y) { return X >= 32 && X < 96 && Y >= 32 && Y < 96; }, FColor(200, 120, 40, 255), true, nullptr},
		// Only the border row and column of the plates show the background.
		{TEXT("Full"), [](int32 X, int32 Y) { return X > 0 && Y > 0 && X < Plate - 1 && Y < Plate - 1; }, FColor(200, 120, 40, 255), false,
			TEXT("[thumb] transparent matte rejected for Full (subject 100.00%, solid 93.85%) -> stored thumbnail/class icon fallback")},
		{TEXT("Speck"), [](int32 X, int32 Y) { return X >= 60 && X < 64 && Y >= 60 && Y < 64; }, FColor(200, 120, 40, 255), false,
			TEXT("[thumb] transparent matte rejected for Speck (subject 0.10%, solid 0.10%) -> stored thumbnail/class icon fallback")},
		// Thin lines cover every block of their rows only partly; an 8 x 8 solid patch keeps the solid count at 64.
		{TEXT("Wire"), [](int32 X, int32 Y) { return (X >= 8 && X < 120 && Y >= 8 && Y < 120 && Y % 4 == 1) || (X >= 100 && X < 116 && Y >= 100 && Y < 116); },
			FColor(200, 120, 40, 255), false, TEXT("[thumb] transparent matte rejected for Wire (subject")},
		{TEXT("Dark"), [](int32 X, int32 Y) { return X >= 32 && X < 96 && Y >= 32 && Y < 96; }, FColor(11, 11, 11, 255), false,
			TEXT("[thumb] stock colour is blank inside the subject area for Dark -> stored thumbnail/class icon fallback")},
	};
	for (const FCase& Case : Cases)
	{
		FLogCapture Log;
		TArray<FColor> Pixels;
		FZellvaneMatteStats Stats;
		EXPECT_EQ(RunMatte(MakePlates(Plate, Case.IsSubject), Size, SolidStock(Size, Case.StockColour), Case.Name, Pixels, Stats), Case.bAccepted) << TCHAR_TO_UTF8(Case.Name);
		if (Case.Line)
		{
			EXPECT_EQ(Log.Count(Case.Line), 1) << TCHAR_TO_UTF8(Case.Name);
		}
		else
		{
			EXPECT_EQ(Log.Count(TEXT("[thumb] transparent matte rejected")), 0);
			EXPECT_EQ(Log.Count(TEXT("[thumb] stock colour is blank")), 0);
		}
	}
	FZellvaneMatteStats Wire;
	TArray<FColor> Pixels;
	// Run again to read the statistics; index 3 must stay the Wire case. Its 28 lines touch 56
	// blocks each, 1568, and the patch adds 32 that no line touches, so 64 solid blocks stand
	// against 1600 subject blocks.
	RunMatte(MakePlates(Plate, Cases[3].IsSubject), Size, SolidStock(Size, Cases[3].StockColour), TEXT("Wire"), Pixels, Wire);
	EXPECT_GE(Wire.SolidCount, 64);
	EXPECT_LT(4 * Wire.SolidCount, Wire.SubjectCount) << "mostly partial blocks";
}
