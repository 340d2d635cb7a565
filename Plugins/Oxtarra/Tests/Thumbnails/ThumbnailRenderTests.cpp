/*
 * Checks how a thumbnail PNG is obtained from an asset, how a picture is judged blank, and how a
 * PNG reaches the disk. The tests make small packages, load them by object path and ask for a
 * picture. Log lines show which source supplied it: a thumbnail in memory, one read from a
 * Blueprint's package file, or a canvas render. Two small renderers and hand-made pixel grids
 * supply output that must be refused or judged blank, next to similar pictures that must pass. The
 * blank test is applied to decoded pixels or to a PNG, and some renders that succeed still count
 * as blank.
 */
#include "OxtarraTestEnvironment.h"
#include "ThumbnailTestPictures.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneWorkMarker.h"

#include "Engine/Blueprint.h"
#include "Engine/Engine.h"
#include "Materials/MaterialInterface.h"
#include "HAL/PlatformFileManager.h"
#include "ObjectTools.h"
#include "Sound/SoundWave.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/Package.h"

using namespace ThumbnailTestPictures;

// Renderers of test-made output: one that draws a single pixel, one that draws a flat opaque grey.
class UTestSpeckRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(UTestSpeckRenderer, UThumbnailRenderer)

public:
	// Returns true although only one pixel is visible, so a caller that relied on the result alone
	// would save an empty picture. The check has to look at the pixels.
	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override
	{
		OutPixels.Init(FColor(0, 0, 0, 0), (int32)(Width * Height));
		// The only visible pixel; at 64 x 64 that is 1 of 4096.
		OutPixels[0] = FColor::White;
		return true;
	}
};

class UTestFlatRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(UTestFlatRenderer, UThumbnailRenderer)

public:
	// Opaque everywhere, so it passes any test for transparency alone; what gives it away is that
	// all pixels have the same colour.
	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override
	{
		OutPixels.Init(FColor(120, 120, 120, 255), (int32)(Width * Height));
		return true;
	}
};

// The name registered here has no leading U, and it is the name that appears in the log line about
// an almost empty render.
IMPLEMENT_STANDIN_CLASS(UTestSpeckRenderer, "/Script/OxtarraTests.TestSpeckRenderer")
IMPLEMENT_STANDIN_CLASS(UTestFlatRenderer, "/Script/OxtarraTests.TestFlatRenderer")

class ThumbnailRender : public FOxtarraTestEnvironment
{
protected:
	// The decoder's result is not checked here. The size starts at 0 x 0, so callers compare it
	// with the exact size they expect.
	static FIntPoint PngSize(const TArray<uint8>& Png)
	{
		TArray<uint8> Bgra;
		int32 Width = 0, Height = 0;
		ZellvaneThumbnails::DecodePngBgra(Png, Bgra, Width, Height);
		return FIntPoint(Width, Height);
	}
};

TEST_F(ThumbnailRender, NullObjectOrNoSizeGivesNothing)
{
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Box")));
	UObject* Mesh = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Props/SM_Box.SM_Box"));
	ASSERT_NE(Mesh, nullptr);
	// Filled beforehand so that the later check for zero bytes proves a failed call empties the
	// output and does not leave old data in it.
	TArray<uint8> Png = {1, 2, 3};
	EXPECT_FALSE(ZellvaneThumbnails::RenderAssetThumbnailPng(nullptr, 256, Png));
	EXPECT_EQ(Png.Num(), 0);
	Png = {1};
	EXPECT_FALSE(ZellvaneThumbnails::RenderAssetThumbnailPng(Mesh, 0, Png));
	EXPECT_EQ(Png.Num(), 0);
	EXPECT_TRUE(GAreScreenMessagesEnabled) << "the screen messages flag is put back";
	// The same check with the flag off at the start: a render that simply switched it on
	// afterwards would pass the check above but fail here.
	GAreScreenMessagesEnabled = false;
	EXPECT_TRUE(ZellvaneThumbnails::RenderAssetThumbnailPng(Mesh, 64, Png));
	EXPECT_FALSE(GAreScreenMessagesEnabled) << "and left as the caller had it";
	// The flag is global, so it is set back by hand for the tests that follow.
	GAreScreenMessagesEnabled = true;
}

