/*
 * Paints Slate's rectangles, brushes, text and lines with Cairo and Pango, either straight onto a
 * pixel surface or into a recording that can be compared with another and replayed later. Brush
 * pictures come from drawn glyphs, a cache of named images, or textures uploaded per object, and
 * DrawImage chooses between them. Drawing and measuring text share one layout function, so
 * measured sizes match what is painted. A global counter moves on when a named image or a texture
 * changes, and recordings carry its value, so an older recording stops comparing equal once a
 * picture may look different.
 */
#include "CairoPainter.h"

#include "Logging/LogMacros.h"
#include "StandIn/SlateTextureResources.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

DEFINE_LOG_CATEGORY_STATIC(LogSlatePaint, Log, All);

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig and Pango keep their font caches for the life of the process and never free them; the leak
// checker is told so, for these libraries only.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\nleak:libharfbuzz.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libcairo.so\nleak:libSDL2-2.0.so\nleak:libX11.so\nleak:libdbus-1.so\n";
}
#endif

namespace UE::StandIn::Slate
{
	namespace
	{
		// Slate sizes fonts in points at 96 DPI.
		constexpr double PixelsPerPoint = 96.0 / 72.0;

		// Moves on whenever a picture that brushes draw by name or by texture is registered, replaced or released,
		// so that a recording of the same draws before and after is not taken for the same picture.
		std::atomic<uint64> GPictureGeneration{1};

		// Atomic because uploads raise the counter while a starting recording reads it without
		// taking the upload lock.
		void NotePictureChanged()
		{
			GPictureGeneration.fetch_add(1);
		}

		// Compares what the painter reads of a brush.
		bool BrushesDrawAlike(const FSlateBrush& A, const FSlateBrush& B)
		{
			// Colours are compared by their resolved values and textures by address, so new pixels
			// under the same object go unnoticed here; the picture counter covers that case. When
			// the painter starts to read another brush field, it has to be added here, or two
			// recordings that differ in that field would pass for equal.
			const FSlateBrushOutlineSettings& OutlineA = A.OutlineSettings;
			const FSlateBrushOutlineSettings& OutlineB = B.OutlineSettings;
			return A.DrawAs == B.DrawAs && A.ResourceName == B.ResourceName && A.ResourceObject == B.ResourceObject && A.ImageSize == B.ImageSize
				&& A.Margin == B.Margin && A.TintColor.GetSpecifiedColor() == B.TintColor.GetSpecifiedColor() && OutlineA.CornerRadii == OutlineB.CornerRadii
				&& OutlineA.Color.GetSpecifiedColor() == OutlineB.Color.GetSpecifiedColor() && OutlineA.Width == OutlineB.Width
				&& OutlineA.RoundingType == OutlineB.RoundingType && OutlineA.bUseBrushTransparency == OutlineB.bUseBrushTransparency;
		}

		struct FSurfaceDeleter
		{
			// unique_ptr does not call its deleter for a null pointer, so the null entries that
			// FindImage stores need no check here.
			void operator()(cairo_surface_t* Surface) const { cairo_surface_destroy(Surface); }
		};
		using FSurfacePtr = std::unique_ptr<cairo_surface_t, FSurfaceDeleter>;

		// Loaded PNG files and registered in-memory pictures, by resource name.
		std::map<std::string, FSurfacePtr>& ImageCache()
		{
			static std::map<std::string, FSurfacePtr> Cache;
			return Cache;
		}

		// The resource name is both the cache key and the path of the PNG file, so a picture
		// registered under a name is found before the disk is tried. The cache keeps ownership:
		// the pointer returned is good until that name is replaced or unregistered.
		cairo_surface_t* FindImage(const FName& ResourceName)
		{
			const std::string Key = TCHAR_TO_UTF8(*ResourceName.ToString());
			auto& Cache = ImageCache();
			auto Found = Cache.find(Key);
			if (Found != Cache.end())
			{
				// May be null, for a file that failed to load earlier.
				return Found->second.get();
			}
			cairo_surface_t* Loaded = cairo_image_surface_create_from_png(Key.c_str());
			// Cairo reports a failed load through the status of the surface it returns, not
			// through a null pointer, so the status is what has to be tested.
			if (cairo_surface_status(Loaded) != CAIRO_STATUS_SUCCESS)
			{
				UE_LOG(LogSlatePaint, Warning, TEXT("Could not load the brush image %s"), *ResourceName.ToString());
				cairo_surface_destroy(Loaded);
				Loaded = nullptr;
			}
			// A failure is stored as null too, so a missing file is tried and logged once rather
			// than on each paint. Registering pixels under the same name replaces the null.
			Cache[Key] = FSurfacePtr(Loaded);
			return Loaded;
		}

		// Uploaded textures by object: the pixels as received, and their Cairo picture once first drawn.
		struct FTextureUpload
		{
			int32 Width = 0;
			int32 Height = 0;
			// Four bytes per pixel in the order blue, green, red, alpha, with no gap between rows.
			// Emptied once Surface has been made from it.
			TArray<uint8> Bgra;
			// Null until the first draw; FindTextureUpload fills it.
			FSurfacePtr Surface;
		};

		struct FTextureUploads
		{
			// Guards the map and also the first-draw conversion of an entry's pixels into its
			// surface.
			std::mutex Mutex;
			// The object's address serves as a key and is not followed. Entries are shared
			// pointers so that a painter can hold one after it has left the map.
			std::unordered_map<const void*, std::shared_ptr<FTextureUpload>> ByObject;
		};

		FTextureUploads& TextureUploads()
		{
			static FTextureUploads Instance;
			return Instance;
		}

		// Turns tightly packed pixels with straight alpha into Cairo's premultiplied format. The
		// caller owns the surface returned and must make sure Bgra holds InWidth * InHeight * 4
		// bytes.
		cairo_surface_t* MakeSurface(int32 InWidth, int32 InHeight, const uint8* Bgra)
		{
			cairo_surface_t* Image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, InWidth, InHeight);
			unsigned char* Data = cairo_image_surface_get_data(Image);
			const int32 Stride = cairo_image_surface_get_stride(Image);
			for (int32 Y = 0; Y < InHeight; ++Y)
			{
				// Cairo may pad its rows, so the target steps by Stride while the source steps by
				// InWidth * 4. The cast to size_t comes before the multiplication so that large
				// pictures do not overflow 32 bits.
				uint32* Row = reinterpret_cast<uint32*>(Data + (size_t)Y * Stride);
				const uint8* Source = Bgra + (size_t)Y * InWidth * 4;
				for (int32 X = 0; X < InWidth; ++X)
				{
					const uint8* P = Source + X * 4;
					const uint32 A = P[3];
					// Scales a channel by alpha with rounding: 200 at alpha 128 gives (25600 +
					// 127) / 255 = 100. Cairo expects no channel to exceed the alpha, and this
					// keeps to that.
					auto Pre = [A](uint8 V) { return (uint32)((V * A + 127) / 255); };
					// The word is built with shifts, because Cairo defines the format as a native
					// 32-bit word with alpha in the top byte; this holds whatever the byte order
					// of the machine.
					Row[X] = (A << 24) | (Pre(P[2]) << 16) | (Pre(P[1]) << 8) | Pre(P[0]);
				}
			}
			// Tells Cairo that the pixels were written behind its back, so that nothing it may
			// have cached about the surface is used.
			cairo_surface_mark_dirty(Image);
			return Image;
		}

