/*
 * Builds and removes what the self-test phases share: one material in a content folder of the
 * project, and the library entry saved from it, which is found again by its category.
 * CreateTestAsset makes the material in memory, announces it, saves it and returns the registry's
 * record, which the phases hand to the manager. Failures go into the caller's report, and an
 * invalid FAssetData tells the caller to stop. Removal takes the asset first and the folder last.
 */
#include "ZellvaneSelfTest.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Misc/OutputDeviceError.h"
#include "HAL/FileManager.h"
#include "Materials/Material.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "ObjectTools.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSubsystem.h"

namespace ZellvaneSelfTest
{
	const TCHAR* const TestContentFolder = TEXT("/Game/__ZellvaneSelfTest");
	const TCHAR* const TestAssetName = TEXT("M_ZellvaneSelfTest");
	const TCHAR* const TestCategory = TEXT("SelfTest");

	FString GetTestPackageName()
	{
		return FString::Printf(TEXT("%s/%s"), TestContentFolder, TestAssetName);
	}

	FString GetPackageFile(const FString& PackageName)
	{
		// Maps the name without looking at the disk, so it also answers for a package that has no
		// file yet: /Game/X/M_A becomes X/M_A.uasset below the project's Content folder.
		return FPackageName::LongPackageNameToFilename(PackageName, FPackageName::GetAssetPackageExtension());
	}

	FZellvaneSaveOptions MakeSaveOptions(bool bGenerateThumbnail)
	{
		FZellvaneSaveOptions Options;
		Options.bIncludeEngineContent = false;
		Options.bOneEntryPerAsset = true;
		// FindTestEntry recognises the entry by this category alone, so both must keep using the
		// same constant.
		Options.Category = TestCategory;
		Options.bGenerateThumbnail = bGenerateThumbnail;
		Options.ThumbnailSize = 256;
		// A scripted run has nobody to answer the save preview.
		Options.bSkipSavePreview = true;
		return Options;
	}

	IAssetRegistry& GetAssetRegistry()
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	}

	static bool SaveTestPackage(UPackage* Package, UObject* Asset, const FString& File)
	{
		FSavePackageArgs Args;
		Args.TopLevelFlags = RF_Public | RF_Standalone;
		Args.SaveFlags = SAVE_NoError;
		Args.bWarnOfLongFilename = true;
		Args.bSlowTask = true;
		Args.Error = GError;
		return UPackage::SavePackage(Package, Asset, *File, Args);
	}

	static TArray<FAssetData> FindSavedAsset(const FString& PackageName, const FString& File)
	{
		IAssetRegistry& Registry = IAssetRegistry::GetChecked();
		// The forced scan reads the new file even if this path was scanned earlier in the session,
		// and the lookup that follows counts only assets on disk. The second lookup also accepts
		// the asset in memory.
		Registry.ScanFilesSynchronous({File}, true);
		Registry.WaitForCompletion();
		TArray<FAssetData> Found;
		Registry.GetAssetsByPackageName(FName(*PackageName), Found, true);
		if (Found.IsEmpty())
		{
			GetAssetRegistry().GetAssetsByPackageName(FName(*PackageName), Found, false);
		}
		return Found;
	}

	FAssetData CreateTestAsset(FZellvaneSelfTestReport& Report)
	{
		const FString PackageName = GetTestPackageName();
		UPackage* Package = CreatePackage(*PackageName);
		if (!Package)
		{
			Report.Check(false, TEXT("CreatePackage for the test asset"));
			return FAssetData();
		}
		UMaterial* Material = NewObject<UMaterial>(Package, FName(TestAssetName), RF_Public | RF_Standalone | RF_Transactional);
		if (!Material)
		{
			Report.Check(false, TEXT("NewObject<UMaterial> for the test asset"));
			return FAssetData();
		}
		FAssetRegistryModule::AssetCreated(Material);
		Package->MarkPackageDirty();
		const FString File = GetPackageFile(PackageName);
		const bool bSaved = SaveTestPackage(Package, Material, File);
		// A failed save is recorded but does not end the function; the registry lookup below
		// decides whether the caller gets a valid asset.
		Report.Check(bSaved && FPaths::FileExists(File), FString::Printf(TEXT("test asset written to disk: %s"), *File));
		const TArray<FAssetData> Found = FindSavedAsset(PackageName, File);
		if (Found.IsEmpty())
		{
			Report.Check(false, TEXT("test asset visible in the asset registry"));
			return FAssetData();
		}
		LogInfo(FString::Printf(TEXT("test asset = %s  (%s, %lld bytes)"), *PackageName, *Found[0].AssetClassPath.GetAssetName().ToString(),
			IFileManager::Get().FileSize(*File)));
		return Found[0];
	}

	void DeleteTestAssetFromProject(const FString& PackageName)
	{
		TArray<FAssetData> Assets;
		GetAssetRegistry().GetAssetsByPackageName(FName(*PackageName), Assets, false);
		TArray<UObject*> Objects;
		for (const FAssetData& Asset : Assets)
		{
			// FindObject does not load anything: an asset that is only on disk yields no object,
			// and its file is removed directly further down.
			if (UObject* Object = FindObject<UObject>(nullptr, *Asset.GetObjectPathString()))
			{
				Objects.Add(Object);
			}
		}
		if (!Objects.IsEmpty())
		{
			ObjectTools::DeleteObjects(Objects, false);
		}
		const FString File = GetPackageFile(PackageName);
		if (FPaths::FileExists(File))
		{
			IFileManager::Get().Delete(*File, false, true, true);
		}
	}

	void DeleteTestFolder()
	{
		const FString Folder = FPackageName::LongPackageNameToFilename(TestContentFolder);
		if (!Folder.IsEmpty())
		{
			DeleteFolderTree(Folder);
		}
	}

	void RemoveLeftovers(FZellvaneManager& Manager)
	{
		DeleteTestAssetFromProject(GetTestPackageName());
		if (const FZellvaneEntryPtr Leftover = FindTestEntry(Manager))
		{
			Manager.DeleteEntry(*Leftover);
			Manager.RefreshLibrary();
		}
	}

	void DeleteFolderTree(const FString& Folder)
	{
		if (IFileManager::Get().DirectoryExists(*Folder))
		{
			IFileManager::Get().DeleteDirectory(*Folder, false, true);
		}
	}

	FZellvaneEntryPtr FindTestEntry(FZellvaneManager& Manager)
	{
		// Refreshing first keeps an entry that was just saved or deleted from being judged by an
		// older list. The first match is returned, or null if there is none.
		Manager.RefreshLibrary();
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			if (Entry.IsValid() && Entry->Category.Equals(TestCategory, ESearchCase::IgnoreCase))
			{
				return Entry;
			}
		}
		return nullptr;
	}

	FString GetEntryFileLocation(const FZellvaneEntry& Entry, const FZellvaneFileRecord& Record)
	{
		// A record that names its file lies directly in the entry folder; otherwise the relative
		// path is kept, so A/B.uasset is looked for at Files/A/B.uasset.
		if (!Record.FileNameInEntry.IsEmpty())
		{
			return FPaths::Combine(Entry.EntryFolder, Record.FileNameInEntry);
		}
		return FPaths::Combine(Entry.EntryFolder, TEXT("Files"), Record.RelativePath);
	}
}