TEST_F(ThumbnailRender, CanvasRenderIsClampedTo32Through1024)
{
	FLogCapture Log;
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Box")));
	UObject* Mesh = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Props/SM_Box.SM_Box"));
	ASSERT_NE(Mesh, nullptr);
	struct FCase
	{
		int32 Size;
		int32 Edge;
	};
	// One size above the range, one below and one inside: 5000 is cut to 1024, 10 is raised to 32
	// and 256 is kept.
	for (const FCase& Case : {FCase{5000, 1024}, FCase{10, 32}, FCase{256, 256}})
	{
		TArray<uint8> Png;
		ASSERT_TRUE(ZellvaneThumbnails::RenderAssetThumbnailPng(Mesh, Case.Size, Png)) << Case.Size;
		EXPECT_EQ(PngSize(Png), FIntPoint(Case.Edge, Case.Edge)) << Case.Size;
		// One log capture serves all three sizes. Their edges differ, so each line is found
		// exactly once.
		EXPECT_EQ(Log.Count(FString::Printf(TEXT("[thumb] CANVAS RENDER (transparent clear): SM_Box (%dx%d)"), Case.Edge, Case.Edge)), 1);
		EXPECT_TRUE(ZellvaneThumbnails::LooksLikeTransparentThumbnailPng(Png)) << "rendered on a transparent background";
	}
}

TEST_F(ThumbnailRender, InMemoryThumbnailComesBeforeTheCanvasAtItsStoredSize)
{
	FLogCapture Log;
	UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Props/SM_Stored");
	Desc.LODs.Add(UE::StandIn::Testing::MakeCubeLOD());
	// Neither square nor 256 wide, so the decoded size shows at once whether the stored picture
	// was used and whether it was scaled. It is also a single flat colour, which does not keep a
	// stored thumbnail from being used.
	Desc.ThumbnailPNG = UE::StandIn::Testing::MakeSolidPNG(64, 48, FColor(200, 40, 40, 255));
	FString Error;
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, FString(), Error)) << TCHAR_TO_UTF8(*Error);
	UObject* Mesh = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Props/SM_Stored.SM_Stored"));
	ASSERT_NE(Mesh, nullptr);
	TArray<uint8> Png;
	ASSERT_TRUE(ZellvaneThumbnails::RenderAssetThumbnailPng(Mesh, 256, Png));
	EXPECT_EQ(PngSize(Png), FIntPoint(64, 48)) << "no resampling";
	EXPECT_EQ(Log.Count(TEXT("[thumb] FROM STORED PACKAGE THUMBNAIL (what the Content Browser shows): SM_Stored (64x48)")), 1);
	EXPECT_EQ(Log.Count(TEXT("CANVAS RENDER")), 0);
	TArray<uint8> Stored;
	ASSERT_TRUE(ZellvaneThumbnails::GetStoredThumbnailPng(Mesh, Stored));
	// Asking for the stored thumbnail directly must give the same bytes as the general call, which
	// shows that the call passed it through.
	EXPECT_EQ(Stored, Png);
	// The array still holds the previous picture here, so the zero length afterwards shows that
	// failure clears it.
	EXPECT_FALSE(ZellvaneThumbnails::GetStoredThumbnailPng(nullptr, Stored));
	EXPECT_EQ(Stored.Num(), 0);
}

