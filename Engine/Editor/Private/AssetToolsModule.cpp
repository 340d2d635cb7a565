/*
 * Copies a set of packages on disk under new names and then loads the copies. CopyPackages drives
 * the stages in a fixed order: plan every pair, rewrite and verify every package in memory, write
 * the files, then rescan and load. Each FPlannedCopy carries one package through these stages, and
 * one rename map built from all pairs is shared by every rewrite. A failure while planning or
 * rewriting returns before any file is written. The same object also keeps a list of per-class
 * type actions, and the module owns that object between StartupModule and ShutdownModule.
 */
#include "AssetToolsModule.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "AssetToolsCopy.h"
#include "AssetTypeActions_Base.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Misc/ScopedSlowTask.h"
#include "Modules/ModuleManager.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "AssetTools"

DEFINE_LOG_CATEGORY_STATIC(LogAssetTools, Log, All);

namespace
{
	using namespace UE::StandIn::AssetTools;

	// The Content Browser's colour of an engine class.
	class FStandInAssetTypeActions : public FAssetTypeActions_Base
	{
	public:
		FStandInAssetTypeActions(const TCHAR* InClassPath, FColor InColor) : ClassPath(InClassPath), Color(InColor) {}

		FText GetName() const override
		{
			// Without a class, the path itself serves as the name, so the entry still has some
			// text to show.
			UClass* Class = GetSupportedClass();
			return Class ? Class->GetDisplayNameText() : FText::FromString(ClassPath);
		}
		// The class is looked up from its path on each call; the object itself holds only the
		// path, so it can be built before the class is needed.
		UClass* GetSupportedClass() const override { return UE::StandIn::FindOrAddClassByPath(ClassPath); }
		FColor GetTypeColor() const override { return Color; }

	private:
		FString ClassPath;
		FColor Color;
	};

	// One package on its way through the copy: PlanCopy fills the names, the file paths and
	// bSplit, RewriteOne fills Bytes, and WriteAll only reads.
	struct FPlannedCopy
	{
		FString SourcePackage;
		FString DestPackage;
		FString SourceFile;
		FString DestFile;
		TArray<uint8> Bytes;
		// The source keeps its exports in a ".uexp": the copy is stored the same way.
		bool bSplit = false;
	};

	// The files a copy is stored in, with their bytes.
	bool LayOutFiles(const FPlannedCopy& Copy, TArray<TPair<FString, TArray<uint8>>>& OutFiles, FString& OutError)
	{
		// Bytes always holds the whole package; whether it becomes one file or two is decided only
		// here.
		if (!Copy.bSplit)
		{
			OutFiles.Add(TPair<FString, TArray<uint8>>(Copy.DestFile, Copy.Bytes));
			return true;
		}
		// For a split package the header goes to DestFile and the exports to the companion name
		// derived from it, so the two names cannot drift apart.
		TArray<uint8> Header;
		TArray<uint8> Exports;
		if (!UE::StandIn::SplitPackageBytes(Copy.Bytes, Header, Exports, OutError))
		{
			OutError = FString::Printf(TEXT("%s cannot be split: %s"), *Copy.DestPackage, *OutError);
			return false;
		}
		OutFiles.Add(TPair<FString, TArray<uint8>>(Copy.DestFile, MoveTemp(Header)));
		OutFiles.Add(TPair<FString, TArray<uint8>>(UE::StandIn::GetExportsCompanionFilename(Copy.DestFile), MoveTemp(Exports)));
		return true;
	}

	// Checks one pair and works out its files without writing anything. The pair's key is the
	// source package and its value the destination.
	bool PlanCopy(const TPair<FString, FString>& Pair, bool bCopyOverOverlaps, FPlannedCopy& Out, FString& OutError)
	{
		Out.SourcePackage = Pair.Key;
		Out.DestPackage = Pair.Value;
		// Besides testing for existence, this fills SourceFile, which the extension and the
		// companion check below depend on.
		if (!FPackageName::DoesPackageExist(Pair.Key, &Out.SourceFile))
		{
			OutError = FString::Printf(TEXT("%s does not exist"), *Pair.Key);
			return false;
		}
		// The extension is taken with its dot and reused for the destination, so a source stored
		// as ".umap" is copied to a ".umap" and not to a ".uasset".
		const FString Extension = FPaths::GetExtension(Out.SourceFile, true);
		if (!FPackageName::IsValidLongPackageName(Pair.Value) || !FPackageName::TryConvertLongPackageNameToFilename(Pair.Value, Out.DestFile, Extension))
		{
			OutError = FString::Printf(TEXT("%s is not a package name of a mounted root"), *Pair.Value);
			return false;
		}
		// With bCopyOverOverlaps set, an existing file passes here and is replaced later by the
		// move in WriteAll.
		if (!bCopyOverOverlaps && IFileManager::Get().FileExists(*Out.DestFile))
		{
			OutError = FString::Printf(TEXT("%s exists and overlaps are not to be copied over"), *Out.DestFile);
			return false;
		}
		Out.bSplit = IFileManager::Get().FileExists(*UE::StandIn::GetExportsCompanionFilename(Out.SourceFile));
		return true;
	}

