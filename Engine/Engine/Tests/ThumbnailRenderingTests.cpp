/*
 * Follows assets from package to thumbnail: which renderer the manager picks, what the drawn
 * pixels look like, and how pictures are cached or read back from a package file. The fixture
 * tests write packages, load the objects by path and pass them to Render, and MeasurePixels
 * reduces the BGRA bytes to counts that tolerate small shading changes. Several tests also encode
 * the picture and write it as a PNG under Root. The rasterizer tests at the end call the drawing
 * functions directly, without packages or the manager.
 */
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Materials/Material.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "ObjectTools.h"
#include "Testing/StandInTestAssetFactory.h"
#include "ThumbnailRendering/TextureThumbnailRenderer.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "ThumbnailRendering/ThumbnailRasterizer.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include "EngineTestProject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
	using namespace UE::StandIn::Testing;

	// The blank test the library applies before it keeps a thumbnail: the spread of the brightest channel and
	// whether the picture has a transparent background around an opaque subject.
	struct FPixelStats
	{
		int32 Transparent = 0;
		int32 Opaque = 0;
		// The extremes start crossed over so that the first opaque pixel sets both. Without an
		// opaque pixel the spread is 0 - 255 = -255, which fails the brightness checks instead of
		// passing by accident.
		int32 MinBrightest = 255;
		int32 MaxBrightest = 0;
		int32 DistinctColours = 0;
	};

	FPixelStats MeasurePixels(const TArray<uint8>& Bgra)
	{
		FPixelStats Stats;
		TSet<uint32> Colours;
		// Index + 3 keeps the alpha read inside the array; an empty picture leaves the counts at
		// zero.
		for (int32 Index = 0; Index + 3 < Bgra.Num(); Index += 4)
		{
			const uint8* P = &Bgra[Index];
			// Alpha from 8 to 200 counts as neither transparent nor opaque, so soft edges stay out
			// of the statistics and the two counts need not add up to the picture's size.
			Stats.Transparent += P[3] < 8 ? 1 : 0;
			if (P[3] > 200)
			{
				++Stats.Opaque;
				const int32 Brightest = FMath::Max3((int32)P[0], (int32)P[1], (int32)P[2]);
				Stats.MinBrightest = FMath::Min(Stats.MinBrightest, Brightest);
				Stats.MaxBrightest = FMath::Max(Stats.MaxBrightest, Brightest);
				// Packs the three colour bytes into one key, so blue 1, green 2, red 3 becomes
				// 0x010203. Alpha is left out, and pixels that differ in nothing else count as one
				// colour.
				Colours.Add(((uint32)P[0] << 16) | ((uint32)P[1] << 8) | P[2]);
			}
		}
		Stats.DistinctColours = Colours.Num();
		return Stats;
	}

	// Gives an empty array if no wrapper can be made or if it refuses the raw bytes. SetRaw has to
	// succeed before GetCompressed has a picture to encode.
	TArray<uint8> EncodePng(const FObjectThumbnail& Thumbnail)
	{
		TSharedPtr<IImageWrapper> Wrapper = UE::StandIn::GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
		const TArray<uint8>& Raw = Thumbnail.GetUncompressedImageData();
		if (!Wrapper.IsValid() || !Wrapper->SetRaw(Raw.GetData(), Raw.Num(), Thumbnail.GetImageWidth(), Thumbnail.GetImageHeight(), ERGBFormat::BGRA, 8))
		{
			return {};
		}
		return Wrapper->GetCompressed(100);
	}

	class ThumbnailRenderingTest : public FEngineTestProject
	{
	protected:
		// An object that is missing or of another class comes back as null, which the callers
		// assert on before they use it.
		template <typename T>
		T* Load(const TCHAR* ObjectPath)
		{
			return Cast<T>(StaticLoadObject(T::StaticClass(), nullptr, ObjectPath));
		}
	};

	// When there is nothing to draw, the returned thumbnail stays empty; the tests of the empty
	// map and the plain Blueprint rely on this.
	FObjectThumbnail Render(UObject* Object, uint32 Size)
	{
		FObjectThumbnail Thumbnail;
		ThumbnailTools::RenderThumbnail(Object, Size, Size, ThumbnailTools::EThumbnailTextureFlushMode::AlwaysFlush, nullptr, &Thumbnail);
		return Thumbnail;
	}
}

