#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

class SWidget;

// Off-screen captures of the module's own widgets (one tile, a tile view, the whole panel) into image files, so
// that their pixels can be measured. The console commands only schedule the render; the renderers build fresh
// widgets of their own and never touch the docked panel.
namespace ZellvaneTileCapture
{
	OXTARRA_API void HandleCaptureTile(const TArray<FString>& Words);
	OXTARRA_API void HandleCaptureTileView(const TArray<FString>& Words);
	OXTARRA_API void HandleCapturePanel(const TArray<FString>& Words);

	OXTARRA_API void RenderTileToPng(const FString& NameFragment, const FString& OutputPath, float ThumbnailSize);
	OXTARRA_API void RenderTileViewToPng(const FString& OutputPath, float ThumbnailSize, int32 ItemCount);
	OXTARRA_API void RenderPanelToPng(const FString& OutputPath, float Width, float Height, const FString& SelectFragment);

	// A relative path is taken from the project folder; the result is absolute.
	OXTARRA_API FString ResolveOutputPath(const FString& Path);

	enum class ECaptureResult : uint8
	{
		Written,
		NoRenderTarget,
		ReadBackFailed,
		WriteFailed,
	};

	// Decodes the library thumbnails of at most MaxCount of the entries now: a capture draws once and no later
	// frame repaints it, so pictures still decoding in the background would show as placeholders.
	OXTARRA_API void LoadThumbnailsNow(const TArray<FZellvaneEntryPtr>& Entries, int32 MaxCount);
	// More tiles than a panel capture shows at the smallest tile size.
	constexpr int32 MaxPanelCaptureThumbnails = 256;

	// Draws the widget once at scale 1 into a Width x Height target and writes the encoded picture, rows in the
	// order they are read back (top first) and fully opaque.
	OXTARRA_API ECaptureResult CaptureWidgetToFile(const TSharedRef<SWidget>& Widget, int32 Width, int32 Height, const FString& FullPath);
}
