#include "ZellvaneThumbnails.h"

#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"

#include "HAL/FileManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Math/Color.h"
#include "Misc/FileHelper.h"
#include "Misc/ObjectThumbnail.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "ObjectTools.h"
#include "Serialization/Archive.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <atomic>

namespace
{
	const uint8 PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
	const uint8 PngEndMarker[8] = {0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

	TSharedPtr<IImageWrapper> MakePngWrapper()
	{
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		return Module.CreateImageWrapper(EImageFormat::PNG);
	}

	bool DecodeBgra(const TArray<uint8>& Png, TArray<uint8>& OutRaw, int32& OutWidth, int32& OutHeight)
	{
		if (Png.Num() == 0)
		{
			return false;
		}
		const TSharedPtr<IImageWrapper> Wrapper = MakePngWrapper();
		if (!Wrapper.IsValid() || !Wrapper->SetCompressed(Png.GetData(), Png.Num()) || !Wrapper->GetRaw(ERGBFormat::BGRA, 8, OutRaw))
		{
			return false;
		}
		OutWidth = (int32)Wrapper->GetWidth();
		OutHeight = (int32)Wrapper->GetHeight();
		return true;
	}

	bool EncodeBgra(const TArray<uint8>& Raw, int32 Width, int32 Height, TArray<uint8>& OutPng)
	{
		const TSharedPtr<IImageWrapper> Wrapper = MakePngWrapper();
		if (!Wrapper.IsValid() || !Wrapper->SetRaw(Raw.GetData(), Raw.Num(), Width, Height, ERGBFormat::BGRA, 8))
		{
			return false;
		}
		OutPng = Wrapper->GetCompressed(100);
		return OutPng.Num() > 0;
	}

	bool ThumbnailToPng(const FObjectThumbnail& Thumbnail, TArray<uint8>& OutPng)
	{
		const int32 Width = Thumbnail.GetImageWidth();
		const int32 Height = Thumbnail.GetImageHeight();
		const TArray<uint8>& Raw = Thumbnail.GetUncompressedImageData();
		if (Width <= 0 || Height <= 0 || Raw.Num() < Width * Height * 4)
		{
			return false;
		}
		return EncodeBgra(Raw, Width, Height, OutPng);
	}

	uint32 ReadBigEndian32(const uint8* Bytes)
	{
		return ((uint32)Bytes[0] << 24) | ((uint32)Bytes[1] << 16) | ((uint32)Bytes[2] << 8) | (uint32)Bytes[3];
	}
}

namespace ZellvaneThumbnails
{
	UObject* LoadAssetByObjectPath(const FString& ObjectPath)
	{
		if (ObjectPath.IsEmpty())
		{
			return nullptr;
		}
		const FString PackageName = FPackageName::ObjectPathToPackageName(ObjectPath);
		if (!FPackageName::DoesPackageExist(PackageName))
		{
			UE_LOG(LogOxtarra, Verbose, TEXT("[thumb] package of %s is not on disk"), *ObjectPath);
			return nullptr;
		}
		return StaticLoadObject(UObject::StaticClass(), nullptr, *ObjectPath);
	}

	bool CanRenderThumbnail(UObject* Object)
	{
		return Object && UThumbnailManager::Get().GetRenderingInfo(Object) != nullptr;
	}

	bool GetStoredThumbnailPng(UObject* Object, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		if (!Object)
		{
			return false;
		}
		FThumbnailMap Thumbnails;
		const FName FullName(*Object->GetFullName());
		ThumbnailTools::ConditionallyLoadThumbnailsForObjects({FullName}, Thumbnails);
		const FObjectThumbnail* Found = Thumbnails.Find(FullName);
		return Found && !Found->IsEmpty() && ThumbnailToPng(*Found, OutPng);
	}

	bool RenderAssetThumbnailPng(UObject* Object, int32 Size, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		if (!Object)
		{
			return false;
		}
		const int32 Edge = FMath::Clamp(Size, 32, 1024);
		FObjectThumbnail Thumbnail;
		ThumbnailTools::RenderThumbnail(Object, Edge, Edge, ThumbnailTools::EThumbnailTextureFlushMode::NeverFlush, nullptr, &Thumbnail);
		return ThumbnailToPng(Thumbnail, OutPng);
	}

