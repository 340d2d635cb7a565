/*
 * Renders a picture for each static mesh, skeletal mesh and material under a content path and
 * stores the ones that show something. HandleBakeThumbnails lists the assets and passes them one
 * at a time to BakeAsset until the limit is reached. The engine's own render decides whether a
 * picture is blank; a usable one is then recorded as a PNG or, if that fails, cached in the
 * asset's package, which is saved. One FBakeCounts travels through all steps and feeds both the
 * limit and the summary.
 */
#include "ZellvaneCommands.h"

#include "OxtarraExternalProject.h"
#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Materials/MaterialInterface.h"
#include "Misc/ObjectThumbnail.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "ObjectTools.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"

namespace
{
	constexpr int32 BakeEdge = 256;
	// Four bytes per pixel: 256 * 256 * 4 = 262144. A smaller buffer is counted as blank without
	// being sampled.
	constexpr int32 BakeImageBytes = BakeEdge * BakeEdge * 4;
	// Every 7th pixel, starting with the first: 9363 samples of a 256 x 256 picture.
	constexpr int32 BlankSampleStep = 7;
	// The last sample, number 9362, is pixel 65534, and its third byte sits at 262138, still
	// inside the 262144 bytes.
	constexpr int32 BlankSampleCount = 9363;
	// Compared with the sum of three channel differences: 8 in each channel gives 24 and still
	// counts as the same colour.
	constexpr int32 BlankColourTolerance = 24;

	// Every asset that BakeAsset handles ends in exactly one of these counters.
	struct FBakeCounts
	{
		int32 Baked = 0;
		int32 Blank = 0;
		int32 Skipped = 0;
		int32 Failed = 0;
	};

	// Material instances pass too, since they derive from UMaterialInterface.
	bool IsBakeableAsset(const UObject* Object)
	{
		return Cast<UStaticMesh>(Object) || Cast<USkeletalMesh>(Object) || Cast<UMaterialInterface>(Object);
	}

	// A picture where fewer than 5 % of the samples differ from the first pixel shows nothing.
	bool IsBlankBakeImage(const TArray<uint8>& Bgra)
	{
		int32 Different = 0;
		// No bounds check here: the caller must pass at least BakeImageBytes bytes. Alpha is left
		// out of the comparison.
		for (int32 Sample = 0; Sample < BlankSampleCount; ++Sample)
		{
			const int32 Offset = Sample * BlankSampleStep * 4;
			const int32 Distance = FMath::Abs((int32)Bgra[Offset] - (int32)Bgra[0]) + FMath::Abs((int32)Bgra[Offset + 1] - (int32)Bgra[1])
				+ FMath::Abs((int32)Bgra[Offset + 2] - (int32)Bgra[2]);
			Different += Distance > BlankColourTolerance ? 1 : 0;
		}
		// In whole numbers: the limit is 9363 * 5 = 46815, so 468 differing samples are still
		// blank and 469 are not.
		return Different * 100 < BlankSampleCount * 5;
	}

