/*
 * Gives engine asset classes their stored form, their lazily resolved references and their
 * registry tags. Loading copies plain values out of the export data but keeps references to other
 * assets as path strings; getters turn a path into an object on first use and keep the result.
 * Saving writes those paths back, so an asset can be saved again without its references having
 * been loaded. Textures also carry BGRA bytes, which must be handed to Slate through
 * UpdateResource before they can be drawn and are released on destruction. Registry tags are built
 * from the loaded fields, and several classes fall back to the base class tags while those fields
 * are empty.
 */
#include "Animation/Skeleton.h"
#include "Engine/Blueprint.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/Texture2D.h"
#include "Materials/Material.h"
#include "Materials/MaterialInstance.h"
#include "Sound/SoundWave.h"
#include "StandInAssetHelpers.h"
#include "StandIn/SlateTextureResources.h"
#include "UObject/UObjectGlobals.h"

using namespace UE::StandIn;
namespace Keys = UE::StandIn::AssetDataKeys;

namespace
{
	// Writes each LOD under keys made from its index, so the load side can ask for LOD 0, 1, 2 in
	// turn. Positions are flattened to three floats each: two vertices become six floats, x y z x
	// y z.
	void SaveLODGeometry(FStandInExportData& Out, const TArray<FStaticMeshLODResources>& LODs)
	{
		for (int32 Index = 0; Index < LODs.Num(); ++Index)
		{
			TArray<float> Vertices;
			for (const FVector3f& Position : LODs[Index].Positions)
			{
				Vertices.Append({Position.X, Position.Y, Position.Z});
			}
			TArray<int32> Triangles;
			for (uint32 Vertex : LODs[Index].Indices)
			{
				// Indices are stored as signed integers because the export data holds int32
				// arrays; loading checks the range before turning them back.
				Triangles.Add((int32)Vertex);
			}
			Out.SetFloats(Keys::LODField(Index, Keys::LODVertices), MoveTemp(Vertices));
			Out.SetInts(Keys::LODField(Index, Keys::LODTriangles), MoveTemp(Triangles));
		}
	}
}

// Skeletal meshes.

USkeleton* USkeletalMesh::GetSkeleton() const
{
	// Resolves the path on first use and caches the result even though the method is const. A
	// failed lookup leaves the pointer null, so the next call tries again.
	if (!Skeleton && !SkeletonPath.IsEmpty())
	{
		Skeleton = AssetHelpers::ResolveReference<USkeleton>(SkeletonPath);
	}
	return Skeleton;
}

void USkeletalMesh::SetSkeleton(USkeleton* InSkeleton)
{
	Skeleton = InSkeleton;
	// The path must follow the pointer. If a cleared skeleton kept its old path, GetSkeleton would
	// resolve it again and saving would write it out.
	SkeletonPath = InSkeleton ? InSkeleton->GetPathName() : FString();
}

// Grows one box over the positions of every LOD, not just the first. Points (0,0,0) and (2,4,6)
// give centre (1,2,3) and extent (1,2,3).
FBoxSphereBounds USkeletalMesh::GetBounds() const
{
	FBox Box(ForceInit);
	for (const FStaticMeshLODResources& LOD : LODs)
	{
		for (const FVector3f& Position : LOD.Positions)
		{
			Box += FVector(Position.X, Position.Y, Position.Z);
		}
	}
	// A box that no point was added to is not valid, so a mesh without geometry reports zeroed
	// bounds instead of ones computed from an empty box.
	return Box.IsValid ? FBoxSphereBounds(Box) : FBoxSphereBounds(ForceInit);
}

void USkeletalMesh::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	// With neither geometry nor a skeleton path there is nothing to describe here, so the base
	// class supplies the tags.
	if (LODs.Num() == 0 && SkeletonPath.IsEmpty())
	{
		Super::GetAssetRegistryTags(OutTags);
		return;
	}
	// Triangle and vertex counts describe LOD 0 alone; they are not summed over the LODs.
	const int32 Triangles = LODs.Num() > 0 ? LODs[0].GetNumTriangles() : 0;
	const int32 Vertices = LODs.Num() > 0 ? LODs[0].GetNumVertices() : 0;
	OutTags.Add(FAssetRegistryTag(TEXT("Triangles"), FString::Printf(TEXT("%d"), Triangles), FAssetRegistryTag::TT_Numerical));
	OutTags.Add(FAssetRegistryTag(TEXT("Vertices"), FString::Printf(TEXT("%d"), Vertices), FAssetRegistryTag::TT_Numerical));
	OutTags.Add(FAssetRegistryTag(TEXT("LODs"), FString::Printf(TEXT("%d"), GetLODNum()), FAssetRegistryTag::TT_Numerical));
	if (!SkeletonPath.IsEmpty())
	{
		// Built from the path alone, so listing tags does not load the skeleton.
		OutTags.Add(FAssetRegistryTag(TEXT("Skeleton"), FString::Printf(TEXT("/Script/Engine.Skeleton'%s'"), *SkeletonPath), FAssetRegistryTag::TT_Alphabetical));
	}
}

