/*
 * Checks how ZellvaneThumbnails judges, decodes, draws and finds pictures. For the judging tests,
 * Fill paints pixels from a colour function and EncodePng turns them into bytes, so the right
 * answer follows from the formula in the case. The placeholder tests go the other way:
 * DecodeFallback has the picture made, decodes it and gives its pixels out through FDecoded::At.
 * The tests share no state, and the scan tests alone write files, below RootDir.
 */
#include "OxtarraTestEnvironment.h"
#include "ThumbnailTestPictures.h"
#include "ZellvaneThumbnails.h"

#include "Misc/Crc.h"
#include "Testing/StandInTestAssetFactory.h"
#include "UObject/PackageFileInfo.h"

using namespace ThumbnailTestPictures;

namespace
{
	// One synthetic picture: Colour gives the pixel at X and Y, and bBlank is the answer expected
	// from both the raw-pixel and the PNG check.
	struct FBlankCase
	{
		const char* Name;
		int32 Width;
		int32 Height;
		TFunction<FColor(int32, int32)> Colour;
		bool bBlank;
	};

	FColor Grey(uint8 V, uint8 A = 255) { return FColor(V, V, V, A); }
}

TEST(ThumbnailPictures, BlankTestJudgesSyntheticPictures)
{
	// The cut-out has 40 clear rows, 30 opaque ones and 30 at alpha 100; the same grey, opaque
	// throughout, is blank in the next case. The 512 px gradient read at every 8th pixel gives X /
	// 2 = 0, 4, ... 252, the same levels as X * 4 in the 64 px gradient, so both sizes must agree.
	const FBlankCase Cases[] = {
		{"fully transparent", 64, 64, [](int32, int32) { return FColor(0, 0, 0, 0); }, true},
		{"cut-out, 40% clear and 30% opaque, in one flat grey", 100, 100,
			[](int32, int32 Y) { return Y < 40 ? FColor(0, 0, 0, 0) : (Y < 70 ? Grey(128) : Grey(128, 100)); }, false},
		{"flat mid-grey", 64, 64, [](int32, int32) { return Grey(128); }, true},
		{"black with faint noise", 64, 64, [](int32 X, int32 Y) { return Grey((uint8)((X * 7 + Y) % 13)); }, true},
		{"near white", 64, 64, [](int32 X, int32) { return Grey((uint8)(240 + X % 16)); }, true},
		{"black to white gradient", 64, 64, [](int32 X, int32) { return Grey((uint8)(X * 4)); }, false},
		{"checker of grey 100 and blue 200", 64, 64, [](int32 X, int32 Y) { return (X + Y) % 2 ? Grey(100) : FColor(0, 0, 200, 255); }, true},
		{"three tone bands", 66, 66, [](int32 X, int32) { return Grey(X < 22 ? 40 : (X < 44 ? 130 : 220)); }, false},
		{"large picture sampled every 8th pixel: flat", 512, 512, [](int32, int32) { return Grey(90); }, true},
		{"large picture sampled every 8th pixel: gradient", 512, 512, [](int32 X, int32) { return Grey((uint8)(X / 2)); }, false},
	};
	for (const FBlankCase& Case : Cases)
	{
		const TArray<uint8> Bgra = Fill(Case.Width, Case.Height, Case.Colour);
		EXPECT_EQ(ZellvaneThumbnails::IsBlankPixels(Bgra.GetData(), Case.Width, Case.Height, 4 * Case.Width), Case.bBlank) << Case.Name;
		EXPECT_EQ(ZellvaneThumbnails::LooksLikeBlankPng(EncodePng(Bgra, Case.Width, Case.Height)), Case.bBlank) << Case.Name << " (as PNG)";
	}
	// Flat grey is blank when the arguments are right, so the false answers below come from the
	// zero width or the short stride, not from the picture. A 64 px row needs 256 bytes, one more
	// than the 255 given.
	const TArray<uint8> Grey64 = Fill(64, 64, [](int32, int32) { return Grey(128); });
	EXPECT_FALSE(ZellvaneThumbnails::IsBlankPixels(nullptr, 64, 64, 256));
	EXPECT_FALSE(ZellvaneThumbnails::IsBlankPixels(Grey64.GetData(), 0, 64, 256));
	EXPECT_FALSE(ZellvaneThumbnails::IsBlankPixels(Grey64.GetData(), 64, 64, 255)) << "a stride shorter than a row";
	EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng({}));
	EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng({1, 2, 3})) << "undecodable bytes are neither blank nor transparent";
}

