#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

class FCanvas;
class FRenderTarget;

// Draws thumbnails of the objects of one kind. The engine draws into a canvas on the GPU; the stand-in renders
// on the CPU into plain pixels (8-bit BGRA, sRGB, straight alpha, rows top to bottom) with a transparent
// background, which ThumbnailTools::RenderThumbnail hands on as the thumbnail's picture.
class UThumbnailRenderer : public UObject
{
	DECLARE_STANDIN_CLASS(UThumbnailRenderer, UObject)

public:
	virtual bool CanVisualizeAsset(UObject* Object) { return Object != nullptr; }
	virtual void GetThumbnailSize(UObject* Object, float Zoom, uint32& OutWidth, uint32& OutHeight) const;
	// Renders Object at Width x Height into OutPixels (Width * Height entries); false (OutPixels empty) when it
	// has nothing to show.
	virtual bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) { return false; }
	// Draws Object into (X, Y, Width, Height) of the canvas, as the engine's renderers draw a thumbnail; the canvas
	// shows it once flushed. Nothing is drawn when the renderer has nothing to show (logged).
	virtual void Draw(UObject* Object, int32 X, int32 Y, uint32 Width, uint32 Height, FRenderTarget* Viewport, FCanvas* Canvas,
		bool bAdditionalViewFamily);

protected:
	// Objects of engine-saved packages carry no geometry or pixels here: they show the thumbnail stored with them
	// in their package, scaled to the requested size. False when the package has none.
	static bool RenderStoredThumbnail(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels);
};
