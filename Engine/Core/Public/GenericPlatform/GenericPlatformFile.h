#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Math/NumericLimits.h"
#include "Misc/DateTime.h"
#include "Templates/Function.h"

enum class EPlatformFileRead : uint8
{
	None = 0x0,
	AllowWrite = 0x01,
};

enum class EPlatformFileWrite : uint8
{
	None = 0x0,
	AllowRead = 0x01,
};

// Whether a path is a symbolic link, as IPlatformFile::IsSymlink answers; Unimplemented where no layer knows.
enum class ESymlinkResult : uint8
{
	Unimplemented,
	Symlink,
	NonSymlink,
};

// A part of a file mapped into memory for reading. The bytes stay valid until the region is deleted, which must
// happen before its handle is deleted.
class IMappedFileRegion
{
public:
	IMappedFileRegion(const uint8* InMappedPtr, int64 InMappedSize) : MappedPtr(InMappedPtr), MappedSize(InMappedSize) {}
	virtual ~IMappedFileRegion() = default;
	IMappedFileRegion(const IMappedFileRegion&) = delete;
	IMappedFileRegion& operator=(const IMappedFileRegion&) = delete;

	const uint8* GetMappedPtr() const { return MappedPtr; }
	int64 GetMappedSize() const { return MappedSize; }
	// Asks for the bytes to be read ahead of their first use; a hint only.
	virtual void PreloadHint(int64 PreloadOffset = 0, int64 BytesToPreload = MAX_int64) { (void)PreloadOffset; (void)BytesToPreload; }

private:
	const uint8* MappedPtr;
	int64 MappedSize;
};

// A file opened for mapping; its size is taken when it is opened.
class IMappedFileHandle
{
public:
	explicit IMappedFileHandle(int64 InFileSize) : FileSize(InFileSize) {}
	virtual ~IMappedFileHandle() = default;
	IMappedFileHandle(const IMappedFileHandle&) = delete;
	IMappedFileHandle& operator=(const IMappedFileHandle&) = delete;

	int64 GetFileSize() const { return FileSize; }
	// Maps BytesToMap bytes from Offset on (no further than the end of the file); the caller owns the region.
	// nullptr for an offset outside the file, an empty range, or when the mapping fails. With bPreloadHint the
	// bytes are read in as the region is made.
	virtual IMappedFileRegion* MapRegion(int64 Offset = 0, int64 BytesToMap = MAX_int64, bool bPreloadHint = false) = 0;

private:
	int64 FileSize;
};

// An open file. Reads and writes are unbuffered at this level: FArchive readers and writers buffer.
class IFileHandle
{
public:
	virtual ~IFileHandle() = default;

	virtual int64 Tell() = 0;
	virtual bool Seek(int64 NewPosition) = 0;
	// NewPositionRelativeToEnd is 0 or negative.
	virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) = 0;
	// False, with an unspecified number of bytes read, when fewer than BytesToRead bytes remain.
	virtual bool Read(uint8* Destination, int64 BytesToRead) = 0;
	virtual bool Write(const uint8* Source, int64 BytesToWrite) = 0;
	// A full flush also asks the operating system to put the data on the disk.
	virtual bool Flush(const bool bFullFlush = false) = 0;
	virtual bool Truncate(int64 NewSize) = 0;
	virtual int64 Size();
	virtual void ShrinkBuffers() {}
};

struct FFileStatData
{
	FFileStatData() = default;
	FFileStatData(FDateTime InCreationTime, FDateTime InAccessTime, FDateTime InModificationTime, const int64 InFileSize,
		const bool InIsDirectory, const bool InIsReadOnly)
		: CreationTime(InCreationTime), AccessTime(InAccessTime), ModificationTime(InModificationTime), FileSize(InFileSize),
		  bIsDirectory(InIsDirectory), bIsReadOnly(InIsReadOnly), bIsValid(true)
	{
	}

	FDateTime CreationTime = FDateTime::MinValue();
	FDateTime AccessTime = FDateTime::MinValue();
	FDateTime ModificationTime = FDateTime::MinValue();
	// -1 for a folder.
	int64 FileSize = -1;
	bool bIsDirectory = false;
	bool bIsReadOnly = false;
	bool bIsValid = false;
};

