/*
 * Supplies the shared file operations that are built from a platform file's primitive ones:
 * recursive iteration, file searches, tree creation, tree deletion and copying. Function-style
 * visitors are wrapped in visitor objects, and recursion wraps the visitor again in one that
 * re-enters each folder. Searches and tree copies run on those iterations, while deletion lists
 * each folder separately. Links fall through to the lower-level platform file. The byte count of a
 * copy travels from CopyFile to CopyFileWithSize in a thread-local variable.
 */
#include "GenericPlatform/GenericPlatformFile.h"

#include "Misc/Paths.h"
#include "Templates/UniquePtr.h"

#include <algorithm>

namespace
{
	constexpr int64 CopyChunkSize = 1024 * 1024;
	// What the last successful copy of the stand-in's own on this thread wrote, for CopyFileWithSize.
	thread_local int64 LastCopiedBytesOnThisThread = -1;

	// Adapts a function to the visitor interface. It keeps only a reference, so it must not
	// outlive the function; the callers here keep both on the stack for the length of the
	// iteration.
	class FFuncVisitor : public IPlatformFile::FDirectoryVisitor
	{
	public:
		explicit FFuncVisitor(IPlatformFile::FDirectoryVisitorFunc& InFunc) : Func(InFunc) {}
		bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override { return Func(FilenameOrDirectory, bIsDirectory); }

	private:
		IPlatformFile::FDirectoryVisitorFunc& Func;
	};

	class FFuncStatVisitor : public IPlatformFile::FDirectoryStatVisitor
	{
	public:
		explicit FFuncStatVisitor(IPlatformFile::FDirectoryStatVisitorFunc& InFunc) : Func(InFunc) {}
		bool Visit(const TCHAR* FilenameOrDirectory, const FFileStatData& StatData) override { return Func(FilenameOrDirectory, StatData); }

	private:
		IPlatformFile::FDirectoryStatVisitorFunc& Func;
	};

	// Walks a tree depth first by passing itself as the visitor for each subfolder. The wrapped
	// visitor sees a folder before its contents, and by returning false keeps it from being
	// entered.
	class FRecursiveVisitor : public IPlatformFile::FDirectoryVisitor
	{
	public:
		FRecursiveVisitor(IPlatformFile& InPlatformFile, IPlatformFile::FDirectoryVisitor& InVisitor)
			: PlatformFile(InPlatformFile), Visitor(InVisitor)
		{
		}
		bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
		{
			bool bContinue = Visitor.Visit(FilenameOrDirectory, bIsDirectory);
			if (bContinue && bIsDirectory)
			{
				// A false result from the nested iteration is passed up, so a stop deep in the
				// tree also reaches the outer levels.
				bContinue = PlatformFile.IterateDirectory(FilenameOrDirectory, *this);
			}
			return bContinue;
		}

	private:
		IPlatformFile& PlatformFile;
		IPlatformFile::FDirectoryVisitor& Visitor;
	};

	// The stat counterpart of FRecursiveVisitor; it decides whether to descend from the stat data.
	class FRecursiveStatVisitor : public IPlatformFile::FDirectoryStatVisitor
	{
	public:
		FRecursiveStatVisitor(IPlatformFile& InPlatformFile, IPlatformFile::FDirectoryStatVisitor& InVisitor)
			: PlatformFile(InPlatformFile), Visitor(InVisitor)
		{
		}
		bool Visit(const TCHAR* FilenameOrDirectory, const FFileStatData& StatData) override
		{
			bool bContinue = Visitor.Visit(FilenameOrDirectory, StatData);
			if (bContinue && StatData.bIsDirectory)
			{
				bContinue = PlatformFile.IterateDirectoryStat(FilenameOrDirectory, *this);
			}
			return bContinue;
		}

	private:
		IPlatformFile& PlatformFile;
		IPlatformFile::FDirectoryStatVisitor& Visitor;
	};

	// "txt", ".txt", "*.txt" and "*.*" all name the extension to match; empty matches everything.
	FString CleanExtension(const TCHAR* FileExtension)
	{
		// Stripping goes in this order: "*.txt" loses the star, then the dot, leaving "txt", while
		// "*.*" shrinks to "*", which is turned into the empty match-all.
		FString Extension = FileExtension ? FileExtension : TEXT("");
		Extension.RemoveFromStart(TEXT("*"));
		Extension.RemoveFromStart(TEXT("."));
		return Extension == TEXT("*") ? FString() : Extension;
	}

	void CollectFiles(IPlatformFile& PlatformFile, TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension, bool bRecursive)
	{
		const FString Extension = CleanExtension(FileExtension);
		auto Collect = [&FoundFiles, &Extension](const TCHAR* Path, bool bIsDirectory)
		{
			if (!bIsDirectory && (Extension.IsEmpty() || FPaths::GetExtension(Path) == Extension))
			{
				FoundFiles.Add(Path);
			}
			// Returning true for entries that don't match keeps the iteration going.
			return true;
		};
		if (bRecursive)
		{
			PlatformFile.IterateDirectoryRecursively(Directory, Collect);
		}
		else
		{
			PlatformFile.IterateDirectory(Directory, Collect);
		}
	}