TEST(ThumbnailPictures, TransparencyNeedsATwentiethClearAndATwoHundredthOpaque)
{
	// The counts are out of 10,000 pixels, so the limits are 500 clear and 50 opaque. The first
	// and third rows each miss one limit by a single pixel; a wholly clear picture fails too,
	// having nothing opaque.
	struct FCase
	{
		int32 Transparent;
		int32 Opaque;
		bool bExpected;
	};
	// 100 x 100 pixels; the rest are half transparent (neither clear nor opaque).
	const FCase Cases[] = {{499, 9501, false}, {500, 50, true}, {500, 49, false}, {10000, 0, false}, {0, 10000, false}};
	for (const FCase& Case : Cases)
	{
		// Pixels are numbered row by row. For {500, 50}, indices 0 to 499 get alpha 0, 500 to 549
		// get 255 and the rest 128.
		const TArray<uint8> Bgra = Fill(100, 100, [&Case](int32 X, int32 Y) {
			const int32 Index = Y * 100 + X;
			return Grey(90, Index < Case.Transparent ? 0 : (Index < Case.Transparent + Case.Opaque ? 255 : 128));
		});
		EXPECT_EQ(ZellvaneThumbnails::LooksLikeTransparentThumbnailPng(EncodePng(Bgra, 100, 100)), Case.bExpected)
			<< Case.Transparent << " clear, " << Case.Opaque << " opaque";
	}
	EXPECT_FALSE(ZellvaneThumbnails::LooksLikeTransparentThumbnailPng({}));
	EXPECT_FALSE(ZellvaneThumbnails::LooksLikeTransparentThumbnailPng({0x89, 0x50, 0x4E, 0x47}));
}

TEST(ThumbnailPictures, OversizedPngHeadersAreRefusedBeforeDecoding)
{
	struct FCase
	{
		uint32 Width;
		uint32 Height;
		bool bDecodes;
	};
	// Within the cap a real picture decodes; a header beyond it is refused, the huge one without any allocation of
	// its size (the sanitizer would stop a 40 GB request).
	const FCase Cases[] = {{100000, 100000, false}, {4097, 1, false}, {1, 4097, false}};
	// 4097 x 1 and 1 x 4097 go one past the limit on a single side while the area stays small. A
	// refusal leaves the output array empty, and both judging functions answer false for a picture
	// they could not read.
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Png = MakeHeaderOnlyPng(Case.Width, Case.Height);
		TArray<uint8> Bgra;
		int32 Width = 0, Height = 0;
		EXPECT_EQ(ZellvaneThumbnails::DecodePngBgra(Png, Bgra, Width, Height), Case.bDecodes) << Case.Width << " x " << Case.Height;
		EXPECT_EQ(Bgra.Num(), 0);
		EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng(Png));
		EXPECT_FALSE(ZellvaneThumbnails::LooksLikeTransparentThumbnailPng(Png));
	}
	// The cast wraps X every 256 columns, so this row holds 16 grey ramps; at 4 bytes a pixel it
	// decodes to 16,384 bytes.
	const TArray<uint8> Wide = EncodePng(Fill(4096, 1, [](int32 X, int32) { return Grey((uint8)X); }), 4096, 1);
	TArray<uint8> Bgra;
	int32 Width = 0, Height = 0;
	ASSERT_TRUE(ZellvaneThumbnails::DecodePngBgra(Wide, Bgra, Width, Height)) << "4096 pixels a side is still a thumbnail";
	EXPECT_EQ(Width, 4096);
	EXPECT_EQ(Bgra.Num(), 4096 * 4);
}

