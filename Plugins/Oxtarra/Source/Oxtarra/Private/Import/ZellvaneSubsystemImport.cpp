/*
 * Brings a library entry's files into the project at the package paths the entry records.
 * PlanImport turns the entry into copy jobs, the copy runner carries them out under a journal, and
 * FinishImport puts back packages that were only partly overwritten, has the asset registry scan
 * the files and collects the assets. ImportEntry does all this while the caller waits;
 * ImportEntryThen plans and finishes on the game thread and leaves the copies in between to the
 * thread pool. Warnings gather in LastWarnings and the settled copy result in LastImportCopy, so
 * both describe the latest import that was planned.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneImportJournal.h"
#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSelfContained.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "ContentBrowserModule.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "IContentBrowserSingleton.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/App.h"
#include "Misc/EngineVersion.h"
#include "Misc/MessageDialog.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "UObject/UObjectGlobals.h"

#include <atomic>

namespace
{
	// Absolute, drive-letter or ".." paths could write outside the content folder, so they are never planned.
	bool IsUnsafeRecord(const FZellvaneFileRecord& Record)
	{
		return ZellvanePaths::IsUnsafeRelativePath(Record.RelativePath) || ZellvanePaths::IsUnsafeRelativePath(Record.FileNameInEntry);
	}

	// Tells the file that stands for a package from the others saved beside it, by extension and
	// whatever the case. Its presence in the project decides whether the package counts as already
	// there.
	bool IsPackageExtension(const FZellvaneFileRecord& Record)
	{
		const FString Extension = FPaths::GetExtension(Record.RelativePath);
		return Extension.Equals(TEXT("uasset"), ESearchCase::IgnoreCase) || Extension.Equals(TEXT("umap"), ESearchCase::IgnoreCase);
	}

	FString LibraryFileOf(const FString& EntryFolder, const FZellvaneFileRecord& Record)
	{
		return ZellvanePaths::ResolveRecordFileInEntry(EntryFolder, Record);
	}

	// Maps a record to its place under the content folder of its root. The root's name is cut from
	// the front of the relative path: root "/Game" gives the prefix "Game/", so
	// "Game/Props/Chair.uasset" lands at "<content>/Props/Chair.uasset". A path without the prefix
	// is joined whole.
	FString TargetOf(const FString& ContentFolder, const FString& Root, const FZellvaneFileRecord& Record)
	{
		const FString Prefix = Root.RightChop(1) + TEXT("/");
		const FString Relative = Record.RelativePath.StartsWith(Prefix, ESearchCase::IgnoreCase) ? Record.RelativePath.RightChop(Prefix.Len()) : Record.RelativePath;
		return FPaths::Combine(ContentFolder, Relative);
	}

	// The current UTC time in a form that can name a folder: colons, which Windows does not allow
	// in file names, become dashes, so "T12:30:05Z" ends as "_12-30-05".
	FString BackupStamp()
	{
		FString Stamp = ZellvanePaths::UtcNowString();
		Stamp = Stamp.Replace(TEXT(":"), TEXT("-"), ESearchCase::IgnoreCase);
		Stamp = Stamp.Replace(TEXT("T"), TEXT("_"), ESearchCase::IgnoreCase);
		return Stamp.Replace(TEXT("Z"), TEXT(""), ESearchCase::IgnoreCase);
	}
}

// Mounted asset paths end in a slash, so "/Props" is looked for as "/Props/". An empty result
// means that no enabled plugin provides the root, and the planner then skips the package with a
// warning.
FString ZellvaneSubsystem::ResolvePluginContentRoot(const FString& Root)
{
	const FString Mounted = Root + TEXT("/");
	for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPlugins())
	{
		if (Plugin->GetMountedAssetPath().Equals(Mounted, ESearchCase::IgnoreCase))
		{
			return FPaths::ConvertRelativePathToFull(Plugin->GetContentDir());
		}
	}
	return FString();
}

FString ZellvaneSubsystem::GetProjectContentDirFull()
{
	return FPaths::ConvertRelativePathToFull(FPaths::ProjectContentDir());
}

bool ZellvaneSubsystem::IsInProjectFolder(const FString& File)
{
	return ZellvanePaths::IsSameOrBelow(FPaths::ConvertRelativePathToFull(File), FPaths::ConvertRelativePathToFull(FPaths::ProjectDir()));
}

// One backup folder per import: a stamp taken on disk or already handed out gets a numbered suffix, so two
// imports planned within one second never back up into the same folder and overwrite each other's originals.
FString FZellvaneManager::ReserveBackupFolder()
{
	const FString Base = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneBackups"), BackupStamp());
	FString Folder = Base;
	// Looks both in the set and on disk: reserving creates no folder, so the disk alone would not
	// show a name that an earlier plan holds but has not used yet. If the plain stamp is taken,
	// "_2" is tried, then "_3", until one is free.
	for (int32 Suffix = 2; ReservedBackupFolders.Contains(Folder) || IFileManager::Get().DirectoryExists(*Folder); ++Suffix)
	{
		Folder = FString::Printf(TEXT("%s_%d"), *Base, Suffix);
	}
	ReservedBackupFolders.Add(Folder);
	return Folder;
}

void FZellvaneManager::BuildImportPlan(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, const FZellvaneImportPackageMap& Packages, FImportPlan& OutPlan)
{
	OutPlan = FImportPlan();
	OutPlan.BackupFolder = ReserveBackupFolder();
	const FString EntryFolder = Entry.EntryFolder.IsEmpty() ? MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id) : Entry.EntryFolder;
	const FString ProjectContent = ZellvaneSubsystem::GetProjectContentDirFull();
	for (const TPair<FString, TArray<const FZellvaneFileRecord*>>& Package : Packages)
	{
		// An entry that names no primary package is imported whole even when only the primary was
		// asked for, as there is no name to filter by.
		if (Options.bPrimaryPackageOnly && !Entry.PrimaryPackage.IsEmpty() && !Package.Key.Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase))
		{
			continue;
		}
		PlanImportPackage(Entry, Options, Package.Key, Package.Value, EntryFolder, ProjectContent, OutPlan);
	}
}

// Plans one package in three steps: find its content folder and refuse one outside the project,
// settle what happens if the package is already there, then build a job per file the library has.
// Apart from the branch that completes a cut-short copy, an early return leaves the plan without
// jobs for this package.
void FZellvaneManager::PlanImportPackage(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, const FString& PackageName,
	const TArray<const FZellvaneFileRecord*>& Records, const FString& EntryFolder, const FString& ProjectContent, FImportPlan& OutPlan)
{
	(void)Entry;
	const FString Root = ZellvanePaths::GetPackageRoot(PackageName);
	if (Root.Equals(TEXT("/Engine"), ESearchCase::IgnoreCase) || Root.Equals(TEXT("/Script"), ESearchCase::IgnoreCase))
	{
		return;
	}
	const FString ContentFolder = Root.Equals(TEXT("/Game"), ESearchCase::IgnoreCase) ? ProjectContent : ZellvaneSubsystem::ResolvePluginContentRoot(Root);
	if (ContentFolder.IsEmpty())
	{
		AddWarning(FString::Printf(TEXT("Skipped %s: this project has no plugin providing content for %s - enable that plugin first"), *PackageName, *Root));
		return;
	}
	// A plugin can be enabled and still live elsewhere, for example among the engine's plugins;
	// writing there would change content that other projects share.
	if (!ZellvaneSubsystem::IsInProjectFolder(ContentFolder))
	{
		AddWarning(FString::Printf(TEXT("Refused %s: an import writes only into this project's own content, and %s is mounted from outside it (%s)"),
			*PackageName, *Root, *ContentFolder));
		return;
	}
	TArray<const FZellvaneFileRecord*> Safe;
	for (const FZellvaneFileRecord* Record : Records)
	{
		if (!IsUnsafeRecord(*Record))
		{
			Safe.Add(Record);
		}
	}
	const bool bOverwrite = Options.ConflictPolicy == EZellvaneImportConflictPolicy::OverwriteWithBackup;
	// Main points at an element of Safe, so Safe must not change while Main is in use. The
	// conflict policy is applied to the package as a whole, according to whether this one file is
	// at its target.
	const FZellvaneFileRecord* const* Main = Safe.FindByPredicate([](const FZellvaneFileRecord* Record) { return IsPackageExtension(*Record); });
	if (Main && FPaths::FileExists(TargetOf(ContentFolder, Root, **Main)))
	{
		if (!bOverwrite)
		{
			// The package there is kept whole, whatever it lacks (a user's package saved as one file is whole). Only
			// one whose files there are each the library's own, byte for byte, is our own copy cut short: it gets the
			// files it lacks, and nothing there is replaced.
			TArray<const FZellvaneFileRecord*> Missing;
			// A file counts as missing only if the library can supply it; one absent on both sides
			// does not make the package look cut short.
			for (const FZellvaneFileRecord* Record : Safe)
			{
				if (!FPaths::FileExists(TargetOf(ContentFolder, Root, *Record)) && FPaths::FileExists(LibraryFileOf(EntryFolder, *Record)))
				{
					Missing.Add(Record);
				}
			}
			// Contents are compared only once something is known to be missing, which spares
			// complete packages the reading. Say the library has a .uasset, a .uexp and a .ubulk
			// and the project lacks the last: if the two files there match the library's, one job
			// is planned; if either differs, the package is kept and KeptCount goes up by one.
			const bool bOurCutShortCopy = !Missing.IsEmpty() && !Safe.ContainsByPredicate([&](const FZellvaneFileRecord* Record) {
				const FString Target = TargetOf(ContentFolder, Root, *Record);
				return FPaths::FileExists(Target) && !ZellvaneSubsystem::AreFilesIdentical(LibraryFileOf(EntryFolder, *Record), Target);
			});
			if (!bOurCutShortCopy)
			{
				UE_LOG(LogOxtarra, Log, TEXT("%s already exists in this project - kept as is (safe default, nothing was overwritten)"), *PackageName);
				++OutPlan.KeptCount;
				return;
			}
			UE_LOG(LogOxtarra, Display, TEXT("%s is in this project without all its files: the %d missing file(s) are copied beside the ones there, which are the library's own"),
				*PackageName, Missing.Num());
			// These jobs get no BackupFile, because their targets were just found absent.
			// UndoSplitOverwrites therefore leaves the package alone if one of them fails, and the
			// files that did arrive stay.
			for (const FZellvaneFileRecord* Record : Missing)
			{
				FZellvaneCopyJob& Job = OutPlan.Jobs.AddDefaulted_GetRef();
				Job.SourceFile = LibraryFileOf(EntryFolder, *Record);
				Job.DestFile = TargetOf(ContentFolder, Root, *Record);
				Job.PackageName = PackageName;
				Job.bIsPackageFile = IsPackageExtension(*Record);
				Job.SizeBytes = Record->SizeBytes;
				Job.Tag = -1;
			}
			return;
		}
		// FindPackage looks only at packages already in memory and loads nothing. The overwrite is
		// planned all the same; the warning tells the user why the editor may go on showing the
		// old asset.
		if (FindPackage(nullptr, *PackageName))
		{
			AddWarning(FString::Printf(TEXT("%s is currently loaded in the editor: overwriting the file on disk will not refresh the in-memory object. Restart the editor or reimport that asset."), *PackageName));
		}
	}
	// Kept apart from the plan until the package is settled. If the second of three files is
	// missing from the library while the project has it, an overwrite returns below and the first
	// file's job is dropped with this list.
	TArray<FZellvaneCopyJob> Jobs;
	for (const FZellvaneFileRecord* Record : Safe)
	{
		const FString Source = LibraryFileOf(EntryFolder, *Record);
		const FString Target = TargetOf(ContentFolder, Root, *Record);
		const bool bTargetExists = FPaths::FileExists(Target);
		if (!FPaths::FileExists(Source))
		{
			AddWarning(FString::Printf(TEXT("Library file missing, skipped: %s"), *Source));
			if (bOverwrite && bTargetExists)
			{
				// Overwriting the rest would put new files beside this old one: a package split across versions.
				AddWarning(FString::Printf(TEXT("%s was not overwritten: its file %s is missing from the library and the project's copy would no longer match"), *PackageName, *Target));
				return;
			}
			continue;
		}
		FZellvaneCopyJob& Job = Jobs.AddDefaulted_GetRef();
		Job.SourceFile = Source;
		Job.DestFile = Target;
		// A backup is planned only for a file that will be replaced. It keeps the record's
		// relative path, so files of the same name from different folders do not meet in the
		// backup folder. For UndoSplitOverwrites an empty BackupFile means the import created the
		// file.
		Job.BackupFile = bOverwrite && bTargetExists ? FPaths::Combine(OutPlan.BackupFolder, Record->RelativePath) : FString();
		Job.PackageName = PackageName;
		Job.bIsPackageFile = IsPackageExtension(*Record);
		Job.SizeBytes = Record->SizeBytes;
		Job.Tag = -1;
	}
	OutPlan.Jobs.Append(Jobs);
}

namespace
{
	void AddUniquePath(TArray<FString>& List, const FString& Path)
	{
		if (!List.Contains(Path))
		{
			List.Add(Path);
		}
	}

	// Lists the packages whose assets the caller should get back: those with jobs, then the
	// primary, then the rest of the entry. Kept packages have no job but are listed too, so an
	// import that copied nothing can still return the assets already there.
	TArray<FString> CollectPackagesOfInterest(const FZellvaneEntry& Entry, const FZellvaneImportPlan& Plan)
	{
		TArray<FString> Packages;
		for (const FZellvaneCopyJob& Job : Plan.Jobs)
		{
			if (!Job.PackageName.IsEmpty())
			{
				Packages.AddUnique(Job.PackageName);
			}
		}
		if (!Entry.PrimaryPackage.IsEmpty())
		{
			Packages.AddUnique(Entry.PrimaryPackage);
		}
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			if (IsPackageExtension(Record) && !Record.PackageName.IsEmpty())
			{
				Packages.AddUnique(Record.PackageName);
			}
		}
		return Packages;
	}

	// Splits the package files on disk into those this import wrote and those that are there
	// without having been written, such as a target whose copy failed. OutWritten is filled first
	// because the later passes test against it to keep a path out of both lists.
	void CollectImportedFiles(const FZellvaneImportPlan& Plan, const FZellvaneCopyResult& Copy, const TArray<FString>& Packages,
		TArray<FString>& OutWritten, TArray<FString>& OutExisting)
	{
		for (int32 Index = 0; Index < Plan.Jobs.Num(); ++Index)
		{
			if (Plan.Jobs[Index].bIsPackageFile && Copy.CopiedJobIndices.Contains(Index))
			{
				AddUniquePath(OutWritten, Plan.Jobs[Index].DestFile);
			}
		}
		for (const FZellvaneCopyJob& Job : Plan.Jobs)
		{
			if (Job.bIsPackageFile && FPaths::FileExists(Job.DestFile) && !OutWritten.Contains(Job.DestFile))
			{
				AddUniquePath(OutExisting, Job.DestFile);
			}
		}
		// A kept package has no job to take a path from, so its file is worked out from the
		// package name.
		for (const FString& Package : Packages)
		{
			// A package of a plugin that this project lacks maps to no file; the engine's conversion that cannot
			// fail would stop the editor on it.
			FString File;
			if (FPackageName::TryConvertLongPackageNameToFilename(Package, File, FPackageName::GetAssetPackageExtension()) && FPaths::FileExists(File) && !OutWritten.Contains(File))
			{
				AddUniquePath(OutExisting, File);
			}
		}
	}

	// Files the registry already knows changed on disk and need a forced rescan; new files do not, and a
	// separate call keeps the registry from rebuilding what it knows for them.
	void ScanWrittenFiles(IAssetRegistry& Registry, const TArray<FString>& Written)
	{
		const double Start = FPlatformTime::Seconds();
		TArray<FString> Forced;
		TArray<FString> Normal;
		for (const FString& File : Written)
		{
			FString Package;
			TArray<FAssetData> Known;
			// A file counts as known if the registry returns at least one asset for its package,
			// from disk or from memory. One that maps to no package name goes with the normal
			// files.
			const bool bKnown = FPackageName::TryConvertFilenameToLongPackageName(File, Package)
				&& Registry.GetAssetsByPackageName(FName(*Package), Known, false) && !Known.IsEmpty();
			(bKnown ? Forced : Normal).Add(File);
		}
		if (!Forced.IsEmpty())
		{
			Registry.ScanFilesSynchronous(Forced, true);
		}
		if (!Normal.IsEmpty())
		{
			Registry.ScanFilesSynchronous(Normal, false);
		}
		UE_LOG(LogOxtarra, Display, TEXT("[perf]   scanC(written): %.1f ms (强扫 %d / 普通 %d file(s))"), (FPlatformTime::Seconds() - Start) * 1000.0, Forced.Num(), Normal.Num());
	}

	// The wait at the end matters for the order of calls: GatherImportedAssets queries the
	// registry next and would miss files it has not taken in yet.
	void ScanImportedFiles(IAssetRegistry& Registry, const TArray<FString>& Written, const TArray<FString>& Existing)
	{
		if (!Written.IsEmpty())
		{
			ScanWrittenFiles(Registry, Written);
		}
		if (!Existing.IsEmpty())
		{
			const double Start = FPlatformTime::Seconds();
			Registry.ScanFilesSynchronous(Existing, false);
			UE_LOG(LogOxtarra, Display, TEXT("[perf]   scanC(existing): %.1f ms (%d file(s))"), (FPlatformTime::Seconds() - Start) * 1000.0, Existing.Num());
		}
		const double Start = FPlatformTime::Seconds();
		Registry.WaitForCompletion();
		UE_LOG(LogOxtarra, Display, TEXT("[perf]   scanD: %.1f ms"), (FPlatformTime::Seconds() - Start) * 1000.0);
	}

	// Asks for a package's on-disk assets first and falls back to a query that also counts assets
	// in memory. A package with neither adds nothing.
	void GatherImportedAssets(IAssetRegistry& Registry, const TArray<FString>& Packages, TArray<FAssetData>& OutAssets)
	{
		for (const FString& Package : Packages)
		{
			TArray<FAssetData> Found;
			if (!Registry.GetAssetsByPackageName(FName(*Package), Found, true) || Found.IsEmpty())
			{
				Found.Reset();
				Registry.GetAssetsByPackageName(FName(*Package), Found, false);
			}
			OutAssets.Append(Found);
		}
	}

	// An overwrite replaces a package's files one by one. When one of them could not be replaced (a locked file,
	// a failed backup, a source that vanished), the files of that package that were replaced are put back from
	// this import's backup, and the ones it created are removed, so no package is left with new files beside old
	// ones. The copy result then counts them as not copied, and a note says which package was put back.
	void UndoSplitOverwrites(const FZellvaneImportPlan& Plan, FZellvaneCopyResult& Copy)
	{
		TMap<FString, TArray<int32>> JobsOfPackage;
		for (int32 Index = 0; Index < Plan.Jobs.Num(); ++Index)
		{
			JobsOfPackage.FindOrAdd(Plan.Jobs[Index].PackageName).Add(Index);
		}
		for (const TPair<FString, TArray<int32>>& Package : JobsOfPackage)
		{
			const TArray<int32>& Jobs = Package.Value;
			const bool bOverwrites = Jobs.ContainsByPredicate([&Plan](int32 Index) { return !Plan.Jobs[Index].BackupFile.IsEmpty(); });
			const int32 Copied = Jobs.FilterByPredicate([&Copy](int32 Index) { return Copy.CopiedJobIndices.Contains(Index); }).Num();
			// No undo is needed for a package that replaces nothing, one of which no file was
			// copied, or one copied whole. With three jobs, one of them a replacement, and two
			// copied, the package goes on to be put back.
			if (!bOverwrites || Copied == 0 || Copied == Jobs.Num())
			{
				continue;
			}
			int32 Unrestored = 0;
			for (const int32 Index : Jobs)
			{
				const FZellvaneCopyJob& Job = Plan.Jobs[Index];
				if (!Copy.CopiedJobIndices.Contains(Index))
				{
					continue;
				}
				const bool bHadFile = !Job.BackupFile.IsEmpty() && FPaths::FileExists(Job.BackupFile);
				// A replaced file is copied back from its backup, while one the import created is
				// deleted, even if read-only. Delete is told not to require the file, so one that
				// is already gone counts as undone.
				if (bHadFile ? ZellvanePaths::CopyFileChecked(Job.BackupFile, Job.DestFile) : IFileManager::Get().Delete(*Job.DestFile, false, true, true))
				{
					// Without its index in CopiedJobIndices the file is no longer listed as
					// written by CollectImportedFiles. The counts move along: two copied and one
					// failed become none copied and three failed once both are put back.
					Copy.CopiedJobIndices.Remove(Index);
					--Copy.CopiedCount;
					++Copy.FailedCount;
					Copy.CopiedBytes -= Job.SizeBytes;
				}
				else
				{
					++Unrestored;
				}
			}
			Copy.Messages.Add(Unrestored == 0
				? FString::Printf(TEXT("%s was left as it was: not every file of the package could be overwritten, so the files already overwritten were put back"), *Package.Key)
				: FString::Printf(TEXT("%s is incomplete: not every file of the package could be overwritten, and %d overwritten file(s) could not be put back (the previous files are in %s)"),
					*Package.Key, Unrestored, *Plan.BackupFolder));
		}
	}

	void SyncContentBrowserTo(const TArray<FAssetData>& Assets)
	{
		if (FContentBrowserModule* Browser = FModuleManager::GetModulePtr<FContentBrowserModule>(TEXT("ContentBrowser")))
		{
			Browser->Get().SyncBrowserToAssets(Assets, false, false, FName(), false);
		}
	}
}

// Expects the settled result, in which files that were put back no longer count as copied. An undo
// does not lower BackedUpCount, so the backup folder is still named to the user after one.
void FZellvaneManager::AddCopyNotes(const FImportPlan& Plan, const FZellvaneCopyResult& Copy)
{
	for (const FString& Message : Copy.Messages)
	{
		// Jobs that a cancel stopped before they ran carry no text; they are counted in the cancel note.
		if (!Message.IsEmpty())
		{
			AddWarning(Message);
		}
	}
	if (Copy.BackedUpCount > 0)
	{
		AddWarning(FString::Printf(TEXT("Backed up %d existing file(s) before overwriting to: %s"), Copy.BackedUpCount, *Plan.BackupFolder));
	}
	if (Plan.KeptCount > 0)
	{
		AddWarning(FString::Printf(TEXT("%d asset(s) were skipped because they already exist (safe default). To overwrite, set ImportConflictPolicy to OverwriteWithBackup in settings.json"),
			Plan.KeptCount));
	}
	if (Copy.bCancelled)
	{
		// Counts from the copy itself: the runner stops between packages, so every package it started is whole.
		AddWarning(FString::Printf(TEXT("Import was cancelled after %d of %d file(s) were copied; those files are kept, and no package was left with only some of its files copied"),
			Copy.CopiedCount, Plan.Jobs.Num()));
	}
}

// The undo comes first because the notes, the scan and the return value depend on the counts and
// indices it corrects. Returns true if at least one file stayed copied or the registry returned an
// asset, so an import that kept everything still succeeds when its assets are known.
bool FZellvaneManager::FinishImport(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, const FImportPlan& Plan, const FZellvaneCopyResult& Copy,
	TArray<FAssetData>& OutAssets, FZellvaneCopyResult* OutSettled)
{
	FZellvaneCopyResult Settled = Copy;
	UndoSplitOverwrites(Plan, Settled);
	if (OutSettled)
	{
		*OutSettled = Settled;
	}
	AddCopyNotes(Plan, Settled);
	const TArray<FString> Packages = CollectPackagesOfInterest(Entry, Plan);
	TArray<FString> Written;
	TArray<FString> Existing;
	CollectImportedFiles(Plan, Settled, Packages, Written, Existing);
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	ScanImportedFiles(Registry, Written, Existing);
	// The caller's array may already hold assets, so what was found is judged by whether it grew.
	const int32 Before = OutAssets.Num();
	GatherImportedAssets(Registry, Packages, OutAssets);
	const bool bFound = OutAssets.Num() > Before;
	if (Settled.CopiedCount >= 1 && !bFound)
	{
		AddWarning(TEXT("Files were imported, but the asset registry did not return their asset data yet; refresh the Content Browser if they are not visible."));
	}
	if (Options.bSyncContentBrowser && bFound)
	{
		SyncContentBrowserTo(OutAssets);
	}
	if (!LastWarnings.IsEmpty())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("Import of %s finished with %d note(s)"), *Entry.DisplayName, LastWarnings.Num());
	}
	return bFound || Settled.CopiedCount >= 1;
}

// Returns false in one case: a user was asked about the newer engine and did not press OK. A run
// that is not interactive, or is unattended, goes on with just the log warning, since nobody could
// answer the dialog.
bool FZellvaneManager::ConfirmNewerEngineImport(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options)
{
	if (!ZellvanePaths::IsEntryFromNewerEngine(Entry.EngineVersion))
	{
		return true;
	}
	const FString Running = ZellvanePaths::GetEngineVersionString();
	UE_LOG(LogOxtarra, Warning, TEXT("entry \"%s\" was saved with a NEWER engine (%s) than this project (%s)"), *Entry.DisplayName, *Entry.EngineVersion, *Running);
	if (!Options.bInteractive || FApp::IsUnattended())
	{
		return true;
	}
	const FText Question = FText::FromString(FString::Printf(TEXT("这个素材保存时用的引擎版本是 %s，当前工程是 %s。\n\n强行导入会出现大量红色丢失引用。仍要继续吗？"),
		*ZellvanePaths::FormatEngineVersionForDisplay(Entry.EngineVersion), *ZellvanePaths::FormatEngineVersionForDisplay(Running)));
	if (ZellvaneModalWait::Ask(EAppMsgType::OkCancel, Question) == EAppReturnType::Ok)
	{
		return true;
	}
	UE_LOG(LogOxtarra, Display, TEXT("import cancelled by user (engine %s is newer than this project %s)"), *Entry.EngineVersion, *Running);
	return false;
}

// Groups the records by package, because conflicts are settled per package. The map holds pointers
// into Entry.Files, so the entry must neither change nor go away while the map is in use.
bool FZellvaneManager::BuildImportPackageMap(const FZellvaneEntry& Entry, FZellvaneImportPackageMap& OutPackages)
{
	const FString EntryFolder = Entry.EntryFolder.IsEmpty() ? MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id) : Entry.EntryFolder;
	if (!IFileManager::Get().DirectoryExists(*EntryFolder))
	{
		ZellvaneNotify::Error(FText::FromString(FString::Printf(TEXT("Asset folder does not exist: %s"), *EntryFolder)), 12.0f);
		return false;
	}
	OutPackages.Reset();
	for (const FZellvaneFileRecord& Record : Entry.Files)
	{
		OutPackages.FindOrAdd(Record.PackageName).Add(&Record);
	}
	return true;
}

// Writes nothing into the project. The engine question comes before the resets, so an import the
// user declines leaves the previous import's warnings and copy result in place, while a missing
// entry folder fails after they are cleared.
bool FZellvaneManager::PlanImport(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, FImportPlan& OutPlan)
{
	if (!ConfirmNewerEngineImport(Entry, Options))
	{
		return false;
	}
	LastWarnings.Reset();
	LastImportCopy = FZellvaneCopyResult();
	FZellvaneImportPackageMap Packages;
	if (!BuildImportPackageMap(Entry, Packages))
	{
		return false;
	}
	BuildImportPlan(Entry, Options, Packages, OutPlan);
	return true;
}

bool FZellvaneManager::ImportEntry(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, TArray<FAssetData>& OutAssets)
{
	OutAssets.Reset();
	const double T0 = FPlatformTime::Seconds();
	FImportPlan Plan;
	if (!PlanImport(Entry, Options, Plan))
	{
		return false;
	}
	const double T1 = FPlatformTime::Seconds();
	// Until the import has finished: putting back a package it could not overwrite whole copies too.
	const TUniquePtr<FZellvaneImportJournal> Journal = FZellvaneImportJournal::Begin(Entry.DisplayName, Plan.Jobs);
	const FZellvaneCopyResult Copy = FZellvaneCopyRunner::RunSync(Plan.Jobs, FZellvaneImportJournal::BeforeCopiesOf(Journal.Get()));
	const double T2 = FPlatformTime::Seconds();
	const bool bResult = FinishImport(Entry, Options, Plan, Copy, OutAssets, &LastImportCopy);
	const double T3 = FPlatformTime::Seconds();
	// Copy is the runner's own result from before FinishImport put anything back, so its count can
	// be higher than the one in LastImportCopy.
	UE_LOG(LogOxtarra, Display, TEXT("[perf] import-to-project (sync): plan=%.1f ms copy=%.1f ms finish=%.1f ms total=%.1f ms (jobs=%d ok=%d bytes=%.1f MB)"),
		(T1 - T0) * 1000.0, (T2 - T1) * 1000.0, (T3 - T2) * 1000.0, (T3 - T0) * 1000.0, Plan.Jobs.Num(), Copy.CopiedCount, Copy.CopiedBytes / ZellvaneByteUnits::BytesPerMegabyte);
	return bResult;
}

namespace
{
	// An import the game thread does not wait for: what its end needs, and the copies' result once the pool has it.
	struct FImportCopiedOnPool
	{
		// The import holds its own entry and options, because ImportEntryThen returns before the
		// end needs them.
		FZellvaneEntry Entry;
		FZellvaneImportOptions Options;
		FZellvaneImportPlan Plan;
		TUniquePtr<FZellvaneImportJournal> Journal;
		FZellvaneCopyResult Copy;
		// Set as the pool's last step. Copy belongs to the pool thread until then; the atomic
		// store makes the finished result visible to the game thread once it reads true.
		std::atomic<bool> bCopied{false};
		FZellvaneManager::FOnImported Then;
		// Its end (the registry, the assets, the journal gone): bQuitting leaves out what is for the user in the
		// editor (the content browser, Then). Runs once, on the game thread.
		TFunction<void(bool bQuitting)> End;
	};

	using FImportCopiedOnPoolRef = TSharedRef<FImportCopiedOnPool, ESPMode::ThreadSafe>;

	// The imports whose copies the pool runs and whose end has not run yet. Game thread.
	TArray<FImportCopiedOnPoolRef>& ImportsCopyingOnPool()
	{
		static TArray<FImportCopiedOnPoolRef> Imports;
		return Imports;
	}

	// Removal from the list decides who runs the end: the ticker and the shutdown can both get
	// here, and whichever comes second finds nothing to remove and returns. Both callers hold
	// their own reference, so the import survives its removal.
	void EndImportCopiedOnPool(const FImportCopiedOnPoolRef& Import, bool bQuitting)
	{
		if (ImportsCopyingOnPool().Remove(Import) == 0)
		{
			return;
		}
		const TFunction<void(bool)> End = MoveTemp(Import->End);
		Import->End = nullptr;
		End(bQuitting);
	}
}

// Planning and its question stay on the calling thread, and only the copies go to the pool. If
// planning fails, Then is called with false before this function returns, so a caller must be
// ready for an immediate answer.
void FZellvaneManager::ImportEntryThen(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, FOnImported Then)
{
	const FImportCopiedOnPoolRef Import = MakeShared<FImportCopiedOnPool, ESPMode::ThreadSafe>();
	if (!PlanImport(Entry, Options, Import->Plan))
	{
		Then(false, TArray<FAssetData>());
		return;
	}
	Import->Entry = Entry;
	Import->Options = Options;
	Import->Then = MoveTemp(Then);
	Import->Journal = FZellvaneImportJournal::Begin(Entry.DisplayName, Import->Plan.Jobs);
	// Owned by the import itself, which outlives every call of it.
	FImportCopiedOnPool* const Own = &Import.Get();
	Import->End = [this, Own](bool bQuitting) {
		// Changed on a local copy, so that a shutdown turns off the content browser sync and
		// leaves the stored options as they were given.
		FZellvaneImportOptions EndOptions = Own->Options;
		EndOptions.bSyncContentBrowser = EndOptions.bSyncContentBrowser && !bQuitting;
		TArray<FAssetData> Assets;
		const bool bResult = FinishImport(Own->Entry, EndOptions, Own->Plan, Own->Copy, Assets, &LastImportCopy);
		Own->Journal.Reset();
		UE_LOG(LogOxtarra, Display, TEXT("[perf] import-to-project (copied on the pool): jobs=%d ok=%d bytes=%.1f MB"), Own->Plan.Jobs.Num(), Own->Copy.CopiedCount,
			Own->Copy.CopiedBytes / ZellvaneByteUnits::BytesPerMegabyte);
		const FOnImported Imported = MoveTemp(Own->Then);
		Own->Then = nullptr;
		if (!bQuitting && Imported)
		{
			Imported(bResult, Assets);
		}
	};
	// Listed before the pool gets the work, so that a shutdown at any later moment finds the
	// import and waits for it.
	ImportsCopyingOnPool().Add(Import);
	// Off the game thread, RunSync copies on the thread that calls it, after the journal is on the device.
	Async(EAsyncExecution::ThreadPool, [Import]() {
		Import->Copy = FZellvaneCopyRunner::RunSync(Import->Plan.Jobs, FZellvaneImportJournal::BeforeCopiesOf(Import->Journal.Get()));
		Import->bCopied = true;
	});
	// Polls from the game thread: returning true keeps the ticker for another frame, false removes
	// it. If the shutdown ended the import first, this call finds it gone from the list and does
	// nothing more.
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Import](float) {
		if (!Import->bCopied.load())
		{
			return true;
		}
		EndImportCopiedOnPool(Import, false);
		return false;
	}));
}

// Blocks until the copies of each listed import are done and runs its end as quitting. The list is
// emptied from the front rather than walked, because an end takes its import out of it.
void FZellvaneManager::FinishImportsCopyingOnPool()
{
	// An end may not start another import at the quit; one started by a frame's end is handled in its turn.
	while (!ImportsCopyingOnPool().IsEmpty())
	{
		// A reference of its own, not one to the list's element, which goes away as soon as the
		// end starts.
		const FImportCopiedOnPoolRef Import = ImportsCopyingOnPool()[0];
		if (!Import->bCopied.load())
		{
			UE_LOG(LogOxtarra, Display, TEXT("Shutting down: waiting for the import of \"%s\" into the project to finish its copies"), *Import->Entry.DisplayName);
			while (!Import->bCopied.load())
			{
				FPlatformProcess::Sleep(0.001f);
			}
		}
		EndImportCopiedOnPool(Import, true);
		UE_LOG(LogOxtarra, Display, TEXT("Shutting down: the import of \"%s\" into the project was finished before the editor closed"), *Import->Entry.DisplayName);
	}
}

// Prefers the assets the project already has. An entry that is in the project but whose primary
// package yields no on-disk asset is imported like an absent one. bOutImported says that an import
// was attempted; whether it succeeded is the return value's to tell.
bool FZellvaneManager::ImportEntryIfNeeded(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets, bool& bOutImported)
{
	bOutImported = false;
	OutAssets.Reset();
	if (IsEntryInProject(Entry))
	{
		const FZellvaneFileRecord* Primary = Entry.Files.FindByPredicate([&Entry](const FZellvaneFileRecord& Record)
			{ return Record.IsAssetPackageFile() && Record.PackageName.Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase); });
		if (Primary && FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(*Primary->PackageName), OutAssets, true) && !OutAssets.IsEmpty())
		{
			return true;
		}
		OutAssets.Reset();
	}
	const FZellvaneImportOptions Options = MakeImportOptionsFromSettings();
	bOutImported = true;
	return ImportEntry(Entry, Options, OutAssets);
}
