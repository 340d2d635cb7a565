/*
 * Turns a loaded asset into a PNG thumbnail and stores it on disk. RenderAssetThumbnailPng drives
 * the work: it tries a transparent render, then the thumbnail held by the package, for blueprints
 * also the one loaded through the package, and last a plain canvas render. Pictures drawn in that
 * call get a text chunk that marks them as rendered from the asset, while stored ones are returned
 * unmarked. Other functions find the asset an entry refers to, either at its own path or in the
 * project's copy folders. WritePngFile then puts the finished bytes in place through a temporary
 * file.
 */
#include "ZellvaneThumbnails.h"

#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "CanvasTypes.h"
#include "Engine/Blueprint.h"
#include "Engine/Engine.h"
#include "Engine/TextureRenderTarget2D.h"
#include "HAL/FileManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Misc/ObjectThumbnail.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "ObjectTools.h"
#include "ThumbnailRendering/TextureThumbnailRenderer.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <atomic>

namespace
{
	// Atomic, so the mode can be set and read on different threads without a lock.
	std::atomic<bool> GThumbnailHeadlessMode{false};

	// Renders must not leave messages on screen; the flag is put back however the render ends.
	struct FScreenMessagesOff
	{
		// The old value is saved by the initializer before the body switches the flag off. Nested
		// guards therefore restore correctly, as the inner one puts back the false it found.
		FScreenMessagesOff() : bWasEnabled(GAreScreenMessagesEnabled) { GAreScreenMessagesEnabled = false; }
		~FScreenMessagesOff() { GAreScreenMessagesEnabled = bWasEnabled; }
		bool bWasEnabled;
	};

	// The thumbnail's picture as PNG, after checking that its data covers its size.
	bool ThumbnailToPng(const FObjectThumbnail& Thumbnail, TArray<uint8>& OutPng, int32& OutWidth, int32& OutHeight)
	{
		OutWidth = Thumbnail.GetImageWidth();
		OutHeight = Thumbnail.GetImageHeight();
		const TArray<uint8>& Raw = Thumbnail.GetUncompressedImageData();
		// The product is computed in 64 bits so that large sides cannot overflow it. Data longer
		// than the picture is accepted, and only the part that the size covers is encoded.
		if (OutWidth <= 0 || OutHeight <= 0 || Raw.Num() < (int64)OutWidth * OutHeight * 4)
		{
			return false;
		}
		return ZellvaneThumbnails::EncodeBgraPng(Raw.GetData(), (int64)OutWidth * OutHeight * 4, OutWidth, OutHeight, OutPng);
	}

	// An opaque flat picture is what a renderer draws when the scene failed; a texture may really be one colour.
	bool IsRefusedOpaqueCanvas(const FThumbnailRenderingInfo& Info, const TArray<FColor>& Pixels, int32 Edge, int32 TransparentCount)
	{
		const int32 Total = Edge * Edge;
		// One percent of transparent pixels is enough to skip the flatness test: for an edge of
		// 256 that is 655 of 65536.
		if (TransparentCount >= Total / 100 || Info.Renderer->IsA(UTextureThumbnailRenderer::StaticClass()))
		{
			return false;
		}
		return ZellvaneThumbnails::IsBlankPixels(reinterpret_cast<const uint8*>(Pixels.GetData()), Edge, Edge, 4 * Edge);
	}
}

namespace
{
	constexpr uint8 PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
	// Signature, then the header chunk: length 13, "IHDR", 13 bytes, CRC.
	constexpr int32 PngHeaderEnd = 8 + 4 + 4 + 13 + 4;
	// The text chunk's keyword and text ("<keyword>\0<text>").
	constexpr char RenderedFromAssetText[] = "Oxtarra\0rendered from the asset";
	// sizeof counts the terminator the compiler adds, which is dropped here; the zero between
	// keyword and text stays. The result is 7 + 1 + 23 = 31 bytes.
	constexpr int32 RenderedFromAssetTextBytes = (int32)sizeof(RenderedFromAssetText) - 1;

