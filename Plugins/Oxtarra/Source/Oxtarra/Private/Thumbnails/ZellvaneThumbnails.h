#pragma once

#include "CoreMinimal.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneTypes.h"

class FSceneView;
class FSceneViewFamily;
class FTextureRenderTargetResource;
class FThumbnailPreviewScene;
class UObject;
class UTextureRenderTarget2D;
struct FSlateBrush;

// Rendering, judging and writing entry thumbnails, and the icons drawn where an entry has no picture.
namespace ZellvaneThumbnails
{
	// Thumbnail pictures are decoded only up to these limits: a library's PNG files come from other people's
	// bundles and shared folders, and one hostile file must not exhaust the editor's memory.
	constexpr int64 MaxPngFileBytes = 64ll * 1024 * 1024;
	constexpr int32 MaxPngSide = 4096;

	// What a thumbnail PNG is, by its picture and never by its size: a flat texture's real picture compresses to a
	// couple of kilobytes, the system's own placeholder to less.
	enum class EStoredPicture : uint8
	{
		// Any other picture that decodes, whoever made it.
		Real,
		// The picture MakeFallbackThumbnailPng draws, in any class's colour, at any of its sizes.
		Placeholder,
		// A blank picture: black, one flat colour, near white, or the checker backdrop drawn under textures alone.
		Backdrop,
		// Not a PNG, cut short, or beyond the decode limits: no picture at all.
		Damaged,
	};

	// Loads an asset by object path; none when the path is empty or its package is not on disk.
	OXTARRA_API UObject* LoadAssetByObjectPath(const FString& ObjectPath);
	OXTARRA_API bool CanRenderThumbnail(UObject* Object);
	// The thumbnail the engine holds in memory for the object (what the Content Browser shows), as PNG.
	OXTARRA_API bool GetStoredThumbnailPng(UObject* Object, TArray<uint8>& OutPng);
	// The thumbnail stored in the object's package file, as PNG at its stored size.
	OXTARRA_API bool GetStoredThumbnailPngForAsset(UObject* Object, TArray<uint8>& OutPng);
	// The best picture the object has: transparent matte, stored thumbnail, a Blueprint's package thumbnail, then a
	// canvas render (edge clamped to 32..1024). False when none gives a usable picture.
	OXTARRA_API bool RenderAssetThumbnailPng(UObject* Object, int32 Size, TArray<uint8>& OutPng);
	// The same; bOutRenderedNow tells a picture drawn by this call from the one stored in the asset's package. A
	// picture drawn by this call carries the mark of a render made from the asset (HasRenderedFromAssetMark).
	OXTARRA_API bool RenderAssetThumbnailPng(UObject* Object, int32 Size, TArray<uint8>& OutPng, bool& bOutRenderedNow);
	// The mark this system puts into a PNG it has drawn from an asset itself (a text chunk of its own beside the
	// header), so that the picture is known for one at any size wherever it is stored later: a flat texture's picture
	// compresses below any size rule. Placeholders, type icons and pictures taken from elsewhere never carry it.
	OXTARRA_API bool AddRenderedFromAssetMark(TArray<uint8>& Png);
	OXTARRA_API bool HasRenderedFromAssetMark(const TArray<uint8>& Png);
	// Meshes and materials with a real alpha channel: the stock thumbnail's colours cut out by a matte from the
	// asset's preview scene rendered over black and over white.
	bool RenderTransparentThumbnail(UObject* Object, int32 Size, TArray<uint8>& OutPng);
	// The asset's preview scene without the thumbnail manager's sky sphere and floor; null for other classes.
	TUniquePtr<FThumbnailPreviewScene> GetThumbnailPreviewScene(UObject* Object);
	// The subject mask of the scene rendered at Size x Size into the target over black and over white.
	bool RenderBackgroundDifferenceMask(const FThumbnailPreviewScene& Scene, FTextureRenderTargetResource* Target, int32 Size, TArray<uint8>& OutMask);
	// Renders one view of the family into the target over the view's background colour and reads it back.
	bool SetupThumbnailView(FSceneViewFamily& Family, FSceneView* View, FTextureRenderTargetResource* Target, int32 Size, TArray<FColor>& OutPixels);
	bool RenderCanvasThumbnail(UObject* Object, int32 Size, TArray<uint8>& OutPng);
	bool GetStoredPackageThumbnailPng(UObject* Object, TArray<uint8>& OutPng);
	// The commandlet that renders thumbnails of another project sets it: no preview scenes are made then.
	OXTARRA_API void SetThumbnailHeadlessMode(bool bHeadless);
	OXTARRA_API bool IsThumbnailHeadlessMode();

