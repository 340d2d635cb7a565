#pragma once

#include "CoreMinimal.h"

// The tile wall's zoom levels: the only source of tile sizes. The steps are 16 px apart except 120 -> 132.
namespace ZellvaneZoom
{
	inline constexpr int32 NumLevels = 6;
	inline constexpr int32 DefaultLevel = 2;
	inline constexpr float TileSizes[NumLevels] = {72.0f, 88.0f, 104.0f, 120.0f, 132.0f, 148.0f};
	inline const TCHAR* const Labels[NumLevels] = {TEXT("很小"), TEXT("小"), TEXT("中"), TEXT("大"), TEXT("很大"), TEXT("最大")};

	inline int32 ClampLevel(int32 Level)
	{
		return FMath::Clamp(Level, 0, NumLevels - 1);
	}
}