namespace
{
	struct FDecoded
	{
		TArray<uint8> Bgra;
		int32 Width = 0;
		int32 Height = 0;
		// Turns the stored BGRA bytes into FColor's R, G, B, A argument order. The position is not
		// clamped: an X past Width reads from the next row.
		FColor At(int32 X, int32 Y) const
		{
			const uint8* P = &Bgra[(Y * Width + X) * 4];
			return FColor(P[2], P[1], P[0], P[3]);
		}
	};

	// Uses EXPECT because ASSERT cannot return from a function with a result. After a failure the
	// caller still gets an FDecoded, possibly empty, and At would then index outside the array.
	FDecoded DecodeFallback(const FString& Name, int32 Size)
	{
		TArray<uint8> Png;
		FDecoded Out;
		EXPECT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(Name, Size, Png));
		EXPECT_TRUE(ZellvaneThumbnails::DecodePngBgra(Png, Out.Bgra, Out.Width, Out.Height));
		return Out;
	}

	FColor Opaque235(const FColor& C) { return FColor(C.R, C.G, C.B, 235); }
}

TEST(ThumbnailPictures, PlaceholderGeometryAndColours)
{
	struct FCase
	{
		int32 Size;
		int32 Edge;
		int32 F;
		int32 G;
		int32 R;
	};
	// Size is the request and Edge the side of the picture made: 10 is raised to 64 and 5000
	// lowered to 1024. F is the middle, G half the square's width and R the corner zone, here a
	// third of G. At 64 px the square runs from 32 - 12 = 20 to 32 + 12 - 1 = 43; columns 20 and
	// 21 are rim, 22 is fill, 19 and 44 are clear.
	const FCase Cases[] = {{10, 64, 32, 12, 4}, {64, 64, 32, 12, 4}, {256, 256, 128, 51, 17}, {5000, 1024, 512, 204, 68}};
	for (const FCase& Case : Cases)
	{
		const FDecoded Picture = DecodeFallback(TEXT("StaticMesh"), Case.Size);
		ASSERT_EQ(Picture.Width, Case.Edge) << "size " << Case.Size;
		ASSERT_EQ(Picture.Height, Case.Edge);
		// The hue is the low byte of the case-insensitive name hash; saturation 110 and value 200
		// are fixed.
		const FLinearColor Linear = FLinearColor::MakeFromHSV8((uint8)(FCrc::Strihash_DEPRECATED(TEXT("StaticMesh")) & 0xFF), 110, 200);
		const FColor Fill = Opaque235(Linear.ToFColorSRGB());
		// The rim is darkened in linear space, before the sRGB conversion; scaling the finished
		// bytes would give other values. The factor scales alpha as well, which Opaque235 then
		// replaces.
		const FColor Rim = Opaque235((Linear * 0.65f).ToFColorSRGB());
		const int32 F = Case.F, G = Case.G, R = Case.R;
		EXPECT_EQ(Picture.At(F, F), Fill) << "centre, size " << Case.Size;
		EXPECT_EQ(Picture.At(F - G, F), Rim) << "left edge";
		EXPECT_EQ(Picture.At(F - G + 1, F), Rim) << "the rim is two pixels wide";
		EXPECT_EQ(Picture.At(F - G + 2, F), Fill);
		EXPECT_EQ(Picture.At(F + G - 1, F), Rim) << "right edge";
		EXPECT_EQ(Picture.At(F - G - 1, F).A, 0) << "outside the square";
		EXPECT_EQ(Picture.At(F + G, F).A, 0);
		EXPECT_EQ(Picture.At(F - G, F - G).A, 0) << "the corner is cut";
		EXPECT_EQ(Picture.At(F - G + R - 1, F - G + R - 1).A, 235) << "inner end of the corner zone";
		EXPECT_EQ(Picture.At(0, 0).A, 0);
	}
}

