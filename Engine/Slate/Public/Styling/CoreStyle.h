#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"

// The core style: the engine's default fonts and the styles every Slate application has.
class FCoreStyle
{
public:
	static const ISlateStyle& Get();
	static FSlateFontInfo GetDefaultFontStyle(const FName TypefaceFontName, const float Size);
	static FSlateFontInfo GetDefaultFontStyle(const FName TypefaceFontName, const int32 Size) { return GetDefaultFontStyle(TypefaceFontName, (float)Size); }
	static const FName GetCoreStyleSetName() { return FName(TEXT("CoreStyle")); }
	static bool IsStarshipStyle() { return true; }
};