	// Fills Copy.Bytes with the rewritten package. It needs the complete rename map, because
	// references to any other package of the set are replaced too.
	bool RewriteOne(FPlannedCopy& Copy, const FPackageRenames& Renames, FString& OutError)
	{
		TArray<uint8> Source;
		FPackageFileInfo Original;
		if (!LoadPackageFileBytes(Copy.SourceFile, Source) || !ReadPackageFileInfo(Source, Original, OutError))
		{
			OutError = FString::Printf(TEXT("%s cannot be read: %s"), *Copy.SourceFile, *OutError);
			return false;
		}
		// The verification gets the original under the long package name from the plan, whatever
		// the file's own bytes say.
		Original.SetPackageName(Copy.SourcePackage);
		// Verification runs only when the rewrite succeeded, and it reads the new bytes while they
		// are still in memory, so a rejected package never reaches the disk.
		if (!RewritePackage(Source, Copy.DestPackage, Renames, Copy.Bytes, OutError)
			|| !VerifyRewrittenPackage(Copy.Bytes, Original, Copy.DestPackage, Renames, OutError))
		{
			OutError = FString::Printf(TEXT("%s cannot be rewritten: %s"), *Copy.SourcePackage, *OutError);
			return false;
		}
		return true;
	}

	// Every copy goes to a temporary file first; only when all are written do they take their places, so a failure
	// leaves no partial set behind. A whole copy over a split one drops the stale ".uexp" that readers would append.
	bool WriteAll(const TArray<FPlannedCopy>& Copies, FString& OutError)
	{
		// All copies are laid out before the first write, so a package that cannot be split fails
		// while the disk is still untouched.
		IFileManager& FileManager = IFileManager::Get();
		TArray<TPair<FString, TArray<uint8>>> Files;
		for (const FPlannedCopy& Copy : Copies)
		{
			if (!LayOutFiles(Copy, Files, OutError))
			{
				return false;
			}
		}
		// Runs parallel to Files: Written[Index] is the temporary file of Files[Index]. This holds
		// in the move loop because that loop runs only if every save succeeded.
		TArray<FString> Written;
		bool bOk = true;
		for (const TPair<FString, TArray<uint8>>& File : Files)
		{
			// The temporary file sits beside its target, for example "Rock.uasset.copying" next to
			// "Rock.uasset", so the directory made below serves both.
			const FString Temp = File.Key + TEXT(".copying");
			FileManager.MakeDirectory(*FPaths::GetPath(File.Key), true);
			if (!FFileHelper::SaveArrayToFile(File.Value, *Temp))
			{
				OutError = FString::Printf(TEXT("cannot write %s"), *Temp);
				bOk = false;
				break;
			}
			Written.Add(Temp);
		}
		// Testing bOk in the condition skips the moves after a failed save and stops at the first
		// failed move. The two flags let a move replace an existing file, even a read-only one.
		for (int32 Index = 0; bOk && Index < Files.Num(); ++Index)
		{
			if (!FileManager.Move(*Files[Index].Key, *Written[Index], true, true))
			{
				OutError = FString::Printf(TEXT("cannot move the copy over %s"), *Files[Index].Key);
				bOk = false;
			}
		}
		// Runs on success and on failure. After a successful move the temporary file is gone
		// already, so the delete neither requires the file to exist nor reports when it does not.
		for (const FString& Temp : Written)
		{
			FileManager.Delete(*Temp, false, true, true);
		}
		// Left until every move has succeeded, since the old package would still need its
		// companion if its main file had not been replaced.
		for (int32 Index = 0; bOk && Index < Copies.Num(); ++Index)
		{
			const FString Stale = UE::StandIn::GetExportsCompanionFilename(Copies[Index].DestFile);
			if (!Copies[Index].bSplit && FileManager.FileExists(*Stale))
			{
				FileManager.Delete(*Stale, false, true, true);
			}
		}
		return bOk;
	}

	// Counts the steps up to the outermost object: 0 for a package, 1 for an asset directly in it,
	// 2 for a subobject of that asset.
	int32 OuterDepth(const UObject* Object)
	{
		int32 Depth = 0;
		for (const UObject* Outer = Object->GetOuter(); Outer; Outer = Outer->GetOuter())
		{
			++Depth;
		}
		return Depth;
	}

