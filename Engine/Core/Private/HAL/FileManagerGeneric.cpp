/*
 * Implements the process-wide file manager as a layer over the current platform file. Simple
 * queries and directory walks are forwarded unchanged, while opening, copying, moving, deleting
 * and searching add their own rules about existing targets, read-only flags, missing folders and
 * logging. Opened files are handed out as buffered archives that take over the platform handle.
 * Copy runs either in one platform call or, when a progress object is given, in chunks that can be
 * cancelled. The manager keeps no state of its own between calls.
 */
#include "HAL/FileManagerGeneric.h"

#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"

#include <algorithm>

DEFINE_LOG_CATEGORY(LogFileManager)

namespace
{
	// Looked up on every call instead of being cached, so a change of the active platform file
	// takes effect from the next operation on.
	IPlatformFile& LowLevel()
	{
		return FPlatformFileManager::Get().GetPlatformFile();
	}

	// Both paths are made absolute before the comparison, so a relative and a full spelling of one
	// path count as the same file.
	bool SameFile(const TCHAR* A, const TCHAR* B)
	{
		return FPaths::ConvertRelativePathToFull(FString(A)).Equals(FPaths::ConvertRelativePathToFull(FString(B)));
	}

	// "*.*" means every name, with or without a dot, as on the engine's main platform.
	FString CleanWildcard(const FString& Wildcard)
	{
		return (Wildcard.IsEmpty() || Wildcard == TEXT("*.*")) ? FString(TEXT("*")) : Wildcard;
	}

	uint32 CopyWithProgress(const TCHAR* Dest, const TCHAR* Src, FCopyProgress& Progress);

