/*
 * Carries out the tile's commands and the key and double-click input that starts some of them.
 * OpenEntry opens the entry's copy under /Game/Oxtarra/ when there is one; otherwise it starts an
 * asynchronous import whose completion looks for the copy again and opens it. A tile may be
 * destroyed before an import ends, so the completions hold the entry and at most a weak pointer to
 * the tile. They also hold the manager as a raw pointer, so it has to outlive a running import.
 */
#include "SZellvaneTile.h"

#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneReadOnlyNotice.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Containers/Ticker.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "HAL/PlatformApplicationMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/MessageDialog.h"
#include "Subsystems/AssetEditorSubsystem.h"

#define LOCTEXT_NAMESPACE "ZellvaneTile"

namespace
{
	// The closing slash matters: without it a sibling folder such as "/Game/OxtarraOld/" would
	// pass as well.
	bool IsProductCopy(const FAssetData& Data)
	{
		return Data.PackageName.ToString().StartsWith(TEXT("/Game/Oxtarra/"), ESearchCase::IgnoreCase);
	}

	// The object path of the entry's copy under the product's content folder; empty when the project has none.
	FString FindProductCopyPath(const FZellvaneManager& Manager, const FZellvaneEntry& Entry)
	{
		TArray<FAssetData> Copies;
		if (!Manager.GetProjectCopyAssets(Entry, Copies))
		{
			return FString();
		}
		// Copies elsewhere in the project do not count; if there are no others, the result is
		// empty, as with no copy.
		const FAssetData* Copy = Copies.FindByPredicate(IsProductCopy);
		return Copy ? Copy->GetSoftObjectPath().ToString() : FString();
	}

	// The registry asked directly: the first folder of the entry's copy that lists anything decides.
	FString FindProductCopyInRegistry(const FZellvaneEntry& Entry)
	{
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		// The folder named from both display name and Id goes first, since entries with equal
		// display names would share the one named from the display name alone.
		for (const FString& Folder : {ZellvanePaths::ProjectCopyFolderName(Entry.DisplayName, Entry.Id), ZellvanePaths::ProjectCopyFolderNameLegacy(Entry.DisplayName)})
		{
			TArray<FAssetData> Listed;
			Registry.GetAssetsByPath(FName(*(TEXT("/Game/Oxtarra/") + Folder)), Listed, true);
			if (Listed.Num() > 0)
			{
				const FAssetData* Copy = Listed.FindByPredicate(IsProductCopy);
				return Copy ? Copy->GetSoftObjectPath().ToString() : FString();
			}
		}
		return FString();
	}

	void OpenAssetEditorFor(const FString& ObjectPath)
	{
		if (GEditor)
		{
			if (UAssetEditorSubsystem* Editors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>())
			{
				Editors->OpenEditorForAsset(FSoftObjectPath(ObjectPath));
			}
		}
	}
}

// Keys arrive only while the tile has the focus, which OnMouseButtonDown requests. Unhandled keys
// bubble on to the parents.
FReply SZellvaneTile::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	if (InKeyEvent.GetKey() == EKeys::Delete)
	{
		ConfirmAndDeleteEntry();
		return FReply::Handled();
	}
	if (InKeyEvent.GetKey() == EKeys::A && InKeyEvent.IsControlDown())
	{
		OnSelectAll.ExecuteIfBound();
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

FReply SZellvaneTile::OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent)
{
	if (InMouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	OpenEntry();
	// Runs even when OpenEntry returned early, so a listener cannot take it as a sign that
	// something opened.
	OnDoubleClicked.ExecuteIfBound();
	return FReply::Handled();
}

void SZellvaneTile::OpenEntry()
{
	if (!Entry.IsValid() || !Manager)
	{
		return;
	}
	// Stands before the copy look-up, so an entry this engine cannot use is neither opened nor
	// imported, even if a copy exists.
	if (!ZellvanePaths::CanUseEntryInCurrentEngine(Entry->EngineVersion))
	{
		ZellvaneNotify::Warning(FText::FromString(FString::Printf(
			TEXT("「%s」是 %s 版本的素材；当前工程是 %s。素材版本比当前工程**新**，只能查看（低版本素材可以导入到高版本工程）。"), *Entry->DisplayName,
			*ZellvanePaths::FormatEngineVersionForDisplay(Entry->EngineVersion),
			*ZellvanePaths::FormatEngineVersionForDisplay(ZellvanePaths::GetEngineVersionString()))), 9.0f);
		return;
	}
	// An asset at its original path outside /Game/Oxtarra/ does not count and still leads to the
	// import below.
	const FString CopyPath = FindProductCopyPath(*Manager, *Entry);
	if (!CopyPath.IsEmpty())
	{
		UE_LOG(LogOxtarra, Display, TEXT("[open] \"%s\" -> open Oxtarra-internal copy: %s"), *Entry->DisplayName, *CopyPath);
		OpenAssetEditorFor(CopyPath);
		return;
	}
	const FZellvaneImportOptions Options = FZellvaneManager::MakeImportOptionsFromSettings();
	UE_LOG(LogOxtarra, Display, TEXT("[open] \"%s\" not inside Oxtarra yet -> import then open"), *Entry->DisplayName);
	Manager->ImportEntryAsync(*Entry, Options, OpenImportedCopyLambda(Manager, Entry, Entry->DisplayName));
}

TFunction<void(bool, bool, int32)> SZellvaneTile::OpenImportedCopyLambda(FZellvaneManager* InManager, const FZellvaneEntryPtr& InEntry,
	const FString& DisplayName)
{
	return [InManager, InEntry, DisplayName](bool bSuccess, bool bCancelled, int32 Count)
	{
		if (!bSuccess || bCancelled || !InEntry.IsValid())
		{
			return;
		}
		// The manager is asked first and the registry directly only when it names no copy; a null
		// manager goes straight to the registry.
		FString CopyPath = InManager ? FindProductCopyPath(*InManager, *InEntry) : FString();
		if (CopyPath.IsEmpty())
		{
			CopyPath = FindProductCopyInRegistry(*InEntry);
		}
		if (CopyPath.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[open] \"%s\": import finished but no Oxtarra-internal copy was found - nothing opened"), *DisplayName);
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[open] \"%s\" -> open after import: %s"), *DisplayName, *CopyPath);
		OpenAssetEditorFor(CopyPath);
	};
}