	// A destination already in memory (an earlier copy to the same place) still holds what it had before, and
	// loading would hand that back. As the editor trashes what a copy replaces, its objects move into the
	// transient package as garbage, innermost first so that each leaves under the path it was registered with.
	void RetireLoadedPackage(const FString& PackageName)
	{
		// FindPackage looks only in memory and loads nothing, so a destination that was never
		// loaded returns here.
		UPackage* Stale = FindPackage(nullptr, *PackageName);
		if (!Stale)
		{
			return;
		}
		TArray<UObject*> Objects = UE::StandIn::GetObjectsWithOuter(Stale, true);
		Objects.StableSort([](const UObject& A, const UObject& B) { return OuterDepth(&A) > OuterDepth(&B); });
		// The package has depth 0 and goes last; moved earlier, it would change the path of
		// everything still inside it.
		Objects.Add(Stale);
		UPackage* Trash = GetTransientPackage();
		for (UObject* Object : Objects)
		{
			// Objects from many packages end up in one transient package, so each needs a unique
			// name there. The short name drops the folders of a package name: "/Game/Props/Rock"
			// gives the base "TRASH_Rock".
			const FName TrashName = MakeUniqueObjectName(Trash, Object->GetClass(), FName(*(TEXT("TRASH_") + FPackageName::GetShortName(Object->GetName()))));
			Object->Rename(*TrashName.ToString(), Trash);
			Object->MarkAsGarbage();
		}
		UE_LOG(LogAssetTools, Log, TEXT("The copy replaces %s, which was loaded: its old objects are discarded"), *PackageName);
	}

	class FStandInAssetTools : public IAssetTools
	{
	public:
		FStandInAssetTools() { RegisterEngineTypeColours(); }

		bool AdvancedCopyPackages(const TMap<FString, FString>& SourceAndDestPackages, const bool bForceAutosave,
			const bool bCopyOverAllDestinationOverlaps, FDuplicatedObjects* OutDuplicatedObjects, EMessageSeverity::Type) const override
		{
			FString Error;
			const bool bCopied = CopyPackages(SourceAndDestPackages, bCopyOverAllDestinationOverlaps, OutDuplicatedObjects, Error);
			if (!bCopied)
			{
				UE_LOG(LogAssetTools, Error, TEXT("Advanced copy failed, nothing was copied: %s"), *Error);
			}
			return bCopied;
		}

		bool AdvancedCopyPackages(const FAdvancedCopyParams& CopyParams, const TArray<TMap<FString, FString>> PackagesAndDestinations) const override
		{
			// The maps are merged into one run so that references between packages listed in
			// different maps are renamed as well. If two maps name the same source, the later
			// destination wins.
			TMap<FString, FString> All;
			for (const TMap<FString, FString>& Map : PackagesAndDestinations)
			{
				All.Append(Map);
			}
			return AdvancedCopyPackages(All, CopyParams.bShouldForceSave, CopyParams.bCopyOverAllDestinationOverlaps, nullptr, EMessageSeverity::Info);
		}

		// The nearest class wins: the whole list is searched for the class itself before its
		// parent is tried. Texture2D has no entry in the built-in table, so it gets the one of its
		// parent Texture. For two entries of the same class the one registered first is returned,
		// and a null class gives a null result.
		TWeakPtr<IAssetTypeActions> GetAssetTypeActionsForClass(const UClass* Class) const override
		{
			for (const UClass* Current = Class; Current; Current = Current->GetSuperClass())
			{
				for (const TSharedRef<IAssetTypeActions>& Actions : ActionsList)
				{
					if (Actions->GetSupportedClass() == Current)
					{
						return Actions;
					}
				}
			}
			return nullptr;
		}

		void RegisterAssetTypeActions(const TSharedRef<IAssetTypeActions>& NewActions) override { ActionsList.Add(NewActions); }
		// Removal compares the shared references, so the caller must pass the same object it
		// registered; an equal one for the same class is not found.
		void UnregisterAssetTypeActions(const TSharedRef<IAssetTypeActions>& ActionsToRemove) override { ActionsList.Remove(ActionsToRemove); }

	private:
		void RegisterEngineTypeColours()
		{
			// Classes are named by path, so filling the list while the module starts resolves none
			// of them.
			const TPair<const TCHAR*, FColor> Colours[] = {
				{TEXT("/Script/Engine.StaticMesh"), FColor(0, 255, 255)},
				{TEXT("/Script/Engine.SkeletalMesh"), FColor(255, 0, 255)},
				{TEXT("/Script/Engine.Material"), FColor(64, 192, 64)},
				{TEXT("/Script/Engine.MaterialInstanceConstant"), FColor(0, 128, 0)},
				{TEXT("/Script/Engine.MaterialFunction"), FColor(0, 175, 175)},
				{TEXT("/Script/Engine.Texture"), FColor(192, 64, 64)},
				{TEXT("/Script/Engine.Blueprint"), FColor(63, 126, 255)},
				{TEXT("/Script/Engine.World"), FColor(255, 156, 0)},
				{TEXT("/Script/Engine.SoundWave"), FColor(97, 85, 212)},
				{TEXT("/Script/Engine.SoundCue"), FColor(0, 175, 255)},
			};
			for (const TPair<const TCHAR*, FColor>& Colour : Colours)
			{
				ActionsList.Add(MakeShared<FStandInAssetTypeActions>(Colour.Key, Colour.Value));
			}
		}