	class FFileManagerGeneric final : public IFileManager
	{
	public:
		FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags) override;
		FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags) override;
		bool Delete(const TCHAR* Filename, bool RequireExists, bool EvenReadOnly, bool Quiet) override;
		uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes, FCopyProgress* Progress,
			EFileRead ReadFlags, EFileWrite WriteFlags) override;
		bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes, bool bDoNotRetryOrError) override;
		bool FileExists(const TCHAR* Filename) override { return LowLevel().FileExists(Filename); }
		bool DirectoryExists(const TCHAR* InDirectory) override { return LowLevel().DirectoryExists(InDirectory); }
		bool MakeDirectory(const TCHAR* Path, bool Tree) override
		{
			return Tree ? LowLevel().CreateDirectoryTree(Path) : LowLevel().CreateDirectory(Path);
		}
		bool DeleteDirectory(const TCHAR* Path, bool RequireExists, bool Tree) override;
		FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override { return LowLevel().GetStatData(FilenameOrDirectory); }
		void FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories) override;
		void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension) override;
		void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files,
			bool Directories, bool bClearFileNames) override;

		bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override { return LowLevel().IterateDirectory(Directory, Visitor); }
		bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor) override { return LowLevel().IterateDirectory(Directory, Visitor); }
		bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override { return LowLevel().IterateDirectoryRecursively(Directory, Visitor); }
		bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor) override { return LowLevel().IterateDirectoryRecursively(Directory, Visitor); }
		bool IterateDirectoryStat(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor) override { return LowLevel().IterateDirectoryStat(Directory, Visitor); }
		bool IterateDirectoryStat(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitorFunc Visitor) override { return LowLevel().IterateDirectoryStat(Directory, Visitor); }
		bool IterateDirectoryStatRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor) override { return LowLevel().IterateDirectoryStatRecursively(Directory, Visitor); }
		bool IterateDirectoryStatRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitorFunc Visitor) override { return LowLevel().IterateDirectoryStatRecursively(Directory, Visitor); }

		double GetFileAgeSeconds(const TCHAR* Filename) override;
		FDateTime GetTimeStamp(const TCHAR* Path) override { return LowLevel().GetTimeStamp(Path); }
		bool SetTimeStamp(const TCHAR* Path, FDateTime TimeStamp) override;
		FDateTime GetAccessTimeStamp(const TCHAR* Filename) override { return LowLevel().GetAccessTimeStamp(Filename); }
		bool IsReadOnly(const TCHAR* Filename) override { return LowLevel().IsReadOnly(Filename); }
		int64 FileSize(const TCHAR* Filename) override { return LowLevel().FileSize(Filename); }
		FString GetFilenameOnDisk(const TCHAR* Filename) override { return LowLevel().GetFilenameOnDisk(Filename); }
		FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename) override { return LowLevel().ConvertToAbsolutePathForExternalAppForRead(Filename); }
		FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename) override { return LowLevel().ConvertToAbsolutePathForExternalAppForWrite(Filename); }

	private:
		void FindFilesRecursiveInternal(TArray<FString>& FileNames, const FString& StartDirectory, const FString& Wildcard, bool Files, bool Directories);
	};

	// Copies in chunks of at most 1 MiB and polls Progress after each one with the fraction done.
	// A 2.5 MiB file is copied as 1, 1 and 0.5 MiB, reporting 0.4, 0.8 and 1.0. An empty source
	// skips the loop, so it yields an empty destination without any poll.
	uint32 CopyWithProgress(const TCHAR* Dest, const TCHAR* Src, FCopyProgress& Progress)
	{
		IPlatformFile& Platform = LowLevel();
		TUniquePtr<IFileHandle> Source(Platform.OpenRead(Src));
		// The destination is opened only once the source is open, so an unreadable source leaves
		// an existing destination untouched.
		TUniquePtr<IFileHandle> Destination(Source ? Platform.OpenWrite(Dest) : nullptr);
		if (!Destination)
		{
			return COPY_Fail;
		}
		const int64 Total = Source->Size();
		TArray<uint8> Buffer;
		Buffer.SetNumZeroed((int32)std::min<int64>(Total, 1024 * 1024));
		uint32 Result = COPY_OK;
		for (int64 Done = 0; Done < Total && Result == COPY_OK;)
		{
			const int64 Chunk = std::min<int64>(Total - Done, Buffer.Num());
			if (!Source->Read(Buffer.GetData(), Chunk) || !Destination->Write(Buffer.GetData(), Chunk))
			{
				Result = COPY_Fail;
				break;
			}
			Done += Chunk;
			// A refusal counts even after the last chunk: the finished copy is then reported as
			// cancelled and deleted below.
			Result = Progress.Poll((float)((double)Done / (double)Total)) ? COPY_OK : COPY_Canceled;
		}
		// Buffered data may fail to reach the disk only at this point, so success is not reported
		// before the flush has worked.
		if (Result == COPY_OK && !Destination->Flush())
		{
			Result = COPY_Fail;
		}
		// The handle is released before the file is deleted, since some platforms refuse to delete
		// a file that is still open.
		Destination.Reset();
		if (Result != COPY_OK)
		{
			Platform.DeleteFile(Dest);
		}
		return Result;
	}
}

// Created on first use and never destroyed, so code that runs during static destruction can still
// call it.
IFileManager& IFileManager::Get()
{
	static FFileManagerGeneric* Manager = new FFileManagerGeneric();
	return *Manager;
}

// Returns null when the file can't be opened, and logs that only with FILEREAD_NoFail. Otherwise
// the archive takes over the handle, and the caller has to delete the archive. The size is taken
// once here, so bytes that another writer appends later stay out of the archive's reach.
FArchive* FFileManagerGeneric::CreateFileReader(const TCHAR* Filename, uint32 ReadFlags)
{
	IFileHandle* Handle = LowLevel().OpenRead(Filename, (ReadFlags & FILEREAD_AllowWrite) != 0);
	if (!Handle)
	{
		UE_CLOG((ReadFlags & FILEREAD_NoFail) != 0, LogFileManager, Error, TEXT("Failed to read file: %s"), Filename);
		return nullptr;
	}
	return new FArchiveFileReaderGeneric(Handle, Filename, Handle->Size());
}

