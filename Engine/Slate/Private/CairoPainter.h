#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"
#include "Layout/SlateRect.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/SlateBrush.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;

namespace UE::StandIn::Slate
{
	class FCairoPainter;

	// What one paint pass drew, in order, without drawing it: two passes that drew the same give the same picture,
	// so a frame that would draw what is on screen already need not be drawn (the renderer's part of the engine's
	// invalidation). Replaying a recording into a painter draws it.
	class FPaintRecording
	{
	public:
		// The same draws of the same pictures (an image's pixels replaced in between make two recordings differ).
		bool operator==(const FPaintRecording& Other) const;
		void ReplayInto(FCairoPainter& Painter) const;

	private:
		friend class FCairoPainter;
		enum class EKind : uint8
		{
			Origin,
			PushClip,
			PopClip,
			Fill,
			Brush,
			Text,
			Lines,
		};
		struct FCommand
		{
			EKind Kind = EKind::PopClip;
			FSlateRect Rect;
			FVector2D Position = FVector2D(0.0, 0.0);
			float Scale = 1.0f;
			// The wrap width of a text, the thickness of lines.
			float Value = 0.0f;
			FLinearColor Color;
			FSlateBrush Brush;
			FString Text;
			FSlateFontInfo Font;
			TArray<FVector2D> Points;

			bool operator==(const FCommand& Other) const;
		};
		TArray<FCommand> Commands;
		uint64 PictureGeneration = 0;
	};

	// Draws Slate elements into an RGBA image with Cairo (shapes, images) and Pango (text).
	class FCairoPainter
	{
	public:
		FCairoPainter(int32 InWidth, int32 InHeight, const FLinearColor& ClearColor);
		// Records what is drawn into the recording (emptied first) instead of drawing it; it has no picture to read.
		explicit FCairoPainter(FPaintRecording& InRecording);
		// Paints into memory the caller owns and keeps past the painter: rows of Stride bytes, each pixel a native
		// 32-bit word of premultiplied alpha, red, green and blue from the high byte down (a locked ARGB8888
		// streaming texture, for one). The picture is complete there once the painter is destroyed.
		FCairoPainter(uint8* Data, int32 InWidth, int32 InHeight, int32 Stride, const FLinearColor& ClearColor);
		~FCairoPainter();
		FCairoPainter(const FCairoPainter&) = delete;
		FCairoPainter& operator=(const FCairoPainter&) = delete;

		int32 GetWidth() const { return Width; }
		int32 GetHeight() const { return Height; }
		cairo_t* GetContext() const { return Context; }
		// Moves the origin so that desktop coordinates land in this image.
		void SetOrigin(const FVector2D& InOrigin);

		void PushClip(const FSlateRect& Rect);
		void PopClip();

		void DrawBrush(const FSlateRect& Rect, float Scale, const FSlateBrush& Brush, const FLinearColor& Tint);
		void DrawText(const FVector2D& Position, float Scale, const FString& Text, const FSlateFontInfo& Font, const FLinearColor& Color, float WrapWidth = 0.0f);
		void DrawLines(const TArray<FVector2D>& Points, const FLinearColor& Color, float Thickness);
		void FillRect(const FSlateRect& Rect, const FLinearColor& Color);

		// The picture as sRGB colours, row by row from the top.
		void ReadPixels(TArray<FColor>& OutPixels) const;
		bool WritePng(const FString& Path, FString& OutError) const;

	private:
		FCairoPainter(cairo_surface_t* InSurface, const FLinearColor& ClearColor);
		void SetColor(const FLinearColor& Color);
		void DrawImage(const FSlateRect& Rect, const FSlateBrush& Brush, const FLinearColor& Tint);
		void DrawSurface(const FSlateRect& Rect, cairo_surface_t* Image, const FLinearColor& Tint, bool bClampEdges = false);
		void DrawRoundedBox(const FSlateRect& Rect, float Scale, const FSlateBrush& Brush, const FLinearColor& Tint);
		void DrawBorder(const FSlateRect& Rect, float Scale, const FSlateBrush& Brush, const FLinearColor& Tint);
		// A recording painter's next command, of the kind.
		FPaintRecording::FCommand& Record(FPaintRecording::EKind Kind);

		int32 Width;
		int32 Height;
		cairo_surface_t* Surface = nullptr;
		cairo_t* Context = nullptr;
		int32 ClipDepth = 0;
		FPaintRecording* Recording = nullptr;
	};

	// Records an area of the desktop as PaintDesktopToPng paints it (every visible window in stacking order, the
	// tool tip last), for a painter over the area's pixels to replay.
	void RecordDesktop(const FSlateRect& Area, FPaintRecording& OutRecording);

	// Text shaping and measuring shared by layout and painting.
	struct FTextLayoutService
	{
		// Size of the text in Slate units at scale 1 (wrapped at WrapWidth when it is above 0).
		static FVector2D Measure(const FString& Text, const FSlateFontInfo& Font, float WrapWidth = 0.0f);
		static float GetLineHeight(const FSlateFontInfo& Font);
		// Horizontal position (Slate units) of the caret before the character at Index.
		static float GetCaretOffset(const FString& Text, const FSlateFontInfo& Font, int32 Index);
		static PangoLayout* CreateLayout(cairo_t* Context, const FString& Text, const FSlateFontInfo& Font, float Scale, float WrapWidth);
	};

	// The stand-in's drawn icons ("StandInIcon:<Name>") for the application style's glyphs.
	void DrawIconGlyph(cairo_t* Context, const FString& Name, const FSlateRect& Rect, const FLinearColor& Color);

	// Pictures that exist only in memory (thumbnails), found by an image brush's resource name.
	void RegisterImagePixels(const FName& ResourceName, int32 InWidth, int32 InHeight, const TArray<FColor>& Pixels);
	void UnregisterImagePixels(const FName& ResourceName);
}