		// Runs all stages for the whole set and stops at the first failure with its reason in
		// OutError. An empty map succeeds without writing a file.
		bool CopyPackages(const TMap<FString, FString>& Map, bool bCopyOverOverlaps, FDuplicatedObjects* OutObjects, FString& OutError) const
		{
			// The total is one step per rewrite, one for writing and one per load, so three
			// packages make 7. It has to match the EnterProgressFrame calls below and in
			// AnnounceAndLoad.
			FScopedSlowTask SlowTask((float)Map.Num() * 2 + 1, LOCTEXT("AdvancedCopy", "Copying packages and fixing their references..."));
			SlowTask.MakeDialogDelayed(0.5f);
			FPackageRenames Renames;
			TArray<FPlannedCopy> Copies;
			for (const TPair<FString, FString>& Pair : Map)
			{
				// Every pair must be in the map before the first rewrite: if A refers to B and
				// both are copied, A's copy has to name B's copy even when B comes later.
				Renames.Add(Pair.Key, Pair.Value);
				if (!PlanCopy(Pair, bCopyOverOverlaps, Copies.AddDefaulted_GetRef(), OutError))
				{
					return false;
				}
			}
			for (FPlannedCopy& Copy : Copies)
			{
				SlowTask.EnterProgressFrame(1.0f, FText::FromString(Copy.SourcePackage));
				if (!RewriteOne(Copy, Renames, OutError))
				{
					return false;
				}
			}
			SlowTask.EnterProgressFrame(1.0f);
			if (!WriteAll(Copies, OutError))
			{
				return false;
			}
			AnnounceAndLoad(Copies, OutObjects, SlowTask);
			return true;
		}

		// Runs only after all files are in place. The registry is told first, then each
		// destination is loaded in turn.
		void AnnounceAndLoad(const TArray<FPlannedCopy>& Copies, FDuplicatedObjects* OutObjects, FScopedSlowTask& SlowTask) const
		{
			TArray<FString> Files;
			for (const FPlannedCopy& Copy : Copies)
			{
				Files.Add(Copy.DestFile);
			}
			FAssetRegistryModule& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry")));
			// The forced scan makes the registry read files again that it already knows, which
			// matters when a copy replaced an existing package.
			Registry.Get().ScanFilesSynchronous(Files, true);
			for (const FPlannedCopy& Copy : Copies)
			{
				SlowTask.EnterProgressFrame(1.0f, FText::FromString(Copy.DestPackage));
				// This has to come before LoadPackage, which would otherwise return the package
				// still in memory.
				RetireLoadedPackage(Copy.DestPackage);
				UPackage* Package = LoadPackage(nullptr, *Copy.DestPackage, 0);
				UE_LOG(LogAssetTools, Log, TEXT("Copied %s -> %s"), *Copy.SourcePackage, *Copy.DestPackage);
				// The files are already written, so a package that fails to load does not fail the
				// copy; its objects are just absent from OutObjects.
				if (Package && OutObjects)
				{
					for (UObject* Object : Package->GetTopLevelObjects())
					{
						OutObjects->Add(Object);
					}
				}
			}
		}

		// Kept in registration order, which decides between entries for the same class. The list
		// holds the strong references behind the weak pointers that GetAssetTypeActionsForClass
		// returns.
		TArray<TSharedRef<IAssetTypeActions>> ActionsList;
	};
}

void FAssetToolsModule::StartupModule()
{
	AssetTools = MakeShared<FStandInAssetTools>();
}

void FAssetToolsModule::ShutdownModule()
{
	AssetTools.Reset();
}

// Valid only between StartupModule and ShutdownModule, as the pointer is dereferenced without a
// check.
IAssetTools& FAssetToolsModule::Get() const
{
	return *AssetTools;
}

// Loads the module if it is not loaded yet, so StartupModule has run before Get is called.
IAssetTools& FAssetToolsModule::GetModule()
{
	return FModuleManager::LoadModuleChecked<FAssetToolsModule>(FName(TEXT("AssetTools"))).Get();
}

namespace UE::StandIn::Editor::Private
{
	// Only hands the module manager a factory; the module object is created when the module is
	// first loaded.
	bool RegisterAssetToolsModule()
	{
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(TEXT("AssetTools")), []() -> IModuleInterface* { return new FAssetToolsModule(); });
		return true;
	}
}

#undef LOCTEXT_NAMESPACE
