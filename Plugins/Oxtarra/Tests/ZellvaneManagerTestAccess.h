#pragma once

#include "ZellvaneCopyRunner.h"
#include "ZellvaneImportTypes.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "Containers/Ticker.h"
#include "Misc/Paths.h"

#include <new>

// The manager's private members that the tests reach: the save plan and its finalisation, the import's planning
// and finishing, the thumbnail queue, the availability answers, and a restart of the whole manager.
struct FZellvaneManagerTestAccess
{
	// Save plan.
	static bool BuildSavePlan(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FZellvaneManager::FSavePlan& OutPlan, FText& OutError)
	{
		return FZellvaneManager::Get().BuildSavePlan(Selection, Options, OutPlan, OutError);
	}
	static bool BuildSavePlan(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FZellvaneManager::FSavePlan& OutPlan)
	{
		FText Error;
		return BuildSavePlan(Selection, Options, OutPlan, Error);
	}
	static void PlaceFileInEntry(FZellvaneFilePlacement& Placement, const FZellvaneSaveSourceFile& Source, const FString& RelativePath)
	{
		FZellvaneManager::Get().PlaceFileInEntry(Placement, Source, Source.ClassName, Source.SourceFile, RelativePath);
	}
	static const TSet<FString>& MissingPackages() { return FZellvaneManager::Get().SavePlanMissingPackages; }
	// Whether a plan measures its sources side by side after placing them, and how many it has measured so.
	static void SetSavePlanMeasuresSizesAside(bool bAside) { FZellvaneManager::Get().bSavePlanMeasuresSizesAside = bAside; }
	static int32 SavePlanSizesMeasuredAside() { return FZellvaneManager::Get().SavePlanSizesMeasuredAside; }
	// Whether a save that asks nothing copies new entries' files while it plans the entries after them.
	static void SetSaveCopiesWhilePlanning(bool bWhilePlanning) { FZellvaneManager::Get().bSaveCopiesWhilePlanning = bWhilePlanning; }
	static bool WriteExportManifest(const FZellvaneEntry& Entry, const FZellvaneSaveOptions& Options) { return FZellvaneManager::Get().WriteExportManifest(Entry, Options); }
	static bool WriteExportReadme(const FZellvaneEntry& Entry) { return FZellvaneManager::Get().WriteExportReadme(Entry); }
	static bool WriteExportRestoreScript(const FZellvaneEntry& Entry) { return FZellvaneManager::Get().WriteExportRestoreScript(Entry); }
	// The list's own add of an entry just written, as the end of a save or a bundle import makes it.
	static bool AddEntryIncremental(const FZellvaneEntry& Written) { return FZellvaneManager::Get().AddEntryIncremental(Written); }
	static uint64 EntryOrderCompareCount() { return FZellvaneManager::GetEntryOrderCompareCount(); }
	// How often the lookups by id and package were made from a whole list.
	static uint64 EntryLookupBuildCount() { return FZellvaneManager::GetEntryLookupBuildCount(); }
	// Whether the lookups by id and package themselves (not a walk of the list standing in for them) give an entry for
	// each listed id and package.
	static bool EntryLookupsHoldTheList()
	{
		const FZellvaneManager& Manager = FZellvaneManager::Get();
		for (const FZellvaneEntryPtr& Entry : Manager.Entries)
		{
			if (Entry.IsValid() && (!Manager.EntriesById.Find(Entry->Id) || !Manager.EntriesByPackage.Find(Entry->PrimaryPackage)))
			{
				return false;
			}
		}
		return true;
	}
	static FZellvaneEntryPtr FindEntryByPrimaryPackage(const FString& Package) { return FZellvaneManager::Get().FindEntryByPrimaryPackage(Package); }
	// How often the kept category folders were listed from the disk since they were taken from a scan.
	static int32 CategoryFolderListings() { return FZellvaneManager::Get().CategoryFolders.GetNumListings(); }
	static void SetReadOnly(const FString& Reason)
	{
		FZellvaneManager::Get().bLibraryWritable = false;
		FZellvaneManager::Get().LibraryReadOnlyReason = Reason;
	}

