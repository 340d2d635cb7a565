/*
 * Exercises the PNG and JPEG wrappers through the public interface and the module that creates
 * them. The round trips encode in one wrapper and decode in a fresh one, so the decoder can rely
 * on nothing but the compressed bytes. Hand-built PNGs and a patched JPEG claim sizes their data
 * cannot back, and SetCompressed has to refuse them before GetRaw is tried. The last test converts
 * thumbnails from real packages and is skipped when that content is absent.
 */
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "ImageWrapperHelper.h"
#include "UObject/PackageFileInfo.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
	std::string ToStd(const FString& Value) { return UE::StandIn::FStringToUtf8(Value); }

	// Gives null for a format the module does not handle, so tests that use the result directly
	// ask for PNG or JPEG.
	TSharedPtr<IImageWrapper> Create(EImageFormat Format)
	{
		return UE::StandIn::GetImageWrapperModule().CreateImageWrapper(Format);
	}

	// 3 x 2 pixels whose alpha runs from clear to opaque, so a lost or premultiplied alpha shows.
	TArray<uint8> TestPixelsRGBA()
	{
		return {255, 0, 0, 0, 0, 255, 0, 64, 0, 0, 255, 128, 10, 20, 30, 192, 200, 100, 50, 254, 1, 2, 3, 255};
	}

	// PNG stores its integers highest byte first: 8192, or 0x2000, becomes 00 00 20 00.
	void AppendBigEndian(TArray<uint8>& Out, uint32 Value)
	{
		for (int32 Shift = 24; Shift >= 0; Shift -= 8)
		{
			Out.Add((uint8)(Value >> Shift));
		}
	}

	// Writes length, type, data and checksum. The length counts the data alone while the checksum
	// covers type and data, which is why the two are joined in Typed first. An empty chunk such as
	// IEND still gets a checksum over its four type letters.
	void AppendChunk(TArray<uint8>& Out, const char* Type, const TArray<uint8>& Data)
	{
		AppendBigEndian(Out, (uint32)Data.Num());
		TArray<uint8> Typed((const uint8*)Type, 4);
		Typed.Append(Data);
		Out.Append(Typed);
		AppendBigEndian(Out, (uint32)crc32(0, Typed.GetData(), (uInt)Typed.Num()));
	}

	// A well-formed PNG header claiming the given size, followed by a tiny image stream.
	TArray<uint8> PngClaiming(uint32 Width, uint32 Height)
	{
		TArray<uint8> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
		TArray<uint8> Header;
		AppendBigEndian(Header, Width);
		AppendBigEndian(Header, Height);
		// The five single-byte fields complete the 13 bytes an IHDR chunk must have after the two
		// 4-byte sizes.
		Header.Append({8, 6, 0, 0, 0});
		AppendChunk(Png, "IHDR", Header);
		AppendChunk(Png, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
		AppendChunk(Png, "IEND", {});
		return Png;
	}
}

