#include "Testing/WindowedHostTesting.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformProcess.h"
#include "Logging/LogMacros.h"
#include "Misc/FrameLoop.h"
#include "Widgets/SWidget.h"

#include <cairo.h>

#include <chrono>

namespace UE::StandIn::Slate::Testing
{
	bool SaveHostWindowPng(const FString& Filename)
	{
		TArray<FColor> Pixels;
		int32 Width = 0, Height = 0;
		if (!ReadHostWindowPixels(Pixels, Width, Height) || Width <= 0 || Height <= 0)
		{
			UE_LOG(LogTemp, Warning, TEXT("SaveHostWindowPng: no host window to read %s from"), *Filename);
			return false;
		}
		cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
		if (cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS)
		{
			cairo_surface_destroy(Surface);
			return false;
		}
		cairo_surface_flush(Surface);
		uint8* Data = cairo_image_surface_get_data(Surface);
		const int32 Stride = cairo_image_surface_get_stride(Surface);
		for (int32 Y = 0; Y < Height; ++Y)
		{
			uint32* Row = reinterpret_cast<uint32*>(Data + (SIZE_T)Y * Stride);
			for (int32 X = 0; X < Width; ++X)
			{
				// The window's pixels are opaque, so they need no premultiplying.
				const FColor& C = Pixels[Y * Width + X];
				Row[X] = (0xFFu << 24) | ((uint32)C.R << 16) | ((uint32)C.G << 8) | (uint32)C.B;
			}
		}
		cairo_surface_mark_dirty(Surface);
		const cairo_status_t Status = cairo_surface_write_to_png(Surface, TCHAR_TO_UTF8(*Filename));
		cairo_surface_destroy(Surface);
		if (Status != CAIRO_STATUS_SUCCESS)
		{
			UE_LOG(LogTemp, Warning, TEXT("SaveHostWindowPng: could not write %s: %s"), *Filename, UTF8_TO_TCHAR(cairo_status_to_string(Status)));
			return false;
		}
		return true;
	}

	void RunHostFrames(int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			UE::StandIn::RunFrame(1.0f / 60.0f);
		}
	}

	bool RunHostFramesUntil(TFunctionRef<bool()> Done, double TimeoutSeconds)
	{
		// Real time, not the engine clock: a test may hold that clock still while it waits.
		using FClock = std::chrono::steady_clock;
		const auto End = FClock::now() + std::chrono::duration<double>(TimeoutSeconds);
		FClock::time_point Last = FClock::now();
		while (!Done())
		{
			const FClock::time_point Now = FClock::now();
			if (Now > End)
			{
				return false;
			}
			// As the host does, each frame carries the time since the last one, so tickers that wait for other
			// threads or processes poll as often in wall time however long a frame takes to paint; never less
			// than a 60th of a second, and never a leap that would hide a frame's worth of ticks.
			const double Elapsed = std::chrono::duration<double>(Now - Last).count();
			Last = Now;
			UE::StandIn::RunFrame((float)FMath::Clamp(Elapsed, 1.0 / 60.0, 0.25));
			FPlatformProcess::Sleep(0.01f);
		}
		return true;
	}

	FVector2D WidgetCentre(const TSharedPtr<SWidget>& Widget)
	{
		const FGeometry Geometry = Widget->GetCachedGeometry();
		return Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * 0.5;
	}

	// Pushes one pointer action at the widget's centre in the window's coordinates, then lets two frames deliver it.
	static bool PushAtWidgetCentre(const TSharedPtr<SWidget>& Widget, TFunctionRef<bool(int32, int32)> Push)
	{
		if (!Widget.IsValid())
		{
			return false;
		}
		const FVector2D Centre = WidgetCentre(Widget) - FSlateApplication::Get().GetDesktopRect().GetTopLeft();
		const bool bPushed = Push((int32)Centre.X, (int32)Centre.Y);
		RunHostFrames(2);
		return bPushed;
	}

	bool ClickWidgetThroughHost(const TSharedPtr<SWidget>& Widget)
	{
		return PushAtWidgetCentre(Widget, [](int32 X, int32 Y) { return PushHostMouseClick(X, Y, false); });
	}

	bool RightClickWidgetThroughHost(const TSharedPtr<SWidget>& Widget)
	{
		return PushAtWidgetCentre(Widget, [](int32 X, int32 Y) { return PushHostMouseClick(X, Y, true); });
	}

	bool MovePointerThroughHost(const TSharedPtr<SWidget>& Widget)
	{
		return PushAtWidgetCentre(Widget, [](int32 X, int32 Y) { return PushHostPointerMove(X, Y); });
	}

	bool DoubleClickWidgetThroughHost(const TSharedPtr<SWidget>& Widget)
	{
		return PushAtWidgetCentre(Widget, [](int32 X, int32 Y) { return PushHostMouseDoubleClick(X, Y); });
	}

	bool DragWidgetThroughHost(const TSharedPtr<SWidget>& Widget, const FVector2D& To, int32 Steps)
	{
		if (!Widget.IsValid())
		{
			return false;
		}
		const FVector2D Origin = FSlateApplication::Get().GetDesktopRect().GetTopLeft();
		const FVector2D From = WidgetCentre(Widget) - Origin;
		const FVector2D Target = To - Origin;
		if (!PushHostMouseButton((int32)From.X, (int32)From.Y, true))
		{
			return false;
		}
		RunHostFrames(1);
		Steps = FMath::Max(Steps, 1);
		for (int32 Step = 1; Step <= Steps; ++Step)
		{
			const FVector2D At = From + (Target - From) * ((double)Step / Steps);
			PushHostPointerMove((int32)At.X, (int32)At.Y, true);
			RunHostFrames(1);
		}
		const bool bReleased = PushHostMouseButton((int32)Target.X, (int32)Target.Y, false);
		RunHostFrames(2);
		return bReleased;
	}

	bool TypeThroughHost(const FString& Text)
	{
		const bool bPushed = PushHostText(Text);
		RunHostFrames(2);
		return bPushed;
	}
}
