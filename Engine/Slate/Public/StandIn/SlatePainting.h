#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"
#include "Layout/SlateRect.h"

class SWidget;
class SWindow;

// Headless painting: any widget or window drawn into an RGBA picture with Cairo and Pango, as the engine's
// renderer would draw it on screen. These are the stand-in's own calls behind captures, screenshots and the
// windowed host; they need no Slate application (a widget is laid out for the size it is given).
namespace UE::StandIn::Slate
{
	// Paints the widget in an area of Size Slate units at the scale; the picture is Size * Scale pixels.
	bool PaintWidgetToPixels(const TSharedRef<SWidget>& Widget, const FVector2D& Size, TArray<FColor>& OutPixels, float Scale = 1.0f,
		const FLinearColor& ClearColor = FLinearColor::Transparent);
	bool PaintWidgetToPng(const TSharedRef<SWidget>& Widget, const FVector2D& Size, const FString& PngPath, FString& OutError, float Scale = 1.0f);
	// Paints a window at its own size (title bar included).
	bool PaintWindowToPixels(const TSharedRef<SWindow>& Window, TArray<FColor>& OutPixels, int32& OutWidth, int32& OutHeight);
	bool PaintWindowToPng(const TSharedRef<SWindow>& Window, const FString& PngPath, FString& OutError);
	// Paints an area of the desktop with every visible window of the application in stacking order (menus,
	// dialogs and the tool tip included), as a screen would show it.
	bool PaintDesktopToPng(const FSlateRect& Area, const FString& PngPath, FString& OutError);

	// Makes an in-memory picture (a decoded thumbnail) drawable by image brushes whose resource name is the
	// given name; rows from the top, sRGB colours with straight alpha.
	void RegisterBrushImage(const FName& ResourceName, int32 Width, int32 Height, const TArray<FColor>& Pixels);
	void UnregisterBrushImage(const FName& ResourceName);
}