TEST_F(ThumbnailRender, BlueprintThumbnailIsReadFromItsPackageFile)
{
	FLogCapture Log;
	// The colour changes with both X and Y, and 100 x 80 differs from the requested 256, so the
	// result can be recognised as this picture.
	const TArray<uint8> Thumbnail = EncodePng(Fill(100, 80, [](int32 X, int32 Y) { return FColor((uint8)X, (uint8)Y, 60, 255); }), 100, 80);
	ASSERT_TRUE(UE::StandIn::Testing::MakeBlueprintPackage(TEXT("/Game/BP/BP_Lamp"), TEXT("/Script/Engine.Actor"), {}, FString(), nullptr, Thumbnail));
	ASSERT_TRUE(UE::StandIn::Testing::MakeBlueprintPackage(TEXT("/Game/BP/BP_Bare")));
	UObject* Lamp = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/BP/BP_Lamp.BP_Lamp"));
	UObject* Bare = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/BP/BP_Bare.BP_Bare"));
	ASSERT_NE(Lamp, nullptr);
	ASSERT_NE(Bare, nullptr);
	// Only the package file holds it: the editor has not loaded the thumbnail into memory.
	ThumbnailTools::CacheThumbnail(Lamp->GetFullName(), nullptr, Lamp->GetOutermost());
	TArray<uint8> Png;
	// With nothing left in memory, the picture can come only from the package file, and it keeps
	// its stored size.
	ASSERT_TRUE(ZellvaneThumbnails::RenderAssetThumbnailPng(Lamp, 256, Png));
	EXPECT_EQ(PngSize(Png), FIntPoint(100, 80));
	// Both lines report the size of the PNG handed back, one from the file reader and one from the
	// choice of source.
	EXPECT_EQ(Log.Count(FString::Printf(TEXT("[thumb] loaded stored package thumbnail for BP_Lamp (100x80) -> PNG %d bytes"), Png.Num())), 1);
	EXPECT_EQ(Log.Count(FString::Printf(TEXT("[thumb] blueprint stored thumbnail from package: BP_Lamp (%d bytes)"), Png.Num())), 1);

	// This Blueprint was made without a thumbnail, so no source is left. Png still holds the other
	// Blueprint's picture and must be emptied.
	EXPECT_FALSE(ZellvaneThumbnails::RenderAssetThumbnailPng(Bare, 256, Png));
	EXPECT_EQ(Png.Num(), 0);
	EXPECT_EQ(Log.Count(TEXT("[thumb] no usable thumbnail source for BP_Bare (Blueprint) -> the panel will draw the class icon")), 1);
	EXPECT_FALSE(ZellvaneThumbnails::GetStoredThumbnailPngForAsset(nullptr, Png));
}