		// The game thread paints; the upload lives on while it is drawn even if it is replaced meanwhile.
		std::shared_ptr<FTextureUpload> FindTextureUpload(const void* Object)
		{
			FTextureUploads& Uploads = TextureUploads();
			std::lock_guard<std::mutex> Lock(Uploads.Mutex);
			auto Found = Uploads.ByObject.find(Object);
			if (Found == Uploads.ByObject.end())
			{
				return nullptr;
			}
			FTextureUpload& Upload = *Found->second;
			if (!Upload.Surface)
			{
				// Converted on first draw, so an upload that is replaced before it is shown costs
				// no conversion. The lock is held meanwhile, and an upload from another thread
				// waits for it.
				Upload.Surface.reset(MakeSurface(Upload.Width, Upload.Height, Upload.Bgra.GetData()));
				// The surface now holds the picture, so the received bytes are dropped instead of
				// keeping two copies.
				Upload.Bgra.Empty();
			}
			return Found->second;
		}

		// Simple line art per kind of asset in place of the editor's class artwork; false for a class without one.
		bool DrawClassGlyph(cairo_t* Cr, const FString& ClassName, double Cx, double Cy, double U)
		{
			// The order of the tests matters, since class names can match more than one:
			// AnimBlueprint is caught by Blueprint before Anim, SkeletalMesh by Skelet before
			// Mesh, and LevelSequenceActor by Sequence before Actor. U is one sixteenth of the
			// icon's shorter side. A branch leaves its last path unstroked, and the caller strokes
			// it.
			auto Line = [Cr](double X1, double Y1, double X2, double Y2) { cairo_move_to(Cr, X1, Y1); cairo_line_to(Cr, X2, Y2); };
			// cairo_arc joins its start to the current point with a line; every arc here is a shape of its own.
			auto Arc = [Cr](double X, double Y, double R, double From, double To) {
				cairo_new_sub_path(Cr);
				cairo_arc(Cr, X, Y, R, From, To);
			};
			if (ClassName.Contains(TEXT("Material")))
			{
				Arc(Cx, Cy, 6 * U, 0, 2 * M_PI);
				cairo_stroke(Cr);
				// A quarter arc inside the ball's upper left, as a highlight. Angles run clockwise
				// here because Y points down, so pi to 1.5 pi goes from left to top.
				Arc(Cx - 2 * U, Cy - 2 * U, 2 * U, M_PI, 1.5 * M_PI);
			}
			else if (ClassName.Contains(TEXT("Texture")))
			{
				cairo_rectangle(Cr, Cx - 6 * U, Cy - 5 * U, 12 * U, 10 * U);
				Line(Cx - 6 * U, Cy + 4 * U, Cx - 2 * U, Cy - U);
				Line(Cx - 2 * U, Cy - U, Cx + 6 * U, Cy + 4 * U);
			}
			else if (ClassName.Contains(TEXT("Sound")))
			{
				cairo_move_to(Cr, Cx - 6 * U, Cy - 2 * U);
				cairo_line_to(Cr, Cx - 3 * U, Cy - 2 * U);
				cairo_line_to(Cr, Cx + U, Cy - 5 * U);
				cairo_line_to(Cr, Cx + U, Cy + 5 * U);
				cairo_line_to(Cr, Cx - 3 * U, Cy + 2 * U);
				cairo_line_to(Cr, Cx - 6 * U, Cy + 2 * U);
				cairo_close_path(Cr);
				cairo_stroke(Cr);
				Arc(Cx + U, Cy, 4 * U, -0.25 * M_PI, 0.25 * M_PI);
			}
			else if (ClassName == TEXT("World"))
			{
				Arc(Cx, Cy, 6 * U, 0, 2 * M_PI);
				cairo_stroke(Cr);
				Line(Cx - 6 * U, Cy, Cx + 6 * U, Cy);
				cairo_stroke(Cr);
				// The half-width scale turns the circle into a narrow ellipse, a meridian of the
				// globe. The path is not part of the saved state and survives the restore, so the
				// caller's stroke happens without the scale and the line keeps an even thickness.
				cairo_save(Cr);
				cairo_translate(Cr, Cx, Cy);
				cairo_scale(Cr, 0.5, 1.0);
				Arc(0, 0, 6 * U, 0, 2 * M_PI);
				cairo_restore(Cr);
			}
			else if (ClassName.Contains(TEXT("Blueprint")))
			{
				cairo_rectangle(Cr, Cx - 6 * U, Cy - 5 * U, 5 * U, 4 * U);
				cairo_rectangle(Cr, Cx + U, Cy + U, 5 * U, 4 * U);
				Line(Cx - U, Cy - 3 * U, Cx + 3.5 * U, Cy + U);
			}
			else if (ClassName.Contains(TEXT("Anim")) || ClassName.Contains(TEXT("Skelet")) || ClassName.Contains(TEXT("BlendSpace")))
			{
				Arc(Cx, Cy - 4.5 * U, 1.5 * U, 0, 2 * M_PI);
				cairo_stroke(Cr);
				Line(Cx, Cy - 3 * U, Cx, Cy + 2 * U);
				Line(Cx - 4 * U, Cy - U, Cx + 4 * U, Cy - U);
				Line(Cx, Cy + 2 * U, Cx - 3 * U, Cy + 6 * U);
				Line(Cx, Cy + 2 * U, Cx + 3 * U, Cy + 6 * U);
			}
			else if (ClassName.Contains(TEXT("Sequence")))
			{
				cairo_rectangle(Cr, Cx - 6 * U, Cy - 4 * U, 12 * U, 8 * U);
				// Five holes per row, 2.4 U apart and one U wide: the outer ones are centred at
				// 4.8 U and end at 5.3 U, just inside the frame's edge at 6 U.
				for (int32 Hole = -2; Hole <= 2; ++Hole)
				{
					cairo_rectangle(Cr, Cx + Hole * 2.4 * U - 0.5 * U, Cy - 3 * U, U, U);
					cairo_rectangle(Cr, Cx + Hole * 2.4 * U - 0.5 * U, Cy + 2 * U, U, U);
				}
			}
			else if (ClassName.Contains(TEXT("Mesh")) || ClassName.Contains(TEXT("Actor")))
			{
				// A cube seen from above a corner.
				cairo_move_to(Cr, Cx, Cy - 6 * U);
				cairo_line_to(Cr, Cx + 5.2 * U, Cy - 3 * U);
				cairo_line_to(Cr, Cx + 5.2 * U, Cy + 3 * U);
				cairo_line_to(Cr, Cx, Cy + 6 * U);
				cairo_line_to(Cr, Cx - 5.2 * U, Cy + 3 * U);
				cairo_line_to(Cr, Cx - 5.2 * U, Cy - 3 * U);
				cairo_close_path(Cr);
				Line(Cx - 5.2 * U, Cy - 3 * U, Cx, Cy);
				Line(Cx + 5.2 * U, Cy - 3 * U, Cx, Cy);
				Line(Cx, Cy, Cx, Cy + 6 * U);
			}
			else
			{
				// Nothing has been added to the path at this point, so the caller can draw its own
				// box instead.
				return false;
			}
			return true;
		}

