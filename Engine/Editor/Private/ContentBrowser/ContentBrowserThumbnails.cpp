/*
 * Chooses the picture shown for an asset: the thumbnail stored with its package, else one drawn by
 * the thumbnail manager, else the icon of its class. GetBrush fills the Pictures cache on the
 * first request for an object path and answers from it afterwards. Forget drops an entry, so the
 * next GetBrush starts again from the stored thumbnail.
 */
#include "ContentBrowserThumbnails.h"

#include "AssetThumbnail.h"
#include "Engine/Texture2D.h"
#include "Misc/ObjectThumbnail.h"
#include "ObjectTools.h"
#include "Slate/DeferredCleanupSlateBrush.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateIconFinder.h"
#include "ThumbnailRendering/ThumbnailManager.h"

DEFINE_LOG_CATEGORY_STATIC(LogContentBrowserThumbnails, Log, All);

const FSlateBrush* FContentBrowserThumbnails::GetBrush(const FAssetData& Asset)
{
	const FString Key = Asset.GetObjectPathString();
	FPicture* Picture = Pictures.Find(Key);
	if (Picture == nullptr)
	{
		// The entry is added even when nothing was stored, so the package is not searched again on
		// each call.
		Picture = &Pictures.Add(Key, LoadStored(Asset));
		if (!Picture->Brush.IsValid())
		{
			RequestRendered(Asset, *Picture);
		}
	}
	if (Picture->Brush.IsValid())
	{
		return Picture->Brush->GetSlateBrush();
	}
	// Asked anew on every call, so a rendered picture replaces the type icon once it has a brush
	// to give.
	const FSlateBrush* Rendered = Picture->Rendered.IsValid() ? Picture->Rendered->GetRenderedBrush() : nullptr;
	return Rendered != nullptr ? Rendered : TypeIcon(Asset);
}

void FContentBrowserThumbnails::RequestRendered(const FAssetData& Asset, FPicture& Picture) const
{
	UThumbnailManager* Manager = UThumbnailManager::TryGet();
	UClass* Class = Asset.GetClass();
	// Without a manager, a class or a renderer, Rendered stays unset and GetBrush keeps to the
	// type icon.
	if (Manager == nullptr || Class == nullptr || !Manager->HasRendererForClass(Class))
	{
		return;
	}
	Picture.Rendered = MakeShared<FAssetThumbnail>(Asset, RenderedSize, RenderedSize, Manager->GetSharedThumbnailPool());
	Picture.Rendered->RefreshThumbnail();
}

// Answers from the cache alone: false for an asset GetBrush has not been asked about yet, and
// false when only a rendered picture exists.
bool FContentBrowserThumbnails::HasStoredThumbnail(const FAssetData& Asset) const
{
	const FPicture* Picture = Pictures.Find(Asset.GetObjectPathString());
	return Picture != nullptr && Picture->Brush.IsValid();
}

void FContentBrowserThumbnails::Forget(const FAssetData& Asset)
{
	const FString Key = Asset.GetObjectPathString();
	if (const FPicture* Picture = Pictures.Find(Key); Picture != nullptr && Picture->Rendered.IsValid())
	{
		// The pool keeps what it drew of the old package; the next request must draw the asset as it is now.
		if (UThumbnailManager* Manager = UThumbnailManager::TryGet())
		{
			Manager->GetSharedThumbnailPool()->RefreshThumbnail(Picture->Rendered);
		}
	}
	// Comes last, because the refresh above still needs the thumbnail that the entry holds.
	Pictures.Remove(Key);
}

// Each failure returns a picture without a brush, which GetBrush takes as the sign to request a
// rendered one.
FContentBrowserThumbnails::FPicture FContentBrowserThumbnails::LoadStored(const FAssetData& Asset)
{
	FPicture Picture;
	// Thumbnails are keyed by full name, the class followed by the object path, and not by the
	// path alone that keys Pictures.
	const FName FullName(*Asset.GetFullName());
	FThumbnailMap Stored;
	ThumbnailTools::ConditionallyLoadThumbnailsForObjects({FullName}, Stored);
	const FObjectThumbnail* Found = Stored.Find(FullName);
	if (Found == nullptr || Found->IsEmpty())
	{
		return Picture;
	}
	const TArray<uint8>& Pixels = Found->GetUncompressedImageData();
	// Four bytes per pixel, so 256 x 256 must give 262144. The cast comes before the
	// multiplication so that large sizes are not computed in 32 bits.
	const int64 Expected = (int64)Found->GetImageWidth() * Found->GetImageHeight() * 4;
	if (Pixels.Num() != Expected)
	{
		UE_LOG(LogContentBrowserThumbnails, Log, TEXT("The stored thumbnail of %s does not decode to its size; the type icon shows instead"), *Asset.GetObjectPathString());
		return Picture;
	}
	UTexture2D* Texture = UTexture2D::CreateTransient(Found->GetImageWidth(), Found->GetImageHeight(), PF_B8G8R8A8);
	FTexturePlatformData* Data = Texture ? Texture->GetPlatformData() : nullptr;
	if (Data == nullptr || Data->Mips.Num() == 0)
	{
		return Picture;
	}
	FByteBulkData& Mip = Data->Mips[0].BulkData;
	if (void* Bytes = Mip.Lock(LOCK_READ_WRITE))
	{
		// The smaller of both sizes bounds the copy, so it neither overruns the mip nor reads past
		// the pixels.
		FMemory::Memcpy(Bytes, Pixels.GetData(), FMath::Min<int64>(Mip.GetBulkDataSize(), Pixels.Num()));
		Mip.Unlock();
	}
	// Must follow the copy, since it creates the render resource from the mip's data.
	Texture->UpdateResource();
	Picture.Texture.Reset(Texture);
	Picture.Brush = FDeferredCleanupSlateBrush::CreateBrush(Texture, FVector2D(Found->GetImageWidth(), Found->GetImageHeight()));
	return Picture;
}

// Falls back twice: the icon finder is given a default name, and an unset icon yields the style's
// default brush.
const FSlateBrush* FContentBrowserThumbnails::TypeIcon(const FAssetData& Asset)
{
	const FSlateIcon Icon = FSlateIconFinder::FindCustomIconForClass(Asset.GetClass(), TEXT("ClassThumbnail"), FName(TEXT("ClassThumbnail.Default")));
	return Icon.IsSet() ? Icon.GetIcon() : FAppStyle::GetBrush("ClassThumbnail.Default");
}