// Creates the parent folder first, which therefore exists afterwards even if the call returns null
// because of FILEWRITE_NoReplaceExisting. The read-only flag has to be cleared before the open,
// which would otherwise be refused.
FArchive* FFileManagerGeneric::CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags)
{
	const FString Folder = FPaths::GetPath(FString(Filename));
	if (!Folder.IsEmpty())
	{
		MakeDirectory(*Folder, true);
	}
	if ((WriteFlags & FILEWRITE_NoReplaceExisting) && LowLevel().FileExists(Filename))
	{
		return nullptr;
	}
	if (WriteFlags & FILEWRITE_EvenIfReadOnly)
	{
		LowLevel().SetReadOnly(Filename, false);
	}
	IFileHandle* Handle = LowLevel().OpenWrite(Filename, (WriteFlags & FILEWRITE_Append) != 0, (WriteFlags & FILEWRITE_AllowRead) != 0);
	if (!Handle)
	{
		UE_CLOG((WriteFlags & FILEWRITE_NoFail) != 0, LogFileManager, Error, TEXT("Failed to create file: %s"), Filename);
		return nullptr;
	}
	// The starting position comes from the handle, so the archive's Pos agrees with the file when
	// appending as well as when starting afresh.
	return new FArchiveFileWriterGeneric(Handle, Filename, Handle->Tell());
}

// A missing file counts as success unless RequireExists is set. Quiet silences the warnings but
// doesn't change the result.
bool FFileManagerGeneric::Delete(const TCHAR* Filename, bool RequireExists, bool EvenReadOnly, bool Quiet)
{
	IPlatformFile& Platform = LowLevel();
	if (!Platform.FileExists(Filename))
	{
		UE_CLOG(RequireExists && !Quiet, LogFileManager, Warning, TEXT("Could not delete %s: it does not exist"), Filename);
		return !RequireExists;
	}
	// A link has no read-only flag of its own: clearing it would change the file it leads to.
	if (EvenReadOnly && Platform.IsSymlink(Filename) != ESymlinkResult::Symlink)
	{
		Platform.SetReadOnly(Filename, false);
	}
	if (!Platform.DeleteFile(Filename))
	{
		UE_CLOG(!Quiet, LogFileManager, Warning, TEXT("Could not delete %s%s"), Filename, Platform.IsReadOnly(Filename) ? TEXT(" (read-only)") : TEXT(""));
		return false;
	}
	return true;
}

uint32 FFileManagerGeneric::Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes,
	FCopyProgress* Progress, EFileRead ReadFlags, EFileWrite WriteFlags)
{
	IPlatformFile& Platform = LowLevel();
	// Copying a file onto itself is refused before anything is opened, because opening the
	// destination for writing could truncate the source before it is read.
	if (!Platform.FileExists(Src) || SameFile(Dest, Src) || (!Replace && Platform.FileExists(Dest)))
	{
		return COPY_Fail;
	}
	if (EvenIfReadOnly)
	{
		Platform.SetReadOnly(Dest, false);
	}
	const FString Folder = FPaths::GetPath(FString(Dest));
	if (!Folder.IsEmpty())
	{
		MakeDirectory(*Folder, true);
	}
	uint32 Result = COPY_OK;
	if (Progress)
	{
		Result = CopyWithProgress(Dest, Src, *Progress);
	}
	else
	{
		const bool bCopied = Platform.CopyFile(Dest, Src, (ReadFlags & FILEREAD_AllowWrite) ? EPlatformFileRead::AllowWrite : EPlatformFileRead::None,
			(WriteFlags & FILEWRITE_AllowRead) ? EPlatformFileWrite::AllowRead : EPlatformFileWrite::None);
		Result = bCopied ? COPY_OK : COPY_Fail;
	}
	if (Result == COPY_OK && Attributes)
	{
		// The copy takes the source's time and read-only flag, the attributes a copy can carry.
		Platform.SetTimeStamp(Dest, Platform.GetTimeStamp(Src));
		// Set after the time stamp, because a file already marked read-only may refuse a change of
		// its time.
		Platform.SetReadOnly(Dest, Platform.IsReadOnly(Src));
	}
	return Result;
}