TEST_F(ThumbnailRender, CanvasOutputThatShowsNothingIsRefused)
{
	FLogCapture Log;
	ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/M/M_Red"), FLinearColor(0.8f, 0.1f, 0.1f, 1.0f)));
	TArray<uint8> Flat;
	// Four bytes for each of the 256 pixels, the last of them an opaque alpha. The same values
	// throughout make the texture completely flat.
	for (int32 Index = 0; Index < 16 * 16; ++Index)
	{
		Flat.Append({90, 140, 40, 255});
	}
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_Flat"), 16, 16, Flat, false));
	UObject* Material = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/M/M_Red.M_Red"));
	UObject* Texture = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/T/T_Flat.T_Flat"));
	// A transient object with no package file, so no stored thumbnail can stand in for the render.
	USoundWave* Sound = NewObject<USoundWave>(GetTransientPackage(), FName(TEXT("S_Beep")), RF_Transient);
	ASSERT_NE(Material, nullptr);
	ASSERT_NE(Texture, nullptr);
	TArray<uint8> Png;
	// Two decisions differ here: the render accepts a flat result from a texture, while the blank
	// test still calls the same PNG blank.
	ASSERT_TRUE(ZellvaneThumbnails::RenderCanvasThumbnail(Texture, 64, Png)) << "a flat opaque texture is what the texture is";
	EXPECT_TRUE(ZellvaneThumbnails::LooksLikeBlankPng(Png));

	UThumbnailManager& Manager = UThumbnailManager::Get();
	// Registered for the base class of materials, so it also applies to M_Red. It is done after
	// the texture check, which uses the texture's own renderer.
	Manager.RegisterCustomRenderer(UMaterialInterface::StaticClass(), UTestFlatRenderer::StaticClass());
	Manager.RegisterCustomRenderer(USoundWave::StaticClass(), UTestSpeckRenderer::StaticClass());
	// Png still contains the texture's picture at this point, so the empty array checked next
	// shows that a refused render clears it.
	EXPECT_FALSE(ZellvaneThumbnails::RenderCanvasThumbnail(Material, 64, Png)) << "the same flat output from a material renderer";
	EXPECT_EQ(Png.Num(), 0);
	EXPECT_FALSE(ZellvaneThumbnails::RenderCanvasThumbnail(Sound, 64, Png));
	EXPECT_EQ(Log.Count(TEXT("[thumb] canvas render produced (almost) nothing for S_Beep (TestSpeckRenderer) -> not saving a blank thumbnail")), 1);
	// The general call must refuse too; it has no other source to offer for this sound.
	EXPECT_FALSE(ZellvaneThumbnails::RenderAssetThumbnailPng(Sound, 64, Png));
	// Without the test renderer the sound has none at all, which the next check relies on.
	Manager.UnregisterCustomRenderer(USoundWave::StaticClass());
	EXPECT_FALSE(ZellvaneThumbnails::CanRenderThumbnail(Sound));
}

// A texture is drawn over a checker of two greys, which shows through its alpha: those two tones are the texture's
// background, not a backdrop without a subject. Black, flat and backdrop-only pictures stay blank, and so does the
// checker with nothing over it.
TEST_F(ThumbnailRender, BlankTestLooksPastTheCheckerUnderTextures)
{
	// A warm glow whose alpha falls from 255 in the middle to half at the corners, as a light texture has.
	const TArray<uint8> Glow = Fill(16, 16, [](int32 X, int32 Y) { return FColor(255, 230, 150, (uint8)(255 - 8 * FMath::Abs(X - 8) - 8 * FMath::Abs(Y - 8))); });
	// The same colour as the glow but fully transparent, so the texture adds nothing and just the
	// checker remains.
	const TArray<uint8> Clear = Fill(16, 16, [](int32, int32) { return FColor(255, 230, 150, 0); });
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_Glow"), 16, 16, Glow, true));
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_Clear"), 16, 16, Clear, true));
	struct FRenderCase
	{
		const TCHAR* ObjectPath;
		int32 Size;
		bool bBlank;
	};
	// The glow is drawn at three sizes because the checker's cells change with the thumbnail: they
	// are 32, 12 and 8 pixels wide at 256, 100 and 64.
	for (const FRenderCase& Case : {FRenderCase{TEXT("/Game/T/T_Glow.T_Glow"), 256, false}, FRenderCase{TEXT("/Game/T/T_Glow.T_Glow"), 100, false},
			 FRenderCase{TEXT("/Game/T/T_Glow.T_Glow"), 64, false}, FRenderCase{TEXT("/Game/T/T_Clear.T_Clear"), 256, true}})
	{
		TArray<uint8> Png;
		// Rendering succeeds for the transparent texture as well; telling it apart is left to the
		// blank test on the next line.
		ASSERT_TRUE(ZellvaneThumbnails::RenderAssetThumbnailPng(ZellvaneThumbnails::LoadAssetByObjectPath(Case.ObjectPath), Case.Size, Png)) << TCHAR_TO_UTF8(Case.ObjectPath);
		EXPECT_EQ(ZellvaneThumbnails::LooksLikeBlankPng(Png), Case.bBlank) << TCHAR_TO_UTF8(Case.ObjectPath) << " at " << Case.Size;
	}

	struct FPictureCase
	{
		const char* Name;
		TFunction<FColor(int32, int32)> Colour;
	};
	// Red, green and blue are equal and alpha is full, so brightness is the only thing these
	// pictures vary.
	const auto Grey = [](int32 V) { return FColor((uint8)V, (uint8)V, (uint8)V, 255); };
	// The third picture is not flat: the sky runs from 190 at the top row to 175 at row 127, and
	// the floor from 70 at row 128 to 85 at row 255. Slow changes of grey within two bands must
	// still count as blank.
	const FPictureCase BlankCases[] = {
		{"black", [&](int32, int32) { return Grey(0); }},
		{"flat", [&](int32, int32) { return Grey(150); }},
		{"backdrop only: a sky that brightens upwards over a floor", [&](int32, int32 Y) { return Y < 128 ? Grey(190 - Y / 8) : Grey(70 + (Y - 128) / 8); }},
		{"a checker of two greys with nothing over it", [&](int32 X, int32 Y) { return (X / 32 + Y / 32) % 2 ? Grey(128) : Grey(204); }},
	};
	for (const FPictureCase& Case : BlankCases)
	{
		const TArray<uint8> Bgra = Fill(256, 256, Case.Colour);
		// The last argument is the length of a row in bytes: 256 pixels of 4 bytes, or 1024.
		EXPECT_TRUE(ZellvaneThumbnails::IsBlankPixels(Bgra.GetData(), 256, 256, 4 * 256)) << Case.Name;
	}
}

