#pragma once

#include "CoreMinimal.h"
#include "Math/IntPoint.h"
#include "RHI.h"

class FCanvas;
class FViewport;
class UWorld;

// A surface that can be rendered to and read back. The stand-in's surfaces are CPU pixel buffers (8-bit BGRA,
// sRGB, straight alpha, rows from the top).
class FRenderTarget
{
public:
	virtual ~FRenderTarget() = default;
	virtual FIntPoint GetSizeXY() const = 0;
	// The surface's pixels inside InSrcRect (the whole surface when the rectangle is empty); false when the rectangle
	// leaves the surface or the surface has no pixels.
	bool ReadPixels(TArray<FColor>& OutImageData, FReadSurfaceDataFlags InFlags = FReadSurfaceDataFlags(RCM_UNorm, CubeFace_MAX),
		FIntRect InSrcRect = FIntRect(0, 0, 0, 0));

	// The stand-in's pixels of the surface, what the GPU would hold (Width * Height entries).
	virtual TArray<FColor>* GetStandInPixels() { return nullptr; }
};

// What a viewport shows and how it reacts: the viewport asks its client to draw into it.
class FViewportClient
{
public:
	virtual ~FViewportClient() = default;
	virtual UWorld* GetWorld() const { return nullptr; }
	// Renders the client's view into the viewport. The stand-in renders on the CPU into the viewport's pixels
	// (GetRenderTargetPixels) and draws no canvas, so Canvas may be null.
	virtual void Draw(FViewport* Viewport, FCanvas* Canvas) {}
	virtual void RedrawRequested(FViewport* Viewport);
	// The pointer entered, moved over or left the viewport (pixels of the viewport), and the viewport got focus.
	virtual void MouseEnter(FViewport* Viewport, int32 X, int32 Y) {}
	virtual void MouseMove(FViewport* Viewport, int32 X, int32 Y) {}
	virtual void MouseLeave(FViewport* Viewport) {}
	virtual void ReceivedFocus(FViewport* Viewport) {}
};

// A rectangle of pixels that a client draws into, with the mouse position over it.
class FViewport : public FRenderTarget
{
public:
	explicit FViewport(FViewportClient* InViewportClient) : ViewportClient(InViewportClient) {}

	FIntPoint GetSizeXY() const override { return SizeXY; }
	// The mouse position in the viewport's pixels, as last seen over it.
	virtual int32 GetMouseX() const { return MousePosition.X; }
	virtual int32 GetMouseY() const { return MousePosition.Y; }
	virtual void GetMousePos(FIntPoint& MousePos, const bool bLocalPosition = true) { MousePos = MousePosition; }
	FViewportClient* GetClient() const { return ViewportClient; }

	// Asks for a new picture at the next draw.
	void Invalidate() { bInvalidated = true; }
	void InvalidateDisplay() { bInvalidated = true; }
	bool IsInvalidated() const { return bInvalidated; }
	// Lets the client draw when the picture was invalidated or the client's view changed.
	virtual void Draw(bool bShouldPresent = true);

	// The stand-in's render target: SizeXY pixels, rows from the top, sRGB, opaque.
	const TArray<FColor>& GetRenderTargetPixels() const { return Pixels; }
	TArray<FColor>& GetRenderTargetPixels() { return Pixels; }
	TArray<FColor>* GetStandInPixels() override { return &Pixels; }
	// Counts the pictures the client drew (a new one is presented only when this changes).
	uint64 GetRenderedFrameCount() const { return RenderedFrames; }
	void NoteFrameRendered() { ++RenderedFrames; bInvalidated = false; }

protected:
	void SetSizeXY(const FIntPoint& InSize);

	FViewportClient* ViewportClient = nullptr;
	FIntPoint SizeXY = FIntPoint(0, 0);
	FIntPoint MousePosition = FIntPoint(-1, -1);
	TArray<FColor> Pixels;
	uint64 RenderedFrames = 0;
	bool bInvalidated = true;
};

// A screenshot of the editor asked for now and written at the end of the next frame: the window's content when the
// host shows a window, else the main window painted off screen. The stand-in's scene is drawn inside the editor's UI,
// so a request without UI writes the same picture (and says so in the log).
class FScreenshotRequest
{
public:
	// An empty file name means "ScreenShot" in FPaths::ScreenShotDir(); ".png" is added when the name has no
	// extension; with the suffix the first free "<name>NNNNN.png" is taken. HDR pictures are not written here.
	static void RequestScreenshot(bool bInShowUI);
	static void RequestScreenshot(const FString& InFilename, bool bInShowUI, bool bAddFilenameSuffix, bool bHDRScreenshot = false);
	static void Reset();
	static bool IsScreenshotRequested() { return bIsScreenshotRequested; }
	static const FString& GetFilename() { return Filename; }
	static bool ShouldShowUI() { return bShowUI; }

private:
	static bool bIsScreenshotRequested;
	static bool bShowUI;
	static FString Filename;
};