	// Each byte is widened to unsigned before the shift, as a byte of 0x80 or more shifted by 24
	// would not fit a signed int.
	uint32 ReadBigEndian32(const uint8* Bytes)
	{
		return ((uint32)Bytes[0] << 24) | ((uint32)Bytes[1] << 16) | ((uint32)Bytes[2] << 8) | (uint32)Bytes[3];
	}

	void AppendBigEndian32(TArray<uint8>& Out, uint32 Value)
	{
		Out.Append({(uint8)(Value >> 24), (uint8)(Value >> 16), (uint8)(Value >> 8), (uint8)Value});
	}

	// The length test comes first and keeps the reads up to byte 15 inside the array. The header's
	// own CRC is not verified.
	bool StartsAsPng(const TArray<uint8>& Png)
	{
		return Png.Num() >= PngHeaderEnd && FMemory::Memcmp(Png.GetData(), PngSignature, 8) == 0 && ReadBigEndian32(Png.GetData() + 8) == 13
			&& FMemory::Memcmp(Png.GetData() + 12, "IHDR", 4) == 0;
	}
}

namespace ZellvaneThumbnails
{
	// Inserts the mark as a chunk of its own, so the pixels are untouched. Calling it again leaves
	// a marked picture unchanged and returns true; data that does not start as a PNG is left alone
	// and gives false.
	bool AddRenderedFromAssetMark(TArray<uint8>& Png)
	{
		if (!StartsAsPng(Png))
		{
			return false;
		}
		if (HasRenderedFromAssetMark(Png))
		{
			return true;
		}
		TArray<uint8> Chunk;
		// A PNG chunk's length counts its data alone, here 31, while the whole chunk takes 43
		// bytes with length, type and CRC.
		AppendBigEndian32(Chunk, (uint32)RenderedFromAssetTextBytes);
		Chunk.Append(reinterpret_cast<const uint8*>("tEXt"), 4);
		Chunk.Append(reinterpret_cast<const uint8*>(RenderedFromAssetText), RenderedFromAssetTextBytes);
		// The chunk's CRC covers its type and data.
		AppendBigEndian32(Chunk, FCrc::MemCrc32(Chunk.GetData() + 4, Chunk.Num() - 4));
		// Directly behind the header chunk, and so ahead of the image data, where
		// HasRenderedFromAssetMark stops looking.
		Png.Insert(Chunk, PngHeaderEnd);
		return true;
	}

	bool HasRenderedFromAssetMark(const TArray<uint8>& Png)
	{
		if (!StartsAsPng(Png))
		{
			return false;
		}
		// Only the chunks before the image data: where the mark is put.
		int64 At = PngHeaderEnd;
		// Twelve bytes are the smallest possible chunk: length, type and CRC around empty data.
		while (At + 12 <= Png.Num())
		{
			const int64 Length = ReadBigEndian32(Png.GetData() + At);
			const uint8* Type = Png.GetData() + At + 4;
			// The length is checked against what remains before anything is read by it: at offset
			// 33 of a 1000-byte file it may be at most 955. This also keeps the CRC read below
			// inside the array and the cast to int32 in range.
			if (Length > Png.Num() - At - 12 || FMemory::Memcmp(Type, "IDAT", 4) == 0)
			{
				return false;
			}
			if (FMemory::Memcmp(Type, "tEXt", 4) == 0 && Length == RenderedFromAssetTextBytes
				&& FMemory::Memcmp(Type + 4, RenderedFromAssetText, RenderedFromAssetTextBytes) == 0)
			{
				// A matching chunk with a wrong CRC ends the search with false. Adding the mark
				// then puts a valid chunk in front of the damaged one, so the next search meets
				// the valid one first.
				return FCrc::MemCrc32(Type, (int32)Length + 4) == ReadBigEndian32(Type + 4 + Length);
			}
			At += 12 + Length;
		}
		return false;
	}