// One layer of the file system, as in the engine: each layer may pass calls on to the layer below it
// (GetLowerLevel), and FPlatformFileManager hands out the topmost. The bottom layer is the physical file
// system (POSIX here).
//
// The tree operations (CreateDirectoryTree, DeleteDirectoryRecursively, CopyDirectoryTree, the
// recursive iterations, FindFiles) are built here from the primitive calls of the same layer, so a layer
// that overrides only the primitives still sees every step.
//
// Times are UTC. Read-only means that a file has no write permission bits; a read-only file cannot be
// opened for writing, deleted or moved over, and a folder without write bits accepts no new entries and
// gives none up. The physical layer checks the bits itself, so this holds for the superuser as well.
class IPlatformFile
{
public:
	class FDirectoryVisitor
	{
	public:
		virtual ~FDirectoryVisitor() = default;
		// Full path (the folder as given, "/", the name). Return false to stop the iteration.
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) = 0;
	};

	class FDirectoryStatVisitor
	{
	public:
		virtual ~FDirectoryStatVisitor() = default;
		virtual bool Visit(const TCHAR* FilenameOrDirectory, const FFileStatData& StatData) = 0;
	};

	using FDirectoryVisitorFunc = TFunctionRef<bool(const TCHAR*, bool)>;
	using FDirectoryStatVisitorFunc = TFunctionRef<bool(const TCHAR*, const FFileStatData&)>;

	static const TCHAR* GetPhysicalTypeName() { return TEXT("PhysicalFile"); }

	virtual ~IPlatformFile() = default;

	virtual bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine)
	{
		SetLowerLevel(Inner);
		return true;
	}
	virtual IPlatformFile* GetLowerLevel() = 0;
	virtual void SetLowerLevel(IPlatformFile* NewLowerLevel) = 0;
	virtual const TCHAR* GetName() const = 0;

	virtual bool FileExists(const TCHAR* Filename) = 0;
	// -1 when the file does not exist (or is a folder).
	virtual int64 FileSize(const TCHAR* Filename) = 0;
	virtual bool DeleteFile(const TCHAR* Filename) = 0;
	virtual bool IsReadOnly(const TCHAR* Filename) = 0;
	// Fails when To exists. Works for files and folders.
	virtual bool MoveFile(const TCHAR* To, const TCHAR* From) = 0;
	// Stand-in addition: moves a file over an existing one in one step, so a failure leaves both as they
	// were (rename(2) here; Windows has ReplaceFile). Layers that do not override it delete, then move.
	virtual bool ReplaceFile(const TCHAR* To, const TCHAR* From)
	{
		return (!FileExists(To) || DeleteFile(To)) && MoveFile(To, From);
	}
	virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) = 0;
	// FDateTime::MinValue() when the file or folder does not exist.
	virtual FDateTime GetTimeStamp(const TCHAR* Filename) = 0;
	virtual void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) = 0;
	virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) = 0;
	virtual FString GetFilenameOnDisk(const TCHAR* Filename) = 0;
	virtual FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) = 0;

	// The caller owns the handle; nullptr when the file cannot be opened.
	virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) = 0;
	// The caller owns the handle; nullptr when the file cannot be opened or a layer cannot map files (callers then
	// read the file instead).
	virtual IMappedFileHandle* OpenMapped(const TCHAR* Filename)
	{
		(void)Filename;
		return nullptr;
	}
	// Creates or truncates; with bAppend the position starts at the end of the existing data.
	virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) = 0;

	// True also when the folder exists already.
	virtual bool DirectoryExists(const TCHAR* Directory) = 0;
	virtual bool CreateDirectory(const TCHAR* Directory) = 0;
	// Empty folders only.
	virtual bool DeleteDirectory(const TCHAR* Directory) = 0;

	// Entries in name order (without regard to case, as the engine's main platform lists them), so that
	// results do not depend on how a file system happens to store its folders.
	virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) = 0;
	virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);
	virtual bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor);
	// Depth first: a folder is visited, then its contents, then its next sibling.
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor);
	virtual bool IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitor& Visitor);
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);
	virtual bool IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor);

	// Full paths of the files whose extension matches ("txt", ".txt" or "*.txt"; none or empty = all).
	virtual void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);
	virtual void FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);

	// Read-only files inside are made writable first, as they would not go otherwise. A symbolic link met on the
	// way (the folder itself included) is removed as a link: what it leads to is neither entered, changed nor
	// deleted, and a link that leads nowhere goes too.
	virtual bool DeleteDirectoryRecursively(const TCHAR* Directory);
	virtual bool CreateDirectoryTree(const TCHAR* Directory);
	// Copies the bytes into a new or truncated To (which must not be read-only).
	virtual bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags = EPlatformFileRead::None,
		EPlatformFileWrite WriteFlags = EPlatformFileWrite::None);
	// The stand-in's own: CopyFile through every layer (it calls CopyFile) that also gives the bytes the copy
	// wrote (the source's size when the stand-in's copy opened it), so a caller that records a copy's size needs
	// no second look at it. -1 when the copy failed, or succeeded without the stand-in's copy telling (a layer
	// that copied its own way). The engine has no such call; layers override CopyFile, not this.
	virtual bool CopyFileWithSize(const TCHAR* To, const TCHAR* From, int64& OutCopiedBytes,
		EPlatformFileRead ReadFlags = EPlatformFileRead::None, EPlatformFileWrite WriteFlags = EPlatformFileWrite::None);
	virtual bool CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source, bool bOverwriteAllExisting);

	virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename);
	virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename);

	// The stand-in's own: a second name for an existing file (a hard link), which must not exist yet. The
	// engine has no such call; the stand-in's CreateHardLinkW (Windows/WindowsHWrapper.h) goes through
	// it so that layers above the physical one see links too. Layers that do not override it pass it on.
	virtual bool CreateHardLink(const TCHAR* To, const TCHAR* From);

	// Whether the path itself is a symbolic link (the last name is not followed). Layers that do not override it
	// pass it on. Every other call follows links as the file system does; DeleteFile removes the link itself.
	virtual ESymlinkResult IsSymlink(const TCHAR* Filename);
};
