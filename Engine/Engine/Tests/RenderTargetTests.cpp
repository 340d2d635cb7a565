/*
 * Follows pixels into render targets through a canvas, and from a texture's mip data through a
 * brush to a painted widget. Canvas work is queued until the flush, and a texture's bytes reach
 * the painter after UpdateResource, so the tests look both before and after that step. Brushes add
 * a lifetime rule: a released one stays pending across frames. MakeTarget supplies the cleared
 * targets.
 */
#include "CanvasTypes.h"
#include "Engine/Engine.h"
#include "Engine/Texture2D.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Materials/Material.h"
#include "Misc/FrameLoop.h"
#include "Slate/DeferredCleanupSlateBrush.h"
#include "StandIn/SlatePainting.h"
#include "StandIn/SlateTextureResources.h"
#include "Testing/StandInTestAssetFactory.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBox.h"

#include <gtest/gtest.h>

namespace
{
	UTextureRenderTarget2D* MakeTarget(int32 Edge, const FLinearColor& Clear)
	{
		UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(GetTransientPackage(), NAME_None, RF_Transient);
		Target->RenderTargetFormat = RTF_RGBA8;
		// Set before the resource update, whose true argument asks for a clear: this colour is
		// what the first read back returns.
		Target->ClearColor = Clear;
		Target->InitCustomFormat((uint32)Edge, (uint32)Edge, PF_B8G8R8A8, false);
		Target->UpdateResourceImmediate(true);
		return Target;
	}
}

TEST(RenderTargets, ClearReadBackAndRefusedFormats)
{
	UTextureRenderTarget2D* Target = MakeTarget(8, FLinearColor(1.0f, 0.0f, 0.0f, 1.0f));
	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	ASSERT_NE(Resource, nullptr);
	EXPECT_EQ(Resource->GetSizeXY(), FIntPoint(8, 8));
	TArray<FColor> Pixels;
	ASSERT_TRUE(Resource->ReadPixels(Pixels));
	ASSERT_EQ(Pixels.Num(), 64);
	EXPECT_EQ(Pixels[10], FColor(255, 0, 0, 255));
	// The maximum corner is exclusive: columns 2 to 3 and rows 2 to 4 give 2 * 3 = 6 pixels.
	ASSERT_TRUE(Resource->ReadPixels(Pixels, FReadSurfaceDataFlags(), FIntRect(2, 2, 4, 5)));
	EXPECT_EQ(Pixels.Num(), 6);
	// The target ends at 8, so 9 is one too far; the read fails rather than being clipped.
	EXPECT_FALSE(Resource->ReadPixels(Pixels, FReadSurfaceDataFlags(), FIntRect(4, 4, 9, 9))) << "a rectangle past the edge";

	UTextureRenderTarget2D* Float = NewObject<UTextureRenderTarget2D>(GetTransientPackage(), NAME_None, RF_Transient);
	Float->InitAutoFormat(8, 8);
	EXPECT_EQ(Float->GameThread_GetRenderTargetResource(), nullptr) << "16-bit float targets are not held on the CPU";
	UTextureRenderTarget2D* Empty = NewObject<UTextureRenderTarget2D>(GetTransientPackage(), NAME_None, RF_Transient);
	Empty->InitCustomFormat(0, 8, PF_B8G8R8A8, false);
	EXPECT_EQ(Empty->GameThread_GetRenderTargetResource(), nullptr);
	EXPECT_TRUE(GAreScreenMessagesEnabled);
}