TEST_F(ThumbnailRenderingTest, MeshRendersLitAndShadedOnATransparentBackground)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Clay"), FLinearColor(0.7f, 0.35f, 0.15f)));
	// The mesh refers to its material by object path, so the name here must match the package
	// written above, with the asset name repeated after the dot.
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Meshes/SM_Box"), {TEXT("/Game/Materials/M_Clay.M_Clay")}));
	UStaticMesh* Mesh = Load<UStaticMesh>(TEXT("/Game/Meshes/SM_Box.SM_Box"));
	ASSERT_NE(Mesh, nullptr);
	// Checked before drawing, so that a missing renderer is reported as such and not as a set of
	// odd pixel counts.
	ASSERT_NE(UThumbnailManager::Get().GetRenderingInfo(Mesh), nullptr);

	const FObjectThumbnail Thumbnail = Render(Mesh, 256);
	ASSERT_EQ(Thumbnail.GetImageWidth(), 256);
	ASSERT_EQ(Thumbnail.GetUncompressedImageData().Num(), 256 * 256 * 4);
	const FPixelStats Stats = MeasurePixels(Thumbnail.GetUncompressedImageData());
	EXPECT_GT(Stats.Transparent, 256 * 256 / 10) << "the background stays transparent";
	EXPECT_GT(Stats.Opaque, 256 * 256 / 10) << "the mesh covers a good part of the frame";
	EXPECT_GT(Stats.MaxBrightest - Stats.MinBrightest, 40) << "lit and shaded faces differ in brightness";
	EXPECT_GT(Stats.DistinctColours, 50) << "the key light makes gradients, not three flat colours";

	const TArray<uint8> Png = EncodePng(Thumbnail);
	// A blank or flat picture of this size compresses to far fewer bytes, so the lower bound is a
	// second, rough test for detail. It also catches the empty array of a failed encoding.
	EXPECT_GE(Png.Num(), 4096);
	// The temporary stream flushes and closes at the end of the statement; binary mode keeps the
	// PNG bytes from being translated on platforms that alter line ends.
	std::ofstream(Root / "SM_Box.png", std::ios::binary).write((const char*)Png.GetData(), Png.Num());
}

TEST_F(ThumbnailRenderingTest, MaterialRendersAsASphereOfItsColour)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Blue"), FLinearColor(0.05f, 0.2f, 0.8f)));
	UMaterial* Material = Load<UMaterial>(TEXT("/Game/Materials/M_Blue.M_Blue"));
	ASSERT_NE(Material, nullptr);
	const FObjectThumbnail Thumbnail = Render(Material, 128);
	const TArray<uint8>& Raw = Thumbnail.GetUncompressedImageData();
	ASSERT_EQ(Raw.Num(), 128 * 128 * 4);
	const FPixelStats Stats = MeasurePixels(Raw);
	// A circle touching all four edges would cover about 78% of the frame, so a third leaves room
	// for a border around the sphere.
	EXPECT_GT(Stats.Opaque, 128 * 128 / 3);
	EXPECT_GT(Stats.Transparent, 128 * 128 / 20) << "the corners around the sphere";
	// Row 64, column 64: (64 * 128 + 64) * 4 = byte 33024. Byte 0 of a pixel is blue and byte 2 is
	// red.
	const uint8* Centre = &Raw[(64 * 128 + 64) * 4];
	EXPECT_GT(Centre[0], Centre[2]) << "blue outweighs red at the sphere's centre";
	// Byte 3 is the alpha of the very first pixel.
	EXPECT_EQ(Raw[3], 0) << "the top-left corner is outside the sphere";
}

