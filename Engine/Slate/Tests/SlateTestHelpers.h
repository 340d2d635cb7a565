#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Widgets/SWidget.h"
#include "StandIn/SlatePainting.h"

#include <gtest/gtest.h>

namespace SlateTest
{
	// A painted picture of a widget with helpers to read its pixels.
	struct FPicture
	{
		TArray<FColor> Pixels;
		int32 Width = 0;
		int32 Height = 0;

		FColor At(int32 X, int32 Y) const { return Pixels[Y * Width + X]; }
		// Pixels in the rectangle that differ from the colour by more than the tolerance in any channel.
		int32 CountDifferent(int32 X0, int32 Y0, int32 X1, int32 Y1, const FColor& From, int32 Tolerance = 24) const
		{
			int32 Count = 0;
			for (int32 Y = Y0; Y < Y1; ++Y)
			{
				for (int32 X = X0; X < X1; ++X)
				{
					const FColor C = At(X, Y);
					if (std::abs(C.R - From.R) > Tolerance || std::abs(C.G - From.G) > Tolerance || std::abs(C.B - From.B) > Tolerance || std::abs(C.A - From.A) > Tolerance)
					{
						++Count;
					}
				}
			}
			return Count;
		}
	};

	inline FPicture Paint(const TSharedRef<SWidget>& Widget, int32 Width, int32 Height, const FLinearColor& Clear = FLinearColor::Black)
	{
		FPicture Picture;
		Picture.Width = Width;
		Picture.Height = Height;
		EXPECT_TRUE(UE::StandIn::Slate::PaintWidgetToPixels(Widget, FVector2D(Width, Height), Picture.Pixels, 1.0f, Clear));
		return Picture;
	}

	inline bool Near(const FColor& A, const FColor& B, int32 Tolerance = 3)
	{
		return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.B - B.B) <= Tolerance && std::abs(A.A - B.A) <= Tolerance;
	}
}
