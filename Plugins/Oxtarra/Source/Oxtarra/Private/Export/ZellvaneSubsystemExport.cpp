/*
 * Builds asset bundles below a root folder, either blocking the caller or in the background. Both
 * routes check the root, turn the assets into a save plan, run the plan's copy jobs and end in
 * FinalizeExportPlan, which decides item by item whether a bundle stays on disk. LastWarnings is
 * shared by both routes and cleared when either starts, so it has to be read before the next
 * export. The two notifying entry points take their options from the settings, use the background
 * route and turn count and cancel flag into one closing notice.
 */
#include "ZellvaneSubsystem.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

// Export to a folder: the save plan and the copy runner build self-contained bundles below a root of the
// caller's choosing. Nothing of the library (entries, index, files) is touched.
namespace
{
	// Removes the folder with everything in it. An empty path or a missing folder is a no-op, so
	// it can be called for a bundle whose copying never created anything.
	void DeleteBundleFolder(const FString& Folder)
	{
		if (!Folder.IsEmpty() && IFileManager::Get().DirectoryExists(*Folder))
		{
			IFileManager::Get().DeleteDirectory(*Folder, false, true);
		}
	}

	// The records whose copy jobs arrived, in record order; record i belongs to the item's job i.
	TArray<FZellvaneFileRecord> KeepCopiedFiles(const FZellvaneSavePlanItem& Item, const FZellvaneCopyResult& Result)
	{
		// CopiedJobIndices counts through the whole plan's job list, not through one item, hence
		// the offset by FirstJobIndex. With FirstJobIndex 5, three jobs and copied indices 5 and
		// 7, records 0 and 2 are kept.
		const TSet<int32> Copied(Result.CopiedJobIndices);
		TArray<FZellvaneFileRecord> Kept;
		for (int32 Index = 0; Index < Item.Jobs.Num(); ++Index)
		{
			if (Copied.Contains(Item.FirstJobIndex + Index) && Item.Files.IsValidIndex(Index))
			{
				Kept.Add(Item.Files[Index]);
			}
		}
		return Kept;
	}
}

// Blocks until the copying is done and returns the number of bundles that were kept; OutFolders
// holds their folders in plan order. A return of 0 covers a missing root, a failed plan, a
// cancelled copy and bundles that all failed.
int32 FZellvaneManager::ExportAssetsToFolder(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options, TArray<FString>& OutFolders)
{
	OutFolders.Reset();
	LastWarnings.Reset();
	if (Options.OverrideRootFolder.IsEmpty())
	{
		AddWarning(TEXT("ExportAssetsToFolder needs Options.OverrideRootFolder to be set"));
		return 0;
	}
	FSavePlan Plan;
	FText Error;
	if (!BuildSavePlan(Assets, Options, Plan, Error))
	{
		ZellvaneNotify::Warning(Error, 9.0f);
		AddWarning(Error.ToString());
		return 0;
	}
	const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync(Plan.Jobs);
	return FinalizeExportPlan(Plan, Options, Result, Result.bCancelled, OutFolders);
}

// The early exits call OnFinished before this function returns, with count 0 and bCancelled false.
// A caller must therefore have its own state ready before the call and not count on a later
// callback.
void FZellvaneManager::ExportAssetsToFolderAsync(const TArray<FAssetData>& Assets, const FZellvaneSaveOptions& Options, FOnExportFinished OnFinished)
{
	LastWarnings.Reset();
	if (Options.OverrideRootFolder.IsEmpty())
	{
		AddWarning(TEXT("ExportAssetsToFolderAsync needs Options.OverrideRootFolder to be set"));
		if (OnFinished)
		{
			OnFinished(0, TArray<FString>(), false);
		}
		return;
	}
	const TSharedRef<FSavePlan> Plan = MakeShared<FSavePlan>();
	FText Error;
	if (!BuildSavePlan(Assets, Options, *Plan, Error))
	{
		ZellvaneNotify::Warning(Error, 9.0f);
		if (OnFinished)
		{
			OnFinished(0, TArray<FString>(), false);
		}
		return;
	}
	// The title counts plan items, that is bundles, not the single files being copied.
	const FText Title = FText::Format(LOCTEXT("ExportingAssetsFmt", "正在把 {0} 个素材导出到文件夹…"), FText::AsNumber(Plan->Items.Num()));
	// The completion owns the plan, the options and the callback until it has run.
	FZellvaneCopyRunner::StartAsync(Title, Plan->Jobs, [Plan, Options, OnFinished](const FZellvaneCopyResult& Result)
	{
		FZellvaneManager::Get().OnExportCopyFinished(Result, *Plan, Options, OnFinished);
	});
}