	// Save finalisation and notifications.
	static int32 FinalizeSavePlan(FZellvaneManager::FSavePlan& Plan, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result, bool bCancelled,
		TArray<FZellvaneEntryPtr>& OutEntries)
	{
		return FZellvaneManager::Get().FinalizeSavePlan(Plan, Options, Result, bCancelled, OutEntries);
	}
	static void MakeSaveTimeThumbnail(const FZellvaneEntryPtr& Entry, int32 Size, int32 ItemCount)
	{
		FZellvaneManager::Get().MakeSaveTimeThumbnail(Entry, Size, ItemCount);
	}
	static void SetMeshBuildPollSleep(TFunction<void(float)> Sleep) { FZellvaneManager::Get().MeshBuildPollSleep = MoveTemp(Sleep); }
	static void ShowSaveResult(int32 Requested, int32 Created, bool bCancelled, bool bPicker)
	{
		FZellvaneManager::ShowSaveResult(Requested, Created, bCancelled, bPicker);
	}
	static void OnDependencyPickerClosed(bool bConfirmed, const TSet<FString>& Excluded, const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options)
	{
		FZellvaneManager::OnDependencyPickerClosed(bConfirmed, Excluded, Selection, Options, Selection.Num());
	}
	static void SetWarnings(const TArray<FString>& Warnings, int32 UncopiedFiles)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		Manager.LastWarnings = Warnings;
		Manager.LastSaveUncopiedFileCount = UncopiedFiles;
		Manager.LastSaveStopReason.Reset();
	}

	// Import.
	static FZellvaneImportPlan Plan(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options)
	{
		FZellvaneImportPackageMap Packages;
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			Packages.FindOrAdd(Record.PackageName).Add(&Record);
		}
		FZellvaneImportPlan Plan;
		FZellvaneManager::Get().BuildImportPlan(Entry, Options, Packages, Plan);
		return Plan;
	}
	static bool Finish(const FZellvaneEntry& Entry, const FZellvaneImportPlan& Plan, const FZellvaneCopyResult& Copy, TArray<FAssetData>& OutAssets)
	{
		return FZellvaneManager::Get().FinishImport(Entry, FZellvaneImportOptions(), Plan, Copy, OutAssets);
	}
	static void AddNote(const FString& Text) { FZellvaneManager::Get().LastWarnings.Add(Text); }
	static FString ContentDir() { return ZellvaneSubsystem::GetProjectContentDirFull(); }

	// Thumbnail queue.
	static FZellvaneEntryQueue& Queue() { return FZellvaneManager::Get().ThumbnailQueue; }
	static TSet<FString>& PriorityIds() { return FZellvaneManager::Get().PriorityIds; }
	static bool IsQueueTickerActive() { return FZellvaneManager::Get().bThumbnailQueueTickerActive; }
	static TSet<FString>& PlaceholderIds() { return FZellvaneManager::Get().PlaceholderThumbnailIds; }
	static FZellvaneEntryQueue& Worklist() { return FZellvaneManager::Get().ThumbnailWorklist; }
	static void MarkFolderDeleted(const FZellvaneEntry& Entry)
	{
		FZellvaneManager::Get().DeletedEntryFolders.Add(FPaths::ConvertRelativePathToFull(FZellvaneManager::Get().GetEntryFolder(Entry)));
	}

	// The manager's answer for the entry until its availability is next invalidated. Pending registry events are
	// settled first, as the manager's next query would.
	static void SetInProjectAnswer(const FString& Id, bool bInProject)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		if (Manager.bAvailabilityDirty)
		{
			Manager.bAvailabilityDirty = false;
			Manager.InvalidateAvailabilityCache();
		}
		Manager.AvailabilityCache.Add(Id, bInProject);
	}

	// Library store.
	static bool AddEntryIncremental(FZellvaneManager& Manager, const FZellvaneEntry& Entry) { return Manager.AddEntryIncremental(Entry); }
	// Also while its save is still being written.
	static bool IsIndexDirty(const FZellvaneManager& Manager) { return Manager.bIndexDirty || Manager.IsLibraryIndexSaveRunning(); }
	static void SetThumbnailOfferCount(FZellvaneManager& Manager, int32 Count) { Manager.ThumbnailOfferCount = Count; }
	// The refresh memo: whether the next refresh of an unchanged library would take its answers, and forgetting it.
	static bool RefreshMemoAnswersFor(const FZellvaneManager& Manager)
	{
		return Manager.RefreshMemo.IsKnownFrom(Manager.Entries) && Manager.RefreshMemo.FoundFor(Manager.LibraryListing.GetGeneration()) != nullptr
			&& Manager.LibraryListing.IsUnchanged(FPaths::Combine(Manager.GetLibraryRoot(), TEXT("Assets")));
	}
	static void ForgetRefreshMemo(FZellvaneManager& Manager) { Manager.RefreshMemo.Forget(); }

	// The settings and the manager started over, as the first use in a fresh process starts them: the settings
	// from the defaults and the settings file, the manager with no list, caches, warnings or bindings of before.
	static void Restart(const FZellvaneSettings& Defaults)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		FTSTicker::RemoveTicker(Manager.IndexSaveTickerHandle);
		Manager.WaitForLibraryIndexSave();
		Manager.~FZellvaneManager();
		FZellvaneSettings::Get() = Defaults;
		new (&Manager) FZellvaneManager();
	}
};
