#pragma once

#include "CoreMinimal.h"
#include "ZellvaneSubsystem.h"

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

#include <chrono>

// What the thumbnail benchmarks build their libraries from: numbered mesh entries and pictures like rendered
// thumbnails, so that two benchmarks over "the same kind of library" really measure the same kind of files.
namespace BenchmarkThumbnailLibrary
{
	constexpr int32 PictureEdge = 256;

	// One pixel's bytes (blue, green, red, alpha), given whether it lies inside the disc, its shade and its column.
	using FDiscPixel = TFunctionRef<TArray<uint8>(bool bInside, uint8 Shade, int32 X)>;

	// A square picture as PNG: a shaded disc that sits lower with each seed, coloured by Pixel.
	inline TArray<uint8> MakeDiscPicture(int32 Seed, FDiscPixel Pixel)
	{
		TArray<uint8> Bgra;
		Bgra.Reserve(PictureEdge * PictureEdge * 4);
		for (int32 Y = 0; Y < PictureEdge; ++Y)
		{
			for (int32 X = 0; X < PictureEdge; ++X)
			{
				const int32 DX = X - 128, DY = Y - 120 - Seed;
				const bool bInside = DX * DX + DY * DY < 90 * 90;
				const uint8 Shade = (uint8)FMath::Clamp(220 - (DX + DY) / 2, 0, 255);
				Bgra.Append(Pixel(bInside, Shade, X));
			}
		}
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
		Wrapper->SetRaw(Bgra.GetData(), Bgra.Num(), PictureEdge, PictureEdge, ERGBFormat::BGRA, 8);
		return Wrapper->GetCompressed();
	}

	// Entry number Index of a library: a mesh in Props with a name, package, id and folder of its own.
	inline FZellvaneEntry MakeNumberedMeshEntry(int32 Index)
	{
		FZellvaneEntry Entry;
		Entry.Id = FString::Printf(TEXT("%08X-0000-0000-0000-%012d"), Index, Index);
		Entry.DisplayName = FString::Printf(TEXT("SM_%05d"), Index);
		Entry.Category = TEXT("Props");
		Entry.PrimaryPackage = FString::Printf(TEXT("/Game/Props/SM_%05d"), Index);
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		return Entry;
	}

	inline void WriteEntry(const FZellvaneEntry& Entry)
	{
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size);
	}

	inline double SecondsBetween(std::chrono::steady_clock::time_point Start, std::chrono::steady_clock::time_point End)
	{
		return std::chrono::duration<double>(End - Start).count();
	}
}
