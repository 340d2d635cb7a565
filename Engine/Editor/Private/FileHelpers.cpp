/*
 * Saves changed packages and opens maps for the editor. The save functions all end in
 * PromptForCheckoutAndSave, which filters the list, asks at most one question for the whole of it
 * and then writes the packages one by one, taking each file name from GetPackageFilename. LoadMap
 * turns a file or package name into a loaded world and makes it the current world of the editor's
 * world context.
 */
#include "FileHelpers.h"

#include "EditorLoadingAndSavingUtils.h"
#include "Editor.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "LevelEditorViewport.h"
#include "Misc/MessageDialog.h"
#include "Misc/PackageName.h"
#include "Misc/ScopedSlowTask.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "FileHelpers"

DEFINE_LOG_CATEGORY_STATIC(LogFileHelpers, Log, All);

namespace
{
	// Keeps the caller's order and drops null entries, the transient package and repeats, so [A,
	// null, B, A] becomes [A, B]. With bCheckDirty, unchanged packages go as well.
	TArray<UPackage*> SelectPackages(const TArray<UPackage*>& Packages, bool bCheckDirty)
	{
		TArray<UPackage*> Selected;
		for (UPackage* Package : Packages)
		{
			if (Package && Package != GetTransientPackage() && (!bCheckDirty || Package->IsDirty()) && !Selected.Contains(Package))
			{
				Selected.Add(Package);
			}
		}
		return Selected;
	}

	bool ContainsWorld(UPackage* Package)
	{
		for (UObject* Object : Package->GetTopLevelObjects())
		{
			if (Object && Object->IsA(UWorld::StaticClass()))
			{
				return true;
			}
		}
		// With no world object among the top-level objects, the package flag still marks the
		// package as a map.
		return Package->HasAnyPackageFlags(PKG_ContainsMap);
	}

	bool SaveOnePackage(UPackage* Package)
	{
		FString Filename;
		if (!FEditorFileUtils::GetPackageFilename(Package, Filename))
		{
			UE_LOG(LogFileHelpers, Warning, TEXT("%s has no file name: its root is not mounted"), *Package->GetName());
			return false;
		}
		UObject* Asset = Package->FindAssetInPackage();
		const bool bSaved = UPackage::SavePackage(Package, Asset, EObjectFlags(RF_Public | RF_Standalone), *Filename, nullptr, nullptr,
			false, true, SAVE_NoError);
		if (bSaved)
		{
			// The flag is cleared only after a successful write, so a package that failed stays
			// dirty and is offered again by the next SaveDirtyPackages.
			Package->SetDirtyFlag(false);
		}
		UE_LOG(LogFileHelpers, Log, TEXT("Saving %s to %s: %s"), *Package->GetName(), *Filename, bSaved ? TEXT("done") : TEXT("failed"));
		return bSaved;
	}

	// Asks once for the whole list, as the engine's checklist dialog does.
	FEditorFileUtils::EPromptReturnCode AskToSave(int32 NumPackages, bool bCanBeDeclined)
	{
		const FText Question = FText::Format(LOCTEXT("SavePackagesQuestion", "Save {0} changed package(s)?"), FText::AsNumber(NumPackages));
		const EAppReturnType::Type Answer = FMessageDialog::Open(bCanBeDeclined ? EAppMsgType::YesNoCancel : EAppMsgType::OkCancel, Question);
		if (Answer == EAppReturnType::Yes || Answer == EAppReturnType::Ok)
		{
			return FEditorFileUtils::PR_Success;
		}
		// An OkCancel dialog has no No button, so PR_Declined can come back only when
		// bCanBeDeclined is set. Whatever is neither consent nor No counts as a cancel.
		return Answer == EAppReturnType::No ? FEditorFileUtils::PR_Declined : FEditorFileUtils::PR_Cancelled;
	}
}

bool FEditorFileUtils::GetPackageFilename(UPackage* Package, FString& OutFilename)
{
	if (!Package)
	{
		return false;
	}
	// The path a package was loaded from wins over its name, so saving writes back to the same
	// file. Only a package without such a path gets one from its name, and then the extension
	// depends on whether it holds a world.
	if (!Package->GetLoadedPath().IsEmpty())
	{
		OutFilename = Package->GetLoadedPath();
		return true;
	}
	const FString& Extension = ContainsWorld(Package) ? FPackageName::GetMapPackageExtension() : FPackageName::GetAssetPackageExtension();
	return FPackageName::TryConvertLongPackageNameToFilename(Package->GetName(), OutFilename, Extension);
}