	OXTARRA_API bool IsBlankPixels(const uint8* Bgra, int32 Width, int32 Height, int32 Stride);
	OXTARRA_API bool LooksLikeBlankPng(const TArray<uint8>& Png);
	OXTARRA_API bool LooksLikeTransparentThumbnailPng(const TArray<uint8>& Png);
	// A generated placeholder whose colour follows from the name (callers pass the primary class name); the edge
	// is 64..1024.
	OXTARRA_API bool MakeFallbackThumbnailPng(const FString& Name, int32 Size, TArray<uint8>& OutPng);
	// Whether Width x Height BGRA pixels are exactly such a placeholder (in whichever class's colour).
	OXTARRA_API bool IsPlaceholderPixels(const uint8* Bgra, int32 Width, int32 Height);
	// The one judgement of a stored thumbnail, for packing, the repair pass and the regeneration commands alike.
	// OutTransparent, when asked, receives LooksLikeTransparentThumbnailPng of the same decode.
	OXTARRA_API EStoredPicture JudgeStoredPicture(const TArray<uint8>& Png, bool* OutTransparent = nullptr);
	// The same for the picture an entry's record names: a record flagged as holding a placeholder holds one.
	OXTARRA_API EStoredPicture JudgeEntryThumbnail(const FZellvaneEntry& Entry, const TArray<uint8>& Png, bool* OutTransparent = nullptr);
	// For log lines: "a real picture", "the generated placeholder", ...
	OXTARRA_API const TCHAR* DescribeStoredPicture(EStoredPicture Picture);
	// Whether entries of the class (a short or full class name) get a cut-out picture from the transparent render
	// (meshes and materials): an opaque picture of one was made before the asset could be rendered. True for a class
	// that is not known here.
	OXTARRA_API bool IsCutOutClassName(const FString& ClassName);
	bool FindEmbeddedPngInFile(const FString& Path, TArray<uint8>& OutPng);
	// Writes through "<target>.tmp" and a move over the target.
	OXTARRA_API bool WritePngFile(const TArray<uint8>& Png, const FString& TargetPath);
	// Decodes a PNG into 8-bit BGRA within MaxPngSide; false (logged at Verbose) for anything else.
	OXTARRA_API bool DecodePngBgra(const TArray<uint8>& Png, TArray<uint8>& OutBgra, int32& OutWidth, int32& OutHeight);
	// Reads a PNG file of at most MaxPngFileBytes.
	OXTARRA_API bool LoadPngFileBytes(const FString& Path, TArray<uint8>& OutPng);
	// Encodes Width x Height BGRA pixels (Bytes of them) as PNG; false with an empty output when it cannot.
	bool EncodeBgraPng(const uint8* Bgra, int64 Bytes, int32 Width, int32 Height, TArray<uint8>& OutPng);
	// A transient Edge x Edge RGBA8 render target cleared to the colour, its resource made; null when it cannot be.
	UTextureRenderTarget2D* MakeTransientRenderTarget(int32 Edge, const FLinearColor& ClearColor);
	// The entry's copy in the open project: its primary asset under "/Game/Oxtarra/<name>__<id8>/", else under the
	// older "/Game/Oxtarra/<name>/", by full object path; null when neither is on disk.
	OXTARRA_API UObject* LoadProjectCopyAsset(const FZellvaneEntry& Entry);
	// The object paths the entry's primary asset has in its project copy folders, the current folder first;
	// empty without a primary package.
	OXTARRA_API TArray<FString> ProjectCopyObjectPaths(const FZellvaneEntry& Entry);
	// "<CopyFolder>/<PrimaryPackage without /Game/>.<asset name>": where a copy folder holds the primary asset.
	OXTARRA_API FString MakeProjectCopyObjectPath(const FString& CopyFolder, const FString& PrimaryPackage);
	// Where the entry's thumbnail is written, relative to the library root: its ThumbnailFile, or
	// "Thumbnails/<Id>.png" when that is empty or is not the entry's own picture (it came from entry.json).
	OXTARRA_API FString EntryThumbnailRelativePath(const FString& LibraryRoot, const FZellvaneEntry& Entry);
	// The engine's case-insensitive string hash: the colour of generated pictures and brushes per class name.
	uint32 NameColourHash(const FString& Name);

	// The icon of an asset class for entries without a picture; null only for an empty class name.
	OXTARRA_API const FSlateBrush* GetTypeIconBrush(const FString& ClassName);
	// For tests that run after others in one process: each class name is resolved again on its next use. The
	// brushes handed out before stay valid.
	OXTARRA_API void ForgetResolvedTypeIcons();
	OXTARRA_API bool IsUsableIconBrush(const FSlateBrush* Brush);
	OXTARRA_API const FSlateBrush* GetNotInProjectBadgeBrush();
}

#include "OxtarraThumbRepair.h"