TEST(ImageWrapperPng, RoundTripKeepsAlphaInRGBAAndBGRA)
{
	const TArray<uint8> RGBA = TestPixelsRGBA();
	TSharedPtr<IImageWrapper> Encoder = Create(EImageFormat::PNG);
	ASSERT_TRUE(Encoder->SetRaw(RGBA.GetData(), RGBA.Num(), 3, 2, ERGBFormat::RGBA, 8));
	const TArray<uint8> Png = Encoder->GetCompressed();
	ASSERT_FALSE(Png.IsEmpty()) << ToStd(Encoder->GetLastError());
	EXPECT_EQ(UE::StandIn::GetImageWrapperModule().DetectImageFormat(Png.GetData(), Png.Num()), EImageFormat::PNG);

	TSharedPtr<IImageWrapper> Decoder = Create(EImageFormat::PNG);
	ASSERT_TRUE(Decoder->SetCompressed(Png.GetData(), Png.Num())) << ToStd(Decoder->GetLastError());
	EXPECT_EQ(Decoder->GetWidth(), 3);
	EXPECT_EQ(Decoder->GetHeight(), 2);
	EXPECT_EQ(Decoder->GetBitDepth(), 8);
	TArray<uint8> Decoded;
	ASSERT_TRUE(Decoder->GetRaw(ERGBFormat::RGBA, 8, Decoded));
	EXPECT_EQ(Decoded, RGBA);
	TArray<uint8> Bgra;
	ASSERT_TRUE(Decoder->GetRaw(ERGBFormat::BGRA, 8, Bgra));
	ASSERT_EQ(Bgra.Num(), RGBA.Num());
	// One step is one pixel. Red and blue trade places and alpha stays: the fourth pixel, 10 20 30
	// 192, reads 30 20 10 192 in BGRA order.
	for (int32 I = 0; I < RGBA.Num(); I += 4)
	{
		EXPECT_EQ(Bgra[I], RGBA[I + 2]);
		EXPECT_EQ(Bgra[I + 2], RGBA[I]);
		EXPECT_EQ(Bgra[I + 3], RGBA[I + 3]) << "alpha of pixel " << I / 4;
	}

	TSharedPtr<IImageWrapper> FromBgra = Create(EImageFormat::PNG);
	ASSERT_TRUE(FromBgra->SetRaw(Bgra.GetData(), Bgra.Num(), 3, 2, ERGBFormat::BGRA, 8));
	// Whole files can be compared because equal pixels encoded with equal settings give equal
	// bytes.
	EXPECT_EQ(FromBgra->GetCompressed(), Png) << "BGRA in gives the same picture as RGBA in";
}

TEST(ImageWrapperPng, RefusesAHugeClaimBeforeAllocating)
{
	// Decoding any of these would need gigabytes (or more than memory can address; libspng itself refuses
	// the largest size a PNG can state, as its rows would overflow).
	struct FCase
	{
		uint32 Width;
		uint32 Height;
		const char* Reason;
	};
	// 20000 exceeds the side limit of 16384. 16384 x 16384 keeps to that limit but makes 268435456
	// pixels, four times the 67108864 allowed. The last case has a small width, so a check of the
	// width alone would miss it.
	const FCase Cases[] = {{0x7FFFFFFF, 0x7FFFFFFF, "overflow"}, {20000, 20000, "decode limit"}, {16384, 16384, "decode limit"}, {16, 0x1000000, "decode limit"}};
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Png = PngClaiming(Case.Width, Case.Height);
		TSharedPtr<IImageWrapper> Decoder = Create(EImageFormat::PNG);
		EXPECT_FALSE(Decoder->SetCompressed(Png.GetData(), Png.Num())) << Case.Width << " x " << Case.Height;
		// These claims are also far too big for their few bytes, so matching the text shows that
		// the decode limit, or libspng's own check, is what refused them first.
		EXPECT_NE(ToStd(Decoder->GetLastError()).find(Case.Reason), std::string::npos) << ToStd(Decoder->GetLastError());
		TArray<uint8> Raw;
		// A refused picture must leave nothing behind that GetRaw could hand out.
		EXPECT_FALSE(Decoder->GetRaw(ERGBFormat::RGBA, 8, Raw));
		EXPECT_TRUE(Raw.IsEmpty());
	}
}