	// Bytes must be Width * Height * 4, with rows packed without padding. On failure OutPng is
	// left empty.
	bool EncodeBgraPng(const uint8* Bgra, int64 Bytes, int32 Width, int32 Height, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
		if (!Wrapper.IsValid() || !Wrapper->SetRaw(Bgra, Bytes, Width, Height, ERGBFormat::BGRA, 8))
		{
			return false;
		}
		OutPng = Wrapper->GetCompressed();
		return OutPng.Num() > 0;
	}

	// Nothing here keeps the target referenced, so the caller must finish with it before garbage
	// collection can run, or hold a reference itself.
	UTextureRenderTarget2D* MakeTransientRenderTarget(int32 Edge, const FLinearColor& ClearColor)
	{
		UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(GetTransientPackage(), NAME_None, RF_Transient);
		if (!Target)
		{
			return nullptr;
		}
		Target->RenderTargetFormat = RTF_RGBA8;
		Target->ClearColor = ClearColor;
		Target->bAutoGenerateMips = false;
		// The format matches FColor's byte order in memory, so pixels read back can go to the BGRA
		// encoder unchanged. Clear colour and mip setting are assigned first because the resource
		// is created from them.
		Target->InitCustomFormat((uint32)Edge, (uint32)Edge, PF_B8G8R8A8, false);
		Target->UpdateResourceImmediate(true);
		return Target;
	}

	UObject* LoadAssetByObjectPath(const FString& ObjectPath)
	{
		if (ObjectPath.IsEmpty())
		{
			return nullptr;
		}
		const FString PackageName = FPackageName::ObjectPathToPackageName(ObjectPath);
		// Looking for the package first keeps entries whose asset is not in this project from
		// causing a failed load each time.
		if (!PackageName.IsEmpty() && !FPackageName::DoesPackageExist(PackageName))
		{
			UE_LOG(LogOxtarra, Verbose, TEXT("Skipping load of a package that is not on disk: %s"), *ObjectPath);
			return nullptr;
		}
		return StaticLoadObject(UObject::StaticClass(), nullptr, *ObjectPath);
	}

	// The package's path below /Game/ is kept inside the copy folder: with folder
	// /Game/Oxtarra/Chair and package /Game/Props/SM_Chair the result is
	// /Game/Oxtarra/Chair/Props/SM_Chair.SM_Chair.
	FString MakeProjectCopyObjectPath(const FString& CopyFolder, const FString& PrimaryPackage)
	{
		const FString AssetName = FPaths::GetCleanFilename(PrimaryPackage);
		const FString SubPath = PrimaryPackage.Replace(TEXT("/Game/"), TEXT(""), ESearchCase::IgnoreCase);
		return FString::Printf(TEXT("%s/%s.%s"), *CopyFolder, *SubPath, *AssetName);
	}

	// A recorded path is reused, so a new picture replaces the old file instead of leaving it
	// behind. An empty or refused path falls back to a name made from the id.
	FString EntryThumbnailRelativePath(const FString& LibraryRoot, const FZellvaneEntry& Entry)
	{
		if (!Entry.ThumbnailFile.IsEmpty() && !ZellvanePaths::RefuseUnsafeThumbnailFile(LibraryRoot, Entry))
		{
			return Entry.ThumbnailFile;
		}
		return FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
	}

	UObject* LoadProjectCopyAsset(const FZellvaneEntry& Entry)
	{
		for (const FString& ObjectPath : ProjectCopyObjectPaths(Entry))
		{
			if (UObject* Object = LoadAssetByObjectPath(ObjectPath))
			{
				return Object;
			}
		}
		return nullptr;
	}

	TArray<FString> ProjectCopyObjectPaths(const FZellvaneEntry& Entry)
	{
		if (Entry.PrimaryPackage.IsEmpty())
		{
			return {};
		}
		// The import names the copy folder after the display name, else the class; copies made before entries
		// carried their id in the folder name sit in the older folder.
		const FString Name = !Entry.DisplayName.IsEmpty() ? Entry.DisplayName : (Entry.PrimaryClass.IsEmpty() ? FString(TEXT("Asset")) : Entry.PrimaryClass);
		// The order matters: LoadProjectCopyAsset takes the first path that loads, so the folder
		// carrying the id wins over the older one.
		return {MakeProjectCopyObjectPath(TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(Name, Entry.Id), Entry.PrimaryPackage),
			MakeProjectCopyObjectPath(TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderNameLegacy(Name), Entry.PrimaryPackage)};
	}

