/*
 * Turns engine file calls into POSIX ones at the end of the layer chain. Paths bound for the
 * system are first made native UTF-8. Calls that add or remove names also check the parent
 * folder's write bits, so a writable file in a read-only folder cannot be deleted.
 */
#pragma once

#include "GenericPlatform/GenericPlatformFile.h"

#include <string>

// The bottom layer: the POSIX file system, with the engine's (Windows-like) read-only rules checked here
// rather than left to the kernel, which lets the superuser through.
class FPhysicalPlatformFile : public IPlatformFile
{
public:
	using IPlatformFile::IterateDirectory;
	using IPlatformFile::IterateDirectoryStat;

	IPlatformFile* GetLowerLevel() override { return nullptr; }
	// Ignored, so walks down the chain end here.
	void SetLowerLevel(IPlatformFile* NewLowerLevel) override { (void)NewLowerLevel; }
	const TCHAR* GetName() const override { return IPlatformFile::GetPhysicalTypeName(); }

	bool FileExists(const TCHAR* Filename) override;
	// Gives -1 for a missing path or anything but a regular file.
	int64 FileSize(const TCHAR* Filename) override;
	bool DeleteFile(const TCHAR* Filename) override;
	bool IsReadOnly(const TCHAR* Filename) override;
	bool MoveFile(const TCHAR* To, const TCHAR* From) override;
	// Renames over a writable destination; with none there, it acts as MoveFile.
	bool ReplaceFile(const TCHAR* To, const TCHAR* From) override;
	// Setting clears every write bit (0664 becomes 0444); clearing gives back only the owner's
	// (0444 becomes 0644).
	bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
	FDateTime GetTimeStamp(const TCHAR* Filename) override;
	void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override;
	FDateTime GetAccessTimeStamp(const TCHAR* Filename) override;
	FString GetFilenameOnDisk(const TCHAR* Filename) override;
	FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override;
	IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override;
	IMappedFileHandle* OpenMapped(const TCHAR* Filename) override;
	IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;
	bool DirectoryExists(const TCHAR* Directory) override;
	bool CreateDirectory(const TCHAR* Directory) override;
	bool DeleteDirectory(const TCHAR* Directory) override;
	// The folder is listed and sorted before the first visit. False means it could not be opened
	// or the visitor stopped.
	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
	bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) override;
	bool CreateHardLink(const TCHAR* To, const TCHAR* From) override;
	ESymlinkResult IsSymlink(const TCHAR* Filename) override;

	// UTF-8 path for the operating system: backslashes become "/", trailing separators go.
	static std::string ToNativePath(const TCHAR* Path);
};