TEST(ImageWrapperPng, RefusesAClaimItsBytesCannotHoldAndKeepsTheMostCompressedPictures)
{
	// Within the decode limit, but a 256 MB buffer for a file of a few dozen bytes: no deflate stream that short
	// unpacks to that many pixels, so the file is damaged whatever its image stream says.
	const TArray<uint8> Claim = PngClaiming(8192, 8192);
	// 8192 x 8192 is exactly the 67108864 pixels the decode limit allows, so only the check
	// against the file's length can refuse it. The 66 bytes PngClaiming builds could hold at most
	// 66 * 1032 * 8 / 32 = 17028 pixels.
	TSharedPtr<IImageWrapper> Decoder = Create(EImageFormat::PNG);
	EXPECT_FALSE(Decoder->SetCompressed(Claim.GetData(), Claim.Num()));
	EXPECT_NE(ToStd(Decoder->GetLastError()).find("cannot fit in"), std::string::npos) << ToStd(Decoder->GetLastError());

	// A picture of one colour packs about as tightly as deflate can; it still decodes.
	TArray<uint8> Zeros;
	Zeros.SetNumZeroed(1024 * 1024 * 4);
	TSharedPtr<IImageWrapper> Encoder = Create(EImageFormat::PNG);
	ASSERT_TRUE(Encoder->SetRaw(Zeros.GetData(), Zeros.Num(), 1024, 1024, ERGBFormat::RGBA, 8));
	const TArray<uint8> Png = Encoder->GetCompressed();
	ASSERT_FALSE(Png.IsEmpty());
	TSharedPtr<IImageWrapper> Packed = Create(EImageFormat::PNG);
	// At 32 bits a pixel each byte counts for 1032 * 8 / 32 = 258 pixels, so these 1048576 pixels
	// need a file of at least 4065 bytes. The message prints the real length, which shows how near
	// the bound it lies if this ever fails.
	ASSERT_TRUE(Packed->SetCompressed(Png.GetData(), Png.Num())) << ToStd(Packed->GetLastError()) << " (" << Png.Num() << " bytes)";
	TArray<uint8> Raw;
	ASSERT_TRUE(Packed->GetRaw(ERGBFormat::RGBA, 8, Raw));
	EXPECT_EQ(Raw, Zeros);
}

TEST(ImageWrapperPng, RefusesDamagedPicturesWithoutCrashing)
{
	const TArray<uint8> Claim = PngClaiming(4, 4);
	TSharedPtr<IImageWrapper> Decoder = Create(EImageFormat::PNG);
	// Sixteen pixels pass both size checks, and SetCompressed reads no further than the header, so
	// the bad image stream shows only in GetRaw.
	ASSERT_TRUE(Decoder->SetCompressed(Claim.GetData(), Claim.Num()));
	TArray<uint8> Raw;
	EXPECT_FALSE(Decoder->GetRaw(ERGBFormat::RGBA, 8, Raw)) << "the image stream holds no 4 x 4 picture";
	// The lengths 1, 4, 7 up to 64 cut the 66-byte file inside its signature, its header and its
	// later chunks.
	for (int32 Length = 1; Length < Claim.Num(); Length += 3)
	{
		TSharedPtr<IImageWrapper> Cut = Create(EImageFormat::PNG);
		TArray<uint8> CutRaw;
		// A cut after the header may still be accepted here, because the header is whole; the
		// decode must then fail. A cut before that point may be refused at once, which is just as
		// good.
		if (Cut->SetCompressed(Claim.GetData(), Length))
		{
			EXPECT_FALSE(Cut->GetRaw(ERGBFormat::RGBA, 8, CutRaw)) << "length " << Length;
		}
	}
}