TEST_F(ThumbnailRenderingTest, TextureIsScaledIntoTheThumbnail)
{
	ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/Textures/T_Checker"), 16, 16));
	UTexture2D* Texture = Load<UTexture2D>(TEXT("/Game/Textures/T_Checker.T_Checker"));
	ASSERT_NE(Texture, nullptr);
	FThumbnailRenderingInfo* Info = UThumbnailManager::Get().GetRenderingInfo(Texture);
	ASSERT_NE(Info, nullptr);
	EXPECT_TRUE(Info->Renderer->IsA(UTextureThumbnailRenderer::StaticClass()));
	const FObjectThumbnail Thumbnail = Render(Texture, 64);
	const FPixelStats Stats = MeasurePixels(Thumbnail.GetUncompressedImageData());
	// An exact count is possible because a square picture in a square frame leaves no margin: 4096
	// pixels, none of them clear.
	EXPECT_EQ(Stats.Opaque, 64 * 64) << "an opaque square texture fills the thumbnail";
	// Averaging the checks into one tone during scaling would bring the spread close to 0.
	EXPECT_GT(Stats.MaxBrightest - Stats.MinBrightest, 8) << "both greys of the checker survive the scaling";
}

// An actor Blueprint is drawn from its components' meshes, each in its material's colour; one without a visible
// component gets no picture (the editor shows its class's icon).
TEST_F(ThumbnailRenderingTest, ActorBlueprintRendersItsComponents)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Red"), FLinearColor(0.8f, 0.05f, 0.05f)));
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Blue"), FLinearColor(0.05f, 0.05f, 0.8f)));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Meshes/SM_Red"), {TEXT("/Game/Materials/M_Red.M_Red")}));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Meshes/SM_Blue"), {TEXT("/Game/Materials/M_Blue.M_Blue")}));
	// The root has no mesh and adds nothing to the picture; it serves as the parent of the two
	// visible components.
	FBlueprintComponentDesc SceneRoot;
	SceneRoot.Name = TEXT("Root");
	FBlueprintComponentDesc Left;
	Left.Name = TEXT("Left");
	Left.Parent = TEXT("Root");
	Left.StaticMesh = TEXT("/Game/Meshes/SM_Red.SM_Red");
	Left.Location = FVector3f(0.0f, -80.0f, 0.0f);
	// The copy keeps Left's parent, so both meshes hang from Root at 80 units to either side along
	// Y.
	FBlueprintComponentDesc Right = Left;
	Right.Name = TEXT("Right");
	Right.StaticMesh = TEXT("/Game/Meshes/SM_Blue.SM_Blue");
	Right.Location = FVector3f(0.0f, 80.0f, 0.0f);
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_Pair"), TEXT("/Script/Engine.Actor"), {}, FString(), nullptr, {}, {SceneRoot, Left, Right}));
	UObject* Blueprint = StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/Blueprints/BP_Pair.BP_Pair"));
	ASSERT_NE(Blueprint, nullptr);
	FThumbnailRenderingInfo* Info = UThumbnailManager::Get().GetRenderingInfo(Blueprint);
	ASSERT_NE(Info, nullptr);
	// Compares the class by its path name, so the exact renderer class is checked without needing
	// its C++ type here.
	EXPECT_EQ(Info->Renderer->GetClass()->GetPathName(), TEXT("/Script/UnrealEd.BlueprintThumbnailRenderer"));

	const FObjectThumbnail Thumbnail = Render(Blueprint, 128);
	const TArray<uint8>& Raw = Thumbnail.GetUncompressedImageData();
	ASSERT_EQ(Raw.Num(), 128 * 128 * 4);
	const FPixelStats Stats = MeasurePixels(Raw);
	EXPECT_GT(Stats.Opaque, 128 * 128 / 10);
	EXPECT_GT(Stats.Transparent, 128 * 128 / 10);
	int32 Reddish = 0;
	int32 Bluish = 0;
	for (int32 Index = 0; Index + 3 < Raw.Num(); Index += 4)
	{
		// Byte 2 is red and byte 0 is blue. The lead of 40 drops greyish pixels, and no pixel can
		// pass both tests: red 150 with blue 60 is reddish, red 90 with blue 60 is neither.
		Reddish += Raw[Index + 3] > 200 && Raw[Index + 2] > Raw[Index] + 40 ? 1 : 0;
		Bluish += Raw[Index + 3] > 200 && Raw[Index] > Raw[Index + 2] + 40 ? 1 : 0;
	}
	EXPECT_GT(Reddish, 200) << "the red component is drawn";
	EXPECT_GT(Bluish, 200) << "the blue component is drawn beside it";
	const TArray<uint8> Png = EncodePng(Thumbnail);
	std::ofstream(Root / "BP_Pair.png", std::ios::binary).write((const char*)Png.GetData(), Png.Num());
}