// Folders is a local array: a callback that needs the list after it returns has to copy it.
void FZellvaneManager::OnExportCopyFinished(const FZellvaneCopyResult& Result, FSavePlan& Plan, const FZellvaneSaveOptions& Options, const FOnExportFinished& OnFinished)
{
	TArray<FString> Folders;
	const int32 Count = FinalizeExportPlan(Plan, Options, Result, Result.bCancelled, Folders);
	if (OnFinished)
	{
		OnFinished(Count, Folders, Result.bCancelled);
	}
}

// Settles each bundle on its own: one failure removes that folder and adds a warning, while the
// others go on. Of three items with one failed write, the result is 2, with two folders and one
// warning. The entries in the plan are changed on the way, so a plan is good for one call.
int32 FZellvaneManager::FinalizeExportPlan(FSavePlan& Plan, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result, bool bCancelled, TArray<FString>& OutFolders)
{
	int32 Count = 0;
	for (FSavePlanItem& Item : Plan.Items)
	{
		if (!Item.Entry.IsValid())
		{
			continue;
		}
		FZellvaneEntry& Entry = *Item.Entry;
		// Cancelling discards every bundle of the plan, including those whose files had all
		// arrived, so the count stays 0 and OutFolders gains nothing.
		if (bCancelled)
		{
			DeleteBundleFolder(Entry.EntryFolder);
			continue;
		}
		// The record list is cut down to what arrived before the size is summed and the manifest
		// written; in another order both would still describe files that are not in the folder. A
		// bundle with two of its three files copied is kept and lists two.
		Entry.Files = KeepCopiedFiles(Item, Result);
		Entry.RecomputeTotalSize();
		// The chain stops at the first failure, so a bundle without files gets no manifest, and a
		// failed manifest means no readme or restore script is tried.
		const bool bWritten = Entry.Files.Num() > 0 && WriteExportManifest(Entry, Options) && WriteExportReadme(Entry) && WriteExportRestoreScript(Entry);
		if (!bWritten)
		{
			AddWarning(FString::Printf(TEXT("Export failed for \"%s\"; the folder was removed"), *Entry.DisplayName));
			DeleteBundleFolder(Entry.EntryFolder);
			continue;
		}
		// The result is ignored on purpose of the count: a bundle without a picture is still a
		// finished export.
		CopyEntryThumbnailIntoFolder(FZellvaneSettings::Get().GetLibraryRoot(), Entry, Entry.EntryFolder);
		OutFolders.Add(Entry.EntryFolder);
		++Count;
		UE_LOG(LogOxtarra, Log, TEXT("Exported \"%s\": %d file(s), %s -> %s"), *Entry.DisplayName, Entry.Files.Num(),
			*ZellvanePaths::FormatFileSize(Entry.TotalSizeBytes), *Entry.EntryFolder);
	}
	return Count;
}

// Returns true only when the picture was copied. The target is named thumbnail.png whatever the
// source file is called.
bool FZellvaneManager::CopyEntryThumbnailIntoFolder(const FString& LibraryRoot, const FZellvaneEntry& Entry, const FString& Folder)
{
	if (Entry.ThumbnailFile.IsEmpty() || Folder.IsEmpty())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[thumb-pack] skip: thumbFile or folder empty"));
		return false;
	}
	const FString Source = ZellvanePaths::ResolveEntryThumbnailFile(LibraryRoot, Entry);
	if (Source.IsEmpty())
	{
		return false;
	}
	const bool bSourceExists = FPaths::FileExists(Source);
	if (!bSourceExists)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[thumb-pack] source thumbnail missing: %s"), *Source);
		return false;
	}
	// Through a temporary file and a move, so a read-only or hard-linked "thumbnail.png" is replaced, not written into.
	const FString Destination = FPaths::Combine(Folder, TEXT("thumbnail.png"));
	const bool bCopied = ZellvanePaths::CopyFileChecked(Source, Destination);
	UE_LOG(LogOxtarra, Display, TEXT("[thumb-pack] src=\"%s\" exists=%d -> dst=\"%s\" copyOk=%d"), *Source, bSourceExists ? 1 : 0, *Destination, bCopied ? 1 : 0);
	return bCopied;
}

