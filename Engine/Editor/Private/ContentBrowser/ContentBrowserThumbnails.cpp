#include "ContentBrowserThumbnails.h"

#include "Engine/Texture2D.h"
#include "Misc/ObjectThumbnail.h"
#include "ObjectTools.h"
#include "Slate/DeferredCleanupSlateBrush.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateIconFinder.h"

DEFINE_LOG_CATEGORY_STATIC(LogContentBrowserThumbnails, Log, All);

const FSlateBrush* FContentBrowserThumbnails::GetBrush(const FAssetData& Asset)
{
	const FString Key = Asset.GetObjectPathString();
	FPicture* Picture = Pictures.Find(Key);
	if (Picture == nullptr)
	{
		Picture = &Pictures.Add(Key, LoadStored(Asset));
	}
	return Picture->Brush.IsValid() ? Picture->Brush->GetSlateBrush() : TypeIcon(Asset);
}

bool FContentBrowserThumbnails::HasStoredThumbnail(const FAssetData& Asset) const
{
	const FPicture* Picture = Pictures.Find(Asset.GetObjectPathString());
	return Picture != nullptr && Picture->Brush.IsValid();
}

void FContentBrowserThumbnails::Forget(const FAssetData& Asset)
{
	Pictures.Remove(Asset.GetObjectPathString());
}

FContentBrowserThumbnails::FPicture FContentBrowserThumbnails::LoadStored(const FAssetData& Asset)
{
	FPicture Picture;
	const FName FullName(*Asset.GetFullName());
	FThumbnailMap Stored;
	ThumbnailTools::ConditionallyLoadThumbnailsForObjects({FullName}, Stored);
	const FObjectThumbnail* Found = Stored.Find(FullName);
	if (Found == nullptr || Found->IsEmpty())
	{
		return Picture;
	}
	const TArray<uint8>& Pixels = Found->GetUncompressedImageData();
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
		FMemory::Memcpy(Bytes, Pixels.GetData(), FMath::Min<int64>(Mip.GetBulkDataSize(), Pixels.Num()));
		Mip.Unlock();
	}
	Texture->UpdateResource();
	Picture.Texture.Reset(Texture);
	Picture.Brush = FDeferredCleanupSlateBrush::CreateBrush(Texture, FVector2D(Found->GetImageWidth(), Found->GetImageHeight()));
	return Picture;
}

const FSlateBrush* FContentBrowserThumbnails::TypeIcon(const FAssetData& Asset)
{
	const FSlateIcon Icon = FSlateIconFinder::FindCustomIconForClass(Asset.GetClass(), TEXT("ClassThumbnail"), FName(TEXT("ClassThumbnail.Default")));
	return Icon.IsSet() ? Icon.GetIcon() : FAppStyle::GetBrush("ClassThumbnail.Default");
}