// A map is drawn as a view of its level: each placed mesh where the level puts it, in its material's colour. A map
// without a visible actor gets no picture (the editor shows its class's icon).
TEST_F(ThumbnailRenderingTest, MapRendersTheMeshesOfItsActors)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Red"), FLinearColor(0.8f, 0.05f, 0.05f)));
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Blue"), FLinearColor(0.05f, 0.05f, 0.8f)));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Meshes/SM_Red"), {TEXT("/Game/Materials/M_Red.M_Red")}));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Meshes/SM_Blue"), {TEXT("/Game/Materials/M_Blue.M_Blue")}));
	// The two actors stand 300 units apart along Y at the same height, so the view should separate
	// them sideways and the side of each colour reveals a mirrored picture.
	ASSERT_TRUE(MakeLevelPackage(TEXT("/Game/Maps/L_Pair"),
		{{TEXT("/Game/Meshes/SM_Red.SM_Red"), FVector3f(0.0f, -150.0f, 50.0f)}, {TEXT("/Game/Meshes/SM_Blue.SM_Blue"), FVector3f(0.0f, 150.0f, 50.0f)}}));
	ASSERT_TRUE(MakeLevelPackage(TEXT("/Game/Maps/L_Empty"), {}));
	UObject* Map = StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/Maps/L_Pair.L_Pair"));
	UObject* Empty = StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/Maps/L_Empty.L_Empty"));
	ASSERT_NE(Map, nullptr);
	ASSERT_NE(Empty, nullptr);
	FThumbnailRenderingInfo* Info = UThumbnailManager::Get().GetRenderingInfo(Map);
	ASSERT_NE(Info, nullptr) << "maps have a renderer, as the editor's do";
	EXPECT_EQ(Info->Renderer->GetClass()->GetPathName(), TEXT("/Script/UnrealEd.WorldThumbnailRenderer"));

	const FObjectThumbnail Thumbnail = Render(Map, 128);
	const TArray<uint8>& Raw = Thumbnail.GetUncompressedImageData();
	ASSERT_EQ(Raw.Num(), 128 * 128 * 4);
	const FPixelStats Stats = MeasurePixels(Raw);
	EXPECT_GT(Stats.Opaque, 128 * 128 / 20);
	EXPECT_GT(Stats.Transparent, 128 * 128 / 10) << "the background around the actors stays transparent";
	EXPECT_GT(Stats.MaxBrightest - Stats.MinBrightest, 40) << "lit and shaded faces";
	int32 RedLeft = 0, BlueRight = 0, Misplaced = 0;
	for (int32 Index = 0; Index < 128 * 128; ++Index)
	{
		const uint8* P = &Raw[Index * 4];
		// Index % 128 is the column: index 130 is row 1, column 2, and so on the left half.
		const bool bLeft = Index % 128 < 64;
		const bool bRed = P[3] > 200 && P[2] > P[0] + 40;
		const bool bBlue = P[3] > 200 && P[0] > P[2] + 40;
		RedLeft += bRed && bLeft ? 1 : 0;
		BlueRight += bBlue && !bLeft ? 1 : 0;
		// Coloured pixels on the wrong half. Some are tolerated below, up to a twentieth of those
		// on the right half: with 500 red and 500 blue pixels in place, fewer than 50 may stray.
		Misplaced += (bRed && !bLeft) || (bBlue && bLeft) ? 1 : 0;
	}
	EXPECT_GT(RedLeft, 100) << "the red actor stands on the left (-Y), as the level places it";
	EXPECT_GT(BlueRight, 100) << "the blue one on the right";
	EXPECT_LT(Misplaced, (RedLeft + BlueRight) / 20);
	const TArray<uint8> Png = EncodePng(Thumbnail);
	std::ofstream(Root / "L_Pair.png", std::ios::binary).write((const char*)Png.GetData(), Png.Num());

	// L_Pair got a renderer although it is the same kind of asset, so the answer depends on the
	// object's content and not on its class alone.
	EXPECT_EQ(UThumbnailManager::Get().GetRenderingInfo(Empty), nullptr) << "nothing to see in an empty map";
	EXPECT_TRUE(Render(Empty, 64).IsEmpty());
}

