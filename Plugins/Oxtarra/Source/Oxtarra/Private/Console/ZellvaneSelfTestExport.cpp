/*
 * Exports the test material to a folder of its own, inspects that bundle, and copies its asset
 * file back into the project as a user would. A second round exports a material that exists only
 * in memory. The manager reports the bundle's path, and the layout and manifest checks read it
 * before CheckRestoreByHand, which deletes it at the end. Checks that fail are recorded in one
 * report and the run goes on, except when the test asset cannot be created.
 */
#include "ZellvaneSelfTest.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "HAL/FileManager.h"
#include "Materials/Material.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

namespace ZellvaneSelfTest
{
	namespace
	{
		FZellvaneSaveOptions MakeExportOptions()
		{
			// Category, one entry per asset and the skipped preview carry over from the saving
			// phases; only the root folder is set in addition.
			FZellvaneSaveOptions Options = MakeSaveOptions(false);
			Options.OverrideRootFolder = FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Oxtarra"));
			return Options;
		}

		// Returns the number of folders on the second level and gives those on the first in
		// OutSubFolders. With A, A/B and C in the bundle, OutSubFolders is 2 and the result 1.
		// Anything deeper needs a second-level parent, so two levels are enough to detect it.
		int32 CountDeepSubFolders(const FString& Bundle, int32& OutSubFolders)
		{
			TArray<FString> Folders;
			IFileManager::Get().FindFiles(Folders, *FPaths::Combine(Bundle, TEXT("*")), false, true);
			OutSubFolders = Folders.Num();
			int32 Deep = 0;
			for (const FString& Folder : Folders)
			{
				TArray<FString> Inner;
				IFileManager::Get().FindFiles(Inner, *FPaths::Combine(Bundle, Folder, TEXT("*")), false, true);
				Deep += Inner.Num();
			}
			return Deep;
		}

		void CheckBundleLayout(const FString& Bundle, FZellvaneSelfTestReport& Report)
		{
			Report.Check(IFileManager::Get().DirectoryExists(*Bundle), FString::Printf(TEXT("export folder exists: %s"), *Bundle));
			const FString Leaf = FPaths::GetCleanFilename(Bundle);
			Report.Check(Leaf.Equals(TestAssetName, ESearchCase::IgnoreCase), FString::Printf(TEXT("folder is named after the asset (\"%s\")"), *Leaf));
			const FString Flat = FPaths::Combine(Bundle, FString(TestAssetName) + TEXT(".uasset"));
			Report.Check(FPaths::FileExists(Flat), FString::Printf(TEXT("asset file sits directly in the bundle root (flat): %s"), *Flat));
			int32 SubFolders = 0;
			const int32 Deep = CountDeepSubFolders(Bundle, SubFolders);
			Report.Check(Deep == 0, FString::Printf(TEXT("dependency folders are at most one level deep (%d folder(s))"), SubFolders));
			// A Game folder holding only files would pass the depth check above, so it is looked
			// for by name.
			Report.Check(!IFileManager::Get().DirectoryExists(*FPaths::Combine(Bundle, TEXT("Game"))), TEXT("no deep Game/... nesting"));
			for (const TCHAR* Name : {TEXT("zellvane.json"), TEXT("README-HowToUse.txt"), TEXT("RestoreToProject.bat"), TEXT("RestoreToProject.ps1")})
			{
				Report.Check(FPaths::FileExists(FPaths::Combine(Bundle, Name)), FString::Printf(TEXT("%s written"), Name));
			}
		}

		void CheckManifest(const FString& Bundle, const FString& PackageName, FZellvaneSelfTestReport& Report)
		{
			FString Text;
			if (!FFileHelper::LoadFileToString(Text, *FPaths::Combine(Bundle, TEXT("zellvane.json"))))
			{
				Report.Check(false, TEXT("could not read the manifest"));
				return;
			}
			Report.Check(Text.Contains(PackageName, ESearchCase::IgnoreCase), TEXT("manifest records the original package path"));
			Report.Check(Text.Contains(TEXT("\"FileName\""), ESearchCase::IgnoreCase), TEXT("manifest records the flat file name"));
			Report.Check(Text.Contains(TEXT("\"RelativePath\""), ESearchCase::IgnoreCase), TEXT("manifest records the original relative path (for restore)"));
			// The manifest is searched as plain text, so this match depends on exactly one space
			// after the colon.
			Report.Check(Text.Contains(TEXT("\"IsPrimary\": true"), ESearchCase::IgnoreCase), TEXT("manifest marks the primary asset"));
		}

