#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"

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
	// BGRA pixels, rows top to bottom; empty for a foreign texture.
	const TArray<uint8>& GetPixels() const { return Pixels; }
	// Takes BGRA pixels of Width x Height (4 bytes a pixel); false when the size does not match.
	bool SetPixels(int32 Width, int32 Height, TArray<uint8> InPixels, bool bInHasAlpha);

	static UTexture2D* CreateTransient(int32 InSizeX, int32 InSizeY);

	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;
	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;

private:
	int32 SizeX = 0;
	int32 SizeY = 0;
	bool bHasAlpha = false;
	FString PixelFormat = TEXT("PF_B8G8R8A8");
	TArray<uint8> Pixels;
};
