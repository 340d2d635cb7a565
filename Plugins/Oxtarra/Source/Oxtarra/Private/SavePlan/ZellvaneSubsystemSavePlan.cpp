/*
 * Turns a selection of assets into a confirmed list of copy jobs. BuildSavePlan drives the other
 * steps in a fixed order: copies are swapped for their originals, duplicates merged, unsaved work
 * written out, items built, and then up to two questions put to the user. The steps share the
 * manager's SavePlan caches and its set of missing packages, which are emptied at the start and
 * filled while items are built. A plan can change the disk before the user answers: it may save
 * dirty packages and move an updated entry's folder to a new category.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneModalWait.h"
#include "ZellvaneSaveMarksWhilePlanning.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneFeedbackContext.h"
#include "ZellvaneLog.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSettings.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Dom/JsonObject.h"
#include "FileHelpers.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "Misc/FeedbackContext.h"
#include "Misc/FileHelper.h"
#include "Misc/MessageDialog.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

// The save plan decides, before a single file is copied, what a save or export will write: which selections
// are really meant, which entries are made or updated, and every copy job. Game thread only.
namespace
{
	constexpr int32 MissingListLimit = 12;
	constexpr int32 MissingNotifyNames = 3;
	// Counts the package's own folder, so a manifest is found at most five levels above it.
	constexpr int32 ManifestSearchDepth = 6;
	const TCHAR* const InProjectCopyPrefix = TEXT("/Game/Oxtarra/");

	bool IsUsableSelection(const FAssetData& Asset)
	{
		return !Asset.PackageName.IsNone() && !Asset.AssetName.IsNone();
	}

	// Keeps the order it is given, so callers sort first; with fewer names than Count it joins
	// them all.
	FString JoinFirst(const TArray<FString>& Names, int32 Count)
	{
		FString Joined;
		for (int32 Index = 0; Index < Names.Num() && Index < Count; ++Index)
		{
			Joined += (Index > 0 ? TEXT(", ") : TEXT("")) + Names[Index];
		}
		return Joined;
	}

	FString MissingListText(const TArray<FString>& SortedNames)
	{
		FString Text;
		// With 15 missing names this prints the first 12 and then "... (+3 more)", which keeps the
		// dialog at a readable height.
		for (int32 Index = 0; Index < SortedNames.Num() && Index < MissingListLimit; ++Index)
		{
			Text += TEXT("  ") + SortedNames[Index] + TEXT("\n");
		}
		if (SortedNames.Num() > MissingListLimit)
		{
			Text += FString::Printf(TEXT("  ... (+%d more)\n"), SortedNames.Num() - MissingListLimit);
		}
		return Text;
	}

	// Half up, as the user reads "1.5 MB" as 2.
	int64 WholeMegabytes(int64 Bytes)
	{
		// Anything under half a megabyte shows as 0 MB: 0.4 + 0.5 is floored to 0.
		return (int64)FMath::FloorToDouble((double)Bytes / ZellvaneByteUnits::BytesPerMegabyte + 0.5);
	}

	// Names is taken by value because it is sorted here. Rock, Bush and Tree give "Bush  (+2)", a
	// single name stands alone, and an empty list gives an empty label.
	FString NamesLabel(TArray<FString> Names)
	{
		if (Names.IsEmpty())
		{
			return FString();
		}
		Names.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		return Names.Num() == 1 ? Names[0] : FString::Printf(TEXT("%s  (+%d)"), *Names[0], Names.Num() - 1);
	}

	// OutPackage is written only on success. An unreadable file, broken JSON and an absent or
	// empty field all give the same false.
	bool ReadManifestPrimaryPackage(const FString& ManifestPath, FString& OutPackage)
	{
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *ManifestPath))
		{
			return false;
		}
		TSharedPtr<FJsonObject> Json;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Json) || !Json.IsValid())
		{
			return false;
		}
		FString Primary;
		if (!Json->TryGetStringField(TEXT("PrimaryPackage"), Primary) || Primary.IsEmpty())
		{
			return false;
		}
		OutPackage = Primary;
		return true;
	}

	FAssetData FirstAssetOfPackage(const FString& PackageName)
	{
		TArray<FAssetData> Assets;
		// The false lets assets that exist only in memory count as well. When nothing is found the
		// caller gets an invalid FAssetData and has to test for it.
		ZellvaneSubsystem::GetAssetRegistry().GetAssetsByPackageName(FName(*PackageName), Assets, false, true);
		return Assets.IsEmpty() ? FAssetData() : Assets[0];
	}

	// The text between "/Game/Oxtarra/" and the next "/", empty when the package is not below such a folder.
	FString InProjectCopyFolderOf(const FString& PackageName)
	{
		const FString Prefix(InProjectCopyPrefix);
		if (!PackageName.StartsWith(Prefix, ESearchCase::IgnoreCase))
		{
			return FString();
		}
		const FString Rest = PackageName.RightChop(Prefix.Len());
		int32 Slash = INDEX_NONE;
		// "/Game/Oxtarra/Rock_1A2B/SM_Rock" gives "Rock_1A2B". "/Game/Oxtarra/SM_Rock" has no
		// further slash, so it gives an empty string and is treated as an ordinary asset.
		return Rest.FindChar('/', Slash) ? Rest.Left(Slash) : FString();
	}

	// What the plan learns of its source files holds while it is built, and no longer.
	struct FSourceFilesOfOnePlan
	{
		// BuildSavePlan has many early returns; tying Begin and End to a local object makes each
		// of them end the period in which facts are kept.
		explicit FSourceFilesOfOnePlan(FZellvaneSourceFileFacts& InFacts)
			: Facts(InFacts)
		{
			Facts.Begin();
		}
		~FSourceFilesOfOnePlan() { Facts.End(); }
		// A copy would call End a second time, while the plan may still be using the facts.
		FSourceFilesOfOnePlan(const FSourceFilesOfOnePlan&) = delete;
		FSourceFilesOfOnePlan& operator=(const FSourceFilesOfOnePlan&) = delete;

		FZellvaneSourceFileFacts& Facts;
	};

	// Both ConfirmMissingDependencies and MayAskWhileBuildingSavePlan use this test, so the
	// forecast and the real prompt agree.
	bool ShouldAskAboutMissing(const FZellvaneSaveOptions& Options)
	{
		return FSlateApplication::IsInitialized() && !IsRunningCommandlet() && !Options.bSkipMissingDependencyPrompt && !FApp::IsUnattended()
			&& FZellvaneSettings::Get().PromptMissingDependencies;
	}

	// Nobody could answer the preview in an unattended run, and an unanswered question is a No: the save goes on
	// as the preview's Yes would.
	bool ShouldShowSavePreview(const FZellvaneSaveOptions& Options, bool bExport)
	{
		// An export shows no preview whatever the settings say. MayAskWhileBuildingSavePlan spells
		// out the setting, skip and unattended conditions again, so a change here belongs there
		// too.
		if (Options.bSkipSavePreview || bExport || !FZellvaneSettings::Get().ShowSavePreview)
		{
			return false;
		}
		if (FApp::IsUnattended())
		{
			UE_LOG(LogOxtarra, Display, TEXT("[save-preview] not shown: the editor runs unattended"));
			return false;
		}
		return true;
	}
}

namespace ZellvaneSubsystem
{
	// Returns an empty string when everything was saved or nothing was dirty, otherwise a message
	// for the user. Null packages are passed over.
	FString SaveDirtyPackagesBeforeCopy(const TArray<UPackage*>& Packages)
	{
		TArray<UPackage*> Dirty;
		for (UPackage* Package : Packages)
		{
			if (Package && Package->IsDirty())
			{
				Dirty.Add(Package);
			}
		}
		if (Dirty.IsEmpty())
		{
			return FString();
		}
		// The save's slow task would otherwise open a modal window in the middle of a save from a menu.
		FFeedbackContext* const Previous = GWarn;
		FZellvaneFeedbackContext CornerContext;
		// GWarn now points at a local object, so it must be put back before this function returns;
		// otherwise later engine messages would go through a dangling pointer.
		GWarn = &CornerContext;
		TArray<UPackage*> Failed;
		// The flags mean: dirty packages only, no question whether to save, and no way to decline.
		// Packages that could not be written come back in Failed.
		const FEditorFileUtils::EPromptReturnCode Result = FEditorFileUtils::PromptForCheckoutAndSave(Dirty, true, false, &Failed, false, false);
		GWarn = Previous;
		if (Result == FEditorFileUtils::PR_Success && Failed.IsEmpty())
		{
			return FString();
		}
		TArray<FString> Names;
		// The save can fail without naming a package; then all the dirty ones are reported, since
		// none is known to be on disk.
		for (const UPackage* Package : Failed.IsEmpty() ? Dirty : Failed)
		{
			Names.Add(Package ? Package->GetName() : FString(TEXT("?")));
		}
		return FString::Printf(TEXT("could not save %d package(s): %s"), Names.Num(), *FString::Join(Names, TEXT(", ")));
	}

	// True means that a manifest was found and names an original package. On false,
	// RedirectExportBundleCopies keeps the selection as it stands.
	bool FindExportBundleManifest(const FAssetData& Asset, const FString& SearchRoot, FString& OutOriginalPackage)
	{
		const FString Root = FPaths::ConvertRelativePathToFull(SearchRoot);
		// A package's file lies in one folder whatever its extension: a package outside the root has no manifest,
		// and nothing on disk needs to be asked about it.
		FString Unchecked;
		// The asset extension only serves to build a path here. The folder is what gets compared,
		// so a map gives the same answer.
		if (!FPackageName::TryConvertLongPackageNameToFilename(Asset.PackageName.ToString(), Unchecked, FPackageName::GetAssetPackageExtension())
			|| !FPaths::GetPath(FPaths::ConvertRelativePathToFull(Unchecked)).StartsWith(Root, ESearchCase::IgnoreCase))
		{
			return false;
		}
		FString PackageFile;
		if (!ZellvanePaths::ResolvePackageToDiskFile(Asset.PackageName.ToString(), PackageFile))
		{
			return false;
		}
		FString Folder = FPaths::GetPath(FPaths::ConvertRelativePathToFull(PackageFile));
		// Climbs from the package's folder towards the root. With the root at Content/Oxtarra, a
		// file in Content/Oxtarra/Rock/Textures has Textures, Rock and Oxtarra searched; Content
		// then fails the prefix test and ends the climb.
		for (int32 Depth = 0; Depth < ManifestSearchDepth; ++Depth)
		{
			if (Folder.IsEmpty() || !Folder.StartsWith(Root, ESearchCase::IgnoreCase))
			{
				return false;
			}
			const FString Manifest = FPaths::Combine(Folder, TEXT("zellvane.json"));
			if (FPaths::FileExists(Manifest))
			{
				// The nearest manifest decides: a bundle never sits inside another.
				return ReadManifestPrimaryPackage(Manifest, OutOriginalPackage);
			}
			Folder = FPaths::GetPath(Folder);
		}
		return false;
	}
}

// One instance is shared by the whole plan: BuildSavePlanItem adds to it, LogPlanItemBreakdown
// reads it, and BuildSavePlan resets it just before the items are built.
FZellvaneSavePlanTimings& FZellvaneSavePlanTimings::Get()
{
	static FZellvaneSavePlanTimings Timings;
	return Timings;
}

void FZellvaneManager::LogPlanStageTime(double& InOutMark, const TCHAR* Stage)
{
	// The plan's clock leaves out the time its prompts wait for the user.
	const double Now = ZellvaneModalWait::WorkSeconds();
	UE_LOG(LogOxtarra, Display, TEXT("[perf]     %-26s %8.2f ms"), Stage, FMath::Max(Now - InOutMark, 0.0) * 1000.0);
	// The mark moves to the time read before the log line was written, so consecutive stages leave
	// no gap and the cost of logging falls into the next stage.
	InOutMark = Now;
}

// A selection that is no bundle copy is kept, a copy whose original is in this project is replaced
// by it, and a copy without one is dropped with a warning. The result can hold the same original
// several times, which is why BuildSavePlan merges duplicates afterwards.
void FZellvaneManager::RedirectExportBundleCopies(TArray<FAssetData>& Assets, const FString& SearchRoot)
{
	TArray<FAssetData> Kept;
	for (const FAssetData& Asset : Assets)
	{
		FString Original;
		if (!ZellvaneSubsystem::FindExportBundleManifest(Asset, SearchRoot, Original))
		{
			Kept.Add(Asset);
			continue;
		}
		const FAssetData OriginalAsset = FirstAssetOfPackage(Original);
		if (!OriginalAsset.IsValid())
		{
			AddWarning(FString::Printf(TEXT("\"%s\" is a copy inside an export bundle, and its original asset (%s) is not in this project - skipped"),
				*Asset.AssetName.ToString(), *Original));
			continue;
		}
		UE_LOG(LogOxtarra, Log, TEXT("\"%s\" is a copy inside an export bundle; exporting the original asset %s instead"), *Asset.PackageName.ToString(), *Original);
		AddWarning(FString::Printf(TEXT("\"%s\" is a copy inside an export bundle - exported the original asset %s instead"), *Asset.AssetName.ToString(), *Original));
		Kept.Add(OriginalAsset);
	}
	Assets = MoveTemp(Kept);
}

// Duplicates are told by package, not by asset, because whole package files are copied. Five
// selections from three packages become three, with two reported as merged. The first of each
// package stays in its place, which matters because an item made from several assets takes its
// name and primary package from the first.
void FZellvaneManager::MergeDuplicateSelections(TArray<FAssetData>& Assets)
{
	const int32 Before = Assets.Num();
	TSet<FName> Seen;
	TArray<FAssetData> Unique;
	for (const FAssetData& Asset : Assets)
	{
		bool bAlreadySeen = false;
		Seen.Add(Asset.PackageName, &bAlreadySeen);
		if (!bAlreadySeen)
		{
			Unique.Add(Asset);
		}
	}
	Assets = MoveTemp(Unique);
	const int32 Merged = Before - Assets.Num();
	if (Merged > 0)
	{
		UE_LOG(LogOxtarra, Log, TEXT("[dedupe] %d selection(s) -> %d unique package(s) (merged %d)"), Before, Assets.Num(), Merged);
		AddWarning(FString::Printf(TEXT("%d selection(s) pointed at the same asset and were merged into one"), Merged));
	}
}

// Accepts both the current folder name, made from display name and id, and the legacy one, made
// from the display name alone. The first entry in list order that matches either is returned, or
// null.
FZellvaneEntryPtr FZellvaneManager::FindEntryByProjectCopyFolder(const FString& FolderName) const
{
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (Entry.IsValid()
			&& (ZellvanePaths::ProjectCopyFolderName(Entry->DisplayName, Entry->Id).Equals(FolderName, ESearchCase::IgnoreCase)
				|| ZellvanePaths::ProjectCopyFolderNameLegacy(Entry->DisplayName).Equals(FolderName, ESearchCase::IgnoreCase)))
		{
			return Entry;
		}
	}
	return nullptr;
}

// Puts the entry's original asset in place of its copy. DecideLibraryFolder later looks entries up
// by primary package, so selecting the original is what turns the save into an update of that
// entry.
void FZellvaneManager::RedirectInProjectCopies(TArray<FAssetData>& Assets)
{
	TArray<FAssetData> Kept;
	int32 Rerouted = 0;
	for (const FAssetData& Asset : Assets)
	{
		const FString Folder = InProjectCopyFolderOf(Asset.PackageName.ToString());
		// An empty folder name means the package is not an in-project copy, and the walk over all
		// entries is spared. A folder that belongs to no entry also leaves the selection
		// unchanged.
		const FZellvaneEntryPtr Entry = Folder.IsEmpty() ? nullptr : FindEntryByProjectCopyFolder(Folder);
		if (!Entry.IsValid())
		{
			Kept.Add(Asset);
			continue;
		}
		const FAssetData Original = ZellvaneSubsystem::GetAssetRegistry().GetAssetByObjectPath(FSoftObjectPath(Entry->PrimaryObjectPath), false, true);
		if (!Original.IsValid())
		{
			AddWarning(FString::Printf(TEXT("\"%s\" is the in-project copy of library entry \"%s\", but its original asset is not in this project - skipped"),
				*Asset.AssetName.ToString(), *Entry->DisplayName));
			continue;
		}
		AddWarning(FString::Printf(TEXT("\"%s\" is the in-project copy of library entry \"%s\" - updating that entry instead of creating a duplicate"),
			*Asset.AssetName.ToString(), *Entry->DisplayName));
		Kept.Add(Original);
		++Rerouted;
	}
	Assets = MoveTemp(Kept);
	if (Rerouted > 0)
	{
		UE_LOG(LogOxtarra, Log, TEXT("Re-routed %d selection(s) that were in-project library copies -> updating the existing entries"), Rerouted);
	}
}

// Works on a copy, so the caller's options stay as they were. Empty category and tags are filled
// from the settings; values the caller gave win.
FZellvaneSaveOptions FZellvaneManager::MakeWorkingSaveOptions(const FZellvaneSaveOptions& Options) const
{
	const FZellvaneSettings& Settings = FZellvaneSettings::Get();
	FZellvaneSaveOptions Working = Options;
	const FString Category = Working.Category.IsEmpty() ? Settings.DefaultCategory : Working.Category;
	// A category picked in the panel's tree is a whole path there; other callers name the category by its leaf.
	Working.Category = Options.bExplicitCategory ? ZellvaneSubsystem::CategoryFromChosenPath(Category) : ZellvaneSubsystem::CategoryFromPathLeaf(Category);
	if (Working.Tags.IsEmpty())
	{
		Working.Tags = Settings.DefaultTags;
	}
	return Working;
}

// Called once the item is in the plan, with its entry folder, backup folder and jobs already
// decided. Without a mark keeper it does nothing.
void FZellvaneManager::MarkPlannedItem(const FSavePlanItem& Item)
{
	// One mark asked for each item, so that the marks line up with the items.
	if (SavePlanMarks)
	{
		SavePlanMarks->Mark(Item.Entry.IsValid() ? Item.Entry->EntryFolder : FString(), Item.BackupFolder, Item.IsUpdate(), Item.Jobs,
			ZellvaneSaveMarks::FilesAddedByUpdate(Item));
	}
}

// Tells beforehand whether a plan could stop for an answer. An export counts as one that may ask,
// whatever its options say.
bool FZellvaneManager::MayAskWhileBuildingSavePlan(const FZellvaneSaveOptions& Options) const
{
	const bool bExport = !Options.OverrideRootFolder.IsEmpty();
	return bExport || ShouldAskAboutMissing(Options) || (!Options.bSkipSavePreview && FZellvaneSettings::Get().ShowSavePreview && !FApp::IsUnattended());
}

// Makes either one item from all assets or one item per asset. Plan.Jobs repeats the jobs of all
// items in item order, and FirstJobIndex says where an item's share begins; MeasureSavePlanSizes
// writes sizes to both places by that index.
void FZellvaneManager::BuildSavePlanItems(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options, FSavePlan& OutPlan)
{
	if (!Options.bOneEntryPerAsset)
	{
		FSavePlanItem Item;
		FText ItemError;
		if (!BuildSavePlanItem(Assets, Options, Item, ItemError))
		{
			AddWarning(ItemError.ToString());
			OutPlan.StopReason = ItemError.ToString();
			return;
		}
		Item.FirstJobIndex = 0;
		OutPlan.Jobs = Item.Jobs;
		OutPlan.Items.Add(MoveTemp(Item));
		// Item was moved from on the line before, so the mark has to be taken from the plan's own
		// element.
		MarkPlannedItem(OutPlan.Items.Last());
		return;
	}
	for (const FAssetData& Asset : Assets)
	{
		FSavePlanItem Item;
		FText ItemError;
		if (!BuildSavePlanItem({Asset}, Options, Item, ItemError))
		{
			AddWarning(ItemError.ToString());
			// The first refusal is kept as the reason; later ones still reach the user as
			// warnings. A refused asset adds neither item nor jobs, and the remaining assets go
			// on.
			if (OutPlan.StopReason.IsEmpty())
			{
				OutPlan.StopReason = ItemError.ToString();
			}
			continue;
		}
		// Must be read before the append. Items with 3 and 2 jobs get 0 and 3, so the second job
		// of the second item is Plan.Jobs[4].
		Item.FirstJobIndex = OutPlan.Jobs.Num();
		OutPlan.Jobs.Append(Item.Jobs);
		OutPlan.Items.Add(MoveTemp(Item));
		MarkPlannedItem(OutPlan.Items.Last());
	}
}

// Mesh-stats is part of the entry figure, not an addition to it. A failed item adds no time to
// these sums, so they cover finished items only.
void FZellvaneManager::LogPlanItemBreakdown(int32 ItemCount) const
{
	const FZellvaneSavePlanTimings& T = FZellvaneSavePlanTimings::Get();
	UE_LOG(LogOxtarra, Display, TEXT("[perf]     plan-item breakdown: deps=%.1f class=%.1f disk=%.1f entry=%.1f (mesh-stats=%.1f) jobs=%.1f item-total=%.1f ms (items=%d)"),
		T.DepsSeconds * 1000.0, T.ClassSeconds * 1000.0, T.DiskSeconds * 1000.0, T.EntrySeconds * 1000.0, T.MeshStatsSeconds * 1000.0,
		T.JobsSeconds * 1000.0, T.ItemTotalSeconds * 1000.0, ItemCount);
	int32 Loaded = 0;
	int32 FromTags = 0;
	int32 NoData = 0;
	ZellvaneSubsystem::GetMeshStatsSourceCounts(Loaded, FromTags, NoData);
	// The fourth figure is the time the entry-statistics step took, the cost that reading tags instead of
	// loading assets keeps small.
	UE_LOG(LogOxtarra, Display, TEXT("[perf] mesh-stats sources: loaded-asset=%d registry-tags=%d no-data=%d (loading cost %.1f ms saved)"), Loaded, FromTags,
		NoData, T.MeshStatsSeconds * 1000.0);
}

// Returns false only when the user was asked and did not answer Yes. If no question may be shown,
// the plan goes on and a notification takes its place.
bool FZellvaneManager::ConfirmMissingDependencies(const FZellvaneSaveOptions& Options, FText& OutError)
{
	TArray<FString> Names = SavePlanMissingPackages.Array();
	Names.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	const int32 Count = Names.Num();
	if (!ShouldAskAboutMissing(Options))
	{
		UE_LOG(LogOxtarra, Display, TEXT("[missing-deps] continuing without a modal: %d missing dependency(ies) (PromptMissingDependencies=%d, automation-skip=%d, unattended=%d)"),
			Count, FZellvaneSettings::Get().PromptMissingDependencies ? 1 : 0, Options.bSkipMissingDependencyPrompt ? 1 : 0, FApp::IsUnattended() ? 1 : 0);
		const FString Shown = JoinFirst(Names, MissingNotifyNames);
		// Five missing packages show three names and an ellipsis; the warning below carries the
		// full list.
		const FString More = Count > MissingNotifyNames ? FString(TEXT(" \u2026")) : FString();
		ZellvaneNotify::Warning(FText::FromString(FString::Printf(TEXT("缺少 %d 个依赖，已继续保存（详见 Output Log）：%s%s"), Count, *Shown, *More)), 9.0f);
	}
	else
	{
		const FText Question = FText::Format(LOCTEXT("MissingDependenciesFmt",
			"本次导出缺少 {0} 个依赖：\n\n{1}\n如果继续，导出的素材包可能不完整（在别的工程里材质/贴图/蓝图会显示成默认棋盘格）。\n\n仍要继续吗？"),
			FText::AsNumber(Count), FText::FromString(MissingListText(Names)));
		if (ZellvaneModalWait::Ask(EAppMsgType::YesNo, Question) != EAppReturnType::Yes)
		{
			OutError = LOCTEXT("MissingDepsCancelled", "依赖缺失，导出已取消。请先保存/重新导入缺失的素材再试。");
			return false;
		}
	}
	AddWarning(FString::Printf(TEXT("Exported with %d missing dependency(ies): %s"), Count, *FString::Join(Names, TEXT(", "))));
	return true;
}

// Shows what the finished plan would do and returns false on any answer but Yes. It needs measured
// sizes, so it comes after MeasurePlanSizes.
bool FZellvaneManager::ConfirmSavePreview(const FSavePlan& Plan, const FZellvaneSaveOptions& Options, int32 FileCount, int64 TotalBytes, int64 MainBytes,
	FText& OutError)
{
	int32 NewEntries = 0;
	int32 UpdatedEntries = 0;
	int32 SkippedEngine = 0;
	TArray<FString> Names;
	for (const FSavePlanItem& Item : Plan.Items)
	{
		SkippedEngine += Item.SkippedEngineCount;
		// An updated entry takes over the id of the listed one, while a new entry has a fresh id.
		// Finding the id in the library therefore tells the two apart.
		if (Item.Entry.IsValid())
		{
			(FindEntryById(Item.Entry->Id).IsValid() ? UpdatedEntries : NewEntries) += 1;
			Names.Add(Item.Entry->DisplayName);
		}
	}
	// Backups are not targets: the count is of library files that the save really replaces.
	int32 Overwritten = 0;
	for (const FZellvaneCopyJob& Job : Plan.Jobs)
	{
		Overwritten += FPaths::FileExists(Job.DestFile) ? 1 : 0;
	}
	// The line brings its own line break, so that leaving it out leaves no blank line in the
	// dialog.
	const FText EngineLine = SkippedEngine > 0
		? FText::Format(LOCTEXT("SavePreviewSkippedEngineFmt", "  已跳过引擎内置依赖: {0} 个（引擎自带，不会拷贝）\n"), FText::AsNumber(SkippedEngine))
		: FText::GetEmpty();
	const FText DependencyMode = Options.bShallowDependencies ? LOCTEXT("DepsShallow", "精简 —— 只收直接引用") : LOCTEXT("DepsFull", "完整闭包 —— 随处可用");
	// The placeholders follow the order of the arguments, not of the text: {8} in the first line
	// is the names label passed last, and {7} is the optional engine line. A new argument has to
	// go at the end or the numbers shift.
	const FText Question = FText::Format(LOCTEXT("SavePreviewFmt",
		"即将保存到Oxtarra：{8}\n\n  新条目：{0}\n  更新的条目：{1}\n  要复制的文件：{2}（共 {3} MB；主体 {4} MB）\n  会被覆盖的文件：{5}\n{7}  依赖：{6}\n\n继续？"),
		FText::AsNumber(NewEntries), FText::AsNumber(UpdatedEntries), FText::AsNumber(FileCount), FText::AsNumber(WholeMegabytes(TotalBytes)),
		FText::AsNumber(WholeMegabytes(MainBytes)), FText::AsNumber(Overwritten), DependencyMode, EngineLine, FText::FromString(NamesLabel(Names)));
	if (ZellvaneModalWait::Ask(EAppMsgType::YesNo, Question) != EAppReturnType::Yes)
	{
		OutError = LOCTEXT("SaveCancelledPreview", "在预览里取消了 —— 没有写入任何东西。");
		return false;
	}
	return true;
}

// Runs before the items are built, because the copy reads files on disk and would miss work held
// in memory. Placed later, it would have to make SavePlanSourceFiles forget what it knows, as
// ResolveSaveDiskFile does after its own save. A failed save is a warning and does not stop the
// plan.
void FZellvaneManager::SaveLoadedSelectionsBeforePlan(const TArray<FAssetData>& Assets)
{
	TArray<UPackage*> Loaded;
	for (const FAssetData& Asset : Assets)
	{
		// Only packages already in memory can hold unsaved work; the engine's FAssetData::GetPackage would load
		// the rest.
		if (UPackage* Package = FindPackage(nullptr, *Asset.PackageName.ToString()))
		{
			// Several selected assets can share one package, which needs saving once.
			Loaded.AddUnique(Package);
		}
	}
	const FString Failure = ZellvaneSubsystem::SaveDirtyPackagesBeforeCopy(Loaded);
	if (!Failure.IsEmpty())
	{
		AddWarning(FString::Printf(TEXT("Some selected assets could not be saved to disk (export may be incomplete): %s"), *Failure));
	}
}

bool FZellvaneManager::IsActiveLibraryWritableForSave(FText& OutError)
{
	EnsureLibraryLayout();
	if (!bLibraryWritable)
	{
		OutError = FText::Format(LOCTEXT("LibraryReadOnlyFmt", "这个Oxtarra是只读的（{0}）—— 请在面板里切换到别的库，或修复目录权限。"),
			FText::FromString(LibraryReadOnlyReason));
		return false;
	}
	return true;
}

// OutMainBytes sums the jobs for .uasset and .umap files, dependencies included, since
// PlaceFileInEntry sets bIsPackageFile by extension. A 2 MB .uasset with a 10 MB companion file
// gives a total of 12 MB and a main size of 2 MB. Jobs of size 0 are left out of the count.
void FZellvaneManager::MeasurePlanSizes(const FSavePlan& Plan, int32& OutFileCount, int64& OutTotalBytes, int64& OutMainBytes) const
{
	OutFileCount = 0;
	OutTotalBytes = 0;
	OutMainBytes = 0;
	// Each job carries the size its source had when it was placed, moments ago.
	for (const FZellvaneCopyJob& Job : Plan.Jobs)
	{
		const int64 Size = Job.SizeBytes;
		if (Size > 0)
		{
			++OutFileCount;
			OutTotalBytes += Size;
			OutMainBytes += Job.bIsPackageFile ? Size : 0;
		}
	}
	UE_LOG(LogOxtarra, Log, TEXT("Save plan: %d file(s), total %.1f MB (main assets %.1f MB, the rest is dependencies: textures/materials)"), OutFileCount,
		OutTotalBytes / ZellvaneByteUnits::BytesPerMegabyte, OutMainBytes / ZellvaneByteUnits::BytesPerMegabyte);
}

// Returns true when at least one item is ready to copy. On false, bCancelledByUser separates a No
// from the user from a plan that could not be made. OutError covers the plan as a whole; refusals
// of single items arrive through StopReason and warnings.
bool FZellvaneManager::BuildSavePlan(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options, FSavePlan& OutPlan, FText& OutError)
{
	FSourceFilesOfOnePlan SourceFilesOfThisPlan(SavePlanSourceFiles);
	OutPlan.Items.Reset();
	OutPlan.Jobs.Reset();
	OutPlan.bCancelledByUser = false;
	// These caches hold answers about classes, files and export folders. Left over from an earlier
	// plan, they would hide files saved since and make folder names look taken.
	SavePlanClassCache.Reset();
	SavePlanDiskFileCache.Reset();
	SavePlanSidecarCache.Reset();
	SavePlanMissingPackages.Reset();
	SavePlanExportFolders.Reset();
	const double Start = ZellvaneModalWait::WorkSeconds();
	double Mark = Start;
	const bool bExport = !Options.OverrideRootFolder.IsEmpty();

	TArray<FAssetData> Assets = Selection.FilterByPredicate(&IsUsableSelection);
	if (Assets.IsEmpty())
	{
		OutError = LOCTEXT("NoAssetSelected", "没有选中任何资产");
		return false;
	}
	// An export looks for bundles in its target folder, a save in the project's Content/Oxtarra
	// folder, where in-project copies live.
	RedirectExportBundleCopies(Assets, bExport ? Options.OverrideRootFolder : FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Oxtarra")));
	MergeDuplicateSelections(Assets);
	// The selection was not empty before the redirect, so arriving here with nothing means that
	// each asset was a bundle copy without an original.
	if (Assets.IsEmpty())
	{
		OutError = LOCTEXT("OnlyBundleCopiesSelected", "选中的素材都是导出包里的副本，它们的原始资产不在本工程里。请改选原始资产。");
		return false;
	}
	LogPlanStageTime(Mark, TEXT("plan: redirect+dedupe"));

	SaveLoadedSelectionsBeforePlan(Assets);
	LogPlanStageTime(Mark, TEXT("plan: save dirty assets"));

	// An export writes to its own folder, so a read-only library does not stop it.
	if (!bExport && !IsActiveLibraryWritableForSave(OutError))
	{
		return false;
	}
	const FZellvaneSaveOptions Working = MakeWorkingSaveOptions(Options);
	RedirectInProjectCopies(Assets);
	// An asset selected together with its in-project copy is now there twice; two items updating one entry
	// would back up each other's files.
	MergeDuplicateSelections(Assets);
	LogPlanStageTime(Mark, TEXT("plan: redirect in-project copies"));
	FZellvaneSavePlanTimings::Get().Reset();
	ZellvaneSubsystem::ResetMeshStatsSourceCounts();

	// Only while the items are built: the prompts below may let other work run.
	SavePlanCategoryFolders.Begin();
	// While this is set, PlaceFileInEntry records size 0 instead of asking the disk. It is cleared
	// right after the items are built, so that later placements measure again.
	bSavePlanSizesLeftForLater = bSavePlanMeasuresSizesAside;
	BuildSavePlanItems(Assets, Working, OutPlan);
	bSavePlanSizesLeftForLater = false;
	SavePlanCategoryFolders.End();
	// Has to come before MeasurePlanSizes: with the sizes still at 0, that would count no files
	// and the preview would show 0 MB.
	if (bSavePlanMeasuresSizesAside)
	{
		MeasureSavePlanSizes(OutPlan);
	}
	LogPlanStageTime(Mark, TEXT("plan: build items"));
	LogPlanItemBreakdown(OutPlan.Items.Num());

	// With no items there is nothing to continue with, so the missing packages are not asked
	// about.
	if (SavePlanMissingPackages.Num() > 0 && OutPlan.Items.Num() > 0 && !ConfirmMissingDependencies(Working, OutError))
	{
		OutPlan.bCancelledByUser = true;
		return false;
	}
	LogPlanStageTime(Mark, TEXT("plan: missing deps prompt"));

	int32 FileCount = 0;
	int64 TotalBytes = 0;
	int64 MainBytes = 0;
	MeasurePlanSizes(OutPlan, FileCount, TotalBytes, MainBytes);
	// A plan whose every item was refused (another editor saves the entry) has nothing to show: the refusal is what the
	// user hears, not a question about saving nothing.
	if (OutPlan.Items.Num() > 0 && ShouldShowSavePreview(Working, bExport) && !ConfirmSavePreview(OutPlan, Working, FileCount, TotalBytes, MainBytes, OutError))
	{
		// Set here and at the missing-dependency prompt, the two places where the user can stop
		// the plan.
		OutPlan.bCancelledByUser = true;
		return false;
	}
	LogPlanStageTime(Mark, TEXT("plan: preview dialog"));
	UE_LOG(LogOxtarra, Display, TEXT("[perf] save-plan TOTAL: %.1f ms (assets=%d items=%d jobs=%d)"), FMath::Max(ZellvaneModalWait::WorkSeconds() - Start, 0.0) * 1000.0,
		Assets.Num(), OutPlan.Items.Num(), OutPlan.Jobs.Num());
	return OutPlan.Items.Num() > 0;
}

#undef LOCTEXT_NAMESPACE