// Only the backdrop checker itself (its two greys, eight cells across) is blank: a texture that is a checker of other
// tones or cells, as a UV test texture is, is a picture, on its own and as the renderer draws it.
TEST_F(ThumbnailRender, AChequeredTextureIsAPictureUnlikeTheBackdrop)
{
	const auto Grey = [](int32 V) { return FColor((uint8)V, (uint8)V, (uint8)V, 255); };
	// Captures by value because the returned function outlives this call's arguments. With cells
	// of 32, pixel (40, 10) is in column 1 and row 0; the sum is odd, so it gets the Odd colour.
	const auto Checker = [](int32 Cell, FColor Even, FColor Odd) {
		return [=](int32 X, int32 Y) { return (X / Cell + Y / Cell) % 2 ? Odd : Even; };
	};
	struct FCase
	{
		const char* Name;
		int32 Size;
		TFunction<FColor(int32, int32)> Colour;
		bool bBlank;
	};
	// The first two rows are the backdrop itself, with cells of an eighth of the edge rounded
	// down: 256 gives 32 and 100 gives 12. The others change the tones, the cell size or both, and
	// each of those changes must be enough to make it a picture.
	const FCase Cases[] = {
		{"the backdrop", 256, Checker(32, Grey(204), Grey(128)), true},
		{"the backdrop of a 100 pixel thumbnail", 100, Checker(12, Grey(204), Grey(128)), true},
		{"black and white in the backdrop's cells", 256, Checker(32, Grey(0), Grey(255)), false},
		{"red and dark blue in the backdrop's cells", 256, Checker(32, FColor(220, 40, 40, 255), FColor(30, 30, 120, 255)), false},
		{"two other greys in the backdrop's cells", 256, Checker(32, Grey(100), Grey(200)), false},
		{"the backdrop's greys in cells of 16", 256, Checker(16, Grey(204), Grey(128)), false},
		{"the backdrop's greys in cells of 64", 256, Checker(64, Grey(204), Grey(128)), false},
		{"red and white in cells of 8: one brightness, two colours", 64, Checker(8, FColor(255, 0, 0, 255), Grey(255)), false},
		{"black and white in cells of 8", 64, Checker(8, Grey(0), Grey(255)), false},
	};
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Bgra = Fill(Case.Size, Case.Size, Case.Colour);
		EXPECT_EQ(ZellvaneThumbnails::IsBlankPixels(Bgra.GetData(), Case.Size, Case.Size, 4 * Case.Size), Case.bBlank) << Case.Name;
	}

	// UV test textures, rendered as a texture's thumbnail is (over the backdrop, which a square picture covers; at
	// the thumbnail's own size, so their cells stay sharp).
	const TArray<uint8> BlackWhite = Fill(256, 256, Checker(32, Grey(0), Grey(255)));
	// The backdrop's own greys in cells of 16, half of what a 256 thumbnail uses, so only the cell
	// size tells the two apart after rendering.
	const TArray<uint8> GreyCells = Fill(256, 256, Checker(16, Grey(204), Grey(128)));
	// Twice as wide as high, so unlike the square ones it does not have the shape of the thumbnail
	// it is drawn into.
	const TArray<uint8> Wide = Fill(256, 128, Checker(32, FColor(230, 60, 20, 255), FColor(20, 60, 230, 255)));
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_UvBlackWhite"), 256, 256, BlackWhite, true));
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_UvGreyCells"), 256, 256, GreyCells, true));
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_UvWide"), 256, 128, Wide, true));
	// Smaller than the 256 asked for, so its cells of 8 are not at the thumbnail's own scale,
	// unlike the textures above.
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_RedWhite"), 64, 64, Fill(64, 64, Checker(8, FColor(255, 0, 0, 255), Grey(255)))));
	for (const TCHAR* ObjectPath : {TEXT("/Game/T/T_UvBlackWhite.T_UvBlackWhite"), TEXT("/Game/T/T_UvGreyCells.T_UvGreyCells"), TEXT("/Game/T/T_UvWide.T_UvWide"),
			 TEXT("/Game/T/T_RedWhite.T_RedWhite")})
	{
		TArray<uint8> Png;
		ASSERT_TRUE(ZellvaneThumbnails::RenderAssetThumbnailPng(ZellvaneThumbnails::LoadAssetByObjectPath(ObjectPath), 256, Png)) << TCHAR_TO_UTF8(ObjectPath);
		EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng(Png)) << TCHAR_TO_UTF8(ObjectPath);
	}
}