TEST_F(ThumbnailRenderingTest, ClassesWithoutARendererGetNoInfoAndNoPicture)
{
	// This Blueprint is made without a component list, unlike BP_Pair, and therefore has no mesh
	// to draw.
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_Door")));
	UObject* Blueprint = StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/Blueprints/BP_Door.BP_Door"));
	ASSERT_NE(Blueprint, nullptr);
	EXPECT_EQ(UThumbnailManager::Get().GetRenderingInfo(Blueprint), nullptr);
	// A null object must be answered with null, so callers can pass on the result of a failed
	// load.
	EXPECT_EQ(UThumbnailManager::Get().GetRenderingInfo(nullptr), nullptr);
	EXPECT_TRUE(Render(Blueprint, 64).IsEmpty());
}

TEST_F(ThumbnailRenderingTest, StoredThumbnailIsReadBackFromThePackageFile)
{
	FMaterialPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Materials/M_Stored");
	// Width and height differ so that swapping them would show, and the three channels differ so
	// that a changed byte order would show.
	Desc.ThumbnailPNG = MakeSolidPNG(32, 24, FColor(10, 200, 30));
	FString Error;
	ASSERT_TRUE(MakeMaterialPackage(Desc, FString(), Error)) << TCHAR_TO_UTF8(*Error);

	// The key is the full name: class, a space, then the object path. The map is searched with
	// this same name below.
	const FName FullName(TEXT("Material /Game/Materials/M_Stored.M_Stored"));
	FThumbnailMap Thumbnails;
	// The test loads no material object; the picture has to come from the package on disk.
	EXPECT_TRUE(ThumbnailTools::ConditionallyLoadThumbnailsForObjects({FullName}, Thumbnails));
	// Found points into Thumbnails, so the map must outlive it and must not be changed while it is
	// in use.
	const FObjectThumbnail* Found = Thumbnails.Find(FullName);
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(Found->GetImageWidth(), 32);
	EXPECT_EQ(Found->GetImageHeight(), 24);
	const TArray<uint8>& Raw = Found->GetUncompressedImageData();
	ASSERT_EQ(Raw.Num(), 32 * 24 * 4);
	// PNG is lossless, so the stored colour returns exactly, in blue, green, red order.
	EXPECT_EQ(Raw[0], 30) << "blue";
	EXPECT_EQ(Raw[1], 200) << "green";
	EXPECT_EQ(Raw[2], 10) << "red";

	FThumbnailMap Missing;
	// A package that does not exist gives false and must not leave an empty entry behind in the
	// map.
	EXPECT_FALSE(ThumbnailTools::ConditionallyLoadThumbnailsForObjects({FName(TEXT("Material /Game/Nowhere/M_X.M_X"))}, Missing));
	EXPECT_EQ(Missing.Num(), 0);
}

