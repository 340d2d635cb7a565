/*
 * Turns the file records of a library entry into a list of copy jobs for the current project,
 * without copying anything itself. BuildImportPlan resets the plan, reserves a backup folder, then
 * passes the chosen packages one by one to PlanImportPackage. That step maps the package root to a
 * content folder on disk, filters the records, applies the conflict policy and appends the jobs.
 * Problems are reported as warnings and skip a file or a package while planning goes on with the
 * rest. The backup folder must be reserved first, because job backup paths are built from it.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	bool HasParentSegment(const FString& Path)
	{
		// Backslashes become slashes first, so one split handles both separators.
		FString Normal = Path.Replace(TEXT("\\"), TEXT("/"));
		TArray<FString> Segments;
		Normal.ParseIntoArray(Segments, TEXT("/"), true);
		for (const FString& Segment : Segments)
		{
			// Only a whole segment counts: "a/../b" is rejected, while "a..b/c" passes.
			if (Segment == TEXT(".."))
			{
				return true;
			}
		}
		return false;
	}

	// Absolute, drive-letter or ".." paths could write outside the content folder, so they are never planned.
	bool IsUnsafeRecordPath(const FString& Path)
	{
		if (Path.StartsWith(TEXT("/")) || Path.StartsWith(TEXT("\\")))
		{
			return true;
		}
		// Catches drive-letter forms such as "C:/x"; the length test keeps the index in range for
		// empty and one-character paths.
		if (Path.Len() >= 2 && Path[1] == TEXT(':'))
		{
			return true;
		}
		return HasParentSegment(Path);
	}

	// Both paths are checked because RelativePath shapes the target and backup paths while
	// FileNameInEntry shapes the source path. An empty FileNameInEntry passes and selects the
	// fallback in LibraryFileOf.
	bool IsUnsafeRecord(const FZellvaneFileRecord& Record)
	{
		return IsUnsafeRecordPath(Record.RelativePath) || IsUnsafeRecordPath(Record.FileNameInEntry);
	}

	bool IsPackageExtension(const FZellvaneFileRecord& Record)
	{
		const FString Extension = FPaths::GetExtension(Record.RelativePath);
		return Extension.Equals(TEXT("uasset"), ESearchCase::IgnoreCase) || Extension.Equals(TEXT("umap"), ESearchCase::IgnoreCase);
	}

	// An explicit FileNameInEntry wins; without one, the file is looked up by its relative path
	// under the entry's "Files" subfolder.
	FString LibraryFileOf(const FString& EntryFolder, const FZellvaneFileRecord& Record)
	{
		if (!Record.FileNameInEntry.IsEmpty())
		{
			return FPaths::Combine(EntryFolder, Record.FileNameInEntry.Replace(TEXT("/"), TEXT("\\")));
		}
		return FPaths::Combine(EntryFolder, TEXT("Files"), Record.RelativePath);
	}

	// Strips the root name from the record path, since ContentFolder already stands for that root.
	// With Root "/Game", the prefix is "Game/", so "Game/Maps/A.umap" becomes "Maps/A.umap" under
	// ContentFolder. A path without the prefix is joined unchanged.
	FString TargetOf(const FString& ContentFolder, const FString& Root, const FZellvaneFileRecord& Record)
	{
		const FString Prefix = Root.RightChop(1) + TEXT("/");
		const FString Relative = Record.RelativePath.StartsWith(Prefix, ESearchCase::IgnoreCase) ? Record.RelativePath.RightChop(Prefix.Len()) : Record.RelativePath;
		return FPaths::Combine(ContentFolder, Relative);
	}

	FString BackupStamp()
	{
		FString Stamp = ZellvanePaths::UtcNowString();
		// Windows does not allow colons in file names, and this stamp becomes a folder name.
		Stamp = Stamp.Replace(TEXT(":"), TEXT("-"), ESearchCase::IgnoreCase);
		Stamp = Stamp.Replace(TEXT("T"), TEXT("_"), ESearchCase::IgnoreCase);
		return Stamp.Replace(TEXT("Z"), TEXT(""), ESearchCase::IgnoreCase);
	}
}

// Finds the enabled plugin mounted at Root and returns its full content directory. Root comes
// without a trailing slash, which is added to match the mounted path. An empty result means no
// enabled plugin matched, and PlanImportPackage then skips the package.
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

// One backup folder per import: a stamp taken on disk or already handed out gets a numbered suffix, so two
// imports planned within one second never back up into the same folder and overwrite each other's originals.
FString FZellvaneManager::ReserveBackupFolder()
{
	const FString Base = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneBackups"), BackupStamp());
	FString Folder = Base;
	// The reserved set covers folders handed out but not yet created on disk. If the base name is
	// taken, "_2" is tried, then "_3", until a name is free.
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
		// The filter applies only when the entry names a primary package; with an empty name, the
		// option has no effect and the whole map is planned.
		if (Options.bPrimaryPackageOnly && !Entry.PrimaryPackage.IsEmpty() && !Package.Key.Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase))
		{
			continue;
		}
		PlanImportPackage(Entry, Options, Package.Key, Package.Value, EntryFolder, ProjectContent, OutPlan);
	}
}

void FZellvaneManager::PlanImportPackage(const FZellvaneEntry& Entry, const FZellvaneImportOptions& Options, const FString& PackageName,
	const TArray<const FZellvaneFileRecord*>& Records, const FString& EntryFolder, const FString& ProjectContent, FImportPlan& OutPlan)
{
	(void)Entry;
	const FString Root = ZellvanePaths::GetPackageRoot(PackageName);
	// Engine and script packages are not imported into a project, so they are left out without a
	// warning.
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
	TArray<const FZellvaneFileRecord*> Safe;
	for (const FZellvaneFileRecord* Record : Records)
	{
		if (!IsUnsafeRecord(*Record))
		{
			Safe.Add(Record);
		}
	}
	const bool bOverwrite = Options.ConflictPolicy == EZellvaneImportConflictPolicy::OverwriteWithBackup;
	// The first .uasset or .umap record stands for the whole package in the conflict check below.
	// The result points into Safe, so Safe must not change while Main is in use.
	const FZellvaneFileRecord* const* Main = Safe.FindByPredicate([](const FZellvaneFileRecord* Record) { return IsPackageExtension(*Record); });
	if (Main && FPaths::FileExists(TargetOf(ContentFolder, Root, **Main)))
	{
		if (!bOverwrite)
		{
			UE_LOG(LogOxtarra, Log, TEXT("%s already exists in this project - kept as is (safe default, nothing was overwritten)"), *PackageName);
			// KeptCount rises by one per package, however many files it holds.
			++OutPlan.KeptCount;
			return;
		}
		if (FindPackage(nullptr, *PackageName))
		{
			AddWarning(FString::Printf(TEXT("%s is currently loaded in the editor: overwriting the file on disk will not refresh the in-memory object. Restart the editor or reimport that asset."), *PackageName));
		}
	}
	// Jobs are gathered locally and reach the plan only at the end, so the early return below
	// drops the package as a whole instead of leaving half of it planned.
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
			// No old file is being replaced here, so the package's other files are still planned.
			continue;
		}
		FZellvaneCopyJob& Job = Jobs.AddDefaulted_GetRef();
		Job.SourceFile = Source;
		Job.DestFile = Target;
		// A backup path is set only when an existing file will be replaced. It keeps the full
		// RelativePath, root name included, so files with equal names in different folders stay
		// apart.
		Job.BackupFile = bOverwrite && bTargetExists ? FPaths::Combine(OutPlan.BackupFolder, Record->RelativePath) : FString();
		Job.PackageName = PackageName;
		Job.bIsPackageFile = IsPackageExtension(*Record);
		Job.SizeBytes = Record->SizeBytes;
		Job.Tag = -1;
	}
	OutPlan.Jobs.Append(Jobs);
}