TEST(RenderTargets, CanvasDrawsItsBatchWhenFlushed)
{
	UTextureRenderTarget2D* Target = MakeTarget(4, FLinearColor(0.0f, 1.0f, 0.0f, 1.0f));
	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	FCanvas Canvas(Resource, nullptr, FGameTime::GetTimeSinceAppStart(), GMaxRHIFeatureLevel, 1.0f);
	Canvas.Clear(FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
	TArray<FColor> Tile;
	Tile.Init(FColor(0, 0, 255, 255), 4);
	// Row by row, index 3 is the tile's lower right pixel and lands at (2, 2). It is white with
	// alpha 0, so a plain copy would show up there as white colour channels.
	Tile[3] = FColor(255, 255, 255, 0);
	Canvas.DrawStandInPixels(1, 1, 2, 2, Tile);
	TArray<FColor> Pixels;
	ASSERT_TRUE(Resource->ReadPixels(Pixels));
	// Still the green that MakeTarget cleared to; both the transparent clear and the tile wait in
	// the canvas.
	EXPECT_EQ(Pixels[0], FColor(0, 255, 0, 255)) << "nothing is drawn before the flush";
	Canvas.Flush_GameThread();
	EXPECT_EQ(Canvas.GetPendingItemCount(), 0);
	ASSERT_TRUE(Resource->ReadPixels(Pixels));
	EXPECT_EQ(Pixels[0], FColor(0, 0, 0, 0)) << "cleared";
	EXPECT_EQ(Pixels[1 * 4 + 1], FColor(0, 0, 255, 255));
	EXPECT_EQ(Pixels[2 * 4 + 2], FColor(0, 0, 0, 0)) << "a clear pixel of the tile leaves the target as it was";
}

TEST(RenderTargets, ThumbnailRendererDrawsOntoACanvas)
{
	UObject* Material = NewObject<UMaterial>(GetTransientPackage(), FName(TEXT("M_Canvas")), RF_Transient);
	ASSERT_NE(Material, nullptr);
	FThumbnailRenderingInfo* Info = UThumbnailManager::Get().GetRenderingInfo(Material);
	ASSERT_TRUE(Info && Info->Renderer);
	UTextureRenderTarget2D* Target = MakeTarget(64, FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
	FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
	FCanvas Canvas(Resource, nullptr, FGameTime::GetTimeSinceAppStart(), GMaxRHIFeatureLevel);
	Canvas.Clear(FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
	Info->Renderer->Draw(Material, 0, 0, 64, 64, Resource, &Canvas, false);
	Canvas.Flush_GameThread();
	TArray<FColor> Canvased;
	ASSERT_TRUE(Resource->ReadPixels(Canvased));
	TArray<FColor> Direct;
	ASSERT_TRUE(Info->Renderer->RenderPixels(Material, 64, 64, Direct));
	EXPECT_EQ(Canvased, Direct) << "over a transparent clear, the canvas shows exactly the renderer's picture";
	// Corner and centre together show that the picture has both background and subject, so two
	// empty pictures cannot pass as equal.
	EXPECT_EQ(Canvased[0].A, 0);
	EXPECT_EQ(Canvased[32 * 64 + 32].A, 255);
}

TEST(TransientTextures, MipBulkDataLocksAndReachesTheRenderer)
{
	EXPECT_EQ(UTexture2D::CreateTransient(0, 4), nullptr);
	EXPECT_EQ(UTexture2D::CreateTransient(4, 4, PF_FloatRGBA), nullptr) << "a format the stand-in cannot hold";
	UTexture2D* Texture = UTexture2D::CreateTransient(2, 2, PF_B8G8R8A8);
	ASSERT_NE(Texture, nullptr);
	FTexturePlatformData* Data = Texture->GetPlatformData();
	ASSERT_NE(Data, nullptr);
	ASSERT_EQ(Data->Mips.Num(), 1);
	FByteBulkData& Bulk = Data->Mips[0].BulkData;
	EXPECT_EQ(Bulk.GetBulkDataSize(), 16);
	uint8* Bytes = static_cast<uint8*>(Bulk.Lock(LOCK_READ_WRITE));
	ASSERT_NE(Bytes, nullptr);
	// The refused second lock leaves the first one valid: Bytes is still written below.
	EXPECT_EQ(Bulk.Lock(LOCK_READ_WRITE), nullptr) << "locked twice";
	const uint8 Pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
	FMemory::Memcpy(Bytes, Pixels, 16);
	Bulk.Unlock();
	// Bytes 8 to 11 are the third pixel, 0, 0, 255, 255 in BGRA order, so offset 8 is blue and
	// offset 10 is red.
	EXPECT_EQ(Texture->GetPixels()[8], 0);
	EXPECT_EQ(Texture->GetPixels()[10], 255) << "the texture's pixels are its mip";
	// Unlocking alone does not hand the pixels to the renderer; UpdateResource does.
	EXPECT_FALSE(UE::StandIn::Slate::HasTextureResource(Texture));
	Texture->UpdateResource();
	EXPECT_TRUE(UE::StandIn::Slate::HasTextureResource(Texture));
	EXPECT_EQ(Texture->GetSurfaceWidth(), 2.0f);
}

TEST(TransientTextures, BrushOfATexturePaintsItsResource)
{
	UTexture2D* Texture = UTexture2D::CreateTransient(2, 1);
	uint8* Bytes = static_cast<uint8*>(Texture->GetPlatformData()->Mips[0].BulkData.Lock(LOCK_READ_WRITE));
	const uint8 Pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
	FMemory::Memcpy(Bytes, Pixels, 8);
	Texture->GetPlatformData()->Mips[0].BulkData.Unlock();
	const TSharedRef<FDeferredCleanupSlateBrush> Brush = FDeferredCleanupSlateBrush::CreateBrush(Texture, FVector2D(20.0, 10.0));
	EXPECT_EQ(Brush->GetSlateBrush()->GetResourceObject(), Texture);
	EXPECT_TRUE(Brush->GetSlateBrush()->HasUObject());
	EXPECT_EQ(Brush->GetSlateBrush()->GetResourceName(), Texture->GetFName()) << "named by its object";
	const TSharedRef<SWidget> Image = SNew(SBox).WidthOverride(40.0f).HeightOverride(20.0f)[SNew(SImage).Image(Brush->GetSlateBrush())];
	TArray<FColor> Painted;
	// Painting succeeds without a resource and leaves the image transparent. The index below, 402,
	// is row 10, column 2.
	ASSERT_TRUE(UE::StandIn::Slate::PaintWidgetToPixels(Image, FVector2D(40.0, 20.0), Painted));
	EXPECT_EQ(Painted[10 * 40 + 2].A, 0) << "nothing before the resource is updated";
	Texture->UpdateResource();
	// The same widget is painted again unchanged, so the new pixels must be found through the
	// brush at paint time.
	ASSERT_TRUE(UE::StandIn::Slate::PaintWidgetToPixels(Image, FVector2D(40.0, 20.0), Painted));
	// Two texels stretched over 40 columns cover 20 each, so column 2 falls in the first and
	// column 37 in the second. Both samples stay away from the middle, where filtering could mix
	// the colours.
	EXPECT_EQ(Painted[10 * 40 + 2], FColor(0, 0, 255, 255)) << "left half: the first pixel (BGRA blue)";
	EXPECT_EQ(Painted[10 * 40 + 37], FColor(255, 0, 0, 255)) << "right half: the second pixel";
	EXPECT_EQ(FDeferredCleanupSlateBrush::CreateBrush(Texture)->GetSlateBrush()->ImageSize, FVector2D(2.0, 1.0)) << "the texture's size";
}

TEST(TransientTextures, ReleasedBrushesOutliveTheFrameInProgress)
{
	// Brushes that earlier tests of this process released go with their frames first.
	UE::StandIn::RunFrame(0.016f);
	// A released brush needs two frames to go, so a single one would not be enough to start from
	// zero.
	UE::StandIn::RunFrame(0.016f);
	ASSERT_EQ(FDeferredCleanupSlateBrush::GetPendingCleanupCount(), 0);
	UTexture2D* Texture = UTexture2D::CreateTransient(2, 2);
	TSharedPtr<FDeferredCleanupSlateBrush> Brush = FDeferredCleanupSlateBrush::CreateBrush(Texture, FVector2D(8.0, 8.0));
	UE::StandIn::RunFrame(0.016f);
	// Drops the last reference here, but the brush only becomes pending, as a frame in progress
	// may still draw with it.
	Brush.Reset();
	EXPECT_EQ(FDeferredCleanupSlateBrush::GetPendingCleanupCount(), 1);
	UE::StandIn::RunFrame(0.016f);
	EXPECT_EQ(FDeferredCleanupSlateBrush::GetPendingCleanupCount(), 1) << "kept through one whole frame";
	UE::StandIn::RunFrame(0.016f);
	EXPECT_EQ(FDeferredCleanupSlateBrush::GetPendingCleanupCount(), 0);
}