void USkeletalMesh::SaveStandInData(FStandInExportData& Out) const
{
	// The count is written apart from the geometry, so a mesh can record how many LODs it has even
	// when no vertex data is held.
	Out.SetInt(Keys::LODs, GetLODNum());
	SaveLODGeometry(Out, LODs);
	if (!SkeletonPath.IsEmpty())
	{
		Out.SetString(Keys::Skeleton, SkeletonPath);
	}
}

// Rebuilds the LODs from the flat arrays that SaveLODGeometry writes. Damaged geometry is cut down
// or redirected so that the arrays keep their shape: whole positions and whole triangles.
void USkeletalMesh::LoadStandInData(const FStandInExportData& In)
{
	int64 Count = 0;
	In.GetInt(Keys::LODs, Count);
	// Clamped while still 64-bit, so a huge stored count cannot wrap when narrowed. A missing key
	// leaves 0, and 1000 becomes 64.
	NumLODs = (int32)FMath::Clamp<int64>(Count, 0, 64);
	In.GetString(Keys::Skeleton, SkeletonPath);
	for (int32 Index = 0; Index < NumLODs; ++Index)
	{
		const TArray<float>* Vertices = In.GetFloats(Keys::LODField(Index, Keys::LODVertices));
		const TArray<int32>* Triangles = In.GetInts(Keys::LODField(Index, Keys::LODTriangles));
		// Stops at the first LOD lacking either array. NumLODs keeps the stored count, so it can
		// be larger than the number of LODs with geometry.
		if (!Vertices || !Triangles)
		{
			break;
		}
		FStaticMeshLODResources& LOD = LODs.AddDefaulted_GetRef();
		// Takes only complete triples: seven floats give two positions and the last float is
		// dropped.
		for (int32 V = 0; V + 2 < Vertices->Num(); V += 3)
		{
			LOD.Positions.Add(FVector3f((*Vertices)[V], (*Vertices)[V + 1], (*Vertices)[V + 2]));
		}
		for (int32 Vertex : *Triangles)
		{
			// An index outside the positions just read becomes 0, so later lookups by index stay
			// in range as long as the LOD has any position. This needs the positions to be filled
			// first.
			LOD.Indices.Add(Vertex >= 0 && Vertex < LOD.Positions.Num() ? (uint32)Vertex : 0u);
		}
		// Integer division drops a trailing partial triangle: 8 indices become 8 / 3 * 3 = 6.
		LOD.Indices.SetNum(LOD.Indices.Num() / 3 * 3);
	}
}

void USkeletalMesh::GetStandInReferences(TArray<const UObject*>& OutObjects) const
{
	// Goes through GetSkeleton, so collecting references can resolve the stored path.
	if (const USkeleton* Found = GetSkeleton())
	{
		OutObjects.Add(Found);
	}
}

// Materials.

void UMaterial::GetUsedTextures(TArray<UTexture*>& OutTextures) const
{
	// Textures is a cache parallel to PendingTexturePaths: entry i belongs to path i. The walk
	// starts at 0 and adds one slot when needed, so the index is valid by the time it is read.
	// Entries that are still null are looked up again on each call.
	for (int32 Index = 0; Index < PendingTexturePaths.Num(); ++Index)
	{
		if (!Textures.IsValidIndex(Index))
		{
			Textures.Add(nullptr);
		}
		if (!Textures[Index])
		{
			Textures[Index] = AssetHelpers::ResolveReference<UTexture>(PendingTexturePaths[Index]);
		}
	}
	for (UTexture* Texture : Textures)
	{
		if (Texture)
		{
			// Two slots may name the same texture; the caller gets it once, and entries already in
			// its array are not repeated either.
			OutTextures.AddUnique(Texture);
		}
	}
}

void UMaterial::SetTextures(const TArray<UTexture*>& InTextures)
{
	Textures = InTextures;
	PendingTexturePaths.Reset();
	for (UTexture* Texture : InTextures)
	{
		// A null texture still takes a slot, as an empty path, so both arrays keep matching
		// indices.
		PendingTexturePaths.Add(Texture ? Texture->GetPathName() : FString());
	}
}

