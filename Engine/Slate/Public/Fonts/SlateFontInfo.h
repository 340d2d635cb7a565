#pragma once

#include "CoreMinimal.h"

// A font: a typeface ("Regular", "Bold", "Italic", "Light", "BoldItalic") and a size in points at the
// engine's 96 DPI. The stand-in draws every font with Roboto, falling back to Droid Sans Fallback for the
// characters Roboto lacks (Chinese).
struct FSlateFontInfo
{
	FSlateFontInfo() = default;
	FSlateFontInfo(const FName& InTypefaceFontName, float InSize) : TypefaceFontName(InTypefaceFontName), Size(InSize) {}
	FSlateFontInfo(const FString& InFontName, float InSize) : FontName(InFontName), Size(InSize) {}
	FSlateFontInfo(const TCHAR* InFontName, float InSize) : FontName(InFontName), Size(InSize) {}

	bool HasValidFont() const { return Size > 0.0f; }
	bool IsLegacyIdenticalTo(const FSlateFontInfo& Other) const { return *this == Other; }
	bool operator==(const FSlateFontInfo& Other) const
	{
		return TypefaceFontName == Other.TypefaceFontName && Size == Other.Size && LetterSpacing == Other.LetterSpacing && FontName == Other.FontName;
	}
	bool operator!=(const FSlateFontInfo& Other) const { return !(*this == Other); }

	// A font file name (the engine's legacy form); the stand-in reads the typeface from its file name.
	FName FontName;
	FName TypefaceFontName = FName(TEXT("Regular"));
	float Size = 10.0f;
	int32 LetterSpacing = 0;
	const void* FontObject = nullptr;
};
