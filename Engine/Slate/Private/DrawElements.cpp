/*
 * Turns Slate's draw calls into calls on the element list's painter, and answers text measuring
 * questions through the text layout service. Shapes arrive in a widget's local units and leave in
 * absolute ones, using the position and scale of the paint geometry. Font measures are taken
 * unscaled and then multiplied by the font scale.
 */
#include "Rendering/DrawElements.h"
#include "Fonts/FontMeasure.h"
#include "CairoPainter.h"

using UE::StandIn::Slate::FTextLayoutService;

// Each PushClip needs its own PopClip; the balance is left to the caller.
void FSlateWindowElementList::PushClip(const FSlateRect& InClipRect)
{
	Painter.PushClip(InClipRect);
}

void FSlateWindowElementList::PopClip()
{
	Painter.PopClip();
}

void FSlateDrawElement::MakeBox(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FSlateBrush* InBrush,
	ESlateDrawEffect InDrawEffects, const FLinearColor& InTint)
{
	if (!InBrush)
	{
		return;
	}
	FLinearColor Tint = InTint;
	if (EnumHasAnyFlags(InDrawEffects, ESlateDrawEffect::DisabledEffect))
	{
		// Disabled drawing fades the alpha only: 1.0 becomes 0.45 and 0.5 becomes 0.225, with the
		// colour unchanged.
		Tint.A *= 0.45f;
	}
	ElementList.GetPainter().DrawBrush(PaintGeometry.GetRect(), PaintGeometry.DrawScale, *InBrush, Tint);
}

void FSlateDrawElement::MakeText(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FString& InText,
	const FSlateFontInfo& InFontInfo, ESlateDrawEffect InDrawEffects, const FLinearColor& InTint)
{
	FLinearColor Tint = InTint;
	if (EnumHasAnyFlags(InDrawEffects, ESlateDrawEffect::DisabledEffect))
	{
		Tint.A *= 0.45f;
	}
	ElementList.GetPainter().DrawText(PaintGeometry.DrawPosition, PaintGeometry.DrawScale, InText, InFontInfo, Tint);
}

void FSlateDrawElement::MakeLines(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const TArray<FVector2D>& Points,
	ESlateDrawEffect InDrawEffects, const FLinearColor& InTint, bool bAntialias, float Thickness)
{
	TArray<FVector2D> Absolute;
	for (const FVector2D& Point : Points)
	{
		// With a draw position of (100, 50) and a scale of 1.5, the local point (10, 20) becomes
		// (115, 80). The thickness is scaled likewise, so 2 becomes 3.
		Absolute.Add(PaintGeometry.DrawPosition + Point * PaintGeometry.DrawScale);
	}
	ElementList.GetPainter().DrawLines(Absolute, InTint, Thickness * PaintGeometry.DrawScale);
}

FVector2D FSlateFontMeasure::Measure(const FString& Text, const FSlateFontInfo& InFontInfo, float FontScale) const
{
	return FTextLayoutService::Measure(Text, InFontInfo) * FontScale;
}

uint16 FSlateFontMeasure::GetMaxCharacterHeight(const FSlateFontInfo& InFontInfo, float FontScale) const
{
	// The cast drops the fraction: a line height of 15 at scale 1.5 gives 22, not 22.5.
	return (uint16)(FTextLayoutService::GetLineHeight(InFontInfo) * FontScale);
}

// Measures ever longer prefixes until one is wider than the offset; an exact fit still counts. If
// prefixes measure 7, 14 and 21 and the offset is 20, two characters fit and the index is 1. The
// result is -1 for empty text or when not even the first character fits.
int32 FSlateFontMeasure::FindLastWholeCharacterIndexBeforeOffset(const FString& Text, const FSlateFontInfo& InFontInfo, int32 HorizontalOffset, float FontScale) const
{
	int32 Fitting = 0;
	for (int32 Count = 1; Count <= Text.Len(); ++Count)
	{
		if (FTextLayoutService::Measure(Text.Left(Count), InFontInfo).X * FontScale > HorizontalOffset)
		{
			break;
		}
		Fitting = Count;
	}
	return Fitting - 1;
}