		// Derives weight and slant from words in the typeface name: BoldItalic gives both, Regular
		// neither, and Bold wins if Light is present as well. The string returned is a list of
		// families, of which Pango uses the later ones for characters the first lacks.
		const char* WeightFor(const FString& Typeface, PangoWeight& OutWeight, PangoStyle& OutStyle)
		{
			OutWeight = PANGO_WEIGHT_NORMAL;
			OutStyle = PANGO_STYLE_NORMAL;
			if (Typeface.Contains(TEXT("Bold")))
			{
				OutWeight = PANGO_WEIGHT_BOLD;
			}
			else if (Typeface.Contains(TEXT("Light")))
			{
				OutWeight = PANGO_WEIGHT_LIGHT;
			}
			if (Typeface.Contains(TEXT("Italic")))
			{
				OutStyle = PANGO_STYLE_ITALIC;
			}
			return "Roboto, Droid Sans Fallback";
		}

		// The caller has to free the description returned.
		PangoFontDescription* MakeFontDescription(const FSlateFontInfo& Font, float Scale)
		{
			FString Typeface = Font.TypefaceFontName.ToString();
			if (!Font.FontName.IsNone())
			{
				// The font's own name is joined on, so a weight word in it counts as well as one
				// in the typeface.
				Typeface += Font.FontName.ToString();
			}
			PangoWeight Weight;
			PangoStyle Style;
			PangoFontDescription* Description = pango_font_description_from_string(WeightFor(Typeface, Weight, Style));
			pango_font_description_set_weight(Description, Weight);
			pango_font_description_set_style(Description, Style);
			// A font of 10 points becomes 10 * 96 / 72 = 13.33 pixels at scale 1. The lower bound
			// of one pixel keeps a zero or tiny size from reaching Pango.
			const double Pixels = std::max(1.0, (double)Font.Size * PixelsPerPoint * Scale);
			// An absolute size is taken as device units, so Pango does not apply a resolution of
			// its own on top of the conversion above.
			pango_font_description_set_absolute_size(Description, Pixels * PANGO_SCALE);
			return Description;
		}

		// One context for measuring, so that layout needs no painter.
		cairo_t* MeasureContext()
		{
			static cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
			static cairo_t* Context = cairo_create(Surface);
			return Context;
		}