TEST_F(ThumbnailRenderingTest, CachedThumbnailIsFoundByFullNameInItsPackage)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Cache"), FLinearColor(0.9f, 0.9f, 0.1f)));
	UMaterial* Material = Load<UMaterial>(TEXT("/Game/Materials/M_Cache.M_Cache"));
	ASSERT_NE(Material, nullptr);
	FObjectThumbnail Thumbnail = Render(Material, 64);
	ASSERT_FALSE(Thumbnail.IsEmpty());
	const FString FullName = Material->GetFullName();
	// The cache returns the address of its own entry, and both lookups below must give that same
	// address, whether they start from the name or from the object.
	FObjectThumbnail* Cached = ThumbnailTools::CacheThumbnail(FullName, &Thumbnail, Material->GetOutermost());
	ASSERT_NE(Cached, nullptr);
	EXPECT_EQ(ThumbnailTools::FindCachedThumbnail(FullName), Cached);
	EXPECT_EQ(ThumbnailTools::GetThumbnailForObject(Material), Cached);
	// Passing null as the picture removes the entry. Cached must not be read after this call.
	EXPECT_EQ(ThumbnailTools::CacheThumbnail(FullName, nullptr, Material->GetOutermost()), nullptr);
	EXPECT_EQ(ThumbnailTools::FindCachedThumbnail(FullName), nullptr);
}

TEST(ThumbnailRasterizer, RefusesEmptyOrDegenerateGeometry)
{
	using namespace UE::StandIn::Thumbnails;
	// One image goes through the refused calls, so the last check shows that none of them left
	// pixels in it.
	FThumbnailImage Image;
	FThumbnailGeometry Empty;
	EXPECT_FALSE(RenderGeometry(Empty, FLinearColor::White, 64, 64, Image));
	FThumbnailGeometry OutOfRange;
	OutOfRange.Positions = {FVector3f(0, 0, 0), FVector3f(1, 0, 0)};
	// Index 7 lies beyond the two positions, so drawing this triangle would read outside the
	// array.
	OutOfRange.Indices = {0, 1, 7};
	EXPECT_FALSE(RenderGeometry(OutOfRange, FLinearColor::White, 64, 64, Image));
	FThumbnailGeometry Point;
	Point.Positions = {FVector3f(1, 1, 1)};
	// The triangle uses one point three times: it has no area, and the geometry has no extent to
	// fit into a frame.
	Point.Indices = {0, 0, 0};
	EXPECT_FALSE(RenderGeometry(Point, FLinearColor::White, 64, 64, Image));
	// The sphere itself is drawable; the width of 0 is the reason for refusal here.
	EXPECT_FALSE(RenderGeometry(MakeSphere(8, 4), FLinearColor::White, 0, 64, Image));
	EXPECT_TRUE(Image.Pixels.IsEmpty());
}

TEST(ThumbnailRasterizer, ScaledPictureKeepsItsAspectRatio)
{
	using namespace UE::StandIn::Thumbnails;
	TArray<FColor> Wide;
	// 8x2 pixels fit into 32x32 at scale 4 as 32x8, which centred takes rows 12 to 19. Row 0 is
	// therefore clear margin, and row 16 lies inside the picture.
	Wide.Init(FColor(200, 10, 10), 8 * 2);
	FThumbnailImage Image;
	ASSERT_TRUE(ScalePicture((const uint8*)Wide.GetData(), 8, 2, 32, 32, Image));
	EXPECT_EQ(Image.Pixels[0].A, 0) << "above the picture";
	EXPECT_EQ(Image.Pixels[16 * 32 + 16], FColor(200, 10, 10)) << "the middle row is the picture";
	EXPECT_FALSE(ScalePicture(nullptr, 8, 2, 32, 32, Image));
}