	bool CanRenderThumbnail(UObject* Object)
	{
		return Object && UThumbnailManager::Get().GetRenderingInfo(Object) != nullptr;
	}

	void SetThumbnailHeadlessMode(bool bHeadless)
	{
		GThumbnailHeadlessMode = bHeadless;
	}

	bool IsThumbnailHeadlessMode()
	{
		return GThumbnailHeadlessMode;
	}

	bool GetStoredPackageThumbnailPng(UObject* Object, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		const FObjectThumbnail* Thumbnail = Object ? ThumbnailTools::GetThumbnailForObject(Object) : nullptr;
		int32 Width = 0, Height = 0;
		if (!Thumbnail || !ThumbnailToPng(*Thumbnail, OutPng, Width, Height))
		{
			OutPng.Reset();
			return false;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] FROM STORED PACKAGE THUMBNAIL (what the Content Browser shows): %s (%dx%d)"), *Object->GetName(), Width, Height);
		return true;
	}

	bool GetStoredThumbnailPng(UObject* Object, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		return Object && GetStoredPackageThumbnailPng(Object, OutPng);
	}

	bool GetStoredThumbnailPngForAsset(UObject* Object, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		UPackage* Package = Object ? Object->GetOutermost() : nullptr;
		// Transient objects have no package file that could hold a thumbnail.
		if (!Object || Object->HasAnyFlags(RF_Transient) || !Package || Package == GetTransientPackage())
		{
			return false;
		}
		const FName FullName(*Object->GetFullName());
		FThumbnailMap Thumbnails;
		// Found points into Thumbnails, so the map has to outlive its use below.
		const FObjectThumbnail* Found = ThumbnailTools::ConditionallyLoadThumbnailsForObjects({FullName}, Thumbnails) ? Thumbnails.Find(FullName) : nullptr;
		int32 Width = 0, Height = 0;
		if (!Found || !ThumbnailToPng(*Found, OutPng, Width, Height))
		{
			OutPng.Reset();
			return false;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] loaded stored package thumbnail for %s (%dx%d) -> PNG %d bytes"), *Object->GetName(), Width, Height, OutPng.Num());
		return true;
	}