void UMaterial::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	Super::GetAssetRegistryTags(OutTags);
}

void UMaterial::SaveStandInData(FStandInExportData& Out) const
{
	Out.SetFloats(Keys::BaseColor, {BaseColor.R, BaseColor.G, BaseColor.B, BaseColor.A});
	// Saves the paths and not the pointers, so textures that were never resolved survive a save.
	AssetHelpers::SavePathList(Out, Keys::Textures, Keys::TexturePrefix, PendingTexturePaths);
}

void UMaterial::LoadStandInData(const FStandInExportData& In)
{
	// Fewer than four stored floats leave the present colour unchanged.
	if (const TArray<float>* Colour = In.GetFloats(Keys::BaseColor); Colour && Colour->Num() >= 4)
	{
		BaseColor = FLinearColor((*Colour)[0], (*Colour)[1], (*Colour)[2], (*Colour)[3]);
	}
	PendingTexturePaths = AssetHelpers::LoadPathList(In, Keys::Textures, Keys::TexturePrefix);
	// Cached textures belong to the previous paths. GetUsedTextures only resolves null or missing
	// slots, so old pointers left here would hide the new paths.
	Textures.Reset();
}

void UMaterial::GetStandInReferences(TArray<const UObject*>& OutObjects) const
{
	TArray<UTexture*> Used;
	GetUsedTextures(Used);
	for (UTexture* Texture : Used)
	{
		OutObjects.Add(Texture);
	}
}

UMaterialInterface* UMaterialInstance::GetParent() const
{
	if (!Parent && !PendingParentPath.IsEmpty())
	{
		// The getter is const, so the cast is needed to keep the resolved parent for later calls.
		const_cast<UMaterialInstance*>(this)->Parent = AssetHelpers::ResolveReference<UMaterialInterface>(PendingParentPath);
	}
	return Parent;
}

UMaterial* UMaterialInstance::GetMaterial()
{
	UMaterialInterface* Found = GetParent();
	// Climbs from parent to parent until a class answers with its own material. An instance
	// without a parent, or set as its own parent, gives null instead of calling itself.
	return Found && Found != this ? Found->GetMaterial() : nullptr;
}

// Looks for the nearest colour: this instance's override first, then whatever the parent answers,
// which may be an override further up. The base class colour is used when there is no usable
// parent.
FLinearColor UMaterialInstance::GetBaseColor() const
{
	if (BaseColorOverride.IsSet())
	{
		return BaseColorOverride.GetValue();
	}
	const UMaterialInterface* Found = GetParent();
	return Found && Found != this ? Found->GetBaseColor() : Super::GetBaseColor();
}

// An instance adds no textures of its own; the list comes from its parent chain.
void UMaterialInstance::GetUsedTextures(TArray<UTexture*>& OutTextures) const
{
	if (const UMaterialInterface* Found = GetParent(); Found && Found != this)
	{
		Found->GetUsedTextures(OutTextures);
	}
}

void UMaterialInstance::SaveStandInData(FStandInExportData& Out) const
{
	// A resolved parent gives its current path. Otherwise the loaded path is written back as it
	// was, so saving does not need the parent to be found.
	const FString ParentPath = Parent ? Parent->GetPathName() : PendingParentPath;
	if (!ParentPath.IsEmpty())
	{
		Out.SetString(Keys::Parent, ParentPath);
	}
	// Written only when set, so a missing key on load means the colour is inherited.
	if (BaseColorOverride.IsSet())
	{
		const FLinearColor& Colour = BaseColorOverride.GetValue();
		Out.SetFloats(Keys::BaseColor, {Colour.R, Colour.G, Colour.B, Colour.A});
	}
}

void UMaterialInstance::LoadStandInData(const FStandInExportData& In)
{
	In.GetString(Keys::Parent, PendingParentPath);
	if (const TArray<float>* Colour = In.GetFloats(Keys::BaseColor); Colour && Colour->Num() >= 4)
	{
		BaseColorOverride = FLinearColor((*Colour)[0], (*Colour)[1], (*Colour)[2], (*Colour)[3]);
	}
}

void UMaterialInstance::GetStandInReferences(TArray<const UObject*>& OutObjects) const
{
	if (const UMaterialInterface* Found = GetParent())
	{
		OutObjects.Add(Found);
	}
}

// Textures.

