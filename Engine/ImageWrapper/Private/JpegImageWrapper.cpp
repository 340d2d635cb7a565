/*
 * Reads, decodes and encodes JPEG through the TurboJPEG library for the base class. The header
 * gives size and colour layout, large pictures get a trial decode at reduced size, and the full
 * decode follows when pixels are asked for. Each operation opens its own handle, which is released
 * on every return path.
 */
#include "JpegImageWrapper.h"

#include <turbojpeg.h>

#include <memory>

namespace
{
	struct FTurboJpegDeleter
	{
		void operator()(void* Handle) const { tjDestroy(Handle); }
	};
	using FTurboJpegHandle = std::unique_ptr<void, FTurboJpegDeleter>;

	constexpr int32 DefaultQuality = 85;

	FString TurboJpegError(void* Handle)
	{
		return UTF8_TO_TCHAR(tjGetErrorStr2(Handle));
	}

	// Above this many pixels a picture is first decoded at an eighth of its size. The header alone costs a few
	// bytes, and the decoder fills whatever the data lacks, so a file of some hundred bytes could otherwise
	// have a buffer of hundreds of megabytes made and filled. The small decode reads all of the data.
	constexpr int64 ProbeAbovePixels = 4 * 1024 * 1024;
	constexpr tjscalingfactor ProbeScale = {1, 8};
}

bool FJpegImageWrapper::ReadHeader()
{
	FTurboJpegHandle Handle(tjInitDecompress());
	int JpegWidth = 0;
	int JpegHeight = 0;
	int Subsampling = 0;
	int Colorspace = 0;
	if (!Handle || tjDecompressHeader3(Handle.get(), Compressed.GetData(), (unsigned long)Compressed.Num(), &JpegWidth, &JpegHeight, &Subsampling, &Colorspace) != 0)
	{
		return Fail(FString::Printf(TEXT("not a readable JPEG: %s"), Handle ? *TurboJpegError(Handle.get()) : TEXT("no decoder")));
	}
	Width = JpegWidth;
	Height = JpegHeight;
	BitDepth = 8;
	// Describes the file only: Decode produces RGBA for grey pictures too.
	Format = Colorspace == TJCS_GRAY ? ERGBFormat::Gray : ERGBFormat::RGBA;
	return true;
}

bool FJpegImageWrapper::CheckCompressedSize()
{
	// A 2048 x 2048 picture is exactly at the threshold and is not probed.
	if (Width * Height <= ProbeAbovePixels)
	{
		return true;
	}
	FTurboJpegHandle Handle(tjInitDecompress());
	// TJSCALED rounds up. For 4000 x 3000 pixels the probe is 500 x 375, or 750,000 bytes instead
	// of 48,000,000.
	const int ProbeWidth = TJSCALED((int)Width, ProbeScale);
	const int ProbeHeight = TJSCALED((int)Height, ProbeScale);
	TArray<uint8> Probe;
	Probe.SetNumUninitialized(ProbeWidth * ProbeHeight * 4);
	// Stopping on warnings is what makes the probe work: missing data is otherwise only a warning,
	// and the decoder fills the gap.
	if (!Handle || tjDecompress2(Handle.get(), Compressed.GetData(), (unsigned long)Compressed.Num(), Probe.GetData(), ProbeWidth, 0, ProbeHeight,
			TJPF_RGBA, TJFLAG_STOPONWARNING) != 0)
	{
		return Fail(FString::Printf(TEXT("damaged JPEG: its data does not hold %lld x %lld pixels (%s)"), (long long)Width, (long long)Height,
			Handle ? *TurboJpegError(Handle.get()) : TEXT("no decoder")));
	}
	return true;
}

bool FJpegImageWrapper::Decode()
{
	FTurboJpegHandle Handle(tjInitDecompress());
	if (!Handle)
	{
		return Fail(TEXT("JPEG decoder could not start"));
	}
	RawRGBA.SetNumUninitialized((int32)(Width * Height * 4));
	if (tjDecompress2(Handle.get(), Compressed.GetData(), (unsigned long)Compressed.Num(), RawRGBA.GetData(), (int)Width, 0, (int)Height, TJPF_RGBA, 0) != 0)
	{
		return Fail(FString::Printf(TEXT("JPEG decode failed: %s"), *TurboJpegError(Handle.get())));
	}
	return true;
}

bool FJpegImageWrapper::Encode(int32 Quality, TArray<uint8>& OutCompressed)
{
	FTurboJpegHandle Handle(tjInitCompress());
	unsigned char* Buffer = nullptr;
	unsigned long Size = 0;
	// A quality outside 1 to 100, including the default argument 0, becomes 85.
	const int32 UsedQuality = Quality > 0 && Quality <= 100 ? Quality : DefaultQuality;
	if (!Handle || tjCompress2(Handle.get(), RawRGBA.GetData(), (int)Width, 0, (int)Height, TJPF_RGBA, &Buffer, &Size, TJSAMP_420, UsedQuality, 0) != 0)
	{
		const FString Reason = Handle ? TurboJpegError(Handle.get()) : FString(TEXT("no encoder"));
		tjFree(Buffer);
		return Fail(FString::Printf(TEXT("JPEG encode failed: %s"), *Reason));
	}
	// The library allocated Buffer, so the bytes are copied out and the buffer goes back through
	// tjFree, on failure as well.
	OutCompressed = TArray<uint8>(Buffer, (int32)Size);
	tjFree(Buffer);
	return true;
}
