/*
 * Renders texture and material thumbnails from small generated packages and judges them by
 * counting colours. The rendering tests write their packages first, hand an object path to
 * RenderPixels and then examine the returned pixels, through MeasureSphere for spheres and by
 * position for the flat texture. The sphere checks use shares and ratios instead of exact colours,
 * so lighting may vary a little without breaking them. The last test draws nothing and queries the
 * thumbnail manager with class objects.
 */
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "Materials/Material.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "ObjectTools.h"
#include "Sound/SoundWave.h"
#include "Testing/StandInTestAssetFactory.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "UObject/UObjectGlobals.h"

#include "EngineTestProject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
	using namespace UE::StandIn::Testing;

	// Pictures of textures and materials as the editor's thumbnails show them.
	class TextureAndMaterialThumbnailTest : public FEngineTestProject
	{
	protected:
		// Returns the picture row by row from the top, so the pixel at column X and row Y is at Y
		// * Size + X. A thumbnail without image data gives an empty array, since its byte count
		// divided by 4 is 0.
		static TArray<FColor> RenderPixels(const TCHAR* ObjectPath, uint32 Size)
		{
			UObject* Object = StaticLoadObject(UObject::StaticClass(), nullptr, ObjectPath);
			FObjectThumbnail Thumbnail;
			ThumbnailTools::RenderThumbnail(Object, Size, Size, ThumbnailTools::EThumbnailTextureFlushMode::AlwaysFlush, nullptr, &Thumbnail);
			TArray<FColor> Pixels;
			const TArray<uint8>& Raw = Thumbnail.GetUncompressedImageData();
			Pixels.SetNumUninitialized(Raw.Num() / 4);
			// The raw bytes are in blue, green, red, alpha order, which is also how FColor lies in
			// memory on little-endian platforms, so a plain copy is enough. It has to happen here
			// because Thumbnail dies with this call.
			FMemory::Memcpy(Pixels.GetData(), Raw.GetData(), Pixels.Num() * 4);
			return Pixels;
		}
	};

	// Vertical stripes of red and green, 4 texels wide.
	TArray<uint8> StripedPixels(int32 Size)
	{
		TArray<uint8> Bgra;
		for (int32 Y = 0; Y < Size; ++Y)
		{
			for (int32 X = 0; X < Size; ++X)
			{
				// Columns 0 to 3 give 0 and are red, 4 to 7 give 1 and are green, 8 to 11 give 2
				// and are red again; a 16-texel row holds two stripes of either colour.
				const bool bRed = (X / 4) % 2 == 0;
				Bgra.Append({20, (uint8)(bRed ? 20 : 200), (uint8)(bRed ? 200 : 20), 255});
			}
		}
		return Bgra;
	}

	// Tallies over the opaque pixels of one picture; BrightnessSum divided by Opaque is the mean
	// brightness, so Opaque must be checked before dividing.
	struct FSphereColours
	{
		int32 Opaque = 0;
		int32 RedDominant = 0;
		int32 GreenDominant = 0;
		int64 BrightnessSum = 0;
	};

	FSphereColours MeasureSphere(const TArray<FColor>& Pixels)
	{
		FSphereColours Out;
		for (const FColor& Pixel : Pixels)
		{
			// Leaves out the transparent background and partly covered edge pixels, whose colour
			// says little about the material.
			if (Pixel.A < 250)
			{
				continue;
			}
			++Out.Opaque;
			// The margin of 30 keeps near-equal channels out of both counts: red 120 against green
			// 80 counts as red, red 100 against green 80 as neither.
			Out.RedDominant += Pixel.R > Pixel.G + 30 ? 1 : 0;
			Out.GreenDominant += Pixel.G > Pixel.R + 30 ? 1 : 0;
			Out.BrightnessSum += FMath::Max3(Pixel.R, Pixel.G, Pixel.B);
		}
		return Out;
	}
}