// Moving a path onto itself changes nothing and succeeds if the path exists. Otherwise there are
// two routes: an existing destination file is swapped through ReplaceFile when Replace is set, and
// everything else goes to MoveFile. bDoNotRetryOrError only silences the warnings.
bool FFileManagerGeneric::Move(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes, bool bDoNotRetryOrError)
{
	(void)Attributes;
	IPlatformFile& Platform = LowLevel();
	if (SameFile(Dest, Src))
	{
		return Platform.FileExists(Src) || Platform.DirectoryExists(Src);
	}
	const FString Folder = FPaths::GetPath(FString(Dest));
	if (!Folder.IsEmpty())
	{
		MakeDirectory(*Folder, true);
	}
	// Replacing goes through one atomic step, so a failed move never leaves the destination deleted
	// (the engine deletes first and then moves; here the old file survives any failure).
	if (Replace && Platform.FileExists(Dest) && !Platform.DirectoryExists(Dest))
	{
		// The order of the tests matters: the flag is cleared only if the destination is read-only
		// and EvenIfReadOnly allows it. If clearing fails, the move stops with both files in
		// place.
		if (Platform.IsReadOnly(Dest) && (!EvenIfReadOnly || !Platform.SetReadOnly(Dest, false)))
		{
			UE_CLOG(!bDoNotRetryOrError, LogFileManager, Warning, TEXT("Could not move %s to %s: the existing destination is read-only"), Src, Dest);
			return false;
		}
		if (!Platform.ReplaceFile(Dest, Src))
		{
			UE_CLOG(!bDoNotRetryOrError, LogFileManager, Warning, TEXT("Could not move %s to %s"), Src, Dest);
			return false;
		}
		return true;
	}
	// Also reached when the destination exists but Replace is false, so what happens then is up to
	// the platform's MoveFile.
	if (!Platform.MoveFile(Dest, Src))
	{
		UE_CLOG(!bDoNotRetryOrError, LogFileManager, Warning, TEXT("Could not move %s to %s"), Src, Dest);
		return false;
	}
	return true;
}

bool FFileManagerGeneric::DeleteDirectory(const TCHAR* Path, bool RequireExists, bool Tree)
{
	IPlatformFile& Platform = LowLevel();
	if (!Platform.DirectoryExists(Path))
	{
		return !RequireExists;
	}
	return Tree ? Platform.DeleteDirectoryRecursively(Path) : Platform.DeleteDirectory(Path);
}

void FFileManagerGeneric::FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories)
{
	FString Path(Filename);
	FPaths::NormalizeFilename(Path);
	const FString Wildcard = CleanWildcard(FPaths::GetCleanFilename(Path));
	// "/*" has an empty folder part too, but means the root, not the working folder.
	const FString Folder = Path.StartsWith(TEXT("/")) && FPaths::GetPath(Path).IsEmpty() ? FString(TEXT("/")) : FPaths::GetPath(Path);
	LowLevel().IterateDirectory(Folder.IsEmpty() ? TEXT(".") : *Folder, [&](const TCHAR* Entry, bool bIsDirectory)
	{
		const FString Name = FPaths::GetCleanFilename(Entry);
		if ((bIsDirectory ? Directories : Files) && Name.MatchesWildcard(Wildcard))
		{
			FileNames.Add(Name);
		}
		// Returning true keeps the listing going; false would end it at this entry.
		return true;
	});
}

