/*
 * Draws small widgets into render targets and reads the pixels back, to pin down orientation,
 * scaling, clearing and the reporting of failures. The usual order is to create a target, draw a
 * widget into it and read through its resource. Most drawings use one red-over-blue widget, whose
 * halves make a flipped or wrongly scaled picture visible at a few sampled pixels.
 */
#include "Engine/TextureRenderTarget2D.h"
#include "RHI.h"
#include "Slate/WidgetRenderer.h"
#include "Testing/RenderTargetTestHooks.h"
#include "TextureResource.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"

#include <gtest/gtest.h>

namespace
{
	// A red band over a blue band, each half the height: shows which way up the read-back rows are.
	TSharedRef<SWidget> MakeRedOverBlue(float Width, float Height)
	{
		// Equal fill weights share the height evenly, so the colour changes exactly halfway down.
		return SNew(SVerticalBox)
			+ SVerticalBox::Slot().FillHeight(1.0f)[SNew(SColorBlock).Color(FLinearColor(1.0f, 0.0f, 0.0f, 1.0f)).Size(FVector2D(Width, Height / 2))]
			+ SVerticalBox::Slot().FillHeight(1.0f)[SNew(SColorBlock).Color(FLinearColor(0.0f, 0.0f, 1.0f, 1.0f)).Size(FVector2D(Width, Height / 2))];
	}

	// Switches the simulated failures off when the test's scope ends, even if an ASSERT returns
	// early; otherwise they would carry over into later tests.
	struct FRenderTargetHooksReset
	{
		~FRenderTargetHooksReset()
		{
			UE::StandIn::Testing::SetRenderTargetCreationFails(false);
			UE::StandIn::Testing::SetRenderTargetReadBackFails(false);
		}
	};
}

TEST(WidgetRenderer, DrawsOffScreenAndReadsBackTopRowFirst)
{
	FWidgetRenderer Renderer(true, true);
	UTextureRenderTarget2D* Target = FWidgetRenderer::CreateTargetFor(FVector2D(30.0, 20.0), TF_Bilinear, true);
	ASSERT_NE(Target, nullptr);
	EXPECT_EQ(Target->SizeX, 30);
	EXPECT_EQ(Target->SizeY, 20);
	EXPECT_EQ(Target->Filter, TF_Bilinear);
	Renderer.DrawWidget(Target, MakeRedOverBlue(30.0f, 20.0f), 1.0f, FVector2D(30.0, 20.0), 1.0f, false);
	// Waits for the queued drawing to finish before the pixels are read.
	FlushRenderingCommands();
	TArray<FColor> Pixels;
	ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels, FReadSurfaceDataFlags()));
	ASSERT_EQ(Pixels.Num(), 600);
	// At 20 rows, red fills rows 0 to 9 and blue rows 10 to 19; rows 2 and 17 stay well away from
	// the border between them.
	EXPECT_EQ(Pixels[2 * 30 + 15], FColor(255, 0, 0, 255)) << "the top row is read back first";
	EXPECT_EQ(Pixels[17 * 30 + 15], FColor(0, 0, 255, 255));
}

TEST(WidgetRenderer, ClearingOrKeepingTheTargetAndScaling)
{
	UTextureRenderTarget2D* Target = FWidgetRenderer::CreateTargetFor(FVector2D(20.0, 20.0), TF_Nearest, false);
	ASSERT_NE(Target, nullptr);
	FWidgetRenderer Renderer(false, true);
	Renderer.DrawWidget(Target, MakeRedOverBlue(20.0f, 20.0f), 1.0f, FVector2D(20.0, 20.0), 0.0f);
	// A half-size drawing at scale 1 over the kept picture leaves the rest of the surface as it was.
	FWidgetRenderer Keeping(false, false);
	// The green block covers columns and rows 0 to 9. The samples then look inside it, to its
	// right and below it, where the first drawing must survive.
	Keeping.DrawWidget(Target, SNew(SColorBlock).Color(FLinearColor(0.0f, 1.0f, 0.0f, 1.0f)).Size(FVector2D(10.0, 10.0)), 1.0f, FVector2D(10.0, 10.0), 0.0f);
	TArray<FColor> Pixels;
	ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
	EXPECT_EQ(Pixels[5 * 20 + 5], FColor(0, 255, 0, 255));
	EXPECT_EQ(Pixels[5 * 20 + 15], FColor(255, 0, 0, 255)) << "kept beside the new drawing";
	EXPECT_EQ(Pixels[15 * 20 + 5], FColor(0, 0, 255, 255));

	// Clearing drops what the earlier drawing left; scale 2 fills the target with a 10x10 layout.
	FWidgetRenderer Clearing(false, true);
	// A 10x10 layout at scale 2 covers the 20x20 target, so the earlier green pixel at column 5,
	// row 5 must be red again.
	Clearing.DrawWidget(Target, MakeRedOverBlue(10.0f, 10.0f), 2.0f, FVector2D(10.0, 10.0), 0.0f);
	ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
	EXPECT_EQ(Pixels[5 * 20 + 5], FColor(255, 0, 0, 255));
	EXPECT_EQ(Pixels[15 * 20 + 15], FColor(0, 0, 255, 255));
}

TEST(WidgetRenderer, FailuresAreReportedNotHidden)
{
	FRenderTargetHooksReset Reset;
	EXPECT_EQ(FWidgetRenderer::CreateTargetFor(FVector2D(0.0, 10.0), TF_Bilinear, true), nullptr) << "an empty area";
	UE::StandIn::Testing::SetRenderTargetCreationFails(true);
	EXPECT_EQ(FWidgetRenderer::CreateTargetFor(FVector2D(10.0, 10.0), TF_Bilinear, true), nullptr);
	UE::StandIn::Testing::SetRenderTargetCreationFails(false);

	UTextureRenderTarget2D* Target = FWidgetRenderer::CreateTargetFor(FVector2D(10.0, 10.0), TF_Bilinear, true);
	ASSERT_NE(Target, nullptr);
	// The drawing is done before read-back is made to fail, so the failure below belongs to the
	// reading alone.
	FWidgetRenderer(true, true).DrawWidget(Target, MakeRedOverBlue(10.0f, 10.0f), 1.0f, FVector2D(10.0, 10.0), 0.0f);
	UE::StandIn::Testing::SetRenderTargetReadBackFails(true);
	TArray<FColor> Pixels;
	EXPECT_FALSE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
	// A failed read must not hand out pixels that could pass for a picture.
	EXPECT_EQ(Pixels.Num(), 0);
}