TEST(ImageWrapperJpeg, DecodesWhatItEncodesAtTheSameSize)
{
	TArray<uint8> Rgba;
	for (int32 I = 0; I < 16 * 8; ++I)
	{
		// Over 128 pixels red climbs from 0 to 254 and blue falls from 255 to 128, so neither
		// wraps around into a hard edge that JPEG would smear.
		Rgba.Append({(uint8)(I * 2), 128, (uint8)(255 - I), 255});
	}
	TSharedPtr<IImageWrapper> Encoder = Create(EImageFormat::JPEG);
	ASSERT_TRUE(Encoder->SetRaw(Rgba.GetData(), Rgba.Num(), 16, 8, ERGBFormat::RGBA, 8));
	const TArray<uint8> Jpeg = Encoder->GetCompressed(95);
	ASSERT_FALSE(Jpeg.IsEmpty());
	EXPECT_EQ(UE::StandIn::GetImageWrapperModule().DetectImageFormat(Jpeg.GetData(), Jpeg.Num()), EImageFormat::JPEG);
	TSharedPtr<IImageWrapper> Decoder = Create(EImageFormat::JPEG);
	ASSERT_TRUE(Decoder->SetCompressed(Jpeg.GetData(), Jpeg.Num()));
	TArray<uint8> Decoded;
	ASSERT_TRUE(Decoder->GetRaw(ERGBFormat::RGBA, 8, Decoded));
	ASSERT_EQ(Decoded.Num(), Rgba.Num());
	for (int32 I = 0; I < Rgba.Num(); ++I)
	{
		// JPEG loses detail even at quality 95, so bytes are compared within 24 of the original.
		// Alpha is not stored in the file, and the decoder has to supply an opaque value.
		EXPECT_NEAR(Decoded[I], Rgba[I], 24) << "byte " << I;
	}
}

TEST(ImageWrapperJpeg, RefusesALargeClaimItsDataCannotFillAndKeepsLargePictures)
{
	TArray<uint8> Rgba;
	Rgba.SetNumZeroed(2560 * 2048 * 4);
	for (int32 I = 0; I < Rgba.Num(); I += 4)
	{
		// I / 4 is the pixel's number and the remainder its column. The cast to 8 bits makes the
		// ramp start again every 256 columns, ten times across a row.
		Rgba[I] = (uint8)(I / 4 % 2560);
		// The buffer starts zeroed, so alpha has to be set for the picture to be opaque.
		Rgba[I + 3] = 255;
	}
	TSharedPtr<IImageWrapper> Encoder = Create(EImageFormat::JPEG);
	ASSERT_TRUE(Encoder->SetRaw(Rgba.GetData(), Rgba.Num(), 2560, 2048, ERGBFormat::RGBA, 8));
	const TArray<uint8> Large = Encoder->GetCompressed();
	TSharedPtr<IImageWrapper> Decoder = Create(EImageFormat::JPEG);
	ASSERT_TRUE(Decoder->SetCompressed(Large.GetData(), Large.Num())) << ToStd(Decoder->GetLastError());
	TArray<uint8> Decoded;
	ASSERT_TRUE(Decoder->GetRaw(ERGBFormat::RGBA, 8, Decoded)) << "a real picture above the probe size decodes";
	EXPECT_EQ(Decoded.Num(), Rgba.Num());

	// The same file with its frame header changed to 8192 x 8192, all within the decode limit: the data holds
	// a fraction of that picture, and a decode would make and fill a buffer of 256 MB.
	TArray<uint8> Claim = Large;
	// The search starts behind the two-byte marker that opens a JPEG, and its bound keeps the
	// furthest write, At + 8, inside the array.
	for (int32 At = 2; At + 9 < Claim.Num(); ++At)
	{
		// FF C0 opens a baseline frame header. Two length bytes and one precision byte follow,
		// then the height at At + 5 and the width at At + 7, each with the high byte first; 0x20
		// 0x00 reads as 8192. Stopping at the first match leaves the picture data alone.
		if (Claim[At] == 0xFF && Claim[At + 1] == 0xC0)
		{
			Claim[At + 5] = Claim[At + 7] = 0x20;
			Claim[At + 6] = Claim[At + 8] = 0x00;
			break;
		}
	}
	TSharedPtr<IImageWrapper> Damaged = Create(EImageFormat::JPEG);
	EXPECT_FALSE(Damaged->SetCompressed(Claim.GetData(), Claim.Num()));
	// The size in the message proves that the patched header was the one read; had no header been
	// found, the file would still be the valid picture accepted above.
	EXPECT_NE(ToStd(Damaged->GetLastError()).find("damaged JPEG: its data does not hold 8192 x 8192 pixels"), std::string::npos)
		<< ToStd(Damaged->GetLastError());
}