TEST_F(ThumbnailRender, LoadingSkipsPackagesNotOnDisk)
{
	EXPECT_EQ(ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Missing/SM_Gone.SM_Gone")), nullptr);
	// FindPackage looks only among packages already in memory and does not load anything, so
	// asking here does not disturb what is being checked.
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Missing/SM_Gone")), nullptr) << "no load was attempted";
	EXPECT_EQ(ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("")), nullptr);
}

TEST_F(ThumbnailRender, WritingReplacesAReadOnlyThumbnail)
{
	const FString Target = FPaths::Combine(LibraryDir, TEXT("Thumbnails/RO.png"));
	// Same dimensions but different colours, so comparing the bytes tells which of the two
	// pictures the file holds.
	const TArray<uint8> Old = UE::StandIn::Testing::MakeSolidPNG(8, 8, FColor::Red);
	const TArray<uint8> New = UE::StandIn::Testing::MakeSolidPNG(8, 8, FColor::Blue);
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Old, Target));
	ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Target, true));
	// If the flag had not taken effect, the second write would succeed for an ordinary file and
	// the test would show nothing.
	ASSERT_TRUE(IFileManager::Get().IsReadOnly(*Target));
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(New, Target));
	TArray<uint8> Read;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Read, *Target));
	EXPECT_EQ(Read, New);
	// The temporary file used for the write must not stay beside the finished thumbnail.
	EXPECT_FALSE(FPaths::FileExists(ZellvaneWorkMarker::TemporaryPathFor(Target)));
	// With no bytes the call fails before any file appears, so no empty PNG is left for the
	// library to find.
	EXPECT_FALSE(ZellvaneThumbnails::WritePngFile({}, FPaths::Combine(LibraryDir, TEXT("Thumbnails/Empty.png"))));
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(LibraryDir, TEXT("Thumbnails/Empty.png"))));
}
