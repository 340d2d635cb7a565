#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"
#include "PixelFormat.h"
#include "Serialization/BulkData.h"

// One mip level of a texture's platform data.
struct FTexture2DMipMap
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	int32 SizeZ = 1;
	FByteBulkData BulkData;
};

// What a texture holds for the running platform: its size, format and mips. Textures made at run time keep their
// pixels here (mip 0).
struct FTexturePlatformData
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	EPixelFormat PixelFormat = PF_Unknown;
	TArray<FTexture2DMipMap> Mips;
};

// A 2D texture. The stand-in's own packages carry its pixels (8-bit BGRA); a foreign texture knows its size
// from its registry tags and has no pixels.
class UTexture2D : public UTexture
{
	DECLARE_STANDIN_CLASS(UTexture2D, UTexture)

public:
	int32 GetSizeX() const { return SizeX; }
	int32 GetSizeY() const { return SizeY; }
	float GetSurfaceWidth() const override { return (float)SizeX; }
	float GetSurfaceHeight() const override { return (float)SizeY; }
	bool HasAlphaChannel() const { return bHasAlpha; }
	const FString& GetPixelFormatName() const { return PixelFormat; }
	// BGRA pixels, rows top to bottom (mip 0 of a texture made at run time); empty for a foreign texture.
	const TArray<uint8>& GetPixels() const;
	// Takes BGRA pixels of Width x Height (4 bytes a pixel); false when the size does not match.
	bool SetPixels(int32 Width, int32 Height, TArray<uint8> InPixels, bool bInHasAlpha);

	// A transient texture with one mip of zeroed pixels; null for a size or format the stand-in cannot hold.
	static UTexture2D* CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat = PF_B8G8R8A8, const FName InName = NAME_None);
	FTexturePlatformData* GetPlatformData() { return PlatformData.Get(); }
	const FTexturePlatformData* GetPlatformData() const { return PlatformData.Get(); }
	// Hands the pixels to the renderer (what brushes of this texture draw from now on).
	void UpdateResource();
	void BeginDestroy() override;
	~UTexture2D() override;

	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;

private:
	int32 SizeX = 0;
	int32 SizeY = 0;
	bool bHasAlpha = false;
	FString PixelFormat = TEXT("PF_B8G8R8A8");
	TArray<uint8> Pixels;
	TUniquePtr<FTexturePlatformData> PlatformData;
};