bool UTexture2D::SetPixels(int32 Width, int32 Height, TArray<uint8> InPixels, bool bInHasAlpha)
{
	if (Width <= 0 || Height <= 0 || InPixels.Num() != Width * Height * 4)
	{
		UE_LOG(LogStandInAssets, Warning, TEXT("%s: %d bytes are not %dx%d BGRA pixels"), *GetName(), InPixels.Num(), Width, Height);
		return false;
	}
	SizeX = Width;
	SizeY = Height;
	// GetPixels prefers the platform mip over Pixels, so the mip has to go or the old picture
	// would still be returned.
	PlatformData.Reset();
	Pixels = MoveTemp(InPixels);
	bHasAlpha = bInHasAlpha;
	return true;
}

// Makes an unsaved texture whose bytes live in mip 0 of its platform data. The bytes are sized but
// not filled here: the caller writes them through the mip and then calls UpdateResource. Null is
// returned for a bad size or a format that is not four bytes per pixel.
UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat, const FName InName)
{
	// Larger textures than a GPU takes are refused, as the engine does.
	constexpr int32 MaxSide = 16384;
	if (InSizeX <= 0 || InSizeY <= 0 || InSizeX > MaxSide || InSizeY > MaxSide || GetStandInPixelBytes(InFormat) != 4)
	{
		UE_LOG(LogStandInAssets, Warning, TEXT("Invalid parameters specified for UTexture2D::CreateTransient(): %dx%d, format %d"), InSizeX, InSizeY, (int32)InFormat);
		return nullptr;
	}
	UTexture2D* Texture = NewObject<UTexture2D>(GetTransientPackage(), InName, RF_Transient);
	if (!Texture)
	{
		return nullptr;
	}
	Texture->SizeX = InSizeX;
	Texture->SizeY = InSizeY;
	Texture->bHasAlpha = true;
	Texture->PixelFormat = InFormat == PF_B8G8R8A8 ? TEXT("PF_B8G8R8A8") : TEXT("PF_R8G8B8A8");
	Texture->PlatformData = MakeUnique<FTexturePlatformData>();
	Texture->PlatformData->SizeX = InSizeX;
	Texture->PlatformData->SizeY = InSizeY;
	Texture->PlatformData->PixelFormat = InFormat;
	FTexture2DMipMap& Mip = Texture->PlatformData->Mips.AddDefaulted_GetRef();
	Mip.SizeX = InSizeX;
	Mip.SizeY = InSizeY;
	// The bulk data is resized between Lock and Unlock, the order the engine's bulk data API
	// expects. The largest allowed size needs 16384 * 16384 * 4 = 1,073,741,824 bytes.
	Mip.BulkData.Lock(LOCK_READ_WRITE);
	Mip.BulkData.Realloc((int64)InSizeX * InSizeY * 4);
	Mip.BulkData.Unlock();
	return Texture;
}

// Mip 0 wins when platform data exists; otherwise the bytes given to SetPixels are returned. The
// reference points into the texture, so do not hold it across a call that replaces its pixels.
const TArray<uint8>& UTexture2D::GetPixels() const
{
	return PlatformData.IsValid() && PlatformData->Mips.Num() > 0 ? PlatformData->Mips[0].BulkData.StandInBytes() : Pixels;
}

void UTexture2D::UpdateResource()
{
	const TArray<uint8>& Bytes = GetPixels();
	// With too few bytes for the size, any earlier Slate resource is dropped so that an outdated
	// picture does not stay on screen.
	if (SizeX <= 0 || SizeY <= 0 || Bytes.Num() < SizeX * SizeY * 4)
	{
		UE::StandIn::Slate::ReleaseTextureResource(this);
		return;
	}
	// Works on a copy, because the alpha bytes may be overwritten below and the stored pixels must
	// keep theirs.
	TArray<uint8> Upload;
	Upload.SetNumUninitialized(SizeX * SizeY * 4);
	FMemory::Memcpy(Upload.GetData(), Bytes.GetData(), Upload.Num());
	// A format without alpha draws opaque whatever the fourth bytes hold.
	if (!bHasAlpha)
	{
		for (int32 Index = 3; Index < Upload.Num(); Index += 4)
		{
			Upload[Index] = 255;
		}
	}
	UE::StandIn::Slate::SetTextureResource(this, SizeX, SizeY, MoveTemp(Upload));
}

void UTexture2D::BeginDestroy()
{
	UE::StandIn::Slate::ReleaseTextureResource(this);
	Super::BeginDestroy();
}

UTexture2D::~UTexture2D()
{
	// Also releases here for a texture destroyed without BeginDestroy. After a normal destruction
	// this is the second call, so the release has to accept a texture that has no resource left.
	UE::StandIn::Slate::ReleaseTextureResource(this);
}