	// The entries of one folder for a recursive delete, each classified by the name itself: a link, whatever it
	// leads to (another folder, a file, nothing), is a link. The stat listing is the one that also reports a link
	// that leads nowhere.
	void ListForDelete(IPlatformFile& PlatformFile, const TCHAR* Directory, TArray<FString>& OutFiles, TArray<FString>& OutFolders,
		TArray<FString>& OutLinks)
	{
		// Gathering the names first means nothing is deleted while the folder is still being
		// iterated.
		PlatformFile.IterateDirectoryStat(Directory, [&](const TCHAR* Path, const FFileStatData& Stat)
		{
			if (PlatformFile.IsSymlink(Path) == ESymlinkResult::Symlink)
			{
				OutLinks.Add(Path);
			}
			else
			{
				(Stat.bIsDirectory ? OutFolders : OutFiles).Add(Path);
			}
			return true;
		});
	}

	// Copies the number of bytes Size reports at the start, in pieces of at most 1 MiB: 2.5 MiB
	// goes as 1, 1 and 0.5. A failed read or write ends it with false. An empty source skips the
	// loop and only flushes.
	bool CopyBytes(IFileHandle& Source, IFileHandle& Destination)
	{
		TArray<uint8> Buffer;
		int64 Remaining = Source.Size();
		if (Remaining < 0)
		{
			return false;
		}
		// The minimum keeps the count within int32 and gives small files a small buffer.
		Buffer.SetNumZeroed((int32)std::min<int64>(Remaining, CopyChunkSize));
		while (Remaining > 0)
		{
			const int64 Chunk = std::min<int64>(Remaining, CopyChunkSize);
			if (!Source.Read(Buffer.GetData(), Chunk) || !Destination.Write(Buffer.GetData(), Chunk))
			{
				return false;
			}
			Remaining -= Chunk;
		}
		return Destination.Flush();
	}
}

// Measures by seeking to the end and then restoring the position, so the handle must not be read
// or written by another thread meanwhile.
int64 IFileHandle::Size()
{
	const int64 Current = Tell();
	SeekFromEnd();
	const int64 Result = Tell();
	Seek(Current);
	return Result;
}

bool IPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	FFuncVisitor Wrapper(Visitor);
	return IterateDirectory(Directory, Wrapper);
}

bool IPlatformFile::IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor)
{
	FFuncStatVisitor Wrapper(Visitor);
	return IterateDirectoryStat(Directory, Wrapper);
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	FRecursiveVisitor Recursive(*this, Visitor);
	return IterateDirectory(Directory, Recursive);
}

bool IPlatformFile::IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitor& Visitor)
{
	FRecursiveStatVisitor Recursive(*this, Visitor);
	return IterateDirectoryStat(Directory, Recursive);
}

// Two wrappers stack up here: the function becomes a visitor, and the visitor overload then adds
// the recursion around it.
bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	FFuncVisitor Wrapper(Visitor);
	return IterateDirectoryRecursively(Directory, Wrapper);
}

bool IPlatformFile::IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor)
{
	FFuncStatVisitor Wrapper(Visitor);
	return IterateDirectoryStatRecursively(Directory, Wrapper);
}

void IPlatformFile::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	CollectFiles(*this, FoundFiles, Directory, FileExtension, false);
}

void IPlatformFile::FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	CollectFiles(*this, FoundFiles, Directory, FileExtension, true);
}

// Individual failures are not tracked, because the final check for the folder itself decides the
// result. A folder that does not exist therefore counts as deleted.
bool IPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory)
{
	// A link is removed as a name: following it would empty a folder that may lie anywhere (and would change
	// its permissions on the way).
	if (IsSymlink(Directory) == ESymlinkResult::Symlink)
	{
		DeleteFile(Directory);
		// Both checks are needed: a link leading nowhere fails DirectoryExists although its name
		// is still there.
		return !DirectoryExists(Directory) && IsSymlink(Directory) != ESymlinkResult::Symlink;
	}
	// The folder itself must accept removals before its entries can go.
	SetReadOnly(Directory, false);
	TArray<FString> Files;
	TArray<FString> Folders;
	TArray<FString> Links;
	ListForDelete(*this, Directory, Files, Folders, Links);
	for (const FString& Link : Links)
	{
		// Links go by name, so what they lead to keeps its contents and its permissions.
		DeleteFile(*Link);
	}
	for (const FString& Folder : Folders)
	{
		DeleteDirectoryRecursively(*Folder);
	}
	for (const FString& File : Files)
	{
		// Some platforms refuse to delete a read-only file, so the flag is cleared first.
		SetReadOnly(*File, false);
		DeleteFile(*File);
	}
	// Comes last because a folder has to be empty before it can be removed.
	DeleteDirectory(Directory);
	return !DirectoryExists(Directory);
}

