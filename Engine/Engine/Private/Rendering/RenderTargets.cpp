/*
 * Implements render targets as colour arrays in memory, with a canvas that draws into them on the
 * calling thread. A target's settings are turned into a pixel resource by UpdateResource, which
 * refuses sizes and formats it cannot hold. The canvas only queues clears and pixel blocks;
 * Flush_GameThread applies them in order, after which ReadPixels can copy the result out. Reading
 * before the flush therefore shows the earlier contents.
 */
#include "CanvasTypes.h"
#include "Engine/Engine.h"
#include "Engine/TextureRenderTarget2D.h"
#include "RHI.h"
#include "Rendering/SurfaceBlending.h"
#include "TextureResource.h"
#include "Testing/RenderTargetTestHooks.h"
#include "UnrealClient.h"

IMPLEMENT_STANDIN_CLASS(UTextureRenderTarget, "/Script/Engine.TextureRenderTarget")
IMPLEMENT_STANDIN_CLASS(UTextureRenderTarget2D, "/Script/Engine.TextureRenderTarget2D")

DEFINE_LOG_CATEGORY_STATIC(LogRenderTarget, Log, All);

ERHIFeatureLevel::Type GMaxRHIFeatureLevel = ERHIFeatureLevel::SM5;
bool GAreScreenMessagesEnabled = true;

// Empty because drawing here runs directly on the calling thread, so there are no queued render
// commands to wait for.
void FlushRenderingCommands()
{
}

namespace
{
	// Render targets larger than this are refused, as a GPU refuses textures beyond its limit.
	constexpr int32 MaxRenderTargetSide = 16384;

	// Shared by every render target: once set, all ReadPixels calls fail until it is cleared
	// again, so a test that sets it must also reset it.
	bool bReadBackFails = false;
}

void UE::StandIn::Testing::SetRenderTargetReadBackFails(bool bFails)
{
	bReadBackFails = bFails;
}

// Copies a rectangle of the surface row by row. The output is emptied first, so a false result
// leaves no pixels from an earlier read.
bool FRenderTarget::ReadPixels(TArray<FColor>& OutImageData, FReadSurfaceDataFlags InFlags, FIntRect InSrcRect)
{
	OutImageData.Reset();
	if (bReadBackFails)
	{
		UE_LOG(LogRenderTarget, Warning, TEXT("ReadPixels: the surface could not be read back"));
		return false;
	}
	TArray<FColor>* Pixels = GetStandInPixels();
	const FIntPoint Size = GetSizeXY();
	if (!Pixels || Size.X <= 0 || Size.Y <= 0 || Pixels->Num() < Size.X * Size.Y)
	{
		return false;
	}
	// An empty or inverted rectangle means the whole surface.
	if (InSrcRect.Min.X >= InSrcRect.Max.X || InSrcRect.Min.Y >= InSrcRect.Max.Y)
	{
		InSrcRect = FIntRect(0, 0, Size.X, Size.Y);
	}
	// A rectangle that reaches outside is refused and not clipped, so on success the caller gets
	// exactly the size it asked for.
	if (InSrcRect.Min.X < 0 || InSrcRect.Min.Y < 0 || InSrcRect.Max.X > Size.X || InSrcRect.Max.Y > Size.Y)
	{
		UE_LOG(LogRenderTarget, Warning, TEXT("ReadPixels: the rectangle leaves the %dx%d surface"), Size.X, Size.Y);
		return false;
	}
	OutImageData.Reserve((InSrcRect.Max.X - InSrcRect.Min.X) * (InSrcRect.Max.Y - InSrcRect.Min.Y));
	for (int32 Y = InSrcRect.Min.Y; Y < InSrcRect.Max.Y; ++Y)
	{
		// Rows are Size.X apart in memory. On a surface 4 wide, the rectangle from (1,1) to (3,2)
		// starts at 1 * 4 + 1 = 5 and copies two pixels.
		OutImageData.Append(Pixels->GetData() + Y * Size.X + InSrcRect.Min.X, InSrcRect.Max.X - InSrcRect.Min.X);
	}
	return true;
}

void FTextureRenderTargetResource::ClearTo(const FLinearColor& Color, bool bLinear)
{
	// A linear target stores the colour without sRGB encoding; otherwise it is encoded. A value of
	// 0.5 becomes about 128 in the first case and about 188 in the second.
	const FColor Fill = Color.ToFColor(!bLinear);
	for (FColor& Pixel : Pixels)
	{
		Pixel = Fill;
	}
}

void UTextureRenderTarget2D::InitCustomFormat(uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma)
{
	// Limits the value before the cast, so that a huge size does not turn negative. 3,000,000,000
	// becomes 2,147,483,647, which UpdateResource then refuses as too large.
	SizeX = (int32)FMath::Min<uint32>(InSizeX, (uint32)MAX_int32);
	SizeY = (int32)FMath::Min<uint32>(InSizeY, (uint32)MAX_int32);
	OverrideFormat = InOverrideFormat;
	bForceLinearGamma = bInForceLinearGamma;
	UpdateResource();
}

void UTextureRenderTarget2D::InitAutoFormat(uint32 InSizeX, uint32 InSizeY)
{
	// PF_Unknown means no override, so GetFormat falls back to RenderTargetFormat.
	InitCustomFormat(InSizeX, InSizeY, PF_Unknown, false);
}

EPixelFormat UTextureRenderTarget2D::GetFormat() const
{
	if (OverrideFormat != PF_Unknown)
	{
		return OverrideFormat;
	}
	switch (RenderTargetFormat)
	{
	case RTF_RGBA8:
	case RTF_RGBA8_SRGB:
		return PF_B8G8R8A8;
	case RTF_RGBA16f:
		return PF_FloatRGBA;
	default:
		return PF_Unknown;
	}
}