TEST(ThumbnailPictures, PlaceholderColourFollowsTheNameInAnyLetterCase)
{
	const FDecoded Mixed = DecodeFallback(TEXT("StaticMesh"), 64);
	const FDecoded Upper = DecodeFallback(TEXT("STATICMESH"), 64);
	const FDecoded Lower = DecodeFallback(TEXT("staticmesh"), 64);
	EXPECT_EQ(Mixed.Bgra, Upper.Bgra);
	EXPECT_EQ(Mixed.Bgra, Lower.Bgra);
	// The hue has just 256 steps, so two names can share one; this pair must differ in the low
	// byte of the hash.
	EXPECT_NE(DecodeFallback(TEXT("Material"), 64).At(32, 32), Mixed.At(32, 32)) << "another class, another hue";

	// Chinese names are hashed per UTF-16 unit, both bytes of each unit, as the engine's string keys are.
	for (const TCHAR* Name : {TEXT("材质"), TEXT("静态网格体"), TEXT("Mesh_网格")})
	{
		EXPECT_EQ(ZellvaneThumbnails::NameColourHash(Name), FCrc::Strihash_DEPRECATED(Name)) << TCHAR_TO_UTF8(Name);
		const FLinearColor Linear = FLinearColor::MakeFromHSV8((uint8)(FCrc::Strihash_DEPRECATED(Name) & 0xFF), 110, 200);
		EXPECT_EQ(DecodeFallback(Name, 64).At(32, 32), Opaque235(Linear.ToFColorSRGB())) << TCHAR_TO_UTF8(Name);
	}
}

// A stored picture is judged by what it is: the placeholder of any class at any of its sizes (padded or not), a blank
// backdrop and bytes that do not decode are known for what they are; any other picture is real, however small,
// also the placeholder with one pixel changed or a picture that only shares its colours.
TEST(ThumbnailPictures, StoredPicturesAreJudgedByWhatTheyAre)
{
	using ZellvaneThumbnails::EStoredPicture;
	const auto Fallback = [](const TCHAR* Name, int32 Size) {
		TArray<uint8> Png;
		EXPECT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(Name, Size, Png));
		return Png;
	};
	FDecoded Touched = DecodeFallback(TEXT("Material"), 128);
	// This is the green byte of the centre pixel, changed by one level, which is enough to make
	// the picture real.
	Touched.Bgra[(64 * 128 + 64) * 4 + 1] ^= 1;
	const FDecoded Plain = DecodeFallback(TEXT("Material"), 128);
	const FColor PlaceholderFill = Plain.At(64, 64);
	TArray<uint8> Truncated = Fallback(TEXT("StaticMesh"), 256);
	// A PNG's end chunk takes 12 bytes, so losing 20 also cuts into the chunk before it.
	Truncated.SetNum(Truncated.Num() - 20);
	struct FCase
	{
		const char* Name;
		TArray<uint8> Png;
		EStoredPicture Expected;
	};
	// The two 16 px checkers differ in colour alone: red and white is a real picture, greys 128
	// and 204 are the backdrop. The order of the rows matters, since the checks after the loop
	// pick the red and white one as Cases[5].
	const FCase Cases[] = {
		{"placeholder, 64 px", Fallback(TEXT("StaticMesh"), 10), EStoredPicture::Placeholder},
		{"placeholder, 256 px, padded", PadPngTo(Fallback(TEXT("Texture2D"), 256), 6000), EStoredPicture::Placeholder},
		{"placeholder of a Chinese name, 300 px", Fallback(TEXT("静态网格体"), 300), EStoredPicture::Placeholder},
		{"placeholder with one pixel changed", EncodePng(Touched.Bgra, 128, 128), EStoredPicture::Real},
		{"the placeholder's fill over the whole picture", EncodePng(Fill(128, 128, [PlaceholderFill](int32, int32) { return PlaceholderFill; }), 128, 128), EStoredPicture::Backdrop},
		{"small two-colour checker", EncodePng(Fill(128, 128, [](int32 X, int32 Y) { return (X / 16 + Y / 16) % 2 ? FColor::White : FColor::Red; }), 128, 128),
			EStoredPicture::Real},
		{"texture backdrop alone", EncodePng(Fill(128, 128, [](int32 X, int32 Y) { return (X / 16 + Y / 16) % 2 ? Grey(128) : Grey(204); }), 128, 128),
			EStoredPicture::Backdrop},
		{"cut short", Truncated, EStoredPicture::Damaged},
		{"no PNG", TArray<uint8>({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}), EStoredPicture::Damaged},
		{"empty", TArray<uint8>(), EStoredPicture::Damaged},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZellvaneThumbnails::JudgeStoredPicture(Case.Png), Case.Expected) << Case.Name;
	}
	FZellvaneEntry Flagged;
	// The flag on the entry outranks the pixels: the same picture is judged real for a default
	// entry.
	Flagged.bThumbnailIsPlaceholder = true;
	EXPECT_EQ(ZellvaneThumbnails::JudgeEntryThumbnail(Flagged, Cases[5].Png), EStoredPicture::Placeholder) << "the record's word for a placeholder";
	EXPECT_EQ(ZellvaneThumbnails::JudgeEntryThumbnail(FZellvaneEntry(), Cases[5].Png), EStoredPicture::Real);
}