	namespace
	{
		// Set once at a commandlet's start, read by renders on the same thread and by background ones.
		std::atomic<bool> GThumbnailHeadless = false;
	}

	void SetThumbnailHeadlessMode(bool bHeadless)
	{
		GThumbnailHeadless = bHeadless;
	}

	bool IsThumbnailHeadlessMode()
	{
		return GThumbnailHeadless;
	}

	bool IsBlankPixels(const uint8* Bgra, int32 Width, int32 Height, int32 Stride)
	{
		if (!Bgra || Width <= 0 || Height <= 0 || Stride < 4 * Width)
		{
			return false;
		}
		const int32 Step = FMath::Max(1, Width / 64);
		int32 MinV = 255, MaxV = 0, Samples = 0, Transparent = 0, Opaque = 0;
		int64 Sum = 0;
		int32 Buckets[8] = {};
		for (int32 Y = 0; Y < Height; Y += Step)
		{
			const uint8* Row = Bgra + (SIZE_T)Y * Stride;
			for (int32 X = 0; X < Width; X += Step)
			{
				const uint8* P = Row + X * 4;
				const int32 V = FMath::Max3((int32)P[0], (int32)P[1], (int32)P[2]);
				MinV = FMath::Min(MinV, V);
				MaxV = FMath::Max(MaxV, V);
				Sum += V;
				++Samples;
				++Buckets[V >> 5];
				Transparent += P[3] < 8 ? 1 : 0;
				Opaque += P[3] > 200 ? 1 : 0;
			}
		}
		if (Transparent > Samples / 50 && Opaque > Samples / 200)
		{
			return false;
		}
		const int32 Range = MaxV - MinV;
		if (MaxV <= 12 || Range <= 6 || (MinV >= 240 && Range <= 20) || (Samples > 0 && Sum / Samples >= 240 && Range <= 20))
		{
			return true;
		}
		int32 NonEmpty = 0, Largest = 0, Second = 0;
		for (const int32 Count : Buckets)
		{
			NonEmpty += Count > 0 ? 1 : 0;
			if (Count > Largest)
			{
				Second = Largest;
				Largest = Count;
			}
			else if (Count > Second)
			{
				Second = Count;
			}
		}
		if (Samples <= 0 || NonEmpty > 2 || Largest <= 3 * Samples / 10 || Largest + Second <= 9 * Samples / 10)
		{
			return false;
		}
		return true;
	}

	bool LooksLikeBlankPng(const TArray<uint8>& Png)
	{
		TArray<uint8> Raw;
		int32 Width = 0, Height = 0;
		return DecodeBgra(Png, Raw, Width, Height) && IsBlankPixels(Raw.GetData(), Width, Height, 4 * Width);
	}

	bool LooksLikeTransparentThumbnailPng(const TArray<uint8>& Png)
	{
		TArray<uint8> Raw;
		int32 Width = 0, Height = 0;
		if (!DecodeBgra(Png, Raw, Width, Height))
		{
			return false;
		}
		const int64 Pixels = (int64)Width * Height;
		if (Pixels < 1 || Raw.Num() < 4 * Pixels)
		{
			return false;
		}
		int64 Transparent = 0, Opaque = 0;
		for (int64 I = 0; I < Pixels; ++I)
		{
			const uint8 Alpha = Raw[(int32)(I * 4 + 3)];
			Transparent += Alpha < 8 ? 1 : 0;
			Opaque += Alpha > 200 ? 1 : 0;
		}
		return Transparent >= Pixels / 20 && Opaque >= Pixels / 200;
	}