		void RoundedRectPath(cairo_t* Cr, double X, double Y, double W, double H, const double Radii[4])
		{
			// Radii come in the order top left, top right, bottom right, bottom left. Each is
			// limited to half the shorter side so that neighbouring corners cannot overlap: in a
			// box of 100 by 20 a radius of 16 is cut to 10.
			const double Limit = std::min(W, H) * 0.5;
			const double TL = std::min(Radii[0], Limit), TR = std::min(Radii[1], Limit), BR = std::min(Radii[2], Limit), BL = std::min(Radii[3], Limit);
			// Without a fresh sub-path the first arc would be joined by a line to wherever the
			// last drawing stopped. The arcs then run clockwise, and Cairo joins them with the
			// straight edges.
			cairo_new_sub_path(Cr);
			cairo_arc(Cr, X + W - TR, Y + TR, TR, -M_PI / 2, 0);
			cairo_arc(Cr, X + W - BR, Y + H - BR, BR, 0, M_PI / 2);
			cairo_arc(Cr, X + BL, Y + H - BL, BL, M_PI / 2, M_PI);
			cairo_arc(Cr, X + TL, Y + TL, TL, M_PI, 3 * M_PI / 2);
			cairo_close_path(Cr);
		}
	}

	// Sizes below one are raised to one, so a window without area still gets a surface. Width and
	// Height are read back from the surface and hold the raised values.
	FCairoPainter::FCairoPainter(int32 InWidth, int32 InHeight, const FLinearColor& ClearColor)
		: FCairoPainter(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, InWidth), std::max(1, InHeight)), ClearColor)
	{
	}

	// Draws straight into the caller's memory, which must outlive the painter and hold Stride
	// bytes for each row. The painter does not free it.
	FCairoPainter::FCairoPainter(uint8* Data, int32 InWidth, int32 InHeight, int32 Stride, const FLinearColor& ClearColor)
		: FCairoPainter(cairo_image_surface_create_for_data(Data, CAIRO_FORMAT_ARGB32, std::max(1, InWidth), std::max(1, InHeight), Stride), ClearColor)
	{
	}

	// Takes over InSurface: the destructor destroys it.
	FCairoPainter::FCairoPainter(cairo_surface_t* InSurface, const FLinearColor& ClearColor)
		: Width(cairo_image_surface_get_width(InSurface)), Height(cairo_image_surface_get_height(InSurface)), Surface(InSurface)
	{
		Context = cairo_create(Surface);
		// The source operator replaces what is there, alpha included, so a translucent clear
		// colour does not blend with old pixels in memory the caller supplied. The usual blending
		// is restored straight after, since the drawing methods count on it.
		cairo_set_operator(Context, CAIRO_OPERATOR_SOURCE);
		SetColor(ClearColor);
		cairo_paint(Context);
		cairo_set_operator(Context, CAIRO_OPERATOR_OVER);
	}

	// A recording painter has no surface or context, so each public drawing method has to test
	// Recording and return before it touches Context.
	FCairoPainter::FCairoPainter(FPaintRecording& InRecording)
		: Width(0), Height(0), Recording(&InRecording)
	{
		Recording->Commands.Reset();
		// Taken before the commands are gathered. If a picture changes while they are, the
		// recording keeps the old number and the next one compares as different, which errs
		// towards painting again.
		Recording->PictureGeneration = GPictureGeneration.load();
	}

	FCairoPainter::~FCairoPainter()
	{
		// While recording, nothing was created that needs releasing; the recording belongs to the
		// caller.
		if (Recording)
		{
			return;
		}
		cairo_destroy(Context);
		// Flushing completes pending drawing, which matters when the pixels are the caller's own
		// memory and are read after the painter is gone.
		cairo_surface_flush(Surface);
		cairo_surface_destroy(Surface);
	}

	FPaintRecording::FCommand& FCairoPainter::Record(FPaintRecording::EKind Kind)
	{
		// The reference points into the array and may dangle after the next Record, so callers
		// fill in the command at once.
		FPaintRecording::FCommand& Command = Recording->Commands.AddDefaulted_GetRef();
		Command.Kind = Kind;
		return Command;
	}

	void FCairoPainter::SetOrigin(const FVector2D& InOrigin)
	{
		if (Recording)
		{
			Record(FPaintRecording::EKind::Origin).Position = InOrigin;
			return;
		}
		// Starting from the identity makes each origin replace the last instead of adding to it.
		// With an origin of (100, 50) the point (120, 60) lands on pixel (20, 10). Clips already
		// set stay where they are on the surface, and popping a clip brings back the origin that
		// was in force when it was pushed.
		cairo_identity_matrix(Context);
		cairo_translate(Context, -InOrigin.X, -InOrigin.Y);
	}

	void FCairoPainter::PushClip(const FSlateRect& Rect)
	{
		if (Recording)
		{
			Record(FPaintRecording::EKind::PushClip).Rect = Rect;
			return;
		}
		// A Cairo clip can only shrink, so the state is saved first and PopClip widens it again by
		// restoring. Nested clips therefore intersect.
		cairo_save(Context);
		cairo_rectangle(Context, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
		cairo_clip(Context);
		++ClipDepth;
	}

	void FCairoPainter::PopClip()
	{
		if (Recording)
		{
			Record(FPaintRecording::EKind::PopClip);
			return;
		}
		// A pop without a push is ignored. An unmatched cairo_restore would put the context into
		// an error state, after which Cairo draws nothing more.
		if (ClipDepth > 0)
		{
			cairo_restore(Context);
			--ClipDepth;
		}
	}

	void FCairoPainter::SetColor(const FLinearColor& Color)
	{
		// Converts from linear light to sRGB, where a linear 0.5 becomes about 188 of 255. Alpha
		// is not a light value, so it skips that curve and is taken from the original float,
		// limited to the range 0 to 1.
		const FColor S = Color.ToFColor(true);
		cairo_set_source_rgba(Context, S.R / 255.0, S.G / 255.0, S.B / 255.0, std::clamp(Color.A, 0.0f, 1.0f));
	}

	void FCairoPainter::FillRect(const FSlateRect& Rect, const FLinearColor& Color)
	{
		if (Recording)
		{
			FPaintRecording::FCommand& Command = Record(FPaintRecording::EKind::Fill);
			Command.Rect = Rect;
			Command.Color = Color;
			return;
		}
		SetColor(Color);
		cairo_rectangle(Context, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
		cairo_fill(Context);
	}

	void FCairoPainter::DrawBrush(const FSlateRect& Rect, float Scale, const FSlateBrush& Brush, const FLinearColor& Tint)
	{
		if (Recording)
		{
			// Recorded before the tests for an empty rectangle or clear tint, which are made again
			// at replay.
			FPaintRecording::FCommand& Command = Record(FPaintRecording::EKind::Brush);
			Command.Rect = Rect;
			Command.Scale = Scale;
			Command.Brush = Brush;
			Command.Color = Tint;
			return;
		}
		// A rounded box with a clear fill may still draw its outline.
		const bool bOutlineOnly = Brush.DrawAs == ESlateBrushDrawType::RoundedBox && Brush.OutlineSettings.Width > 0.0f;
		if (Rect.IsEmpty() || (Tint.A <= 0.0f && !bOutlineOnly))
		{
			return;
		}
		switch (Brush.DrawAs)
		{
		case ESlateBrushDrawType::NoDrawType:
			return;
		case ESlateBrushDrawType::RoundedBox:
			DrawRoundedBox(Rect, Scale, Brush, Tint);
			return;
		case ESlateBrushDrawType::Border:
			DrawBorder(Rect, Scale, Brush, Tint);
			return;
		default:
			// Draw types without a case of their own are stretched over the rectangle like images.
			DrawImage(Rect, Brush, Tint);
			return;
		}
	}

	void FCairoPainter::DrawImage(const FSlateRect& Rect, const FSlateBrush& Brush, const FLinearColor& Tint)
	{
		// An object takes precedence over a name. If it has no uploaded pixels, nothing is drawn,
		// and the brush's name is not tried instead.
		if (Brush.ResourceObject)
		{
			if (const std::shared_ptr<FTextureUpload> Upload = FindTextureUpload(Brush.ResourceObject))
			{
				DrawSurface(Rect, Upload->Surface.get(), Tint, true);
			}
			return;
		}
		const FString Resource = Brush.ResourceName.IsNone() ? FString() : Brush.ResourceName.ToString();
		if (Resource.IsEmpty())
		{
			// A brush with neither object nor name is a plain colour, which is how colour brushes
			// are drawn.
			FillRect(Rect, Tint);
			return;
		}
		if (Resource.StartsWith(TEXT("StandInIcon:")))
		{
			// 12 is the length of the prefix tested above, so "StandInIcon:Search" passes on
			// "Search".
			DrawIconGlyph(Context, Resource.RightChop(12), Rect, Tint);
			return;
		}
		// Null means the file could not be loaded; FindImage has already logged it, and the brush
		// is skipped.
		if (cairo_surface_t* Image = FindImage(Brush.ResourceName))
		{
			DrawSurface(Rect, Image, Tint);
		}
	}

	// Stretches the image over the rectangle without keeping its proportions. Image is borrowed,
	// and the caller keeps it alive for the length of the call.
	void FCairoPainter::DrawSurface(const FSlateRect& Rect, cairo_surface_t* Image, const FLinearColor& Tint, bool bClampEdges)
	{
		const double ImageW = cairo_image_surface_get_width(Image), ImageH = cairo_image_surface_get_height(Image);
		cairo_save(Context);
		cairo_translate(Context, Rect.Left, Rect.Top);
		// After this the picture's own pixels are the unit: one 64 pixels wide in a rectangle 16
		// wide is scaled by 0.25 and drawn at the origin.
		cairo_scale(Context, (Rect.Right - Rect.Left) / ImageW, (Rect.Bottom - Rect.Top) / ImageH);
		cairo_pattern_set_filter(cairo_get_source(Context), CAIRO_FILTER_GOOD);
		// Chooses between showing the picture's own colours and using it as a stencil. The small
		// tolerance lets a white that went through colour arithmetic still count as white.
		const bool bWhiteTint = Tint.R >= 0.999f && Tint.G >= 0.999f && Tint.B >= 0.999f;
		if (bWhiteTint)
		{
			cairo_set_source_surface(Context, Image, 0, 0);
			if (bClampEdges)
			{
				// Textures are sampled clamped to their edge, so a scaled picture does not fade out at its border;
				// the padded pattern is endless, so the paint is clipped to the picture's own area.
				cairo_pattern_set_extend(cairo_get_source(Context), CAIRO_EXTEND_PAD);
				cairo_rectangle(Context, 0, 0, ImageW, ImageH);
				cairo_clip(Context);
			}
			cairo_paint_with_alpha(Context, Tint.A);
		}
		else
		{
			// A coloured tint shows the picture's shape in the tint's colour, as icons are meant to be tinted.
			SetColor(Tint);
			// Masking reads the picture's alpha and ignores its colours, so an opaque picture
			// under a coloured tint turns into a solid rectangle.
			cairo_mask_surface(Context, Image, 0, 0);
		}
		cairo_restore(Context);
	}

	void FCairoPainter::DrawRoundedBox(const FSlateRect& Rect, float Scale, const FSlateBrush& Brush, const FLinearColor& Tint)
	{
		const FSlateBrushOutlineSettings& Outline = Brush.OutlineSettings;
		const double W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
		double Radii[4];
		for (int32 I = 0; I < 4; ++I)
		{
			// Half-height rounding ignores the corner values: a box 20 high gets radii of 10 and
			// so has round ends. Radii that are too large are cut down in RoundedRectPath.
			Radii[I] = Outline.RoundingType == ESlateBrushRoundingType::HalfHeightRadius ? H * 0.5 : Outline.CornerRadii[I] * Scale;
		}
		if (Tint.A > 0.0f)
		{
			RoundedRectPath(Context, Rect.Left, Rect.Top, W, H, Radii);
			SetColor(Tint);
			cairo_fill(Context);
		}
		// The outline has its own opacity: it takes the widget's, not the fill's, unless the brush says otherwise.
		// The tint is the brush's colour times the widget's, so the widget's part is what the fill's alpha leaves.
		const float FillAlpha = Brush.TintColor.GetSpecifiedColor().A;
		// With a fill alpha of 0.5 and a widget alpha of 0.5 the tint arrives as 0.25, and 0.25 /
		// 0.5 gives the widget's 0.5 back. A fill alpha of 0 cannot be divided out, so the outline
		// is then drawn at its own full opacity.
		const float WidgetAlpha = FillAlpha > 0.0f ? FMath::Clamp(Tint.A / FillAlpha, 0.0f, 1.0f) : 1.0f;
		const FLinearColor OutlineColor = Outline.Color.GetSpecifiedColor() * FLinearColor(1, 1, 1, Outline.bUseBrushTransparency ? Tint.A : WidgetAlpha);
		if (Outline.Width > 0.0f && OutlineColor.A > 0.0f)
		{
			// Cairo centres a stroke on its path, so the path is moved in by half the width to
			// keep the outline inside the rectangle: a width of 2 at scale 1 moves it in by 1.
			const double Half = Outline.Width * Scale * 0.5;
			RoundedRectPath(Context, Rect.Left + Half, Rect.Top + Half, W - 2 * Half, H - 2 * Half, Radii);
			SetColor(OutlineColor);
			cairo_set_line_width(Context, Outline.Width * Scale);
			cairo_stroke(Context);
		}
	}

	void FCairoPainter::DrawBorder(const FSlateRect& Rect, float Scale, const FSlateBrush& Brush, const FLinearColor& Tint)
	{
		// Margins are fractions of the image size, as in the engine's border brushes.
		const FMargin& M = Brush.Margin;
		const double L = M.Left * Brush.ImageSize.X * Scale, T = M.Top * Brush.ImageSize.Y * Scale;
		const double R = M.Right * Brush.ImageSize.X * Scale, B = M.Bottom * Brush.ImageSize.Y * Scale;
		// The top and bottom strips take the full width and the side strips fit between them, so
		// corners are not painted twice; with a translucent tint they would come out darker. The
		// middle is left unpainted.
		FillRect(FSlateRect(Rect.Left, Rect.Top, Rect.Right, Rect.Top + T), Tint);
		FillRect(FSlateRect(Rect.Left, Rect.Bottom - B, Rect.Right, Rect.Bottom), Tint);
		FillRect(FSlateRect(Rect.Left, Rect.Top + T, Rect.Left + L, Rect.Bottom - B), Tint);
		FillRect(FSlateRect(Rect.Right - R, Rect.Top + T, Rect.Right, Rect.Bottom - B), Tint);
	}

	void FCairoPainter::DrawText(const FVector2D& Position, float Scale, const FString& Text, const FSlateFontInfo& Font, const FLinearColor& Color, float WrapWidth)
	{
		if (Recording)
		{
			FPaintRecording::FCommand& Command = Record(FPaintRecording::EKind::Text);
			Command.Position = Position;
			Command.Scale = Scale;
			Command.Text = Text;
			Command.Font = Font;
			Command.Color = Color;
			// Value serves two kinds of command: the wrap width for text and the thickness for
			// lines. Replay passes it back accordingly.
			Command.Value = WrapWidth;
			return;
		}
		if (Text.IsEmpty() || Color.A <= 0.0f)
		{
			return;
		}
		// The wrap width arrives in unscaled units while the layout works in pixels, so it is
		// scaled along with the font; otherwise lines would break in other places than Measure
		// found. Zero stays zero and means no wrapping.
		PangoLayout* Layout = FTextLayoutService::CreateLayout(Context, Text, Font, Scale, WrapWidth * Scale);
		SetColor(Color);
		cairo_move_to(Context, Position.X, Position.Y);
		pango_cairo_show_layout(Context, Layout);
		g_object_unref(Layout);
		// The move to the text's origin stays as the current point; the next shape must not start from it.
		cairo_new_path(Context);
	}

	void FCairoPainter::DrawLines(const TArray<FVector2D>& Points, const FLinearColor& Color, float Thickness)
	{
		if (Recording)
		{
			FPaintRecording::FCommand& Command = Record(FPaintRecording::EKind::Lines);
			Command.Points = Points;
			Command.Color = Color;
			Command.Value = Thickness;
			return;
		}
		// A single point makes no segment.
		if (Points.Num() < 2)
		{
			return;
		}
		SetColor(Color);
		cairo_set_line_width(Context, Thickness);
		// The points form one path with one stroke, so the corners are joined and a translucent
		// line does not darken where its segments meet.
		cairo_move_to(Context, Points[0].X, Points[0].Y);
		for (int32 Index = 1; Index < Points.Num(); ++Index)
		{
			cairo_line_to(Context, Points[Index].X, Points[Index].Y);
		}
		cairo_stroke(Context);
	}

	void FCairoPainter::ReadPixels(TArray<FColor>& OutPixels) const
	{
		// Needs a painter that has a surface, not a recording one. The flush makes sure pending
		// drawing is in memory before it is read.
		cairo_surface_flush(Surface);
		const unsigned char* Data = cairo_image_surface_get_data(Surface);
		const int32 Stride = cairo_image_surface_get_stride(Surface);
		OutPixels.SetNumZeroed(Width * Height);
		for (int32 Y = 0; Y < Height; ++Y)
		{
			const uint32* Row = reinterpret_cast<const uint32*>(Data + (size_t)Y * Stride);
			for (int32 X = 0; X < Width; ++X)
			{
				// Cairo keeps premultiplied ARGB in native words; the engine's pixels are straight.
				const uint32 P = Row[X];
				const uint8 A = (uint8)(P >> 24);
				// Most of a window is opaque, where premultiplied and straight colours are the same.
				if (A == 255)
				{
					OutPixels[Y * Width + X] = FColor((uint8)(P >> 16), (uint8)(P >> 8), (uint8)P, 255);
					continue;
				}
				// Reverses the premultiplication with rounding: 100 at alpha 128 gives (25500 +
				// 64) / 128 = 199, so a value that began as 200 can come back one step off. Alpha
				// 0 holds no colour and gives black, and the limit of 255 catches a channel
				// greater than its alpha.
				auto Unpremultiply = [A](uint32 C) { return A == 0 ? (uint8)0 : (uint8)std::min<uint32>(255, (C * 255 + A / 2) / A); };
				OutPixels[Y * Width + X] = FColor(Unpremultiply((P >> 16) & 0xFF), Unpremultiply((P >> 8) & 0xFF), Unpremultiply(P & 0xFF), A);
			}
		}
	}

	// OutError is written on failure and left alone on success.
	bool FCairoPainter::WritePng(const FString& Path, FString& OutError) const
	{
		cairo_surface_flush(Surface);
		const cairo_status_t Status = cairo_surface_write_to_png(Surface, TCHAR_TO_UTF8(*Path));
		if (Status != CAIRO_STATUS_SUCCESS)
		{
			OutError = FString::Printf(TEXT("could not write %s: %s"), *Path, UTF8_TO_TCHAR(cairo_status_to_string(Status)));
			return false;
		}
		return true;
	}

	// The caller owns the layout and releases it with g_object_unref. Scale applies to the font,
	// while WrapWidth must already be in the layout's pixels; zero or less leaves wrapping off.
	PangoLayout* FTextLayoutService::CreateLayout(cairo_t* Context, const FString& Text, const FSlateFontInfo& Font, float Scale, float WrapWidth)
	{
		PangoLayout* Layout = pango_cairo_create_layout(Context);
		PangoFontDescription* Description = MakeFontDescription(Font, Scale);
		pango_layout_set_font_description(Layout, Description);
		// The layout keeps a copy of the description, so this one can be freed at once.
		pango_font_description_free(Description);
		const std::string Utf8 = TCHAR_TO_UTF8(*Text);
		// Pango wants the length in UTF-8 bytes, which is more than the number of characters once
		// the text leaves ASCII.
		pango_layout_set_text(Layout, Utf8.c_str(), (int)Utf8.size());
		if (WrapWidth > 0.0f)
		{
			// Pango counts in fractions of a pixel, PANGO_SCALE to each. Lines break between
			// words, and inside a word when it does not fit on a line by itself.
			pango_layout_set_width(Layout, (int)(WrapWidth * PANGO_SCALE));
			pango_layout_set_wrap(Layout, PANGO_WRAP_WORD_CHAR);
			// A word broken for want of room breaks between two characters, as the engine's text does: no hyphen.
			PangoAttrList* Attributes = pango_attr_list_new();
			pango_attr_list_insert(Attributes, pango_attr_insert_hyphens_new(FALSE));
			pango_layout_set_attributes(Layout, Attributes);
			// The layout holds its own reference to the list, so ours is given up.
			pango_attr_list_unref(Attributes);
		}
		return Layout;
	}

	namespace
	{
		// Sizes of texts measured lately. Every frame's layout and paint measure each text block's text again, and
		// shaping a text costs far more than looking its size up. What a size depends on (the text, the typeface,
		// the font file name, the size, the wrap width) is the key, the text compared exactly. Emptied whole when
		// it is full; measuring runs on the game thread only, like the context it shares.
		struct FMeasuredTexts
		{
			static constexpr size_t MaxTexts = 8192;
			std::unordered_map<std::string, FVector2D> Sizes;

			static std::string KeyOf(const FString& Text, const FSlateFontInfo& Font, float WrapWidth)
			{
				std::string Key = TCHAR_TO_UTF8(*Text);
				const int32 Typeface = Font.TypefaceFontName.GetComparisonIndex();
				const int32 FontName = Font.FontName.GetComparisonIndex();
				// The zero byte is kept, since std::string goes by length. The parts after it have
				// fixed sizes, so two keys agree only if the text and each of the values agree.
				// Anything new that affects a text's size has to be added to the key.
				Key += '\0';
				Key.append(reinterpret_cast<const char*>(&Typeface), sizeof(Typeface));
				Key.append(reinterpret_cast<const char*>(&FontName), sizeof(FontName));
				Key.append(reinterpret_cast<const char*>(&Font.Size), sizeof(Font.Size));
				Key.append(reinterpret_cast<const char*>(&WrapWidth), sizeof(WrapWidth));
				return Key;
			}
		};

		FMeasuredTexts& MeasuredTexts()
		{
			static FMeasuredTexts Texts;
			return Texts;
		}

		FVector2D MeasureShaped(const FString& Text, const FSlateFontInfo& Font, float WrapWidth)
		{
			FMeasuredTexts& Texts = MeasuredTexts();
			std::string Key = FMeasuredTexts::KeyOf(Text, Font, WrapWidth);
			const auto Found = Texts.Sizes.find(Key);
			if (Found != Texts.Sizes.end())
			{
				return Found->second;
			}
			// Measured at scale 1 with the wrap width as given, so cached sizes are in unscaled
			// units and serve a text at whatever scale it is painted.
			PangoLayout* Layout = FTextLayoutService::CreateLayout(MeasureContext(), Text, Font, 1.0f, WrapWidth);
			int W = 0, H = 0;
			pango_layout_get_pixel_size(Layout, &W, &H);
			g_object_unref(Layout);
			// Emptied before the new entry goes in, so the map does not grow past MaxTexts. Sizes
			// are returned by value, so none held by a caller is lost.
			if (Texts.Sizes.size() >= FMeasuredTexts::MaxTexts)
			{
				Texts.Sizes.clear();
			}
			const FVector2D Size(W, H);
			// The key is moved into the map and must not be used after this.
			Texts.Sizes.emplace(std::move(Key), Size);
			return Size;
		}
	}

	FVector2D FTextLayoutService::Measure(const FString& Text, const FSlateFontInfo& Font, float WrapWidth)
	{
		if (Text.IsEmpty())
		{
			// Empty text has no width but keeps the height of a line, so an empty text block does
			// not collapse.
			return FVector2D(0.0, GetLineHeight(Font));
		}
		return MeasureShaped(Text, Font, WrapWidth);
	}

	float FTextLayoutService::GetLineHeight(const FSlateFontInfo& Font)
	{
		// A capital and a letter with a descender stand for a full line. The result is cached like
		// other texts, so asking repeatedly is cheap.
		return (float)MeasureShaped(FString(TEXT("Ag")), Font, 0.0f).Y;
	}

	float FTextLayoutService::GetCaretOffset(const FString& Text, const FSlateFontInfo& Font, int32 Index)
	{
		// The caret sits where the text before it ends, so that part is measured on its own; index
		// 0 leaves an empty text and gives 0. Each prefix measured takes an entry in the cache of
		// sizes.
		return (float)Measure(Text.Left(Index), Font).X;
	}

	// Draws a glyph by its name without the icon prefix, centred in the rectangle. Branches add
	// lines to the path and leave the last ones to the stroke at the end; those that stroke
	// earlier do so to separate shapes or change colour. A new glyph needs a branch here, or it
	// appears as the framed box.
	void DrawIconGlyph(cairo_t* Cr, const FString& Name, const FSlateRect& Rect, const FLinearColor& Color)
	{
		const FColor S = Color.ToFColor(true);
		// The colour, line width, caps and joins set below are undone by the restore at the end,
		// so the painter's context keeps its own.
		cairo_save(Cr);
		cairo_set_source_rgba(Cr, S.R / 255.0, S.G / 255.0, S.B / 255.0, Color.A);
		const double X = Rect.Left, Y = Rect.Top, W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
		// Glyphs are designed on a grid of 16 by 16 units around the centre. In a 16-pixel square
		// U is 1, in a 64-pixel one 4, and the line width grows with it from 1.6 to 6.4.
		const double Cx = X + W / 2, Cy = Y + H / 2, U = std::min(W, H) / 16.0;
		// Whatever was drawn before may have left a current point behind, which an arc would join with a line.
		cairo_new_path(Cr);
		cairo_set_line_width(Cr, 1.6 * U);
		cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
		auto Line = [Cr](double X1, double Y1, double X2, double Y2) { cairo_move_to(Cr, X1, Y1); cairo_line_to(Cr, X2, Y2); };
		if (Name == TEXT("ChevronDown"))
		{
			Line(Cx - 4 * U, Cy - 2 * U, Cx, Cy + 2 * U);
			Line(Cx, Cy + 2 * U, Cx + 4 * U, Cy - 2 * U);
		}
		else if (Name == TEXT("ChevronRight"))
		{
			Line(Cx - 2 * U, Cy - 4 * U, Cx + 2 * U, Cy);
			Line(Cx + 2 * U, Cy, Cx - 2 * U, Cy + 4 * U);
		}
		else if (Name == TEXT("ChevronUp"))
		{
			Line(Cx - 4 * U, Cy + 2 * U, Cx, Cy - 2 * U);
			Line(Cx, Cy - 2 * U, Cx + 4 * U, Cy + 2 * U);
		}
		else if (Name == TEXT("Plus") || Name == TEXT("PlusCircle"))
		{
			Line(Cx - 5 * U, Cy, Cx + 5 * U, Cy);
			Line(Cx, Cy - 5 * U, Cx, Cy + 5 * U);
			if (Name == TEXT("PlusCircle"))
			{
				cairo_stroke(Cr);
				cairo_new_sub_path(Cr);
				cairo_arc(Cr, Cx, Cy, 7 * U, 0, 2 * M_PI);
			}
		}
		else if (Name == TEXT("X"))
		{
			Line(Cx - 4 * U, Cy - 4 * U, Cx + 4 * U, Cy + 4 * U);
			Line(Cx + 4 * U, Cy - 4 * U, Cx - 4 * U, Cy + 4 * U);
		}
		else if (Name == TEXT("Search"))
		{
			// The lens has its centre at -1 U and a radius of 4.5 U, so its lower right edge lies
			// at -1 + 3.18 = 2.18 U on both axes. The handle starts at 2.5 U, right at the ring.
			cairo_arc(Cr, Cx - U, Cy - U, 4.5 * U, 0, 2 * M_PI);
			cairo_stroke(Cr);
			Line(Cx + 2.5 * U, Cy + 2.5 * U, Cx + 6 * U, Cy + 6 * U);
		}
		else if (Name == TEXT("Menu") || Name == TEXT("Filter"))
		{
			// The filter's bars narrow downwards with half-widths of 6, 4.5 and 3 units, while the
			// menu's stay at 6.
			const double Shrink = Name == TEXT("Filter") ? 1.5 : 0.0;
			Line(Cx - 6 * U, Cy - 4 * U, Cx + 6 * U, Cy - 4 * U);
			Line(Cx - (6 - Shrink) * U, Cy, Cx + (6 - Shrink) * U, Cy);
			Line(Cx - (6 - 2 * Shrink) * U, Cy + 4 * U, Cx + (6 - 2 * Shrink) * U, Cy + 4 * U);
		}
		else if (Name == TEXT("Comment"))
		{
			// A speech bubble: a rounded box with a tail at its lower left.
			const double Radii[4] = {2 * U, 2 * U, 2 * U, 2 * U};
			RoundedRectPath(Cr, Cx - 6 * U, Cy - 5 * U, 12 * U, 8 * U, Radii);
			cairo_stroke(Cr);
			Line(Cx - 3 * U, Cy + 3 * U, Cx - 4 * U, Cy + 6 * U);
			Line(Cx - 4 * U, Cy + 6 * U, Cx, Cy + 3 * U);
		}
		else if (Name == TEXT("CheckBoxUnchecked") || Name == TEXT("CheckBoxChecked") || Name == TEXT("CheckBoxUndetermined"))
		{
			const double Radii[4] = {2 * U, 2 * U, 2 * U, 2 * U};
			// The box has fixed greys and takes just its opacity from the tint. The path is kept
			// after filling so that the same shape can be outlined.
			cairo_set_source_rgba(Cr, 0.06, 0.06, 0.06, Color.A);
			RoundedRectPath(Cr, X + U, Y + U, W - 2 * U, H - 2 * U, Radii);
			cairo_fill_preserve(Cr);
			cairo_set_source_rgba(Cr, 0.22, 0.22, 0.22, Color.A);
			cairo_set_line_width(Cr, U);
			cairo_stroke(Cr);
			// Back to the tint's colour for the mark. An unchecked box adds no further path, so
			// the final stroke draws nothing more.
			cairo_set_source_rgba(Cr, S.R / 255.0, S.G / 255.0, S.B / 255.0, Color.A);
			cairo_set_line_width(Cr, 1.8 * U);
			if (Name == TEXT("CheckBoxChecked"))
			{
				Line(Cx - 4 * U, Cy, Cx - U, Cy + 3 * U);
				Line(Cx - U, Cy + 3 * U, Cx + 4 * U, Cy - 3 * U);
			}
			else if (Name == TEXT("CheckBoxUndetermined"))
			{
				Line(Cx - 4 * U, Cy, Cx + 4 * U, Cy);
			}
		}
		else if (Name == TEXT("Success"))
		{
			Line(Cx - 5 * U, Cy, Cx - U, Cy + 4 * U);
			Line(Cx - U, Cy + 4 * U, Cx + 5 * U, Cy - 4 * U);
		}
		else if (Name == TEXT("Fail") || Name == TEXT("Error"))
		{
			cairo_new_sub_path(Cr);
			cairo_arc(Cr, Cx, Cy, 6 * U, 0, 2 * M_PI);
			cairo_stroke(Cr);
			Line(Cx - 3 * U, Cy - 3 * U, Cx + 3 * U, Cy + 3 * U);
			Line(Cx + 3 * U, Cy - 3 * U, Cx - 3 * U, Cy + 3 * U);
		}
		else if (Name == TEXT("Folder") || Name == TEXT("FolderOpen"))
		{
			// A filled folder: the tab at the top left, the body below it.
			cairo_move_to(Cr, Cx - 7 * U, Cy - 5 * U);
			cairo_line_to(Cr, Cx - 2 * U, Cy - 5 * U);
			cairo_line_to(Cr, Cx - 0.5 * U, Cy - 3.5 * U);
			cairo_line_to(Cr, Cx + 7 * U, Cy - 3.5 * U);
			cairo_line_to(Cr, Cx + 7 * U, Cy + 5 * U);
			cairo_line_to(Cr, Cx - 7 * U, Cy + 5 * U);
			cairo_close_path(Cr);
			// The shape is kept after filling, and the final stroke runs around it with round
			// joins, which softens the corners.
			cairo_fill_preserve(Cr);
		}
		else if (Name.StartsWith(TEXT("Class.")) && DrawClassGlyph(Cr, Name.RightChop(6), Cx, Cy, U))
		{
		}
		else
		{
			// Folders, class icons and other pictures: a framed box stands in for the engine's artwork.
			cairo_rectangle(Cr, X + 2 * U, Y + 3 * U, W - 4 * U, H - 6 * U);
		}
		// Draws whatever the chosen branch left in the path, including that of a class glyph. For
		// those, DrawClassGlyph gets the name without its six-character Class. prefix and returns
		// false when it has no drawing, which leads to the framed box.
		cairo_stroke(Cr);
		cairo_restore(Cr);
	}

	bool FPaintRecording::FCommand::operator==(const FCommand& Other) const
	{
		// Fields that a kind does not use keep their defaults, so comparing them does no harm. The
		// text is compared with case, because FString's own equality ignores it and would take
		// "ok" and "OK" for the same picture.
		return Kind == Other.Kind && Rect == Other.Rect && Position == Other.Position && Scale == Other.Scale && Value == Other.Value && Color == Other.Color
			&& BrushesDrawAlike(Brush, Other.Brush) && Text.Equals(Other.Text, ESearchCase::CaseSensitive) && Font == Other.Font && Points == Other.Points;
	}

	bool FPaintRecording::operator==(const FPaintRecording& Other) const
	{
		// The cheap test comes first. A picture change makes earlier recordings unequal to later
		// ones even if they do not draw that picture.
		return PictureGeneration == Other.PictureGeneration && Commands == Other.Commands;
	}

	void FPaintRecording::ReplayInto(FCairoPainter& Painter) const
	{
		// Commands are replayed in the order they were recorded, since origins and clips apply to
		// what follows them. Named images and textures are looked up now, so the pixels drawn are
		// those registered at replay.
		for (const FCommand& Command : Commands)
		{
			switch (Command.Kind)
			{
			case EKind::Origin: Painter.SetOrigin(Command.Position); break;
			case EKind::PushClip: Painter.PushClip(Command.Rect); break;
			case EKind::PopClip: Painter.PopClip(); break;
			case EKind::Fill: Painter.FillRect(Command.Rect, Command.Color); break;
			case EKind::Brush: Painter.DrawBrush(Command.Rect, Command.Scale, Command.Brush, Command.Color); break;
			case EKind::Text: Painter.DrawText(Command.Position, Command.Scale, Command.Text, Command.Font, Command.Color, Command.Value); break;
			case EKind::Lines: Painter.DrawLines(Command.Points, Command.Color, Command.Value); break;
			}
		}
	}

	void RegisterImagePixels(const FName& ResourceName, int32 InWidth, int32 InHeight, const TArray<FColor>& Pixels)
	{
		// Pixels beyond InWidth * InHeight are ignored. A refused call leaves the picture already
		// registered under the name in place.
		if (InWidth <= 0 || InHeight <= 0 || Pixels.Num() < InWidth * InHeight)
		{
			UE_LOG(LogSlatePaint, Warning, TEXT("Image %s has no pixels to register"), *ResourceName.ToString());
			return;
		}
		cairo_surface_t* Image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, InWidth, InHeight);
		unsigned char* Data = cairo_image_surface_get_data(Image);
		const int32 Stride = cairo_image_surface_get_stride(Image);
		for (int32 Y = 0; Y < InHeight; ++Y)
		{
			uint32* Row = reinterpret_cast<uint32*>(Data + (size_t)Y * Stride);
			for (int32 X = 0; X < InWidth; ++X)
			{
				const FColor& C = Pixels[Y * InWidth + X];
				// The same premultiplication and rounding as in MakeSurface, from FColor instead
				// of raw bytes.
				auto Pre = [&C](uint8 V) { return (uint32)((V * C.A + 127) / 255); };
				Row[X] = ((uint32)C.A << 24) | (Pre(C.R) << 16) | (Pre(C.G) << 8) | Pre(C.B);
			}
		}
		cairo_surface_mark_dirty(Image);
		// Replaces and frees an earlier picture of that name, including the null left by a file
		// that failed to load.
		ImageCache()[TCHAR_TO_UTF8(*ResourceName.ToString())] = FSurfacePtr(Image);
		NotePictureChanged();
	}

	void UnregisterImagePixels(const FName& ResourceName)
	{
		// After this the name counts as a file path again, and the next draw with it tries to load
		// a PNG.
		ImageCache().erase(TCHAR_TO_UTF8(*ResourceName.ToString()));
		NotePictureChanged();
	}
}