TEST(ImageWrapper, RefusesWhatTheStandInDoesNotHandle)
{
	EXPECT_EQ(Create(EImageFormat::EXR), nullptr);
	const uint8 Text[] = "hello";
	EXPECT_EQ(UE::StandIn::GetImageWrapperModule().DetectImageFormat(Text, 5), EImageFormat::Invalid);
	TSharedPtr<IImageWrapper> Png = Create(EImageFormat::PNG);
	const TArray<uint8> Rgba = TestPixelsRGBA();
	EXPECT_FALSE(Png->SetRaw(Rgba.GetData(), Rgba.Num(), 3, 2, ERGBFormat::RGBAF, 32));
	// 3 x 2 pixels of four bytes need 24 bytes, and this passes 23.
	EXPECT_FALSE(Png->SetRaw(Rgba.GetData(), Rgba.Num() - 1, 3, 2, ERGBFormat::RGBA, 8)) << "too few bytes for the size";
	EXPECT_FALSE(Png->SetCompressed(Text, 5));
	TArray<uint8> Out;
	EXPECT_FALSE(Png->GetRaw(ERGBFormat::RGBA, 16, Out));
}

TEST(ImageWrapperThumbnails, HandsEveryStoredJpegOfTheRealContentOnAsPngOfItsSize)
{
	const std::filesystem::path Content = std::filesystem::path(OXTARRA_SHARED_DIR) / "fixtures/real-content/CesiumForUnreal/Content";
	// Skipping rather than failing lets the suite run on machines that lack the shared content.
	if (!std::filesystem::exists(Content))
	{
		GTEST_SKIP() << "shared real content not found at " << Content;
	}
	int32 Jpegs = 0;
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(Content))
	{
		FPackageFileInfo Info;
		FString Error;
		// The extension is tested first, so other files are never parsed. A package that cannot be
		// read is passed over without failing; the count at the end notices if too many are.
		if (Entry.path().extension() != ".uasset" || !ReadPackageFileInfo(UE::StandIn::Utf8ToFString(Entry.path().string()), Info, Error))
		{
			continue;
		}
		for (const FPackageFileThumbnail& Thumbnail : Info.Thumbnails)
		{
			if (Thumbnail.Format == EPackageThumbnailFormat::Empty)
			{
				continue;
			}
			SCOPED_TRACE(Entry.path().string());
			TArray<uint8> Png;
			int32 Width = 0;
			int32 Height = 0;
			ASSERT_TRUE(UE::StandIn::ConvertThumbnailToPNG(Thumbnail.Bytes, Png, Width, Height, Error)) << ToStd(Error);
			EXPECT_EQ(Width, Thumbnail.Width);
			// The stored height can be negative, so only its magnitude is compared with the
			// converted picture's.
			EXPECT_EQ(Height, std::abs(Thumbnail.Height));
			// Decoding the result again checks the size and pixels of the PNG itself, not just the
			// numbers the conversion reported.
			TSharedPtr<IImageWrapper> Decoder = Create(EImageFormat::PNG);
			TArray<uint8> Raw;
			ASSERT_TRUE(Decoder->SetCompressed(Png.GetData(), Png.Num()));
			ASSERT_TRUE(Decoder->GetRaw(ERGBFormat::BGRA, 8, Raw));
			EXPECT_EQ(Decoder->GetWidth(), Thumbnail.Width);
			EXPECT_EQ(Decoder->GetHeight(), std::abs(Thumbnail.Height));
			Jpegs += Thumbnail.Format == EPackageThumbnailFormat::JPEG ? 1 : 0;
		}
	}
	// Without an exact count the test would also pass if no thumbnail were found. Thumbnails in
	// other formats go through the same checks but are not counted.
	EXPECT_EQ(Jpegs, 12) << "the readable real content stores 12 JPEG thumbnails (the 13th is in the refused 5.5 package)";
}
