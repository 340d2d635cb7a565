/*
 * Paints single widgets, windows or the whole desktop off screen through an FCairoPainter, ending
 * in pixels, a PNG file or a recording. Each path runs SlatePrepass before painting, because
 * arranging children relies on the desired sizes it caches. Widgets are painted from a zero
 * origin, while windows keep their screen position and need the painter's origin set beforehand to
 * bring them into the bitmap.
 */
#include "StandIn/SlatePainting.h"
#include "Widgets/SWidget.h"
#include "Widgets/SWindow.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformTime.h"
#include "CairoPainter.h"

#include <cmath>

namespace UE::StandIn::Slate
{
	namespace
	{
		void PaintInto(FCairoPainter& Painter, const TSharedRef<SWidget>& Widget, const FGeometry& Geometry, const TSharedPtr<SWindow>& Window)
		{
			FSlateWindowElementList Elements(Painter, Window);
			// Falls back to the platform clock so that a widget can be painted with no application
			// running.
			const double Now = FSlateApplication::IsInitialized() ? FSlateApplication::Get().GetCurrentTime() : FPlatformTime::Seconds();
			FPaintArgs Args(nullptr, Now, 0.0f);
			Widget->Paint(Args, Geometry, Geometry.GetLayoutBoundingRect(), Elements, 0, FWidgetStyle(), true);
		}

		float AppScale()
		{
			return FSlateApplication::IsInitialized() ? FSlateApplication::Get().GetApplicationScale() : 1.0f;
		}
	}

	bool PaintWidgetToPixels(const TSharedRef<SWidget>& Widget, const FVector2D& Size, TArray<FColor>& OutPixels, float Scale, const FLinearColor& ClearColor)
	{
		// Size is in unscaled units: 100.4 x 50 at scale 1.5 gives 151 x 75 pixels. The check
		// follows the rounding, so 0.3 at scale 1 counts as empty.
		const int32 Width = (int32)std::lround(Size.X * Scale), Height = (int32)std::lround(Size.Y * Scale);
		if (Width <= 0 || Height <= 0)
		{
			return false;
		}
		FCairoPainter Painter(Width, Height, ClearColor);
		Widget->SlatePrepass(Scale);
		PaintInto(Painter, Widget, FGeometry::MakeRoot(Size, Scale), nullptr);
		Painter.ReadPixels(OutPixels);
		return true;
	}

	bool PaintWidgetToPng(const TSharedRef<SWidget>& Widget, const FVector2D& Size, const FString& PngPath, FString& OutError, float Scale)
	{
		const int32 Width = (int32)std::lround(Size.X * Scale), Height = (int32)std::lround(Size.Y * Scale);
		if (Width <= 0 || Height <= 0)
		{
			OutError = TEXT("the widget has no area to paint");
			return false;
		}
		FCairoPainter Painter(Width, Height, FLinearColor::Transparent);
		Widget->SlatePrepass(Scale);
		PaintInto(Painter, Widget, FGeometry::MakeRoot(Size, Scale), nullptr);
		return Painter.WritePng(PngPath, OutError);
	}

	static void PaintWindow(FCairoPainter& Painter, const TSharedRef<SWindow>& Window)
	{
		const float Scale = AppScale();
		Window->SlatePrepass(Scale);
		// The window's size is already in screen pixels, so it is divided by the scale to get
		// local units: 1200 pixels at scale 1.5 are 800 units. The position stays in screen space.
		PaintInto(Painter, Window, FGeometry::MakeRoot(Window->GetSizeInScreen() / Scale, Scale, Window->GetPositionInScreen()), Window);
	}

	bool PaintWindowToPixels(const TSharedRef<SWindow>& Window, TArray<FColor>& OutPixels, int32& OutWidth, int32& OutHeight)
	{
		// Laid out before the size is read, so that any resize caused by layout is reflected in
		// the bitmap. The outputs are written even when the result is false.
		Window->SlatePrepass(AppScale());
		const FVector2D Size = Window->GetSizeInScreen();
		OutWidth = (int32)std::lround(Size.X);
		OutHeight = (int32)std::lround(Size.Y);
		if (OutWidth <= 0 || OutHeight <= 0)
		{
			return false;
		}
		FCairoPainter Painter(OutWidth, OutHeight, FLinearColor::Transparent);
		Painter.SetOrigin(Window->GetPositionInScreen());
		PaintWindow(Painter, Window);
		Painter.ReadPixels(OutPixels);
		return true;
	}

	bool PaintWindowToPng(const TSharedRef<SWindow>& Window, const FString& PngPath, FString& OutError)
	{
		Window->SlatePrepass(AppScale());
		const FVector2D Size = Window->GetSizeInScreen();
		// At least one full pixel is required each way, so neither rounded dimension can be zero.
		if (Size.X < 1.0 || Size.Y < 1.0)
		{
			OutError = TEXT("the window has no area to paint");
			return false;
		}
		FCairoPainter Painter((int32)std::lround(Size.X), (int32)std::lround(Size.Y), FLinearColor::Transparent);
		Painter.SetOrigin(Window->GetPositionInScreen());
		PaintWindow(Painter, Window);
		return Painter.WritePng(PngPath, OutError);
	}

	static void PaintDesktop(FCairoPainter& Painter, const FSlateRect& Area)
	{
		// With an area starting at (1920, 0), a window at (1930, 40) lands at (10, 40) in the
		// output.
		Painter.SetOrigin(Area.GetTopLeft());
		if (!FSlateApplication::IsInitialized())
		{
			return;
		}
		FSlateApplication& App = FSlateApplication::Get();
		// Iterates over a copy, so the loop stays valid if painting a widget changes the window
		// list. Later windows cover earlier ones, and the tooltip goes last to end up on top.
		for (const TSharedRef<SWindow>& Window : TArray<TSharedRef<SWindow>>(App.GetTopLevelWindows()))
		{
			if (Window->IsVisible())
			{
				PaintWindow(Painter, Window);
			}
		}
		if (TSharedPtr<SWindow> ToolTip = App.GetToolTipWindow())
		{
			PaintWindow(Painter, ToolTip.ToSharedRef());
		}
	}

	void RecordDesktop(const FSlateRect& Area, FPaintRecording& OutRecording)
	{
		FCairoPainter Recorder(OutRecording);
		PaintDesktop(Recorder, Area);
	}

	bool PaintDesktopToPng(const FSlateRect& Area, const FString& PngPath, FString& OutError)
	{
		const FVector2D Size = Area.GetSize();
		// Opaque black shows wherever no window covers the area. Fractions of a pixel are cut off
		// here, not rounded.
		FCairoPainter Painter((int32)Size.X, (int32)Size.Y, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
		PaintDesktop(Painter, Area);
		return Painter.WritePng(PngPath, OutError);
	}

	void RegisterBrushImage(const FName& ResourceName, int32 Width, int32 Height, const TArray<FColor>& Pixels)
	{
		RegisterImagePixels(ResourceName, Width, Height, Pixels);
	}

	void UnregisterBrushImage(const FName& ResourceName)
	{
		UnregisterImagePixels(ResourceName);
	}
}