// Leaves OverrideRootFolder for the caller to fill in; the export functions refuse options without
// it.
FZellvaneSaveOptions FZellvaneManager::MakeExportOptionsFromSettings()
{
	const FZellvaneSettings& Settings = FZellvaneSettings::Get();
	FZellvaneSaveOptions Options;
	Options.bIncludeEngineContent = Settings.IncludeEngineContent;
	Options.bOneEntryPerAsset = Settings.OneEntryPerAsset;
	Options.Category = Settings.DefaultCategory;
	Options.Tags = Settings.DefaultTags;
	Options.bGenerateThumbnail = false;
	return Options;
}

void FZellvaneManager::ExportAssetsToFolderAndNotify(const TArray<FAssetData>& Assets, const FString& Folder)
{
	if (Folder.IsEmpty())
	{
		return;
	}
	FZellvaneSaveOptions Options = MakeExportOptionsFromSettings();
	Options.OverrideRootFolder = FPaths::ConvertRelativePathToFull(Folder);
	// The lambda keeps Folder as it was passed in, so the notice shows the caller's spelling while
	// the export itself works with the full path.
	ExportAssetsToFolderAsync(Assets, Options, [Folder](int32 Count, const TArray<FString>& Folders, bool bCancelled)
	{
		ShowExportToFolderResult(Count, Folders, bCancelled, Folder);
	});
}

void FZellvaneManager::ExportAssetsToStagingAndNotify(const TArray<FAssetData>& Assets)
{
	FZellvaneSaveOptions Options = MakeExportOptionsFromSettings();
	// The success notice in ShowExportToStagingResult spells this location out as text, so the two
	// have to be changed together.
	Options.OverrideRootFolder = FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Oxtarra"));
	ExportAssetsToFolderAsync(Assets, Options, [](int32 Count, const TArray<FString>& Folders, bool bCancelled)
	{
		ShowExportToStagingResult(Count, Folders, bCancelled);
	});
}

void FZellvaneManager::ShowExportToFolderResult(int32 Count, const TArray<FString>& Folders, bool bCancelled, const FString& Folder)
{
	// Cancelling is tested first because a cancelled run also has count 0 and would otherwise be
	// shown as a failure.
	if (bCancelled)
	{
		ZellvaneNotify::Warning(LOCTEXT("ExportCancelled2", "导出已取消 —— 没有留下任何残留"), 9.0f);
	}
	else if (Count > 0 && Folders.Num() > 0)
	{
		ZellvaneNotify::Success(FText::Format(LOCTEXT("ExportToFolderSucceededFmt", "已把 {0} 个文件夹导出到 {1}"), FText::AsNumber(Count), FText::FromString(Folder)), 5.0f);
	}
	else
	{
		ZellvaneNotify::Error(LOCTEXT("ExportFailed2", "导出失败。详见 Output Log（过滤 LogOxtarra）。"), 12.0f);
	}
}

void FZellvaneManager::ShowExportToStagingResult(int32 Count, const TArray<FString>& Folders, bool bCancelled)
{
	if (bCancelled)
	{
		ZellvaneNotify::Warning(LOCTEXT("ExportCancelled", "导出已取消 —— 没有留下任何残留"), 9.0f);
	}
	else if (Count > 0 && Folders.Num() > 0)
	{
		ZellvaneNotify::Success(FText::Format(LOCTEXT("ExportSucceededFmt", "已把 {0} 个文件夹导出到 <工程>/Content/Oxtarra/ —— 第一个: {1}"), FText::AsNumber(Count),
			FText::FromString(Folders[0])), 5.0f);
	}
	else
	{
		ZellvaneNotify::Error(LOCTEXT("ExportFailed", "导出失败。详见 Output Log（过滤 LogOxtarra）。"), 12.0f);
	}
}

#undef LOCTEXT_NAMESPACE