void UTextureRenderTarget2D::UpdateResource()
{
	// Dropped before the checks, so a refused size or format leaves the target without a resource
	// and not with one of the old size. Resource pointers handed out earlier are invalid from here
	// on.
	Resource.Reset();
	if (SizeX <= 0 || SizeY <= 0 || SizeX > MaxRenderTargetSide || SizeY > MaxRenderTargetSide)
	{
		UE_LOG(LogRenderTarget, Warning, TEXT("%s: a render target of %dx%d cannot be made"), *GetName(), SizeX, SizeY);
		return;
	}
	// The pixels are kept as FColor, which is four bytes, so wider formats have nowhere to go.
	if (GetStandInPixelBytes(GetFormat()) != 4)
	{
		UE_LOG(LogRenderTarget, Warning, TEXT("%s: the stand-in renders to 8-bit BGRA targets only (format %d)"), *GetName(), (int32)GetFormat());
		return;
	}
	Resource = MakeUnique<FTextureRenderTarget2DResource>(SizeX, SizeY);
}

// Makes the resource only if there is none; an existing one keeps its size and contents unless a
// clear is asked for. After changing the size, call UpdateResource to rebuild it.
void UTextureRenderTarget2D::UpdateResourceImmediate(bool bClearRenderTarget)
{
	if (!Resource.IsValid())
	{
		UpdateResource();
	}
	if (Resource.IsValid() && bClearRenderTarget)
	{
		Resource->ClearTo(ClearColor, bForceLinearGamma);
	}
}

FTextureRenderTargetResource* UTextureRenderTarget2D::GameThread_GetRenderTargetResource()
{
	// The target keeps ownership. The result is null before a successful UpdateResource and after
	// a refused one.
	return Resource.Get();
}

FCanvas::FCanvas(FRenderTarget* InRenderTarget, FHitProxyConsumer*, const FGameTime& InTime, ERHIFeatureLevel::Type InFeatureLevel, float InDPIScale)
	: RenderTarget(InRenderTarget), Time(InTime), FeatureLevel(InFeatureLevel), DPIScale(InDPIScale)
{
}

FCanvas::FCanvas(FRenderTarget* InRenderTarget, FHitProxyConsumer*, UWorld*, ERHIFeatureLevel::Type InFeatureLevel, ECanvasDrawMode, float InDPIScale)
	: RenderTarget(InRenderTarget), Time(FGameTime::GetTimeSinceAppStart()), FeatureLevel(InFeatureLevel), DPIScale(InDPIScale)
{
}

// Does not flush: items still queued when the canvas goes away are never drawn.
FCanvas::~FCanvas() = default;

// Queued like any other item, so it covers what was drawn before it and not what is drawn after
// it.
void FCanvas::Clear(const FLinearColor& Color)
{
	FItem Item;
	Item.bClear = true;
	Item.ClearColor = Color;
	Items.Add(MoveTemp(Item));
}

void FCanvas::DrawStandInPixels(int32 X, int32 Y, int32 Width, int32 Height, TArray<FColor> Pixels)
{
	// Extra pixels are allowed and ignored; too few would make DrawItem read past the array. The
	// position is not checked here because DrawItem clips, so negative coordinates are fine.
	if (Width <= 0 || Height <= 0 || Pixels.Num() < Width * Height)
	{
		return;
	}
	FItem Item;
	Item.X = X;
	Item.Y = Y;
	Item.Width = Width;
	Item.Height = Height;
	Item.Pixels = MoveTemp(Pixels);
	Items.Add(MoveTemp(Item));
}

// Applies one queued item. The caller must have made sure that Target holds at least Size.X *
// Size.Y pixels.
void FCanvas::DrawItem(const FItem& Item, TArray<FColor>& Target, const FIntPoint& Size) const
{
	if (Item.bClear)
	{
		const FColor Fill = Item.ClearColor.ToFColor(true);
		for (FColor& Pixel : Target)
		{
			Pixel = Fill;
		}
		return;
	}
	for (int32 Row = 0; Row < Item.Height; ++Row)
	{
		const int32 Y = Item.Y + Row;
		// A row above or below the surface fails this condition at once and is skipped whole.
		for (int32 Column = 0; Y >= 0 && Y < Size.Y && Column < Item.Width; ++Column)
		{
			const int32 X = Item.X + Column;
			// Clips column by column: an item at X = -2 with width 5 draws only its columns 2 to
			// 4, onto surface columns 0 to 2.
			if (X >= 0 && X < Size.X)
			{
				FColor& Under = Target[Y * Size.X + X];
				// Blends with what is already there, so the result depends on the order of the
				// items.
				Under = UE::StandIn::BlendOver(Item.Pixels[Row * Item.Width + Column], Under);
			}
		}
	}
}

void FCanvas::Flush_GameThread(bool)
{
	TArray<FColor>* Target = RenderTarget ? RenderTarget->GetStandInPixels() : nullptr;
	const FIntPoint Size = RenderTarget ? RenderTarget->GetSizeXY() : FIntPoint(0, 0);
	// A missing target, or one with too few pixels for its size, draws nothing.
	if (Target && Target->Num() >= Size.X * Size.Y)
	{
		for (const FItem& Item : Items)
		{
			DrawItem(Item, *Target, Size);
		}
	}
	// The queue is emptied even when nothing could be drawn, so a second flush does not repeat
	// items.
	Items.Reset();
}
