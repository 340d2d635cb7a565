/*
 * Blends 8-bit pixels whose colour is not premultiplied by alpha, using integer arithmetic.
 */
#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn
{
	inline uint8 BlendChannel(uint8 Over, uint8 Under, uint32 OverAlpha, uint32 UnderAlpha, uint32 OutAlpha)
	{
		if (OutAlpha == 0)
		{
			return 0;
		}
		// Adding OutAlpha * 127 rounds to nearest: 200 at alpha 128 over opaque 100 gives 9798885
		// / 65025, so 150.
		const uint32 Value = (Over * OverAlpha * 255 + Under * UnderAlpha * (255 - OverAlpha) + OutAlpha * 127) / (OutAlpha * 255);
		return (uint8)FMath::Min<uint32>(Value, 255u);
	}

	// Straight-alpha "over" of one pixel.
	inline FColor BlendOver(const FColor& Over, const FColor& Under)
	{
		const uint32 A = Over.A, B = Under.A;
		const uint32 OutAlpha = A + (B * (255 - A) + 127) / 255;
		return FColor(BlendChannel(Over.R, Under.R, A, B, OutAlpha), BlendChannel(Over.G, Under.G, A, B, OutAlpha), BlendChannel(Over.B, Under.B, A, B, OutAlpha), (uint8)OutAlpha);
	}
}