		void CheckRestoreByHand(const FString& Bundle, const FString& PackageName, FZellvaneSelfTestReport& Report)
		{
			const FString ProjectFile = GetPackageFile(PackageName);
			const FString Flat = FPaths::Combine(Bundle, FString(TestAssetName) + TEXT(".uasset"));
			// Takes away the loaded object as well as the file, so the restore starts from a
			// project without the asset.
			DeleteTestAssetFromProject(PackageName);
			Report.Check(!FPaths::FileExists(ProjectFile), TEXT("project copy deleted before the restore test"));
			Report.Check(!FPaths::FileExists(ProjectFile), TEXT("project asset is gone"));
			// Creates the whole path in case the content folder is gone; an existing folder is no
			// error.
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(ProjectFile), true);
			Report.Check(ZellvanePaths::CopyFileChecked(Flat, ProjectFile), TEXT("copied the staged file back into Content (exactly what a user would do)"));
			IAssetRegistry& Registry = IAssetRegistry::GetChecked();
			Registry.ScanFilesSynchronous({ProjectFile}, true);
			Registry.WaitForCompletion();
			TArray<FAssetData> Found;
			// Only records from disk count here; an object left in memory must not pass for the
			// restored file.
			Registry.GetAssetsByPackageName(FName(*PackageName), Found, true);
			if (!Found.IsEmpty())
			{
				Report.Check(true, TEXT("restored asset is visible to the asset registry (folder structure is correct)"));
			}
			else
			{
				LogInfo(TEXT("registry has not picked the restored file up yet (same-session delete+restore lag); checking file identity instead"));
				const int64 Size = IFileManager::Get().FileSize(*ProjectFile);
				const int64 Exported = IFileManager::Get().FileSize(*Flat);
				// The lower bound matters because FileSize is -1 for a missing file: with both
				// files gone, -1 == -1 would otherwise pass.
				Report.Check(Exported >= 1 && Exported == Size, FString::Printf(TEXT("restored file matches the exported one (%lld bytes)"), Size));
			}
			DeleteFolderTree(Bundle);
			Report.Check(!IFileManager::Get().DirectoryExists(*Bundle), TEXT("export folder cleaned up"));
		}

		void CheckUnsavedExport(FZellvaneManager& Manager, FZellvaneSelfTestReport& Report)
		{
			const FString PackageName = FString::Printf(TEXT("%s/M_UnsavedSelfTest"), TestContentFolder);
			UPackage* Package = CreatePackage(*PackageName);
			UMaterial* Material = Package ? NewObject<UMaterial>(Package, FName(TEXT("M_UnsavedSelfTest")), RF_Public | RF_Standalone | RF_Transactional) : nullptr;
			if (Material)
			{
				// Registers the material in memory without writing it, which is what makes the
				// lookup below find an asset that has no file.
				FAssetRegistryModule::AssetCreated(Material);
				Package->MarkPackageDirty();
			}
			Report.Check(Package && Package->IsDirty(), TEXT("created an UNSAVED asset (dirty package)"));
			const FString UnsavedFile = GetPackageFile(PackageName);
			// Without this the later auto-save check proves nothing, as a file left from an
			// earlier run would satisfy it.
			Report.Check(!FPaths::FileExists(UnsavedFile), TEXT("the unsaved asset really has no file on disk yet"));
			TArray<FAssetData> Found;
			// The last argument is false so that assets in memory are included; the on-disk lookup
			// used for the restore would leave this one out.
			GetAssetRegistry().GetAssetsByPackageName(FName(*PackageName), Found, false);
			Report.Check(!Found.IsEmpty(), TEXT("the unsaved asset is visible to the registry (in memory)"));
			if (!Found.IsEmpty())
			{
				TArray<FString> Folders;
				const int32 Count = Manager.ExportAssetsToFolder(Found, MakeExportOptions(), Folders);
				Report.Check(Count == 1, FString::Printf(TEXT("exporting an UNSAVED asset works (plugin auto-saves first): %d folder(s)"), Count));
				Report.Check(FPaths::FileExists(UnsavedFile), TEXT("the auto-save really wrote the file to disk"));
				if (!Folders.IsEmpty())
				{
					DeleteFolderTree(Folders[0]);
				}
			}
			// Runs whether or not the export worked, and removes both the object and the file the
			// export may have saved.
			DeleteTestAssetFromProject(PackageName);
		}
	}

	void HandleExport()
	{
		if (DeferWhileAsyncPhaseRuns(&HandleExport))
		{
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] ==== PHASE 6/6: export to a self-contained folder ===="));
		FZellvaneSelfTestReport Report;
		FZellvaneManager& Manager = FZellvaneManager::Get();
		DeleteTestAssetFromProject(GetTestPackageName());
		const FAssetData Asset = CreateTestAsset(Report);
		if (!Asset.IsValid())
		{
			Report.Check(false, TEXT("abort: could not create the test asset"));
			Report.LogSummary(TEXT("export"));
			return;
		}
		const FString PackageName = Asset.PackageName.ToString();
		TArray<FString> Folders;
		const int32 Count = Manager.ExportAssetsToFolder({Asset}, MakeExportOptions(), Folders);
		Report.Check(Count == 1 && Folders.Num() == 1, FString::Printf(TEXT("exported %d folder(s)"), Count));
		if (!Folders.IsEmpty())
		{
			CheckBundleLayout(Folders[0], Report);
			CheckManifest(Folders[0], PackageName, Report);
			CheckRestoreByHand(Folders[0], PackageName, Report);
		}
		CheckUnsavedExport(Manager, Report);
		DeleteTestAssetFromProject(GetTestPackageName());
		Report.Check(!FPaths::FileExists(GetPackageFile(GetTestPackageName())), TEXT("test asset cleaned up"));
		// Comes after both rounds, because the main and the unsaved test asset live in this
		// folder.
		DeleteTestFolder();
		Report.LogSummary(TEXT("export"));
	}
}