	// Draws the asset with the engine's own renderer onto a clear canvas and reads the pixels
	// back, which must happen on the game thread. Empty and flat opaque results are refused, so a
	// failed scene does not become a thumbnail.
	bool RenderCanvasThumbnail(UObject* Object, int32 Size, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		FThumbnailRenderingInfo* Info = Object && Size > 0 ? UThumbnailManager::Get().GetRenderingInfo(Object) : nullptr;
		if (!Info || !Info->Renderer)
		{
			return false;
		}
		const int32 Edge = FMath::Clamp(Size, 32, 1024);
		UTextureRenderTarget2D* Target = MakeTransientRenderTarget(Edge, FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
		FTextureRenderTargetResource* Resource = Target ? Target->GameThread_GetRenderTargetResource() : nullptr;
		if (!Resource)
		{
			return false;
		}
		FCanvas Canvas(Resource, nullptr, FGameTime::GetTimeSinceAppStart(), GMaxRHIFeatureLevel, 1.0f);
		Canvas.Clear(FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
		Info->Renderer->Draw(Object, 0, 0, (uint32)Edge, (uint32)Edge, Resource, &Canvas, false);
		// The canvas batches its drawing; without the flush the read below could miss what the
		// renderer drew.
		Canvas.Flush_GameThread();

		TArray<FColor> Pixels;
		const int32 Total = Edge * Edge;
		// The loops and the encoder below rely on Edge * Edge pixels being there.
		if (!Resource->ReadPixels(Pixels) || Pixels.Num() < Total)
		{
			return false;
		}
		Pixels.SetNum(Total);
		int32 Transparent = 0;
		for (const FColor& Pixel : Pixels)
		{
			Transparent += Pixel.A < 8 ? 1 : 0;
		}
		const FString RendererName = Info->Renderer->GetClass()->GetName();
		// At least a thousandth of the picture must be visible: for an edge of 256 that is 65
		// pixels, for an edge of 32 a single one.
		if (Total - Transparent < Total / 1000)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb] canvas render produced (almost) nothing for %s (%s) -> not saving a blank thumbnail"), *Object->GetName(), *RendererName);
			return false;
		}
		if (IsRefusedOpaqueCanvas(*Info, Pixels, Edge, Transparent))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb] canvas render of %s (%s) is one flat opaque picture -> not saving it"), *Object->GetName(), *RendererName);
			return false;
		}
		if (!EncodeBgraPng(reinterpret_cast<const uint8*>(Pixels.GetData()), (int64)Total * 4, Edge, Edge, OutPng))
		{
			OutPng.Reset();
			return false;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] CANVAS RENDER (transparent clear): %s (%dx%d)"), *Object->GetName(), Edge, Edge);
		return true;
	}

	bool RenderAssetThumbnailPng(UObject* Object, int32 Size, TArray<uint8>& OutPng)
	{
		bool bRenderedNow = false;
		return RenderAssetThumbnailPng(Object, Size, OutPng, bRenderedNow);
	}

	// Sources are tried in a fixed order and the first success ends the search. bOutRenderedNow
	// tells a picture drawn in this call from one that was stored earlier, which may not show the
	// asset's present state.
	bool RenderAssetThumbnailPng(UObject* Object, int32 Size, TArray<uint8>& OutPng, bool& bOutRenderedNow)
	{
		// Held to the end of the function, so it covers each render attempt and each early return.
		const FScreenMessagesOff ScreenMessagesOff;
		OutPng.Reset();
		bOutRenderedNow = false;
		if (!Object || Size <= 0)
		{
			return false;
		}
		const int32 Edge = FMath::Max(FMath::Min(Size, 1024), 32);
		if (RenderTransparentThumbnail(Object, Edge, OutPng))
		{
			bOutRenderedNow = true;
			// The result is ignored on purpose of the flow here: a picture that could not be
			// marked is still returned as rendered.
			AddRenderedFromAssetMark(OutPng);
			return true;
		}
		if (GetStoredPackageThumbnailPng(Object, OutPng))
		{
			return true;
		}
		OutPng.Reset();
		if (Object->IsA(UBlueprint::StaticClass()))
		{
			if (GetStoredThumbnailPngForAsset(Object, OutPng))
			{
				UE_LOG(LogOxtarra, Display, TEXT("[thumb] blueprint stored thumbnail from package: %s (%d bytes)"), *Object->GetName(), OutPng.Num());
				return true;
			}
			OutPng.Reset();
		}
		if (RenderCanvasThumbnail(Object, Edge, OutPng))
		{
			bOutRenderedNow = true;
			AddRenderedFromAssetMark(OutPng);
			return true;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] no usable thumbnail source for %s (%s) -> the panel will draw the class icon"), *Object->GetName(),
			*Object->GetClass()->GetName());
		return false;
	}

	bool WritePngFile(const TArray<uint8>& Png, const FString& TargetPath)
	{
		// Empty data is refused before the disk is touched, so it cannot replace an existing
		// picture.
		if (Png.Num() == 0)
		{
			return false;
		}
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(TargetPath), true);
		// The bytes go to a temporary file that is then moved over the target, so a failed or
		// partial save leaves the previous picture as it was.
		const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(TargetPath);
		if (!FFileHelper::SaveArrayToFile(Png, *Temp))
		{
			// The file may not exist if the save failed early; the arguments make the delete
			// accept that quietly.
			IFileManager::Get().Delete(*Temp, false, true, true);
			return false;
		}
		// Move takes the destination first, and the flags let it replace an existing file, even a
		// read-only one.
		if (!IFileManager::Get().Move(*TargetPath, *Temp, true, true))
		{
			IFileManager::Get().Delete(*Temp, false, true, true);
			return false;
		}
		return true;
	}
}