void SZellvaneTile::ConfirmAndDeleteEntry()
{
	// The entry is checked first, so the read-only notice appears only when there is something to
	// delete.
	if (!Entry.IsValid() || ZellvaneReadOnlyNotice::TellIfReadOnly())
	{
		return;
	}
	const FText Question = FText::Format(LOCTEXT("ConfirmDeleteFromLibraryFmt", "把 \"{0}\" 从Oxtarra删除？\n\n只删库里的副本 —— 已经在工程里的资产不受影响。"),
		FText::FromString(Entry->DisplayName));
	// Any answer but Yes leaves the library untouched.
	if (ZellvaneModalWait::Ask(EAppMsgType::YesNo, Question) != EAppReturnType::Yes)
	{
		return;
	}
	// The entry may leave the list (and this tile the wall) during the deletion: keep what the notice needs.
	const FZellvaneEntryPtr Deleted = Entry;
	if (Manager && Manager->DeleteEntry(*Deleted))
	{
		ZellvaneNotify::Info(FText::Format(LOCTEXT("DeletedFromLibraryFmt", "已从Oxtarra删除 \"{0}\""), FText::FromString(Deleted->DisplayName)), 5.0f);
	}
}

void SZellvaneTile::ImportEntry()
{
	if (!Entry.IsValid() || !Manager)
	{
		return;
	}
	const FZellvaneImportOptions Options = FZellvaneManager::MakeImportOptionsFromSettings();
	const FZellvaneEntryPtr Imported = Entry;
	FZellvaneManager* const ImportManager = Manager;
	const TWeakPtr<SZellvaneTile> WeakTile = SharedThis(this);
	// Imported keeps the entry alive until the completion has run, even if the tile and the
	// library list have let go of it.
	Manager->ImportEntryAsync(*Entry, Options, [WeakTile, Imported, ImportManager](bool bSuccess, bool bCancelled, int32 Count)
	{
		const FText Name = FText::FromString(Imported->DisplayName);
		// Tested before bSuccess so that a cancelled import is not reported as a failed one.
		if (bCancelled)
		{
			ZellvaneNotify::Warning(LOCTEXT("TileImportCancelled", "导入已取消"), 9.0f);
			return;
		}
		if (!bSuccess)
		{
			ZellvaneNotify::Warning(FText::Format(LOCTEXT("TileImportFailedFmt", "导入 {0} 失败。详见 Output Log (LogOxtarra)。"), Name), 9.0f);
			return;
		}
		if (const TSharedPtr<SZellvaneTile> Tile = WeakTile.Pin())
		{
			// Lets the tile count as in the project at once. InProjectStamp stays as it was, so
			// IsInProjectCached replaces this value when the revision moves or the manager is
			// dirty.
			Tile->bInProject = true;
		}
		// Puts the migration off to a core tick rather than queueing it inside the import's
		// completion; returning false makes the ticker run once.
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([ImportManager, Imported](float)
		{
			ImportManager->QueueEntryMigration(Imported);
			return false;
		}));
		ZellvaneNotify::Success(FText::Format(LOCTEXT("TileImportedFmt", "已导入 {0}（{1} 个资产）到 Content/Oxtarra/"), Name, FText::AsNumber(Count)), 5.0f);
	});
}

void SZellvaneTile::CopyEntryPath()
{
	if (!Entry.IsValid())
	{
		return;
	}
	// The object path names the asset itself, as in "/Game/Props/Chair.Chair"; the package path
	// "/Game/Props/Chair" stands in when the entry has none.
	const FString Path = Entry->PrimaryObjectPath.IsEmpty() ? Entry->PrimaryPackage : Entry->PrimaryObjectPath;
	FPlatformApplicationMisc::ClipboardCopy(*Path);
	ZellvaneNotify::Info(FText::FromString(FString::Printf(TEXT("Copied: %s"), *Path)), 5.0f);
}

void SZellvaneTile::RegenerateThumbnail()
{
	if (Entry.IsValid() && Manager)
	{
		Manager->RegenerateThumbnail(*Entry);
	}
}

void SZellvaneTile::ShowInExplorer()
{
	if (Entry.IsValid() && Manager)
	{
		FPlatformProcess::ExploreFolder(*Manager->GetEntryFolder(*Entry));
	}
}

#undef LOCTEXT_NAMESPACE