void UTexture2D::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	if (SizeX == 0 && SizeY == 0)
	{
		Super::GetAssetRegistryTags(OutTags);
		return;
	}
	OutTags.Add(FAssetRegistryTag(TEXT("Dimensions"), FString::Printf(TEXT("%dx%d"), SizeX, SizeY), FAssetRegistryTag::TT_Dimensional));
	OutTags.Add(FAssetRegistryTag(TEXT("HasAlphaChannel"), bHasAlpha ? TEXT("True") : TEXT("False"), FAssetRegistryTag::TT_Alphabetical));
	OutTags.Add(FAssetRegistryTag(TEXT("Format"), PixelFormat, FAssetRegistryTag::TT_Alphabetical));
}

void UTexture2D::SaveStandInData(FStandInExportData& Out) const
{
	Out.SetInt(Keys::SizeX, SizeX);
	Out.SetInt(Keys::SizeY, SizeY);
	Out.SetBool(Keys::HasAlpha, bHasAlpha);
	Out.SetString(Keys::PixelFormat, PixelFormat);
	if (Pixels.Num() > 0)
	{
		Out.SetBytes(Keys::Pixels, Pixels);
	}
}

void UTexture2D::LoadStandInData(const FStandInExportData& In)
{
	int64 Width = 0;
	int64 Height = 0;
	In.GetInt(Keys::SizeX, Width);
	In.GetInt(Keys::SizeY, Height);
	// Alpha is read before the pixels because it is passed to SetPixels below.
	In.GetBool(Keys::HasAlpha, bHasAlpha);
	In.GetString(Keys::PixelFormat, PixelFormat);
	const TArray<uint8>* Stored = In.GetBytes(Keys::Pixels);
	// The product is taken in 64 bits before any narrowing, and must match the stored byte count
	// exactly.
	if (Stored && Width > 0 && Height > 0 && Width * Height * 4 == Stored->Num())
	{
		SetPixels((int32)Width, (int32)Height, *Stored, bHasAlpha);
	}
	else
	{
		// Without matching pixels the size is still kept, so the Dimensions tag works for a
		// texture whose picture was not stored.
		SizeX = (int32)FMath::Clamp<int64>(Width, 0, 65536);
		SizeY = (int32)FMath::Clamp<int64>(Height, 0, 65536);
	}
}

// Blueprints and sounds.

void UBlueprint::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	// Without a parent class there is no path to report, so the base class tags are used.
	if (!ParentClass)
	{
		Super::GetAssetRegistryTags(OutTags);
		return;
	}
	OutTags.Add(FAssetRegistryTag(TEXT("ParentClass"), FString::Printf(TEXT("/Script/CoreUObject.Class'%s'"), *ParentClass->GetPathName()),
		FAssetRegistryTag::TT_Alphabetical));
	OutTags.Add(FAssetRegistryTag(TEXT("BlueprintType"), TEXT("BPTYPE_Normal"), FAssetRegistryTag::TT_Alphabetical));
}

void USoundWave::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	Super::GetAssetRegistryTags(OutTags);
	// A duration of zero or less adds none of the three tags, even if a sample rate is set.
	if (Duration > 0.0f)
	{
		OutTags.Add(FAssetRegistryTag(TEXT("Duration"), FString::Printf(TEXT("%.2f"), Duration), FAssetRegistryTag::TT_Numerical));
		OutTags.Add(FAssetRegistryTag(TEXT("SampleRate"), FString::Printf(TEXT("%d"), SampleRate), FAssetRegistryTag::TT_Numerical));
		OutTags.Add(FAssetRegistryTag(TEXT("NumChannels"), FString::Printf(TEXT("%d"), NumChannels), FAssetRegistryTag::TT_Numerical));
	}
}

void USoundWave::SaveStandInData(FStandInExportData& Out) const
{
	Out.SetFloat(Keys::Duration, Duration);
	Out.SetInt(Keys::SampleRate, SampleRate);
	Out.SetInt(Keys::NumChannels, NumChannels);
}

// Each value is replaced only if its key is found, so missing keys keep what the object already
// has.
void USoundWave::LoadStandInData(const FStandInExportData& In)
{
	double Seconds = 0.0;
	int64 Value = 0;
	if (In.GetFloat(Keys::Duration, Seconds))
	{
		Duration = (float)Seconds;
	}
	if (In.GetInt(Keys::SampleRate, Value))
	{
		SampleRate = (int32)Value;
	}
	if (In.GetInt(Keys::NumChannels, Value))
	{
		NumChannels = (int32)Value;
	}
}
