/*
 * Declares the interface through which widgets draw. A paint pass carries an
 * FSlateWindowElementList, which ties a painter to an optional window, and FPaintArgs, which
 * carries the parent widget and the frame's times. Widgets pass the list to the static
 * FSlateDrawElement methods with a layer, a paint geometry, effects and a tint. Clips nest through
 * the list, so pushes and pops must balance.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Layout/Geometry.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/SlateBrush.h"

class SWindow;
class SWidget;

namespace UE::StandIn::Slate
{
	// Declared only, which is enough because the list holds the painter by reference; users of
	// this header needn't include the painter's definition.
	class FCairoPainter;
}

// Effects are single bits combined with the operators below. All eight bits of uint8 are taken, so
// another flag needs a wider type here and in the operators' casts.
enum class ESlateDrawEffect : uint8
{
	None = 0,
	NoBlending = 1 << 0,
	PreMultipliedAlpha = 1 << 1,
	NoGamma = 1 << 2,
	InvertAlpha = 1 << 3,
	NoPixelSnapping = 1 << 4,
	DisabledEffect = 1 << 5,
	IgnoreTextureAlpha = 1 << 6,
	ReverseGamma = 1 << 7
};
inline ESlateDrawEffect operator|(ESlateDrawEffect A, ESlateDrawEffect B) { return (ESlateDrawEffect)((uint8)A | (uint8)B); }
inline ESlateDrawEffect operator&(ESlateDrawEffect A, ESlateDrawEffect B) { return (ESlateDrawEffect)((uint8)A & (uint8)B); }
// True if at least one flag is shared, not all of them: NoBlending | DisabledEffect (33) tested
// against NoPixelSnapping | DisabledEffect (48) leaves 32, so it passes. Testing for None gives
// false.
inline bool EnumHasAnyFlags(ESlateDrawEffect Flags, ESlateDrawEffect Contains) { return ((uint8)Flags & (uint8)Contains) != 0; }

// What a paint pass draws into. In the engine this collects draw elements for the renderer; the
// stand-in draws each element at once into the window's RGBA image with Cairo and Pango, in paint order,
// so later (higher-layer) elements cover earlier ones.
class FSlateWindowElementList
{
public:
	explicit FSlateWindowElementList(UE::StandIn::Slate::FCairoPainter& InPainter, const TSharedPtr<SWindow>& InWindow = nullptr)
		: Painter(InPainter), PaintWindow(InWindow)
	{
	}

	TSharedPtr<SWindow> GetPaintWindow() const { return PaintWindow; }
	UE::StandIn::Slate::FCairoPainter& GetPainter() const { return Painter; }

	// Clips everything drawn until the matching PopClip to the rectangle (absolute pixels).
	void PushClip(const FSlateRect& InClipRect);
	void PopClip();

private:
	// A reference, not owned: the painter must outlive this list.
	UE::StandIn::Slate::FCairoPainter& Painter;
	TSharedPtr<SWindow> PaintWindow;
};

// The engine's element factory: each call draws one element at once.
class FSlateDrawElement
{
public:
	static void MakeBox(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FSlateBrush* InBrush,
		ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White);
	static void MakeRotatedBox(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FSlateBrush* InBrush,
		ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, float Angle = 0.0f, TOptional<FVector2D> InRotationPoint = TOptional<FVector2D>(),
		int32 RotationSpace = 0, const FLinearColor& InTint = FLinearColor::White)
	{
		MakeBox(ElementList, InLayer, PaintGeometry, InBrush, InDrawEffects, InTint);
	}
	static void MakeText(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FString& InText,
		const FSlateFontInfo& InFontInfo, ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White);
	static void MakeText(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FText& InText,
		const FSlateFontInfo& InFontInfo, ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White)
	{
		// Resolves the text to a plain string at the moment of the call, then shares the FString
		// overload, so both draw alike.
		MakeText(ElementList, InLayer, PaintGeometry, InText.ToString(), InFontInfo, InDrawEffects, InTint);
	}
	static void MakeLines(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const TArray<FVector2D>& Points,
		ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White, bool bAntialias = true, float Thickness = 1.0f);
};

// Arguments handed down a paint pass.
class FPaintArgs
{
public:
	FPaintArgs(const SWidget* InParent, double InCurrentTime, float InDeltaTime) : Parent(InParent), CurrentTime(InCurrentTime), DeltaTime(InDeltaTime) {}
	// Returns a copy that changes only the parent, so widgets further down see the same time and
	// delta as those above. The original arguments stay as they were for siblings.
	FPaintArgs WithNewParent(const SWidget* InParent) const { return FPaintArgs(InParent, CurrentTime, DeltaTime); }
	double GetCurrentTime() const { return CurrentTime; }
	float GetDeltaTime() const { return DeltaTime; }
	const SWidget* GetParentWidget() const { return Parent; }

private:
	// A plain pointer that doesn't keep the widget alive, so these arguments shouldn't be stored
	// past the paint pass.
	const SWidget* Parent;
	double CurrentTime;
	float DeltaTime;
};