namespace UE::StandIn::Slate
{
	void SetTextureResource(const UObject* Texture, int32 Width, int32 Height, TArray<uint8> Pixels)
	{
		// Four bytes are needed per pixel, so a picture of 2 by 2 needs 16. Bytes beyond that are
		// ignored.
		if (!Texture || Width <= 0 || Height <= 0 || Pixels.Num() < Width * Height * 4)
		{
			UE_LOG(LogSlatePaint, Warning, TEXT("A texture upload of %dx%d needs %d bytes of pixels, not %d"), Width, Height, FMath::Max(Width * Height * 4, 0), Pixels.Num());
			// A refused upload also drops the earlier picture, so the brush draws nothing instead
			// of something outdated. A null texture is harmless here, as null does not get into
			// the map. The call comes before the lock below is taken, because the mutex cannot be
			// locked twice by one thread.
			ReleaseTextureResource(Texture);
			return;
		}
		auto Upload = std::make_shared<FTextureUpload>();
		Upload->Width = Width;
		Upload->Height = Height;
		Upload->Bgra = MoveTemp(Pixels);
		FTextureUploads& Uploads = TextureUploads();
		std::lock_guard<std::mutex> Lock(Uploads.Mutex);
		// A painter that is still drawing the replaced upload holds its own shared pointer, so the
		// old surface lasts until it is done.
		Uploads.ByObject[Texture] = std::move(Upload);
		NotePictureChanged();
	}

	// Entries are found by address, so one left behind after its texture is gone would be picked
	// up by a later object at the same address.
	void ReleaseTextureResource(const UObject* Texture)
	{
		FTextureUploads& Uploads = TextureUploads();
		std::lock_guard<std::mutex> Lock(Uploads.Mutex);
		// The counter moves just when something was removed, so releasing an unknown texture does
		// not cause a repaint.
		if (Uploads.ByObject.erase(Texture) > 0)
		{
			NotePictureChanged();
		}
	}

	bool HasTextureResource(const UObject* Texture)
	{
		FTextureUploads& Uploads = TextureUploads();
		std::lock_guard<std::mutex> Lock(Uploads.Mutex);
		// True from the moment of upload, whether or not the pixels have been turned into a
		// surface yet.
		return Uploads.ByObject.count(Texture) > 0;
	}
}