// A textured material shows its texture on the sphere; an instance that sets its own base colour shows its parent's
// texture, tinted by that colour.
TEST_F(TextureAndMaterialThumbnailTest, MaterialSphereShowsItsTextureAndAnInstanceTintsItsParents)
{
	ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/T_Stripes"), 16, 16, StripedPixels(16)));
	FString Error;
	FMaterialPackageDesc Parent;
	Parent.PackageName = TEXT("/Game/M_Stripes");
	// Red and green are equal here, so an untextured sphere would score in neither dominance
	// count; the stripes have to come from the texture.
	Parent.BaseColor = FLinearColor(0.4f, 0.4f, 0.1f, 1.0f);
	Parent.Textures = {TEXT("/Game/T_Stripes.T_Stripes")};
	FMaterialPackageDesc Dark;
	Dark.PackageName = TEXT("/Game/MI_Stripes_Dark");
	// A quarter of the parent's colour in red, green and blue, so the instance differs in
	// brightness but not in hue.
	Dark.BaseColor = FLinearColor(0.1f, 0.1f, 0.025f, 1.0f);
	Dark.Parent = TEXT("/Game/M_Stripes.M_Stripes");
	ASSERT_TRUE(MakeMaterialPackage(Parent, FString(), Error)) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(MakeMaterialPackage(Dark, FString(), Error)) << TCHAR_TO_UTF8(*Error);
	// The cast tells an instance from a plain material, which would also load from this path but
	// would not test inheritance.
	ASSERT_NE(Cast<UMaterialInstanceConstant>(StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/MI_Stripes_Dark.MI_Stripes_Dark"))), nullptr);

	const FSphereColours Material = MeasureSphere(RenderPixels(TEXT("/Game/M_Stripes.M_Stripes"), 128));
	const FSphereColours Instance = MeasureSphere(RenderPixels(TEXT("/Game/MI_Stripes_Dark.MI_Stripes_Dark"), 128));
	// The bound is 5461 of 16384 pixels. It must be an ASSERT, as Opaque is a divisor further
	// down.
	ASSERT_GT(Material.Opaque, 128 * 128 / 3) << "a sphere fills the middle of the thumbnail";
	EXPECT_GT(Material.RedDominant, Material.Opaque / 5) << "the texture's red stripes, not the flat base colour";
	EXPECT_GT(Material.GreenDominant, Material.Opaque / 5) << "and its green ones";
	ASSERT_GT(Instance.Opaque, 128 * 128 / 3);
	EXPECT_GT(Instance.RedDominant, Instance.Opaque / 10) << "the instance shows its parent's texture";
	// Integer arithmetic from left to right: a material mean of 150 gives 150 * 2 / 3 = 100, and
	// the instance's mean must be below that.
	EXPECT_LT(Instance.BrightnessSum / Instance.Opaque, Material.BrightnessSum / Material.Opaque * 2 / 3)
		<< "tinted darker by the instance's own base colour";
}

// Where a texture is transparent, and around a texture that is not square, the thumbnail shows a checkerboard.
TEST_F(TextureAndMaterialThumbnailTest, TextureAlphaAndMarginsShowACheckerboard)
{
	TArray<uint8> Glow;
	for (int32 Index = 0; Index < 16 * 8; ++Index)
	{
		// The clear texels in columns 0 to 7 keep the same strong colour as the opaque ones, so a
		// renderer that ignored alpha would show it there and fail the grey check.
		Glow.Append({40, 200, 250, (uint8)(Index % 16 < 8 ? 0 : 255)});
	}
	ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/T_HalfClear"), 16, 8, Glow, true));
	const TArray<FColor> Pixels = RenderPixels(TEXT("/Game/T_HalfClear.T_HalfClear"), 64);
	ASSERT_EQ(Pixels.Num(), 64 * 64);
	TSet<uint32> Greys;
	int32 NotOpaque = 0;
	for (const FColor& Pixel : Pixels)
	{
		NotOpaque += Pixel.A != 255 ? 1 : 0;
		if (Pixel.R == Pixel.G && Pixel.G == Pixel.B)
		{
			Greys.Add(Pixel.R);
		}
	}
	EXPECT_EQ(NotOpaque, 0) << "a texture thumbnail is opaque";
	EXPECT_EQ(Greys.Num(), 2) << "two greys of checks show in the margins above and below and through the clear half";
	// The 16x8 picture scales by 4 to 64x32 and sits in rows 16 to 47. Row 2 is therefore margin,
	// while row 32 crosses the picture, clear in columns 0 to 31 and opaque from 32 on.
	const FColor Margin = Pixels[2 * 64 + 40];
	EXPECT_EQ(Margin.R, Margin.B) << "the margin above the picture is checker grey";
	const FColor Clear = Pixels[32 * 64 + 4];
	EXPECT_EQ(Clear.R, Clear.B) << "the transparent half shows the checks";
	const FColor Opaque = Pixels[32 * 64 + 60];
	EXPECT_GT(Opaque.R, 200);
	EXPECT_LT(Opaque.B, 80) << "the opaque half keeps its own colour";
}

// Widgets that list assets without loading them ask by class whether a renderer may draw them.
TEST_F(TextureAndMaterialThumbnailTest, RendererIsKnownByClassWithoutLoadingAnObject)
{
	// No package is made in this test, so the answers can rest on nothing but the class; a null
	// class must give false.
	UThumbnailManager& Manager = UThumbnailManager::Get();
	EXPECT_TRUE(Manager.HasRendererForClass(UTexture2D::StaticClass()));
	EXPECT_TRUE(Manager.HasRendererForClass(UMaterialInstanceConstant::StaticClass())) << "through its base class";
	EXPECT_FALSE(Manager.HasRendererForClass(USoundWave::StaticClass()));
	EXPECT_TRUE(Manager.HasRendererForClass(UWorld::StaticClass())) << "maps are drawn from their actors";
	EXPECT_FALSE(Manager.HasRendererForClass(nullptr));
}