class EmbeddedPng : public FOxtarraTestEnvironment
{
};

TEST_F(EmbeddedPng, ScanFindsOnlySmallPngsNearTheStart)
{
	const FString Tiny = FPaths::Combine(RootDir, TEXT("tiny.bin"));
	TArray<uint8> Bytes = MakeHeaderOnlyPng(16, 16);
	Bytes.SetNum(32);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Tiny));
	TArray<uint8> Found;
	EXPECT_FALSE(ZellvaneThumbnails::FindEmbeddedPngInFile(Tiny, Found)) << "32 bytes are too few";
	EXPECT_FALSE(ZellvaneThumbnails::FindEmbeddedPngInFile(FPaths::Combine(RootDir, TEXT("missing.bin")), Found));

	const FString Large = FPaths::Combine(RootDir, TEXT("large.bin"));
	TArray<uint8> LargeHeader = MakeHeaderOnlyPng(1024, 1024);
	// The zeros take the file well past the 32 bytes refused above and leave the header at offset
	// 0, so its 1024 x 1024 size remains as the reason for the refusal.
	LargeHeader.AddZeroed(4096);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(LargeHeader, *Large));
	EXPECT_FALSE(ZellvaneThumbnails::FindEmbeddedPngInFile(Large, Found)) << "a 1024 x 1024 header is not a package thumbnail";

	const FString Late = FPaths::Combine(RootDir, TEXT("late.bin"));
	TArray<uint8> LateBytes;
	LateBytes.AddZeroed(4096);
	LateBytes.Append(MakeHeaderOnlyPng(64, 64));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(LateBytes, *Late));
	EXPECT_FALSE(ZellvaneThumbnails::FindEmbeddedPngInFile(Late, Found)) << "a PNG past the first quarter is not taken";
	// Found was passed to four refused scans, and none of them may leave bytes behind.
	EXPECT_EQ(Found.Num(), 0);
}

TEST_F(EmbeddedPng, ScanFindsThePackageThumbnail)
{
	UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Props/SM_Embedded");
	Desc.LODs.Add(UE::StandIn::Testing::MakeGridLOD(40, 40));
	// Red follows X and green follows Y, so no two pixels are alike.
	Desc.ThumbnailPNG = EncodePng(Fill(256, 256, [](int32 X, int32 Y) { return FColor((uint8)X, (uint8)Y, 90, 255); }), 256, 256);
	const FString File = FPaths::Combine(RootDir, TEXT("SM_Embedded.uasset"));
	FString Error;
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, File, Error)) << TCHAR_TO_UTF8(*Error);
	TArray<uint8> Found;
	ASSERT_TRUE(ZellvaneThumbnails::FindEmbeddedPngInFile(File, Found));
	EXPECT_EQ(Found, Desc.ThumbnailPNG) << "from the signature to the end of the end chunk";
	// The byte already in the array counts towards the result, so a caller that wants the PNG
	// alone must pass an empty array.
	TArray<uint8> Again = {7};
	ASSERT_TRUE(ZellvaneThumbnails::FindEmbeddedPngInFile(File, Again));
	EXPECT_EQ(Again.Num(), Found.Num() + 1) << "the output is appended to";
}
