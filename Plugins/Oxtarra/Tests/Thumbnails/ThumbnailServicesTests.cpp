#include "OxtarraTestEnvironment.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneWorkMarker.h"

#include "AssetRegistry/IAssetRegistry.h"
#include "Testing/StandInTestAssetFactory.h"

// The thumbnail services the library calls: rendering through the engine's thumbnail manager, stored
// thumbnails, the fallback picture and the blank test.
class ThumbnailServices : public FOxtarraTestEnvironment
{
};

TEST_F(ThumbnailServices, RenderedMeshIsRealAndWrittenThroughATemporaryFile)
{
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Box")));
	UObject* Mesh = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Props/SM_Box.SM_Box"));
	ASSERT_NE(Mesh, nullptr);
	EXPECT_TRUE(ZellvaneThumbnails::CanRenderThumbnail(Mesh));
	TArray<uint8> Png;
	ASSERT_TRUE(ZellvaneThumbnails::RenderAssetThumbnailPng(Mesh, 256, Png));
	EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng(Png));
	EXPECT_GE(Png.Num(), 4096);
	const FString Target = FPaths::Combine(LibraryDir, TEXT("Thumbnails/ABC.png"));
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Png, Target));
	// The size on disk equals the size in memory, so the whole picture arrived; the next check
	// shows that the temporary file is gone.
	EXPECT_EQ(IFileManager::Get().FileSize(*Target), Png.Num());
	EXPECT_FALSE(FPaths::FileExists(ZellvaneWorkMarker::TemporaryPathFor(Target)));
	EXPECT_FALSE(ZellvaneThumbnails::WritePngFile({}, Target)) << "an empty picture writes nothing";
	EXPECT_EQ(ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Missing.Missing")), nullptr);
	EXPECT_EQ(ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("")), nullptr);
}

TEST_F(ThumbnailServices, StoredThumbnailReadsBackAsPng)
{
	UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Props/SM_Stored");
	Desc.LODs.Add(UE::StandIn::Testing::MakeCubeLOD());
	Desc.ThumbnailPNG = UE::StandIn::Testing::MakeSolidPNG(64, 64, FColor(200, 40, 40, 255));
	FString Error;
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, FString(), Error)) << TCHAR_TO_UTF8(*Error);
	UObject* Mesh = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Props/SM_Stored.SM_Stored"));
	ASSERT_NE(Mesh, nullptr);
	TArray<uint8> Png;
	ASSERT_TRUE(ZellvaneThumbnails::GetStoredThumbnailPng(Mesh, Png));
	EXPECT_GT(Png.Num(), 8);
	// Called with the picture from the previous read still in the array, so that the zero length
	// shows failure clears it.
	EXPECT_FALSE(ZellvaneThumbnails::GetStoredThumbnailPng(nullptr, Png));
	EXPECT_EQ(Png.Num(), 0);
}

TEST(ThumbnailPictures, FallbackAndBlankTests)
{
	TArray<uint8> Small, Upper, Lower;
	// A request for 10 is raised to 64, which is why this result can be compared byte for byte
	// with the one asked for at 64.
	ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(TEXT("StaticMesh"), 10, Small));
	ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(TEXT("STATICMESH"), 64, Upper));
	ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(TEXT("staticmesh"), 64, Lower));
	EXPECT_EQ(Small, Upper) << "size 10 draws 64 x 64, and letter case does not change the colour";
	EXPECT_EQ(Upper, Lower);
	EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng(Upper)) << "a cut-out on transparency is not blank";
	EXPECT_TRUE(ZellvaneThumbnails::LooksLikeTransparentThumbnailPng(Upper));
	EXPECT_TRUE(ZellvaneThumbnails::LooksLikeBlankPng(UE::StandIn::Testing::MakeSolidPNG(32, 32, FColor(128, 128, 128, 255))));
	// Input that does not decode is reported as not blank: an empty array and three stray bytes
	// both give false.
	EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng({}));
	EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng({1, 2, 3}));

	// A flat grey picture, and the two-tone histogram rule.
	TArray<uint8> Checker;
	// I % 64 is the column and I / 64 the row, so neighbouring pixels alternate between 200 and
	// 100. Two tones make up the whole picture, which counts as blank here.
	for (int32 I = 0; I < 64 * 64; ++I)
	{
		const uint8 V = ((I / 64 + I % 64) % 2) ? 100 : 200;
		Checker.Append({V, V, V, 255});
	}
	// 256 is the row length in bytes, 64 pixels of 4 bytes each.
	EXPECT_TRUE(ZellvaneThumbnails::IsBlankPixels(Checker.GetData(), 64, 64, 256));
	TArray<uint8> Gradient;
	for (int32 I = 0; I < 64 * 64; ++I)
	{
		// Runs from 0 to 252 across a row in steps of 4, giving 64 evenly spread tones. This is
		// the counterpart that the two-tone rule must let through.
		const uint8 V = (uint8)((I % 64) * 4);
		Gradient.Append({V, V, V, 255});
	}
	EXPECT_FALSE(ZellvaneThumbnails::IsBlankPixels(Gradient.GetData(), 64, 64, 256));
}