// Creates missing parents first by recursion: for /a/b/c with only /a present, the inner call
// makes /a/b and this one makes c.
bool IPlatformFile::CreateDirectoryTree(const TCHAR* Directory)
{
	FString Full = FPaths::ConvertRelativePathToFull(FString(Directory));
	FPaths::NormalizeDirectoryName(Full);
	if (DirectoryExists(*Full))
	{
		return true;
	}
	const FString Parent = FPaths::GetPath(Full);
	// The empty and Parent != Full tests end the recursion at the root, where no further parent
	// can be split off.
	if (!Parent.IsEmpty() && Parent != Full && !DirectoryExists(*Parent) && !CreateDirectoryTree(*Parent))
	{
		return false;
	}
	// The second check accepts a folder that someone else created between the test above and this
	// call.
	return CreateDirectory(*Full) || DirectoryExists(*Full);
}

bool IPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags, EPlatformFileWrite WriteFlags)
{
	// The source is opened before the destination, so a missing source leaves an existing target
	// file alone.
	TUniquePtr<IFileHandle> Source(OpenRead(From, ReadFlags == EPlatformFileRead::AllowWrite));
	if (!Source)
	{
		return false;
	}
	TUniquePtr<IFileHandle> Destination(OpenWrite(To, false, WriteFlags == EPlatformFileWrite::AllowRead));
	if (!Destination)
	{
		return false;
	}
	// The copy takes the bytes the source had when it was opened: that count is the copy's size.
	const int64 Size = Source->Size();
	const bool bCopied = CopyBytes(*Source, *Destination);
	// Closes the file before a possible delete, which some platforms refuse while a handle is
	// open.
	Destination.Reset();
	if (!bCopied)
	{
		// A half-written copy must not pass for the file.
		DeleteFile(To);
		return false;
	}
	// Set on success only, after the target has been flushed and closed.
	LastCopiedBytesOnThisThread = Size;
	return true;
}

// Layers above pass the copy down on the calling thread, so the count the bottom copy left is this call's.
bool IPlatformFile::CopyFileWithSize(const TCHAR* To, const TCHAR* From, int64& OutCopiedBytes, EPlatformFileRead ReadFlags,
	EPlatformFileWrite WriteFlags)
{
	// Cleared first so that a copy which never reaches the base CopyFile reports -1 instead of an
	// earlier copy's count.
	LastCopiedBytesOnThisThread = -1;
	const bool bCopied = CopyFile(To, From, ReadFlags, WriteFlags);
	OutCopiedBytes = bCopied ? LastCopiedBytesOnThisThread : -1;
	return bCopied;
}

bool IPlatformFile::CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source, bool bOverwriteAllExisting)
{
	FString SourceDir(Source);
	// Both names lose a trailing slash here, which the path arithmetic below relies on.
	FPaths::NormalizeDirectoryName(SourceDir);
	FString DestDir(DestinationDirectory);
	FPaths::NormalizeDirectoryName(DestDir);
	if (!DirectoryExists(*SourceDir) || !CreateDirectoryTree(*DestDir))
	{
		return false;
	}
	bool bResult = true;
	IterateDirectoryRecursively(*SourceDir, [&](const TCHAR* Path, bool bIsDirectory)
	{
		// Swaps the source prefix for the destination: with /src and /dst, /src/a/b.txt loses its
		// first 4 characters and becomes /dst/a/b.txt. This needs the iteration to report paths
		// that begin with SourceDir as spelled here.
		const FString Target = DestDir + FString(Path).RightChop(SourceDir.Len());
		if (bIsDirectory)
		{
			// The call stands before && so that an earlier failure does not skip it. Folders are
			// visited before their contents, so the target folder is attempted before the files in
			// it.
			bResult = CreateDirectoryTree(*Target) && bResult;
		}
		else if (bOverwriteAllExisting || !FileExists(*Target))
		{
			bResult = CopyFile(*Target, Path) && bResult;
		}
		// Goes on after a failure to copy as much as possible; bResult remembers it.
		return true;
	});
	return bResult;
}

FString IPlatformFile::ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename)
{
	return FPaths::ConvertRelativePathToFull(FString(Filename));
}

FString IPlatformFile::ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename)
{
	return FPaths::ConvertRelativePathToFull(FString(Filename));
}

bool IPlatformFile::CreateHardLink(const TCHAR* To, const TCHAR* From)
{
	IPlatformFile* Lower = GetLowerLevel();
	return Lower ? Lower->CreateHardLink(To, From) : false;
}

// Asks down the chain of platform files; if no layer overrides it, the answer is Unimplemented,
// which the delete code treats as not a link.
ESymlinkResult IPlatformFile::IsSymlink(const TCHAR* Filename)
{
	IPlatformFile* Lower = GetLowerLevel();
	return Lower ? Lower->IsSymlink(Filename) : ESymlinkResult::Unimplemented;
}
