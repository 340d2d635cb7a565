/*
 * Brings a library entry into the project in one of two ways, chosen by GOxtarraUseDiskCopy. The
 * disk copy places the files straight at their recorded package paths, has the registry scan them
 * and looks up the main asset there. The other way first restores the entry at its recorded paths
 * through ImportEntry, then has the engine duplicate its packages into a folder of the entry's own
 * under /Game/Oxtarra with references adjusted, and reuses a copy that is already there. Neither
 * replaces a file the project has at a recorded path. Reasons for a failure mostly reach the user
 * through AddWarning.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneCommands.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneFeedbackContext.h"
#include "ZellvaneImportJournal.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetToolsModule.h"
#include "IAssetTools.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/FeedbackContext.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Misc/SlowTask.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

namespace
{
	// Records that could reach outside the project's content are never resolved.
	bool IsSkippedDiskRecord(const FZellvaneFileRecord& Record)
	{
		// The package name is checked as well as the paths, because DiskDestination builds the
		// target from it whenever there is one.
		return Record.RelativePath.IsEmpty() || ZellvanePaths::IsUnsafeRelativePath(Record.RelativePath)
			|| ZellvanePaths::IsUnsafeRelativePath(Record.FileNameInEntry) || ZellvanePaths::HasParentSegment(Record.PackageName);
	}

	FString DiskLibraryFile(const FString& EntryFolder, const FZellvaneFileRecord& Record)
	{
		return ZellvanePaths::ResolveRecordFileInEntry(EntryFolder, Record);
	}

	// False when the package has no content root in this project.
	bool DiskDestination(const FZellvaneFileRecord& Record, FString& OutFile)
	{
		// A record without a package is placed by its relative path. Five characters are cut, the
		// length of "Game/", so "Game/Props/notes.txt" goes to "Props/notes.txt" in the project's
		// content folder.
		if (Record.PackageName.IsEmpty())
		{
			FString Relative = Record.RelativePath;
			if (Relative.StartsWith(TEXT("Game/"), ESearchCase::IgnoreCase) || Relative.StartsWith(TEXT("Game\\"), ESearchCase::IgnoreCase))
			{
				Relative.RightChopInline(5);
			}
			OutFile = FPaths::Combine(FPaths::ProjectContentDir(), Relative);
			return true;
		}
		// The extension comes from the record, so files that share a package name but differ in
		// type get targets of their own.
		return FPackageName::TryConvertLongPackageNameToFilename(Record.PackageName, OutFile, ZellvanePaths::RecordFileExtension(Record));
	}

	// The package of the entry's main asset: its primary package, else that of its first package file.
	FString DiskLookupPackage(const FZellvaneEntry& Entry)
	{
		if (!Entry.PrimaryPackage.IsEmpty())
		{
			return Entry.PrimaryPackage;
		}
		const FZellvaneFileRecord* First = Entry.Files.FindByPredicate([](const FZellvaneFileRecord& Record) { return Record.IsAssetPackageFile(); });
		return First ? First->PackageName : FString();
	}

	// The folder in which FinishDiskCopy looks for the main asset. The disk copy keeps recorded
	// paths, so "/Game/Props/Chair" gives "/Game/Props"; only an entry with no package to go by
	// falls back to the Oxtarra folder.
	FString DiskLookupFolder(const FZellvaneEntry& Entry)
	{
		const FString Package = DiskLookupPackage(Entry);
		if (Package.IsEmpty())
		{
			return TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(Entry.DisplayName, Entry.Id);
		}
		return FPackageName::GetLongPackagePath(Package);
	}

	// A main asset that lies in another mount point's content (the engine's) is never this import's to place, and
	// what is found there is not what it placed.
	bool IsMainAssetOutsideProject(const FZellvaneEntry& Entry)
	{
		const FString Package = DiskLookupPackage(Entry);
		FString File;
		// A package that maps to no file here does not count as outside. The copy then goes on,
		// and ResolveDiskRecord skips its records one by one with a log line.
		return !Package.IsEmpty() && !ZellvanePaths::HasParentSegment(Package)
			&& FPackageName::TryConvertLongPackageNameToFilename(Package, File, FPackageName::GetAssetPackageExtension()) && !ZellvaneSubsystem::IsInProjectFolder(File);
	}

	// The per-record pass of the disk copy: what is in place, what is kept and what must be copied.
	struct FDiskCopyPass
	{
		TArray<FZellvaneCopyJob> Jobs;
		// Package files for the registry to scan: those found in place or kept, and later those
		// the copy brought.
		TArray<FString> ScanList;
		// Packages whose files would land outside the project (the engine's content, another mount point).
		TArray<FString> Refused;
		int32 InPlace = 0;
		int32 Kept = 0;
	};

	// Sorts one record into the pass: refused, to be copied, in place or kept. Nothing is copied
	// yet, though the destination's folder is created here. A missing source or a package without
	// a content root is logged and counted nowhere.
	void ResolveDiskRecord(const FString& EntryFolder, const FZellvaneFileRecord& Record, FDiskCopyPass& Pass)
	{
		const FString Source = DiskLibraryFile(EntryFolder, Record);
		if (!FPaths::FileExists(Source))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[diskcopy] source file missing, skipped: %s"), *Source);
			return;
		}
		FString Dest;
		if (!DiskDestination(Record, Dest))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[diskcopy] %s has no content root in this project, skipped (enable the plugin that provides it)"), *Record.PackageName);
			return;
		}
		if (!ZellvaneSubsystem::IsInProjectFolder(Dest))
		{
			Pass.Refused.AddUnique(Record.PackageName);
			return;
		}
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Dest), true);
		const int64 SourceSize = IFileManager::Get().FileSize(*Source);
		const int64 DestSize = IFileManager::Get().FileSize(*Dest);
		// FileSize gives -1 for a file that does not exist, so a job is made only where nothing
		// would be replaced, and it needs no backup.
		if (DestSize < 0)
		{
			FZellvaneCopyJob& Job = Pass.Jobs.AddDefaulted_GetRef();
			Job.SourceFile = Source;
			Job.DestFile = Dest;
			Job.PackageName = Record.PackageName;
			Job.bIsPackageFile = Record.IsAssetPackageFile();
			Job.SizeBytes = Record.SizeBytes;
			Job.Tag = -1;
			return;
		}
		// Only sizes are compared, not contents: 2048 bytes on both sides counts as in place, 2048
		// against 4096 as the project's own file. Neither is touched, and the two differ just in
		// the counter and the log line.
		if (SourceSize >= 0 && SourceSize == DestSize)
		{
			UE_LOG(LogOxtarra, Verbose, TEXT("[diskcopy] already in place (size matches), skip copy: %s"), *Dest);
			++Pass.InPlace;
		}
		else
		{
			UE_LOG(LogOxtarra, Display, TEXT("[diskcopy] kept the project's own file (content differs, not overwritten): %s"), *Dest);
			++Pass.Kept;
		}
		// Files that were not copied are scanned too, since the registry may not know them yet and
		// the main asset may be among them.
		if (Record.IsAssetPackageFile())
		{
			Pass.ScanList.AddUnique(Dest);
		}
	}

	// Copies the jobs and counts what arrived; a file the copy could not replace but that already matches counts too.
	int32 RunDiskCopyJobs(const FZellvaneEntry& Entry, FDiskCopyPass& Pass, FZellvaneCopyResult& OutCopy)
	{
		if (Pass.Jobs.IsEmpty())
		{
			return 0;
		}
		// Lives until this function returns, so the journal stays on disk while the batch runs and
		// its results are counted.
		const TUniquePtr<FZellvaneImportJournal> Journal = FZellvaneImportJournal::Begin(Entry.DisplayName, Pass.Jobs);
		OutCopy = FZellvaneCopyRunner::RunSync(Pass.Jobs, FZellvaneImportJournal::BeforeCopiesOf(Journal.Get()));
		int32 Placed = 0;
		for (int32 Index = 0; Index < Pass.Jobs.Num(); ++Index)
		{
			const FZellvaneCopyJob& Job = Pass.Jobs[Index];
			const int64 SourceSize = IFileManager::Get().FileSize(*Job.SourceFile);
			const int64 DestSize = IFileManager::Get().FileSize(*Job.DestFile);
			const bool bCopied = OutCopy.CopiedJobIndices.Contains(Index);
			// A job fails only if it was not copied and the sizes also differ or the target is
			// absent. A missing target has size -1, and the test for zero or more keeps it from
			// matching a source that is missing as well.
			if (!bCopied && !(DestSize >= 0 && DestSize == SourceSize))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[diskcopy] failed to copy: %s -> %s (src=%lld dst=%lld)"), *Job.SourceFile, *Job.DestFile, SourceSize, DestSize);
				continue;
			}
			if (!bCopied)
			{
				UE_LOG(LogOxtarra, Display, TEXT("[diskcopy] kept existing file (locked, cannot overwrite; size matches): %s"), *Job.DestFile);
			}
			++Placed;
			if (Job.bIsPackageFile)
			{
				Pass.ScanList.AddUnique(Job.DestFile);
			}
		}
		return Placed;
	}
}

namespace
{
	// The name the copy folder is made from. The current and the legacy folder both use it, so
	// changing it would keep earlier copies from being found.
	FString ProjectCopyName(const FZellvaneEntry& Entry)
	{
		if (!Entry.DisplayName.IsEmpty())
		{
			return Entry.DisplayName;
		}
		return Entry.PrimaryClass.IsEmpty() ? FString(TEXT("Asset")) : Entry.PrimaryClass;
	}

	// Where each package of the entry goes inside the copy folder; an older "/Game/Zellvane/<name>/" copy lands
	// at the same relative place as the package it was made from.
	TMap<FString, FString> BuildPlacementMap(const FZellvaneEntry& Entry, const FString& CopyFolder)
	{
		TMap<FString, FString> Map;
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			if (!Record.IsAssetPackageFile())
			{
				continue;
			}
			// Packages outside /Game keep only their short name: "/Foliage/Trees/Oak" becomes
			// "Oak" directly in the copy folder.
			FString Relative = FPackageName::GetShortName(Record.PackageName);
			if (Record.PackageName.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase))
			{
				Relative = Record.PackageName.RightChop(6);
				int32 Slash = INDEX_NONE;
				// Cuts "Zellvane/<name>/" from the front, repeatedly in case a copy was made of a
				// copy. In "Zellvane/Chair_01/Props/Chair" the search starts at 9, just past the
				// first slash, and finds the next one at 17; cutting 18 characters leaves
				// "Props/Chair". With no second slash the path stays as it is.
				while (Relative.StartsWith(TEXT("Zellvane/"), ESearchCase::IgnoreCase) && (Slash = Relative.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 9)) != INDEX_NONE)
				{
					Relative.RightChopInline(Slash + 1);
				}
			}
			Map.Add(Record.PackageName, FString::Printf(TEXT("%s/%s"), *CopyFolder, *Relative));
		}
		return Map;
	}

	// True for an empty map as well, which PlaceEntryCopy has turned away before it asks.
	bool AllDestinationsExist(const TMap<FString, FString>& Map)
	{
		for (const TPair<FString, FString>& Pair : Map)
		{
			FString File;
			if (!FPackageName::TryConvertLongPackageNameToFilename(Pair.Value, File, FPackageName::GetAssetPackageExtension()) || !FPaths::FileExists(File))
			{
				return false;
			}
		}
		return true;
	}

	// The engine's copy reports through slow tasks; our feedback context shows them as notifications.
	bool RunEngineCopy(const TMap<FString, FString>& Map)
	{
		for (const TPair<FString, FString>& Pair : Map)
		{
			FString File;
			if (FPackageName::TryConvertLongPackageNameToFilename(Pair.Value, File, FPackageName::GetAssetPackageExtension()))
			{
				IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
			}
		}
		FZellvaneFeedbackContext Feedback;
		FFeedbackContext* Previous = GWarn;
		// Feedback is a local object, so the previous context must be back in GWarn before this
		// function returns, or the global would point at a dead one.
		GWarn = &Feedback;
		FDuplicatedObjects Duplicated;
		const bool bCopied = FAssetToolsModule::GetModule().AdvancedCopyPackages(Map, true, true, &Duplicated, EMessageSeverity::Info);
		GWarn = Previous;
		return bCopied;
	}
}

// Looks for an existing copy in the current folder, then in the legacy one, before any file is
// written. Only then are the files restored at their recorded paths and duplicated from there,
// with a chance to cancel before either step.
bool FZellvaneManager::CopyEntryIntoProjectFolder(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets, bool bShowProgressDialog)
{
	bLastProjectCopyRefused = false;
	if (GOxtarraUseDiskCopy != 0)
	{
		return CopyEntryIntoProjectFolderByDisk(Entry, OutAssets);
	}
	OutAssets.Reset();
	FSlowTask Task(4.0f, LOCTEXT("ImportEntryTitle", "正在把素材导入到当前工程"));
	// A slow task that is not initialised reports nothing and never hears the user's cancel.
	Task.Initialize();
	if (bShowProgressDialog)
	{
		Task.MakeDialogDelayed(0.2f, true, true);
	}
	const FString CopyFolder = TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(ProjectCopyName(Entry), Entry.Id);
	if (ZellvaneSubsystem::FindPrimaryAssetInFolder(Entry, CopyFolder, OutAssets, false))
	{
		UE_LOG(LogOxtarra, Verbose, TEXT("\"%s\" already exists under %s - reusing it"), *Entry.DisplayName, *CopyFolder);
		return true;
	}
	const FString LegacyFolder = TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderNameLegacy(ProjectCopyName(Entry));
	if (ZellvaneSubsystem::FindPrimaryAssetInFolder(Entry, LegacyFolder, OutAssets, false))
	{
		UE_LOG(LogOxtarra, Log, TEXT("\"%s\" already exists under the legacy project folder (%s) - reusing it, no second copy"), *Entry.DisplayName, *OutAssets[0].PackageName.ToString());
		return true;
	}
	Task.EnterProgressFrame(1.0f, FText::Format(LOCTEXT("ImportStepCopyFmt", "正在把 \"{0}\" 复制进工程（大素材可能要等一会儿）"), FText::FromString(Entry.DisplayName)));
	if (Task.ShouldCancel())
	{
		AddWarning(TEXT("import cancelled by the user"));
		return false;
	}
	if (!RestoreEntryAtRecordedPaths(Entry))
	{
		return false;
	}
	Task.EnterProgressFrame(1.0f, LOCTEXT("ImportStepPlace", "正在把素材放到 Content/Oxtarra 下（改写引用中 —— 请不要关闭编辑器）"));
	// A cancel here leaves the files just restored at their recorded paths, and the next attempt
	// can start from them.
	if (Task.ShouldCancel())
	{
		AddWarning(TEXT("import cancelled by the user (the asset was copied but not placed)"));
		return false;
	}
	return PlaceEntryCopy(Entry, CopyFolder, OutAssets);
}

// Makes sure the packages the engine copy reads are in the project. The Skip policy keeps files
// already there from being overwritten. ImportEntry's result is not used; the second
// IsEntryInProject check decides.
bool FZellvaneManager::RestoreEntryAtRecordedPaths(const FZellvaneEntry& Entry)
{
	if (!IsEntryInProject(Entry))
	{
		FZellvaneImportOptions Options;
		Options.bInteractive = true;
		Options.ConflictPolicy = EZellvaneImportConflictPolicy::Skip;
		TArray<FAssetData> Imported;
		ImportEntry(Entry, Options, Imported);
		InvalidateAvailabilityCache();
	}
	else
	{
		UE_LOG(LogOxtarra, Log, TEXT("\"%s\" is already in this project - skipping the file copy step"), *Entry.DisplayName);
	}
	if (!IsEntryInProject(Entry))
	{
		AddWarning(TEXT("the entry could not be copied into this project, so it cannot be placed under Content/Oxtarra/<name> either"));
		return false;
	}
	return true;
}

bool FZellvaneManager::PlaceEntryCopy(const FZellvaneEntry& Entry, const FString& CopyFolder, TArray<FAssetData>& OutAssets)
{
	const TMap<FString, FString> Map = BuildPlacementMap(Entry, CopyFolder);
	if (Map.IsEmpty())
	{
		AddWarning(TEXT("the entry has no asset package files"));
		return false;
	}
	UE_LOG(LogOxtarra, Log, TEXT("Copying \"%s\" into %s (engine copy with reference fixup) ..."), *Entry.DisplayName, *CopyFolder);
	// Both tests are needed: the main asset alone could be found in a folder that lacks some of
	// the other packages, and such a copy is made again.
	if (AllDestinationsExist(Map) && ZellvaneSubsystem::FindPrimaryAssetInFolder(Entry, CopyFolder, OutAssets, false))
	{
		UE_LOG(LogOxtarra, Log, TEXT("\"%s\" is already in this project as %s - skipping the copy"), *Entry.DisplayName, *OutAssets[0].PackageName.ToString());
		return true;
	}
	if (!RunEngineCopy(Map))
	{
		AddWarning(FString::Printf(TEXT("the engine copy into %s failed (see LogAssetTools)"), *CopyFolder));
		return false;
	}
	// The engine's success is not enough, as the caller needs the asset itself; the log line below
	// relies on OutAssets having a first element.
	if (!ZellvaneSubsystem::FindPrimaryAssetInFolder(Entry, CopyFolder, OutAssets, false))
	{
		AddWarning(FString::Printf(TEXT("copy finished but the copied asset was not found under %s"), *CopyFolder));
		return false;
	}
	UE_LOG(LogOxtarra, Log, TEXT("Copied \"%s\" -> %s"), *Entry.DisplayName, *OutAssets[0].PackageName.ToString());
	if (IsEntryInProject(Entry))
	{
		ZellvaneNotify::Info(FText::Format(LOCTEXT("ImportLeftOriginalsFmt", "已导入。工程里还留着原始路径的副本 —— 运行 Oxtarra.RemoveOriginalImports 可以列出并清理它们。（条目：{0}）"),
			FText::FromString(Entry.DisplayName)), 5.0f);
	}
	return true;
}

// Works in two passes: the records are all resolved first, then the jobs run as one batch under
// one journal. An entry whose main asset belongs to another mount point is refused before any file
// is touched, and bLastProjectCopyRefused tells the caller so.
bool FZellvaneManager::CopyEntryIntoProjectFolderByDisk(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets)
{
	OutAssets.Reset();
	bLastProjectCopyRefused = false;
	const FString EntryFolder = Entry.EntryFolder.IsEmpty() ? MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id) : Entry.EntryFolder;
	if (!IFileManager::Get().DirectoryExists(*EntryFolder))
	{
		ZellvaneNotify::Error(FText::FromString(FString::Printf(TEXT("Asset folder does not exist: %s"), *EntryFolder)), 12.0f);
		return false;
	}
	const FString LookupFolder = DiskLookupFolder(Entry);
	if (IsMainAssetOutsideProject(Entry))
	{
		bLastProjectCopyRefused = true;
		const FString Message = FString::Printf(TEXT("Refused \"%s\": its main asset %s is not this project's content (%s is another mount point), so nothing of the entry was copied"),
			*Entry.DisplayName, *DiskLookupPackage(Entry), *ZellvanePaths::GetPackageRoot(DiskLookupPackage(Entry)));
		UE_LOG(LogOxtarra, Error, TEXT("[diskcopy] %s"), *Message);
		AddWarning(Message);
		return false;
	}
	const double Start = FPlatformTime::Seconds();
	FDiskCopyPass Pass;
	for (const FZellvaneFileRecord& Record : Entry.Files)
	{
		if (!IsSkippedDiskRecord(Record))
		{
			ResolveDiskRecord(EntryFolder, Record, Pass);
		}
	}
	for (const FString& Package : Pass.Refused)
	{
		const FString Message = FString::Printf(TEXT("Refused %s: an import writes only into this project's own content, and %s is another mount point"),
			*Package, *ZellvanePaths::GetPackageRoot(Package));
		UE_LOG(LogOxtarra, Error, TEXT("[diskcopy] %s"), *Message);
		AddWarning(Message);
	}
	const double Resolved = FPlatformTime::Seconds();
	FZellvaneCopyResult Copy;
	const int32 Copied = RunDiskCopyJobs(Entry, Pass, Copy);
	const double CopyDone = FPlatformTime::Seconds();
	// Files already there count as placed: two in place, one kept and three copied make six. An
	// entry that is fully present thus succeeds without a copy, and only zero is a failure.
	const int32 Placed = Pass.InPlace + Pass.Kept + Copied;
	UE_LOG(LogOxtarra, Display, TEXT("[diskcopy] placed %d file(s) in %s (recorded package paths; copied=%d, already-in-place=%d, kept-project-file=%d, jobs=%d, copy=%.1f ms)"),
		Placed, *ZellvaneSubsystem::GetProjectContentDirFull(), Copied, Pass.InPlace, Pass.Kept, Pass.Jobs.Num(), (CopyDone - Resolved) * 1000.0);
	if (Placed == 0)
	{
		AddWarning(TEXT("nothing could be copied from the library entry"));
		return false;
	}
	return FinishDiskCopy(Entry, LookupFolder, Pass.ScanList, Copy, Pass.Jobs.Num(), Start, Resolved, CopyDone, OutAssets);
}

// Scans, waits for the registry and only then looks for the main asset, which might not be known
// before. The scan is forced so that files the registry has seen earlier are read again. The times
// passed in serve the log line alone.
bool FZellvaneManager::FinishDiskCopy(const FZellvaneEntry& Entry, const FString& LookupFolder, const TArray<FString>& ScanList, const FZellvaneCopyResult& Copy,
	int32 JobCount, double Start, double Resolved, double CopyDone, TArray<FAssetData>& OutAssets)
{
	const double Fallback = FPlatformTime::Seconds();
	if (!ScanList.IsEmpty())
	{
		IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
		Registry.ScanFilesSynchronous(ScanList, true);
		Registry.WaitForCompletion();
	}
	const double Scanned = FPlatformTime::Seconds();
	if (!ZellvaneSubsystem::FindPrimaryAssetInFolder(Entry, LookupFolder, OutAssets, true))
	{
		AddWarning(FString::Printf(TEXT("files were copied but no asset was found under %s"), *LookupFolder));
		return false;
	}
	const double Found = FPlatformTime::Seconds();
	UE_LOG(LogOxtarra, Display, TEXT("[perf] import-to-project (diskcopy): resolve=%.1f copy=%.1f fallback=%.1f scan=%.1f find=%.1f total=%.1f ms (records=%d jobs=%d ok=%d bytes=%.1f MB)"),
		(Resolved - Start) * 1000.0, (CopyDone - Resolved) * 1000.0, (Fallback - CopyDone) * 1000.0, (Scanned - Fallback) * 1000.0, (Found - Scanned) * 1000.0,
		(Found - Start) * 1000.0, Entry.Files.Num(), JobCount, Copy.CopiedCount, Copy.CopiedBytes / ZellvaneByteUnits::BytesPerMegabyte);
	UE_LOG(LogOxtarra, Display, TEXT("[diskcopy] ok: %s -> %s (%d asset(s))"), *Entry.DisplayName, *LookupFolder, OutAssets.Num());
	return true;
}

#undef LOCTEXT_NAMESPACE
