#include "ObjectSystemPrivate.h"

#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "UObject/Package.h"
#include "UObject/StandInPackageWriter.h"
#include "UObject/UObjectGlobals.h"

void UPackage::SetDirtyFlag(bool bInIsDirty)
{
	if (this != GetTransientPackage())
	{
		bDirty = bInIsDirty;
	}
}

void UPackage::SetLoadedPath(const FString& InPath)
{
	LoadedPath = InPath;
	FileName = FName(*InPath);
	FileSize = InPath.IsEmpty() ? 0 : IFileManager::Get().FileSize(*InPath);
}

FThumbnailMap& UPackage::AccessThumbnailMap()
{
	if (!ThumbnailMap.IsValid())
	{
		ThumbnailMap = MakeUnique<FThumbnailMap>();
	}
	return *ThumbnailMap;
}

const FThumbnailMap& UPackage::GetThumbnailMap() const
{
	static const FThumbnailMap Empty;
	return ThumbnailMap.IsValid() ? *ThumbnailMap : Empty;
}

TArray<UObject*> UPackage::GetTopLevelObjects() const
{
	return UE::StandIn::GetObjectsWithOuter(this, false);
}

UObject* UPackage::FindAssetInPackage(EObjectFlags RequiredTopLevelFlags) const
{
	for (UObject* Object : GetTopLevelObjects())
	{
		if (!Object->IsGarbage() && Object->HasAnyFlags(RF_Public) && !Object->HasAnyFlags(RF_ClassDefaultObject) &&
			(RequiredTopLevelFlags == RF_NoFlags || Object->HasAnyFlags(RequiredTopLevelFlags)))
		{
			return Object;
		}
	}
	return nullptr;
}

namespace
{
	bool FailSave(const FSavePackageArgs& Args, const FString& Message)
	{
		UE_LOG(LogUObjectGlobals, Error, TEXT("%s"), *Message);
		if (Args.Error && !(Args.SaveFlags & SAVE_NoError))
		{
			Args.Error->Log(Message);
		}
		return false;
	}

	bool ThumbnailAsPNG(const UPackage* Package, const UObject* Object, TArray<uint8>& OutPNG)
	{
		const FObjectThumbnail* Thumbnail = Package->GetThumbnailMap().Find(FName(*Object->GetFullName()));
		if (!Thumbnail || Thumbnail->IsEmpty())
		{
			return false;
		}
		FObjectThumbnail Copy = *Thumbnail;
		if (Copy.GetUncompressedImageData().Num() > 0 && !Copy.CompressImageData())
		{
			return false;
		}
		OutPNG = Copy.GetCompressedImageData();
		return OutPNG.Num() > 0;
	}

	void AddAsset(FStandInPackageDesc& Desc, const UPackage* Package, const UObject* Object)
	{
		FStandInPackageAsset Asset;
		Asset.Name = Object->GetName();
		Asset.ClassPath = Object->GetClass()->GetPathName();
		TArray<UObject::FAssetRegistryTag> Tags;
		Object->GetAssetRegistryTags(Tags);
		for (const UObject::FAssetRegistryTag& Tag : Tags)
		{
			if (Tag.Type != UObject::FAssetRegistryTag::TT_Hidden || !Tag.Value.IsEmpty())
			{
				Asset.Tags.Add(TPair<FString, FString>(Tag.Name.ToString(), Tag.Value));
			}
		}
		Object->SaveStandInData(Asset.ExportData);
		ThumbnailAsPNG(Package, Object, Asset.ThumbnailPNG);
		TArray<const UObject*> References;
		Object->GetStandInReferences(References);
		for (const UObject* Reference : References)
		{
			if (Reference && Reference->GetOutermost() != Package && Reference->GetOutermost())
			{
				FStandInPackageDependency Dependency{Reference->GetPathName(), Reference->GetClass()->GetPathName()};
				if (!Desc.Dependencies.ContainsByPredicate([&](const FStandInPackageDependency& D) { return D.ObjectPath == Dependency.ObjectPath; }))
				{
					Desc.Dependencies.Add(Dependency);
				}
			}
		}
		Desc.Assets.Add(MoveTemp(Asset));
	}
}

FSavePackageResultStruct UPackage::Save(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, const FSavePackageArgs& SaveArgs)
{
	if (!InOuter || !Filename || !*Filename)
	{
		FailSave(SaveArgs, TEXT("SavePackage: no package or no file name given"));
		return ESavePackageResult::Error;
	}
	FStandInPackageDesc Desc;
	Desc.PackageName = InOuter->GetName();
	for (UObject* Object : InOuter->GetTopLevelObjects())
	{
		const bool bWanted = Object == InAsset || (SaveArgs.TopLevelFlags != RF_NoFlags && Object->HasAnyFlags(SaveArgs.TopLevelFlags));
		if (bWanted && !Object->IsGarbage() && !Object->HasAnyFlags(RF_Transient | RF_ClassDefaultObject))
		{
			AddAsset(Desc, InOuter, Object);
		}
	}
	if (Desc.Assets.Num() == 0)
	{
		FailSave(SaveArgs, FString::Printf(TEXT("SavePackage: %s holds no object to save"), *Desc.PackageName));
		return ESavePackageResult::Error;
	}
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(FString(Filename)), true);
	// A package stored split stays split: its companion is rewritten with it rather than left stale beside it.
	const bool bSplit = IFileManager::Get().FileExists(*UE::StandIn::GetExportsCompanionFilename(FString(Filename)));
	FString Error;
	if (!UE::StandIn::WriteStandInPackageToFile(Desc, FString(Filename), Error, bSplit))
	{
		FailSave(SaveArgs, FString::Printf(TEXT("SavePackage: cannot save %s to %s: %s"), *Desc.PackageName, Filename, *Error));
		return ESavePackageResult::Error;
	}
	InOuter->SetLoadedPath(FString(Filename));
	InOuter->MarkAsFullyLoaded();
	if (!(SaveArgs.SaveFlags & SAVE_KeepDirty))
	{
		InOuter->SetDirtyFlag(false);
	}
	UE_LOG(LogUObjectGlobals, Log, TEXT("Saved package %s to %s"), *Desc.PackageName, Filename);
	UE::StandIn::OnPackageSaved().Broadcast(FString(Filename), InOuter);
	return FSavePackageResultStruct(ESavePackageResult::Success, InOuter->GetFileSize());
}

bool UPackage::SavePackage(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, const FSavePackageArgs& SaveArgs)
{
	return Save(InOuter, InAsset, Filename, SaveArgs).IsSuccessful();
}

bool UPackage::SavePackage(UPackage* InOuter, UObject* InAsset, EObjectFlags TopLevelFlags, const TCHAR* Filename, FOutputDevice* Error, void*, bool,
	bool, uint32 SaveFlags, void*, const FDateTime&, bool bSlowTask)
{
	FSavePackageArgs Args;
	Args.TopLevelFlags = TopLevelFlags;
	Args.SaveFlags = SaveFlags;
	Args.Error = Error;
	Args.bSlowTask = bSlowTask;
	return SavePackage(InOuter, InAsset, Filename, Args);
}

namespace UE::StandIn
{
	FStandInPackageSavedEvent& OnPackageSaved()
	{
		// Never destroyed: listeners (the registry) may leave it during static destruction.
		static FStandInPackageSavedEvent* Event = new FStandInPackageSavedEvent();
		return *Event;
	}
}