// Accepts the extension as "txt", ".txt" or "*.txt": removing a leading "*" and then a leading "."
// leaves "txt" in each case, which becomes "*.txt". The star has to go first, or the dot behind it
// would not be at the start. A null or empty extension lists every file, and folders are never
// reported.
void FFileManagerGeneric::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	if (!Directory)
	{
		return;
	}
	FString Extension = FileExtension ? FileExtension : TEXT("");
	Extension.RemoveFromStart(TEXT("*"));
	Extension.RemoveFromStart(TEXT("."));
	const FString Wildcard = Extension.IsEmpty() ? FString(TEXT("*")) : TEXT("*.") + Extension;
	FindFiles(FoundFiles, *FPaths::Combine(*Directory ? Directory : TEXT("."), *Wildcard), true, false);
}

void FFileManagerGeneric::FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files,
	bool Directories, bool bClearFileNames)
{
	// Clearing happens here and not in the recursive helper, where each sub-folder would wipe out
	// the matches found before it.
	if (bClearFileNames)
	{
		FileNames.Empty();
	}
	FindFilesRecursiveInternal(FileNames, FString(StartDirectory), CleanWildcard(FString(Filename)), Files, Directories);
}

// Adds results with their folder in front, unlike FindFiles, which gives bare names. With "*.txt",
// a start folder "A" holding "b.txt" and "Sub/c.txt" gives "A/b.txt" and then "A/Sub/c.txt".
void FFileManagerGeneric::FindFilesRecursiveInternal(TArray<FString>& FileNames, const FString& StartDirectory, const FString& Wildcard,
	bool Files, bool Directories)
{
	// One listing per folder: the matches of this folder first, then each sub-folder in listing order.
	TArray<FString> SubFolders;
	LowLevel().IterateDirectory(*StartDirectory, [&](const TCHAR* Entry, bool bIsDirectory)
	{
		const FString Name = FPaths::GetCleanFilename(Entry);
		if ((bIsDirectory ? Directories : Files) && Name.MatchesWildcard(Wildcard))
		{
			FileNames.Add(FPaths::Combine(StartDirectory, Name));
		}
		// Every sub-folder is queued, whether or not its name matches or Directories is set,
		// because the pattern selects results and doesn't limit the descent.
		if (bIsDirectory)
		{
			SubFolders.Add(Entry);
		}
		return true;
	});
	// The descent starts after the listing has ended, so no two directory listings are open at
	// once, however deep the tree is.
	for (const FString& SubFolder : SubFolders)
	{
		FindFilesRecursiveInternal(FileNames, SubFolder, Wildcard, Files, Directories);
	}
}

// The minimum date stands for a time that couldn't be read and gives -1. One tick is 100
// nanoseconds, so a difference of 25000000 ticks gives 2.5 seconds. A stamp in the future also
// gives a negative age.
double FFileManagerGeneric::GetFileAgeSeconds(const TCHAR* Filename)
{
	const FDateTime Stamp = LowLevel().GetTimeStamp(Filename);
	if (Stamp == FDateTime::MinValue())
	{
		return -1.0;
	}
	return (double)(FDateTime::UtcNow().GetTicks() - Stamp.GetTicks()) / 1e7;
}

// The platform call's outcome is judged by reading the time back. If 12:00:05.7 is requested and
// the file system stores 12:00:05.0, the difference is -7000000 ticks and counts as success; a
// deviation of a full second, 10000000 ticks, in either direction counts as failure.
bool FFileManagerGeneric::SetTimeStamp(const TCHAR* Path, FDateTime TimeStamp)
{
	IPlatformFile& Platform = LowLevel();
	if (!Platform.FileExists(Path) && !Platform.DirectoryExists(Path))
	{
		return false;
	}
	Platform.SetTimeStamp(Path, TimeStamp);
	const int64 Difference = Platform.GetTimeStamp(Path).GetTicks() - TimeStamp.GetTicks();
	// File systems keep times to the second at least; finer parts may be cut.
	return Difference > -ETimespan::TicksPerSecond && Difference < ETimespan::TicksPerSecond;
}
