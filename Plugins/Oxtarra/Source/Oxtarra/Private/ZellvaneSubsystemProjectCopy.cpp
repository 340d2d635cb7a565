/*
 * Places a library entry's files into the project at their recorded package paths and reports the
 * assets found there. Each accepted record is resolved to a source and a destination, giving
 * either a copy job or a count of a file already present. The jobs then run as one batch, and the
 * package files are scanned into the asset registry before the primary asset is looked up. One
 * FDiskCopyPass carries the jobs, the counts and the scan list through these steps. A destination
 * that exists when its record is resolved gets no copy job.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneCommands.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"

namespace
{
	// Compares whole segments after turning "\" into "/", so "Props/../../X" is caught while a
	// name such as "Chair..old" is not.
	bool HasParentSegment(const FString& Path)
	{
		TArray<FString> Segments;
		Path.Replace(TEXT("\\"), TEXT("/")).ParseIntoArray(Segments, TEXT("/"), true);
		return Segments.Contains(TEXT(".."));
	}

	// An empty path passes this test, so a caller that needs a path has to check for emptiness
	// itself.
	bool IsUnsafePath(const FString& Path)
	{
		return Path.StartsWith(TEXT("/")) || Path.StartsWith(TEXT("\\")) || (Path.Len() >= 2 && Path[1] == TEXT(':')) || HasParentSegment(Path);
	}

	// Records that could reach outside the project's content are never resolved.
	bool IsSkippedDiskRecord(const FZellvaneFileRecord& Record)
	{
		// PackageName is tested only for ".." because a long package name rightly starts with "/",
		// which IsUnsafePath would reject. An empty FileNameInEntry passes: it marks the older
		// layout handled by DiskLibraryFile.
		return Record.RelativePath.IsEmpty() || IsUnsafePath(Record.RelativePath) || IsUnsafePath(Record.FileNameInEntry) || HasParentSegment(Record.PackageName);
	}

	FString DiskLibraryFile(const FString& EntryFolder, const FZellvaneFileRecord& Record)
	{
		if (!Record.FileNameInEntry.IsEmpty())
		{
			return FPaths::Combine(EntryFolder, Record.FileNameInEntry.Replace(TEXT("/"), TEXT("\\")));
		}
		return FPaths::Combine(EntryFolder, TEXT("Files"), Record.RelativePath);
	}

	// False when the package has no content root in this project.
	bool DiskDestination(const FZellvaneFileRecord& Record, FString& OutFile)
	{
		if (Record.PackageName.IsEmpty())
		{
			// Without a package name there is no mount point to ask, so the file goes below the
			// Content folder: "Game/Props/a.txt" loses its first 5 characters and lands at
			// "Props/a.txt" there. A path without that prefix is joined whole.
			FString Relative = Record.RelativePath;
			if (Relative.StartsWith(TEXT("Game/"), ESearchCase::IgnoreCase) || Relative.StartsWith(TEXT("Game\\"), ESearchCase::IgnoreCase))
			{
				Relative.RightChopInline(5);
			}
			OutFile = FPaths::Combine(FPaths::ProjectContentDir(), Relative);
			return true;
		}
		const FString Leaf = FPaths::GetCleanFilename(Record.RelativePath);
		const FString Short = FPackageName::GetShortName(Record.PackageName);
		// Takes what follows the package's short name, which keeps compound extensions:
		// "SM_Chair.m.ubulk" less the 8 characters of "SM_Chair" gives ".m.ubulk", where
		// GetExtension would give "ubulk". Only the lengths are compared, so the leaf is assumed
		// to begin with the short name.
		const FString Extension = !Short.IsEmpty() && Short.Len() < Leaf.Len() ? Leaf.RightChop(Short.Len()) : FPackageName::GetAssetPackageExtension();
		return FPackageName::TryConvertLongPackageNameToFilename(Record.PackageName, OutFile, Extension);
	}

	// Picks the content folder searched after the copy: the primary package's folder, else that of
	// the first asset package record, else a folder built from the entry's name and id.
	// "/Game/Props/Chair/SM_Chair" gives "/Game/Props/Chair".
	FString DiskLookupFolder(const FZellvaneEntry& Entry)
	{
		FString Package = Entry.PrimaryPackage;
		if (Package.IsEmpty())
		{
			const FZellvaneFileRecord* First = Entry.Files.FindByPredicate([](const FZellvaneFileRecord& Record) { return Record.IsAssetPackageFile(); });
			Package = First ? First->PackageName : FString();
		}
		if (Package.IsEmpty())
		{
			return TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(Entry.DisplayName, Entry.Id);
		}
		return FPackageName::GetLongPackagePath(Package);
	}

	// The per-record pass of the disk copy: what is in place, what is kept and what must be copied.
	struct FDiskCopyPass
	{
		TArray<FZellvaneCopyJob> Jobs;
		// Full set of package files the registry has to read, whether copied now or already
		// present; companion files such as ".uexp" are left out.
		TArray<FString> ScanList;
		int32 InPlace = 0;
		int32 Kept = 0;
	};

	// Sorts one record into the pass. A missing source or an unmapped package is logged and
	// dropped without failing the entry, so the caller judges success by the totals.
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
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Dest), true);
		const int64 SourceSize = IFileManager::Get().FileSize(*Source);
		const int64 DestSize = IFileManager::Get().FileSize(*Dest);
		// FileSize answers -1 for a file that does not exist, so a negative size means the
		// destination is free and a job is queued. An empty file has size 0 and counts as present.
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
		// Size alone decides between in place and kept; the contents are not read. Neither branch
		// writes to the destination.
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
		// Files that were already there are scanned too, since the lookup in FinishDiskCopy
		// depends on the registry knowing them.
		if (Record.IsAssetPackageFile())
		{
			Pass.ScanList.AddUnique(Dest);
		}
	}

	// Copies the jobs and counts what arrived; a file the copy could not replace but that already matches counts too.
	int32 RunDiskCopyJobs(FDiskCopyPass& Pass, FZellvaneCopyResult& OutCopy)
	{
		if (Pass.Jobs.IsEmpty())
		{
			return 0;
		}
		OutCopy = FZellvaneCopyRunner::RunSync(Pass.Jobs);
		int32 Placed = 0;
		// CopiedJobIndices refers to positions in Pass.Jobs, so the array must keep its order
		// between RunSync and this loop.
		for (int32 Index = 0; Index < Pass.Jobs.Num(); ++Index)
		{
			const FZellvaneCopyJob& Job = Pass.Jobs[Index];
			const int64 SourceSize = IFileManager::Get().FileSize(*Job.SourceFile);
			const int64 DestSize = IFileManager::Get().FileSize(*Job.DestFile);
			const bool bCopied = OutCopy.CopiedJobIndices.Contains(Index);
			// The DestSize >= 0 test matters when both files are gone: -1 would equal -1 and a
			// missing file would count as placed.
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

bool FZellvaneManager::CopyEntryIntoProjectFolder(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets, bool bShowProgressDialog)
{
	if (GOxtarraUseDiskCopy != 0)
	{
		return CopyEntryIntoProjectFolderByDisk(Entry, OutAssets);
	}
	(void)bShowProgressDialog;
	OutAssets.Reset();
	UE_LOG(LogOxtarra, Warning, TEXT("the engine copy into the project (Oxtarra.UseDiskCopy 0) is not available in this build: \"%s\" was not copied"), *Entry.DisplayName);
	return false;
}

// Succeeds only if at least one file is in place and the lookup then finds an asset. Single failed
// files do not stop the import, and files already copied stay in the project when a later step
// fails.
bool FZellvaneManager::CopyEntryIntoProjectFolderByDisk(const FZellvaneEntry& Entry, TArray<FAssetData>& OutAssets)
{
	OutAssets.Reset();
	const FString EntryFolder = Entry.EntryFolder.IsEmpty() ? MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id) : Entry.EntryFolder;
	if (!IFileManager::Get().DirectoryExists(*EntryFolder))
	{
		ZellvaneNotify::Error(FText::FromString(FString::Printf(TEXT("Asset folder does not exist: %s"), *EntryFolder)), 12.0f);
		return false;
	}
	const FString LookupFolder = DiskLookupFolder(Entry);
	const double Start = FPlatformTime::Seconds();
	FDiskCopyPass Pass;
	for (const FZellvaneFileRecord& Record : Entry.Files)
	{
		// Refused records are passed over without a log line and enter none of the counts.
		if (!IsSkippedDiskRecord(Record))
		{
			ResolveDiskRecord(EntryFolder, Record, Pass);
		}
	}
	const double Resolved = FPlatformTime::Seconds();
	FZellvaneCopyResult Copy;
	const int32 Copied = RunDiskCopyJobs(Pass, Copy);
	const double CopyDone = FPlatformTime::Seconds();
	// Files already present count as placed, so importing an entry again with nothing left to copy
	// still reaches the lookup. With 3 in place, 1 kept and 2 of 3 jobs copied, Placed is 6
	// although the log shows jobs=3.
	const int32 Placed = Pass.InPlace + Pass.Kept + Copied;
	UE_LOG(LogOxtarra, Display, TEXT("[diskcopy] copied %d file(s) into %s (recorded package paths; already-in-place=%d, kept-project-file=%d, jobs=%d, copy=%.1f ms)"),
		Placed, *ZellvaneSubsystem::GetProjectContentDirFull(), Pass.InPlace, Pass.Kept, Pass.Jobs.Num(), (CopyDone - Resolved) * 1000.0);
	if (Placed == 0)
	{
		AddWarning(TEXT("nothing could be copied from the library entry"));
		return false;
	}
	return FinishDiskCopy(Entry, LookupFolder, Pass.ScanList, Copy, Pass.Jobs.Num(), Start, Resolved, CopyDone, OutAssets);
}

bool FZellvaneManager::FinishDiskCopy(const FZellvaneEntry& Entry, const FString& LookupFolder, const TArray<FString>& ScanList, const FZellvaneCopyResult& Copy,
	int32 JobCount, double Start, double Resolved, double CopyDone, TArray<FAssetData>& OutAssets)
{
	const double Fallback = FPlatformTime::Seconds();
	if (!ScanList.IsEmpty())
	{
		IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
		// The scan has to finish before the lookup below, because files written straight to disk
		// may not be known to the registry yet. Passing true forces a rescan of files it has
		// already seen.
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
	// The ok and bytes figures come from the copy runner's result, so they leave out files that
	// were already in place or were accepted by matching size. They keep their defaults when there
	// were no jobs.
	UE_LOG(LogOxtarra, Display, TEXT("[perf] import-to-project (diskcopy): resolve=%.1f copy=%.1f fallback=%.1f scan=%.1f find=%.1f total=%.1f ms (records=%d jobs=%d ok=%d bytes=%.1f MB)"),
		(Resolved - Start) * 1000.0, (CopyDone - Resolved) * 1000.0, (Fallback - CopyDone) * 1000.0, (Scanned - Fallback) * 1000.0, (Found - Scanned) * 1000.0,
		(Found - Start) * 1000.0, Entry.Files.Num(), JobCount, Copy.CopiedCount, Copy.CopiedBytes / 1048576.0);
	UE_LOG(LogOxtarra, Display, TEXT("[diskcopy] ok: %s -> %s (%d asset(s))"), *Entry.DisplayName, *LookupFolder, OutAssets.Num());
	return true;
}
