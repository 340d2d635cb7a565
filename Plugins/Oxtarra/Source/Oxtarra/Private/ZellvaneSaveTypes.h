#pragma once

#include "CoreMinimal.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneTypes.h"

struct FAssetData;
class UPackage;

// The options of one save or export request. Every entry point fills it itself; what it leaves alone keeps
// these defaults.
struct FZellvaneSaveOptions
{
	// Copy dependencies that live under the engine's own folder instead of skipping them.
	bool bIncludeEngineContent = false;
	bool bOneEntryPerAsset = true;
	// Empty: the settings' default category.
	FString Category;
	// The user picked the category for this request, so an updated entry moves there even to the default.
	bool bExplicitCategory = false;
	// Empty: the settings' default tags.
	TArray<FString> Tags;
	bool bShallowDependencies = false;
	// Unchecked in the dependency picker: neither saved nor walked through.
	TSet<FString> ExcludedPackages;
	bool bGenerateThumbnail = true;
	bool bSkipSavePreview = false;
	bool bSkipMissingDependencyPrompt = false;
	int32 ThumbnailSize = 256;
	// Set: an export into bundle folders below this folder; the library is neither checked nor touched.
	FString OverrideRootFolder;
};

// One package file found for a plan item.
struct FZellvaneSaveSourceFile
{
	FString PackageName;
	// Empty when the registry knows no class for the package.
	FString ClassName;
	FString SourceFile;
	// Restore path below a project's Content folder, e.g. "Game/Props/SM_Chair.uasset".
	FString RelativePath;
};

// One entry to be written: its record, its files and the copy job of each file, position for position.
struct FZellvaneSavePlanItem
{
	FZellvaneEntryPtr Entry;
	TArray<FZellvaneFileRecord> Files;
	TArray<FZellvaneCopyJob> Jobs;
	// Where this item's jobs start in the plan's flat job list.
	int32 FirstJobIndex = 0;
	int32 SkippedEngineCount = 0;

	// An update: the entry as the library holds it now, untouched by the plan but for its EntryFolder, which
	// follows a category move made while planning (the move stays when the update is cancelled or fails).
	// Null for a new entry and for an export.
	FZellvaneEntryPtr ExistingEntry;
	// An update: a copy of the entry as the plan took its fields from it. Whatever differs from it when the record
	// is written was edited meanwhile, and the record keeps that edit.
	FZellvaneEntryPtr ExistingAsPlanned;
	// An update: where the jobs that replace existing files of the entry keep the replaced files (each job's
	// BackupFile lies below it). Restoring them and deleting only the files without a backup gives the
	// existing entry back whole. Empty when nothing is replaced.
	FString BackupFolder;

	bool IsUpdate() const { return ExistingEntry.IsValid(); }
};

// What filling in a saved item's record found, for the log.
struct FZellvaneSavedRecordLog
{
	// The record was filled in ahead of the item's turn in the finalisation.
	bool bFilled = false;
	TArray<FString> SizeCheckLines;
	int32 FilledSizes = 0;
};

struct FZellvaneSavePlan
{
	TArray<FZellvaneSavePlanItem> Items;
	// Every item's jobs, item after item: the batch for the copy runner, whose job indices refer to this list.
	TArray<FZellvaneCopyJob> Jobs;
	// The plan was refused because the user answered No to one of its questions: a cancel, not a failure.
	bool bCancelledByUser = false;
	// Asked before each file the save writes into the library: whether the mark of this editor's saves is still its
	// own. Set by the save's entry points once the plan is built; null: only the finalisation's own looks.
	TSharedPtr<class FZellvaneWorkMarkWatch, ESPMode::ThreadSafe> MarkWatch;
	// Why the save stopped (its mark lost, an entry another save writes into) or, when no item could be planned, why the
	// first could not: what its failure notification says, rather than the first warning of whatever ran meanwhile.
	FString StopReason;
};

// What the dependency walk of one item found; discarded when the item is built.
struct FZellvaneSaveWalk
{
	// In the order of their first visit.
	TArray<FName> Visited;
	TSet<FName> VisitedSet;
	// Only packages whose class is known.
	TMap<FName, FString> Classes;
	TArray<FZellvaneSaveSourceFile> Found;
	TArray<FString> NotFound;
	// Mount roots ("/Engine") of the packages left out as engine content.
	TArray<FString> SkippedEngineRoots;
	int32 SkippedEngineCount = 0;

	bool Visit(FName Package)
	{
		bool bAlreadyVisited = false;
		VisitedSet.Add(Package, &bAlreadyVisited);
		if (!bAlreadyVisited)
		{
			Visited.Add(Package);
		}
		return !bAlreadyVisited;
	}
};

// Where the files of one item go while they are placed.
struct FZellvaneFilePlacement
{
	FZellvaneSavePlanItem& Item;
	FString EntryFolder;
	FString PrimaryPackage;
	// Names already given out in this entry; FString compares them without regard to case.
	TSet<FString> UsedNames;
};

// Time spent by the item builder, summed over the items of one plan and printed by the plan.
struct FZellvaneSavePlanTimings
{
	double DepsSeconds = 0.0;
	double ClassSeconds = 0.0;
	double DiskSeconds = 0.0;
	double EntrySeconds = 0.0;
	double MeshStatsSeconds = 0.0;
	double JobsSeconds = 0.0;
	double ItemTotalSeconds = 0.0;
	int32 ItemCount = 0;

	// Process-wide, game thread only.
	static FZellvaneSavePlanTimings& Get();
	void Reset() { *this = FZellvaneSavePlanTimings(); }
};

namespace ZellvaneSubsystem
{
	// Saves the dirty ones among the packages; empty on success, else a text naming what could not be saved.
	OXTARRA_API FString SaveDirtyPackagesBeforeCopy(const TArray<UPackage*>& Packages);
	// Whether the asset's package file lies inside an export bundle below SearchRoot, and the package the
	// bundle was exported from.
	OXTARRA_API bool FindExportBundleManifest(const FAssetData& Asset, const FString& SearchRoot, FString& OutOriginalPackage);
	// The per-type folder of an entry that a dependency of this class goes into.
	OXTARRA_API FString GetDependencyFolderForClass(const FString& ClassName);
}

// Dependency survey: what a save would carry, one row per package that has an asset, grouped by asset type.
struct FZellvaneDependencyRow
{
	// The key the dependency picker puts into the excluded set.
	FString PackageName;
	// Asset name of the package's first asset.
	FString ShownName;
	// Class short name of that asset, "Other" when unknown; equals its group's TypeName.
	FString ClassName;
	// One of the selected packages: never excluded.
	bool bRequired = false;
};

struct FZellvaneDependencyGroup
{
	FString TypeName;
	TArray<FZellvaneDependencyRow> Rows;
};

struct FZellvaneDependencySurvey
{
	// Largest group first.
	TArray<FZellvaneDependencyGroup> Groups;
	// Distinct packages of the selected assets, also those without an asset on disk (which have no row).
	int32 RootCount = 0;
	int32 TotalCount = 0;
	// Rows that are not required.
	int32 DependencyCount = 0;
	// Names the selection in the picker's summary line.
	FString RootLabel;
};

namespace ZellvaneSubsystem
{
	// Largest group first; groups of one size in any order.
	OXTARRA_API void SortSurveyGroups(TArray<FZellvaneDependencyGroup>& Groups);
	// Required rows first, then by shown name without regard to case.
	OXTARRA_API void SortSurveyRows(TArray<FZellvaneDependencyRow>& Rows);
}