FEditorFileUtils::EPromptReturnCode FEditorFileUtils::PromptForCheckoutAndSave(const TArray<UPackage*>& PackagesToSave, bool bCheckDirty,
	bool bPromptToSave, TArray<UPackage*>* OutFailedPackages, bool bAlreadyCheckedOut, bool bCanBeDeclined)
{
	const TArray<UPackage*> Packages = SelectPackages(PackagesToSave, bCheckDirty);
	if (Packages.IsEmpty())
	{
		// Nothing to save counts as success and shows no dialog.
		return PR_Success;
	}
	if (bPromptToSave)
	{
		const EPromptReturnCode Answer = AskToSave(Packages.Num(), bCanBeDeclined);
		if (Answer != PR_Success)
		{
			return Answer;
		}
	}
	FScopedSlowTask SlowTask((float)Packages.Num(), LOCTEXT("SavingPackages", "Saving packages..."));
	SlowTask.MakeDialogDelayed(0.5f);
	EPromptReturnCode Result = PR_Success;
	for (UPackage* Package : Packages)
	{
		SlowTask.EnterProgressFrame(1.0f, FText::Format(LOCTEXT("SavingPackage", "Saving {0}"), FText::FromString(Package->GetName())));
		if (!SaveOnePackage(Package))
		{
			// One failure does not stop the loop: the rest are still saved and the result stays
			// PR_Failure. Failed packages are appended to the caller's array, which is not emptied
			// first.
			Result = PR_Failure;
			if (OutFailedPackages)
			{
				OutFailedPackages->Add(Package);
			}
		}
	}
	return Result;
}

bool FEditorFileUtils::SaveDirtyPackages(bool bPromptUserToSave, bool bSaveMapPackages, bool bSaveContentPackages, bool bFastSave,
	bool bNotifyNoPackagesSaved, bool bCanBeDeclined)
{
	TArray<UPackage*> Dirty;
	for (UObject* Object : UE::StandIn::GetObjectsOfClass(UPackage::StaticClass()))
	{
		UPackage* Package = static_cast<UPackage*>(Object);
		// Each dirty package answers to exactly one switch: bSaveMapPackages if it contains a
		// world, bSaveContentPackages otherwise.
		if (Package->IsDirty() && (ContainsWorld(Package) ? bSaveMapPackages : bSaveContentPackages))
		{
			Dirty.Add(Package);
		}
	}
	// A declined or cancelled prompt gives false just as a failed save does; callers cannot tell
	// them apart here.
	return PromptForCheckoutAndSave(Dirty, true, bPromptUserToSave, nullptr, false, bCanBeDeclined) == PR_Success;
}

bool UEditorLoadingAndSavingUtils::SavePackages(const TArray<UPackage*>& PackagesToSave, bool bOnlyDirty)
{
	return FEditorFileUtils::PromptForCheckoutAndSave(PackagesToSave, bOnlyDirty, false) == FEditorFileUtils::PR_Success;
}

bool UEditorLoadingAndSavingUtils::SaveDirtyPackages(bool bSaveMapPackages, bool bSaveContentPackages)
{
	return FEditorFileUtils::SaveDirtyPackages(false, bSaveMapPackages, bSaveContentPackages);
}

#undef LOCTEXT_NAMESPACE

bool FEditorFileUtils::LoadMap(const FString& LevelFileName, bool LoadAsTemplate, bool bShowProgress)
{
	// The argument may be an object path, a package name or a file on disk. "/Game/Maps/Town.Town"
	// is cut to "/Game/Maps/Town", which is valid as it stands; only when that check fails is the
	// original string tried as a file name.
	FString PackageName = FPackageName::ObjectPathToPackageName(LevelFileName);
	if (!FPackageName::IsValidLongPackageName(PackageName) && !FPackageName::TryConvertFilenameToLongPackageName(LevelFileName, PackageName))
	{
		UE_LOG(LogFileHelpers, Warning, TEXT("Cannot open the map %s: it is neither a package name nor a file under a mounted folder"), *LevelFileName);
		return false;
	}
	if (!GEditor)
	{
		UE_LOG(LogFileHelpers, Warning, TEXT("Cannot open the map %s: there is no editor"), *PackageName);
		return false;
	}
	UWorld* World = LoadObject<UWorld>(nullptr, *FPackageName::GetPackageAssetPath(PackageName));
	if (!World)
	{
		UE_LOG(LogFileHelpers, Warning, TEXT("Cannot open the map %s: it does not load as a world"), *PackageName);
		return false;
	}
	World->WorldType = EWorldType::Editor;
	GEditor->GetEditorWorldContext().SetCurrentWorld(World);
	for (FLevelEditorViewportClient* Client : GEditor->GetLevelViewportClients())
	{
		// The viewport clients look up the world through the editor's context, so they have to
		// redraw once it has changed.
		Client->Invalidate();
	}
	UE_LOG(LogFileHelpers, Log, TEXT("Opened the map %s (%d actors)"), *PackageName, World->PersistentLevel ? World->PersistentLevel->Actors.Num() : 0);
	return true;
}