	bool SaveBakedPackage(UPackage* Package, const FString& FullName)
	{
		const FString File = FPackageName::LongPackageNameToFilename(Package->GetName(), FPackageName::GetAssetPackageExtension());
		// Read before the flag is cleared, so the log shows the state the package arrived in.
		const uint32 Flags = Package->GetPackageFlags();
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.BakeThumbnails: pkg flags=0x%08x filterEditorOnly=%d (will clear)"), Flags, (Flags & PKG_FilterEditorOnly) ? 1 : 0);
		// A package saved as cooked drops editor-only data, the thumbnail table among it.
		Package->ClearPackageFlags(PKG_FilterEditorOnly);
		FSavePackageArgs SaveArgs;
		// No single asset is passed to the save, so the objects with these flags decide what is
		// written.
		SaveArgs.TopLevelFlags = RF_Public | RF_Standalone;
		SaveArgs.SaveFlags = SAVE_NoError;
		const bool bSaved = UPackage::SavePackage(Package, nullptr, *File, SaveArgs);
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.BakeThumbnails: save package %s -> %s"), *Package->GetName(), bSaved ? TEXT("OK") : TEXT("FAILED"));
		// Logged for diagnosis whether or not the save worked; the return value depends on the
		// save alone.
		const bool bHasMap = Package->HasThumbnailMap();
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.BakeThumbnails: pkg map? has=%d num=%d | lookup=%s"), bHasMap ? 1 : 0, bHasMap ? Package->GetThumbnailMap().Num() : 0,
			ThumbnailTools::FindCachedThumbnail(FullName) ? TEXT("FOUND") : TEXT("none"));
		return bSaved;
	}

	// The engine thumbnail goes into the asset's package, which is saved with it.
	void CacheIntoPackage(UObject* Object, const FString& FullName, FObjectThumbnail& Thumbnail, FBakeCounts& Counts)
	{
		UPackage* Package = Object->GetOutermost();
		FObjectThumbnail* Cached = ThumbnailTools::CacheThumbnail(FullName, &Thumbnail, Package);
		if (!Cached)
		{
			++Counts.Failed;
			return;
		}
		Cached->MarkAsDirty();
		Cached->SetCreatedAfterCustomThumbsEnabled();
		Package->MarkPackageDirty();
		if (!SaveBakedPackage(Package, FullName))
		{
			// A thumbnail that only lives in memory is lost with the editor: the bake did not happen.
			++Counts.Failed;
			return;
		}
		++Counts.Baked;
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.BakeThumbnails: baked %s"), *FullName);
	}

	void BakeAsset(const FAssetData& Asset, FBakeCounts& Counts)
	{
		UObject* Object = Asset.GetAsset();
		if (!Object || !IsBakeableAsset(Object))
		{
			++Counts.Skipped;
			return;
		}
		FObjectThumbnail Thumbnail;
		// These pixels serve twice: they decide blankness and are the fallback if the PNG cannot
		// be recorded.
		ThumbnailTools::RenderThumbnail(Object, BakeEdge, BakeEdge, ThumbnailTools::EThumbnailTextureFlushMode::AlwaysFlush, nullptr, &Thumbnail);
		const TArray<uint8>& Raw = Thumbnail.GetUncompressedImageData();
		// The size test has to come first, because the blank test indexes the buffer unchecked.
		if (Raw.Num() < BakeImageBytes || IsBlankBakeImage(Raw))
		{
			++Counts.Blank;
			return;
		}
		const FString FullName = Asset.GetFullName();
		TArray<uint8> Png;
		// Nothing is recorded unless the PNG render succeeded; a failure of either step leads to
		// the package fallback.
		if (ZellvaneThumbnails::RenderAssetThumbnailPng(Object, BakeEdge, Png) && OxtarraExternalProject::RecordBakedThumbnail(Asset.PackageName.ToString(), Png))
		{
			++Counts.Baked;
			UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.BakeThumbnails: wrote PNG for %s"), *FullName);
			return;
		}
		CacheIntoPackage(Object, FullName, Thumbnail, Counts);
	}
}

namespace ZellvaneCommands
{
	void HandleBakeThumbnails(const TArray<FString>& Args)
	{
		if (Args.IsEmpty() || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.BakeThumbnails: usage: Oxtarra.BakeThumbnails <asset path> [max count]"));
			return;
		}
		const FString Path = Args[0];
		const int32 Max = ParseMaxCountArgument(Args, 1);
		TArray<FAssetData> Assets;
		// Includes subfolders, and assets that so far exist only in memory.
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().GetAssetsByPath(FName(*Path), Assets, true, false);
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.BakeThumbnails: %s -> %d assets (max %d)"), *Path, Assets.Num(), Max);
		FBakeCounts Counts;
		for (const FAssetData& Asset : Assets)
		{
			// Skipped and failed assets do not use up the limit: with a limit of 2, one skipped,
			// one blank and one baked asset end the run.
			if (Counts.Baked + Counts.Blank >= Max)
			{
				break;
			}
			BakeAsset(Asset, Counts);
		}
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.BakeThumbnails: done - baked %d / blank %d / skipped %d / failed %d (now run Oxtarra.ResaveFolder %s)"), Counts.Baked,
			Counts.Blank, Counts.Skipped, Counts.Failed, *Path);
		ZellvaneNotify::Info(FText::FromString(FString::Printf(TEXT("Thumbnail bake: baked %d, blank %d, skipped %d - now run Oxtarra.ResaveFolder %s"), Counts.Baked,
			Counts.Blank, Counts.Skipped, *Path)), 30.0f);
	}
}
