#pragma once

#include "CoreMinimal.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

// Small synthetic pictures for the thumbnail tests: BGRA buffers and their PNG files.
namespace ThumbnailTestPictures
{
	inline TArray<uint8> Fill(int32 Width, int32 Height, TFunctionRef<FColor(int32 X, int32 Y)> Colour)
	{
		TArray<uint8> Bgra;
		Bgra.Reserve(Width * Height * 4);
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				const FColor C = Colour(X, Y);
				Bgra.Append({C.B, C.G, C.R, C.A});
			}
		}
		return Bgra;
	}

	inline TArray<uint8> EncodePng(const TArray<uint8>& Bgra, int32 Width, int32 Height)
	{
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
		if (!Wrapper.IsValid() || !Wrapper->SetRaw(Bgra.GetData(), Bgra.Num(), Width, Height, ERGBFormat::BGRA, 8))
		{
			return {};
		}
		return Wrapper->GetCompressed();
	}

	inline uint32 Crc32(const uint8* Data, int32 Count)
	{
		uint32 Crc = 0xFFFFFFFFu;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Crc ^= Data[Index];
			for (int32 Bit = 0; Bit < 8; ++Bit)
			{
				Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
			}
		}
		return ~Crc;
	}

	inline void AppendBigEndian(TArray<uint8>& Out, uint32 Value)
	{
		Out.Append({(uint8)(Value >> 24), (uint8)(Value >> 16), (uint8)(Value >> 8), (uint8)Value});
	}

	inline void AppendChunk(TArray<uint8>& Out, const char* Type, const TArray<uint8>& Body)
	{
		AppendBigEndian(Out, (uint32)Body.Num());
		const int32 Start = Out.Num();
		Out.Append((const uint8*)Type, 4);
		Out.Append(Body);
		AppendBigEndian(Out, Crc32(&Out[Start], Out.Num() - Start));
	}

	// A well-formed PNG header that declares Width x Height RGBA pixels, followed by a little data and the end chunk:
	// what a hostile file looks like before anything is decoded.
	inline TArray<uint8> MakeHeaderOnlyPng(uint32 Width, uint32 Height)
	{
		TArray<uint8> Png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
		TArray<uint8> Header;
		AppendBigEndian(Header, Width);
		AppendBigEndian(Header, Height);
		Header.Append({8, 6, 0, 0, 0});
		AppendChunk(Png, "IHDR", Header);
		AppendChunk(Png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
		AppendChunk(Png, "IEND", {});
		return Png;
	}
}

namespace ThumbnailTestPictures
{
	// The PNG grown to exactly Size bytes by an ancillary chunk of padding before its end chunk (decoders skip it).
	inline TArray<uint8> PadPngTo(const TArray<uint8>& Png, int32 Size)
	{
		const int32 Body = Size - Png.Num() - 12;
		if (Png.Num() < 12 || Body < 0)
		{
			return {};
		}
		TArray<uint8> Out(Png.GetData(), Png.Num() - 12);
		TArray<uint8> Padding;
		Padding.SetNumZeroed(Body);
		AppendChunk(Out, "zpAd", Padding);
		Out.Append(Png.GetData() + Png.Num() - 12, 12);
		return Out;
	}
}