	bool MakeFallbackThumbnailPng(const FString& Name, int32 Size, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		const int32 C = FMath::Max(64, Size);
		TArray<uint8> Raw;
		Raw.SetNumZeroed(C * C * 4);

		const uint8 Hue = (uint8)(GetTypeHash(Name) & 0xFF);
		const FLinearColor Linear = FLinearColor::MakeFromHSV8(Hue, 110, 200);
		const FColor Fill = Linear.ToFColorSRGB();
		const FColor Rim = (Linear * 0.65f).ToFColorSRGB();

		const int32 F = C / 2;
		const int32 G = FMath::Max(6, C / 5);
		const int32 R = FMath::Max(2, G / 3);
		auto CornerDistance = [F, G, R](int32 X) {
			if (X < F - G + R)
			{
				return F - G + R - X;
			}
			return X >= F + G - R ? X - (F + G - R) + 1 : 0;
		};
		for (int32 Y = F - G; Y < F + G; ++Y)
		{
			for (int32 X = F - G; X < F + G; ++X)
			{
				const int32 U = CornerDistance(X);
				const int32 V = CornerDistance(Y);
				if (U > 0 && V > 0 && U * U + V * V > R * R)
				{
					continue;
				}
				const bool bRim = X <= F - G + 1 || X >= F + G - 2 || Y <= F - G + 1 || Y >= F + G - 2;
				const FColor& Colour = bRim ? Rim : Fill;
				uint8* P = &Raw[(Y * C + X) * 4];
				P[0] = Colour.B;
				P[1] = Colour.G;
				P[2] = Colour.R;
				P[3] = 235;
			}
		}
		return EncodeBgra(Raw, C, C, OutPng);
	}

	bool FindEmbeddedPngInFile(const FString& Path, TArray<uint8>& OutPng)
	{
		TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path));
		if (!Reader || Reader->TotalSize() <= 32)
		{
			return false;
		}
		const int64 Wanted = FMath::Min<int64>(Reader->TotalSize(), 2097152);
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized((int32)Wanted);
		Reader->Serialize(Bytes.GetData(), Wanted);
		Reader->ClearError();
		const int32 N = Bytes.Num();
		if (N < 32)
		{
			return false;
		}
		for (int32 I = 0; I <= N - 32; ++I)
		{
			if (FMemory::Memcmp(&Bytes[I], PngSignature, 8) != 0)
			{
				continue;
			}
			const uint32 Width = ReadBigEndian32(&Bytes[I + 16]);
			const uint32 Height = ReadBigEndian32(&Bytes[I + 20]);
			if (Width == 0 || Height == 0 || Width > 512 || Height > 512 || I > N / 4)
			{
				continue;
			}
			for (int32 J = I + 8; J + 8 <= N; ++J)
			{
				if (FMemory::Memcmp(&Bytes[J], PngEndMarker, 8) == 0)
				{
					OutPng.Append(&Bytes[I], J + 8 - I);
					return true;
				}
			}
		}
		return false;
	}

	bool WritePngFile(const TArray<uint8>& Png, const FString& TargetPath)
	{
		if (Png.Num() == 0)
		{
			return false;
		}
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(TargetPath), true);
		const FString Temp = TargetPath + TEXT(".tmp");
		if (!FFileHelper::SaveArrayToFile(Png, *Temp))
		{
			IFileManager::Get().Delete(*Temp, false, true, true);
			return false;
		}
		if (!IFileManager::Get().Move(*TargetPath, *Temp, true, true))
		{
			IFileManager::Get().Delete(*Temp, false, true, true);
			return false;
		}
		return true;
	}
}

FZellvaneThumbnailCache& FZellvaneThumbnailCache::Get()
{
	static FZellvaneThumbnailCache Instance;
	return Instance;
}

void FZellvaneThumbnailCache::Clear() {}

void FZellvaneThumbnailCache::Invalidate(const FString& ThumbnailFile)
{
	(void)ThumbnailFile;
}

bool FZellvaneThumbnailCache::RevalidateMissingFile(const FZellvaneEntry& Entry, const FString& LibraryRoot)
{
	(void)Entry;
	(void)LibraryRoot;
	return false;
}

namespace OxtarraThumbRepair
{
	bool ScheduleAfterImport(const TArray<FString>& EntryIds, float DelaySeconds, bool bFast)
	{
		(void)DelaySeconds;
		(void)bFast;
		UE_LOG(LogOxtarra, Display, TEXT("[auto-repair] no thumbnail repair pass runs yet (%d entr(ies) asked)"), EntryIds.Num());
		return false;
	}
}
