/*
 * Reads and writes PNG through libspng for the wrapper base. ReadHeader fills the size, bit depth,
 * format and StoredBitsPerPixel; CheckCompressedSize divides by that last value and Decode
 * compares against that size, so both need a successful ReadHeader first. Each step opens its own
 * context, so no libspng state lasts between them. Pixels pass through RawRGBA as 8-bit RGBA in
 * both directions.
 */
#include "PngImageWrapper.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace
{
	struct FSpngContextDeleter
	{
		void operator()(spng_ctx* Context) const { spng_ctx_free(Context); }
	};
	using FSpngContext = std::unique_ptr<spng_ctx, FSpngContextDeleter>;

	// Ancillary chunks (text, ICC profiles) are not used; bounding them keeps a hostile file from costing memory.
	constexpr size_t MaxChunkBytes = 16u * 1024 * 1024;
	constexpr size_t MaxChunkCacheBytes = 64u * 1024 * 1024;

	// Deflate, which holds a PNG's pixels, cannot pack more than 1032 bytes into one: a file too short for the
	// pixel bits its header claims is damaged, and is refused before a buffer of the claimed size is made.
	constexpr int64 MaxDeflateRatio = 1032;

	// A palette picture takes the default like plain grayscale, since it stores one index per
	// pixel.
	int64 ChannelsOf(uint8 ColorType)
	{
		switch (ColorType)
		{
		case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
		case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
		case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
		default: return 1;
		}
	}

	// The context reads from Compressed's own memory, so that array must stay alive and unchanged
	// as long as the context is used.
	FSpngContext OpenDecoder(const TArray<uint8>& Compressed)
	{
		FSpngContext Context(spng_ctx_new(0));
		if (Context)
		{
			spng_set_chunk_limits(Context.get(), MaxChunkBytes, MaxChunkCacheBytes);
			spng_set_png_buffer(Context.get(), Compressed.GetData(), (size_t)Compressed.Num());
		}
		return Context;
	}
}

bool FPngImageWrapper::ReadHeader()
{
	FSpngContext Context = OpenDecoder(Compressed);
	spng_ihdr Header{};
	const int Error = Context ? spng_get_ihdr(Context.get(), &Header) : SPNG_EMEM;
	if (Error != 0)
	{
		return Fail(FString::Printf(TEXT("not a readable PNG: %s"), UTF8_TO_TCHAR(spng_strerror(Error))));
	}
	Width = Header.width;
	Height = Header.height;
	BitDepth = Header.bit_depth;
	// 8-bit truecolour with alpha gives 4 * 8 = 32, a 1-bit palette gives 1. The floor of 1 keeps
	// the divisor in CheckCompressedSize above zero.
	StoredBitsPerPixel = (uint64)ChannelsOf(Header.color_type) * FMath::Max<uint8>(Header.bit_depth, 1);
	const bool bGray = Header.color_type == SPNG_COLOR_TYPE_GRAYSCALE || Header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
	Format = bGray ? ERGBFormat::Gray : ERGBFormat::RGBA;
	return true;
}

bool FPngImageWrapper::CheckCompressedSize()
{
	// At 32 bits a pixel, 100 bytes allow 100 * 1032 * 8 / 32 = 25800 pixels. Counting chunk
	// overhead as pixel data and ignoring row filter bytes only makes the bound looser, so no
	// valid file is refused.
	const uint64 MaxPixels = (uint64)Compressed.Num() * MaxDeflateRatio * 8 / StoredBitsPerPixel;
	if ((uint64)Width * (uint64)Height > MaxPixels)
	{
		return Fail(FString::Printf(TEXT("damaged PNG: %lld x %lld pixels cannot fit in %d bytes"), (long long)Width, (long long)Height, Compressed.Num()));
	}
	return true;
}

bool FPngImageWrapper::Decode()
{
	FSpngContext Context = OpenDecoder(Compressed);
	size_t Size = 0;
	int Error = Context ? spng_decoded_image_size(Context.get(), SPNG_FMT_RGBA8, &Size) : SPNG_EMEM;
	if (Error == 0 && Size != (size_t)(Width * Height * 4))
	{
		Error = SPNG_EOVERFLOW;
	}
	if (Error == 0)
	{
		RawRGBA.SetNumUninitialized((int32)Size);
		// SPNG_DECODE_TRNS carries transparency kept in a tRNS chunk into the alpha channel;
		// without it such pixels come out opaque.
		Error = spng_decode_image(Context.get(), RawRGBA.GetData(), Size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
	}
	return Error == 0 || Fail(FString::Printf(TEXT("PNG decode failed: %s"), UTF8_TO_TCHAR(spng_strerror(Error))));
}

bool FPngImageWrapper::Encode(int32 Quality, TArray<uint8>& OutCompressed)
{
	FSpngContext Context(spng_ctx_new(SPNG_CTX_ENCODER));
	if (!Context)
	{
		return Fail(TEXT("PNG encoder could not start"));
	}
	spng_set_option(Context.get(), SPNG_ENCODE_TO_BUFFER, 1);
	spng_ihdr Header{};
	Header.width = (uint32_t)Width;
	Header.height = (uint32_t)Height;
	Header.bit_depth = 8;
	Header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
	int Error = spng_set_ihdr(Context.get(), &Header);
	if (Error == 0)
	{
		// SPNG_FMT_PNG means the pixels already have the layout set in the header. Finalizing
		// writes the end of the file, which must happen before the buffer is fetched.
		Error = spng_encode_image(Context.get(), RawRGBA.GetData(), (size_t)RawRGBA.Num(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
	}
	size_t Length = 0;
	void* Buffer = Error == 0 ? spng_get_png_buffer(Context.get(), &Length, &Error) : nullptr;
	if (!Buffer)
	{
		return Fail(FString::Printf(TEXT("PNG encode failed: %s"), UTF8_TO_TCHAR(spng_strerror(Error))));
	}
	OutCompressed = TArray<uint8>((const uint8*)Buffer, (int32)Length);
	// The buffer belongs to the caller and came from malloc, so it is freed here once copied.
	std::free(Buffer);
	return true;
}
