#include "HAL/PhysicalPlatformFile.h"

#include "Misc/Paths.h"
#include "Templates/UniquePtr.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	constexpr mode_t AnyWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
	constexpr int64 TicksPerSecond = 10000000;

	int64 UnixEpochTicks()
	{
		return FDateTime::FromUnixTimestamp(0).GetTicks();
	}

	FDateTime ToDateTime(const struct timespec& Time)
	{
		return FDateTime(UnixEpochTicks() + (int64)Time.tv_sec * TicksPerSecond + (int64)Time.tv_nsec / 100);
	}

	struct timespec ToTimespec(const FDateTime& DateTime)
	{
		const int64 Ticks = DateTime.GetTicks() - UnixEpochTicks();
		int64 Seconds = Ticks / TicksPerSecond;
		int64 Remainder = Ticks % TicksPerSecond;
		if (Remainder < 0)
		{
			Remainder += TicksPerSecond;
			--Seconds;
		}
		struct timespec Result = {};
		Result.tv_sec = (time_t)Seconds;
		Result.tv_nsec = (long)(Remainder * 100);
		return Result;
	}

	bool StatPath(const std::string& Path, struct stat& Out)
	{
		return !Path.empty() && ::stat(Path.c_str(), &Out) == 0;
	}

	bool IsReadOnlyMode(mode_t Mode)
	{
		return (Mode & AnyWriteBits) == 0;
	}

	std::string ParentOf(const std::string& Path)
	{
		const size_t Slash = Path.find_last_of('/');
		if (Slash == std::string::npos)
		{
			return ".";
		}
		return Slash == 0 ? "/" : Path.substr(0, Slash);
	}

	// Entries of a folder can be added or removed only while it has write bits: the rule the kernel
	// applies to everyone but the superuser, applied here to everyone.
	bool CanChangeEntriesIn(const std::string& Folder)
	{
		struct stat Info;
		return StatPath(Folder, Info) && S_ISDIR(Info.st_mode) && !IsReadOnlyMode(Info.st_mode);
	}

	bool PathExists(const std::string& Path)
	{
		struct stat Info;
		return !Path.empty() && ::lstat(Path.c_str(), &Info) == 0;
	}

	class FPosixFileHandle final : public IFileHandle
	{
	public:
		explicit FPosixFileHandle(int InFd) : Fd(InFd) {}
		~FPosixFileHandle() override { ::close(Fd); }

		int64 Tell() override { return (int64)::lseek(Fd, 0, SEEK_CUR); }
		bool Seek(int64 NewPosition) override { return NewPosition >= 0 && ::lseek(Fd, (off_t)NewPosition, SEEK_SET) >= 0; }
		bool SeekFromEnd(int64 NewPositionRelativeToEnd) override
		{
			return NewPositionRelativeToEnd <= 0 && ::lseek(Fd, (off_t)NewPositionRelativeToEnd, SEEK_END) >= 0;
		}
		bool Read(uint8* Destination, int64 BytesToRead) override;
		bool Write(const uint8* Source, int64 BytesToWrite) override;
		bool Flush(const bool bFullFlush) override { return !bFullFlush || ::fsync(Fd) == 0; }
		bool Truncate(int64 NewSize) override { return NewSize >= 0 && ::ftruncate(Fd, (off_t)NewSize) == 0; }
		int64 Size() override
		{
			struct stat Info;
			return ::fstat(Fd, &Info) == 0 ? (int64)Info.st_size : -1;
		}

	private:
		int Fd;
	};

	bool FPosixFileHandle::Read(uint8* Destination, int64 BytesToRead)
	{
		while (BytesToRead > 0)
		{
			const ssize_t Got = ::read(Fd, Destination, (size_t)std::min<int64>(BytesToRead, 1 << 30));
			if (Got < 0 && errno == EINTR)
			{
				continue;
			}
			if (Got <= 0)
			{
				return false;
			}
			Destination += Got;
			BytesToRead -= Got;
		}
		return BytesToRead == 0;
	}

	bool FPosixFileHandle::Write(const uint8* Source, int64 BytesToWrite)
	{
		while (BytesToWrite > 0)
		{
			const ssize_t Put = ::write(Fd, Source, (size_t)std::min<int64>(BytesToWrite, 1 << 30));
			if (Put < 0 && errno == EINTR)
			{
				continue;
			}
			if (Put <= 0)
			{
				return false;
			}
			Source += Put;
			BytesToWrite -= Put;
		}
		return BytesToWrite == 0;
	}

	// A handle opened for reading takes the file's size when it is opened, as the engine's read handles do, and
	// keeps its own position: a seek or a size query then costs no system call, and each read goes straight to
	// its position.
	class FPosixReadHandle final : public IFileHandle
	{
	public:
		FPosixReadHandle(int InFd, int64 InFileSize) : Fd(InFd), FileSize(InFileSize) {}
		~FPosixReadHandle() override { ::close(Fd); }

		int64 Tell() override { return Position; }
		bool Seek(int64 NewPosition) override
		{
			if (NewPosition < 0)
			{
				return false;
			}
			Position = NewPosition;
			return true;
		}
		bool SeekFromEnd(int64 NewPositionRelativeToEnd) override
		{
			return NewPositionRelativeToEnd <= 0 && Seek(FileSize + NewPositionRelativeToEnd);
		}
		bool Read(uint8* Destination, int64 BytesToRead) override;
		bool Write(const uint8*, int64) override { return false; }
		bool Flush(const bool bFullFlush) override { return !bFullFlush || ::fsync(Fd) == 0; }
		bool Truncate(int64) override { return false; }
		int64 Size() override { return FileSize; }

	private:
		int Fd;
		int64 FileSize;
		int64 Position = 0;
	};

	bool FPosixReadHandle::Read(uint8* Destination, int64 BytesToRead)
	{
		while (BytesToRead > 0)
		{
			const ssize_t Got = ::pread(Fd, Destination, (size_t)std::min<int64>(BytesToRead, 1 << 30), (off_t)Position);
			if (Got < 0 && errno == EINTR)
			{
				continue;
			}
			if (Got <= 0)
			{
				return false;
			}
			Destination += Got;
			Position += Got;
			BytesToRead -= Got;
		}
		return true;
	}

	struct FEntry
	{
		FString Name;
		std::string NativeName;
		// From the directory listing when the file system tells (no stat needed): 1 folder, 0 file, -1 unknown.
		int8 KnownKind = -1;
	};

	// The native path of a listed entry, made only where it is stat'ed.
	std::string NativeChildPath(const std::string& Folder, const FEntry& Entry)
	{
		return (Folder == "/" ? "" : Folder) + "/" + Entry.NativeName;
	}

	// Names in the order the engine's main platform lists them: without regard to case first.
	bool ListFolder(const std::string& Folder, TArray<FEntry>& OutEntries)
	{
		DIR* Dir = ::opendir(Folder.c_str());
		if (!Dir)
		{
			return false;
		}
		while (const dirent* Entry = ::readdir(Dir))
		{
			const char* const Name = Entry->d_name;
			if (std::strcmp(Name, ".") != 0 && std::strcmp(Name, "..") != 0)
			{
				const int8 Kind = Entry->d_type == DT_DIR ? 1 : (Entry->d_type == DT_REG ? 0 : -1);
				OutEntries.Add({UE::StandIn::Utf8ToFString(Name), std::string(Name), Kind});
			}
		}
		::closedir(Dir);
		OutEntries.Sort([](const FEntry& A, const FEntry& B)
		{
			const int32 Folded = A.Name.Compare(B.Name, ESearchCase::IgnoreCase);
			return Folded != 0 ? Folded < 0 : A.Name.Compare(B.Name, ESearchCase::CaseSensitive) < 0;
		});
		return true;
	}

	// The paths of one folder's entries, made in one buffer: a folder of thousands of entries is listed without a
	// new text for each.
	class FChildPaths
	{
	public:
		explicit FChildPaths(const TCHAR* Directory) : Path(Directory)
		{
			if (!Path.IsEmpty() && !FPaths::IsSeparator(Path[Path.Len() - 1]))
			{
				Path += TEXT("/");
			}
			PrefixLen = Path.Len();
		}

		const TCHAR* Of(const FString& Name)
		{
			Path.GetStdMutable().resize((size_t)PrefixLen);
			Path += Name;
			return *Path;
		}

	private:
		FString Path;
		int32 PrefixLen = 0;
	};

	FFileStatData ToStatData(const struct stat& Info)
	{
		const bool bIsDirectory = S_ISDIR(Info.st_mode);
		return FFileStatData(ToDateTime(Info.st_ctim), ToDateTime(Info.st_atim), ToDateTime(Info.st_mtim),
			bIsDirectory ? -1 : (int64)Info.st_size, bIsDirectory, IsReadOnlyMode(Info.st_mode));
	}

	// A regular file that cannot be moved within the file system (another device) is copied and removed.
	bool MoveAcrossDevices(IPlatformFile& PlatformFile, const TCHAR* To, const TCHAR* From, const std::string& NativeFrom)
	{
		struct stat Info;
		if (!StatPath(NativeFrom, Info) || !S_ISREG(Info.st_mode) || !PlatformFile.CopyFile(To, From))
		{
			return false;
		}
		::chmod(FPhysicalPlatformFile::ToNativePath(To).c_str(), Info.st_mode & 07777);
		if (::unlink(NativeFrom.c_str()) != 0)
		{
			::unlink(FPhysicalPlatformFile::ToNativePath(To).c_str());
			return false;
		}
		return true;
	}
}

std::string FPhysicalPlatformFile::ToNativePath(const TCHAR* Path)
{
	std::string Native = UE::StandIn::FStringToUtf8(Path ? Path : TEXT(""));
	std::replace(Native.begin(), Native.end(), '\\', '/');
	while (Native.size() > 1 && Native.back() == '/')
	{
		Native.pop_back();
	}
	return Native;
}

bool FPhysicalPlatformFile::FileExists(const TCHAR* Filename)
{
	struct stat Info;
	return StatPath(ToNativePath(Filename), Info) && S_ISREG(Info.st_mode);
}

int64 FPhysicalPlatformFile::FileSize(const TCHAR* Filename)
{
	struct stat Info;
	return StatPath(ToNativePath(Filename), Info) && S_ISREG(Info.st_mode) ? (int64)Info.st_size : -1;
}

bool FPhysicalPlatformFile::DeleteFile(const TCHAR* Filename)
{
	const std::string Path = ToNativePath(Filename);
	struct stat Info;
	if (Path.empty() || ::lstat(Path.c_str(), &Info) != 0)
	{
		return false;
	}
	// A link goes as a name, whatever it leads to; the rules of what it leads to are not its own.
	if (!S_ISLNK(Info.st_mode) && (S_ISDIR(Info.st_mode) || IsReadOnlyMode(Info.st_mode)))
	{
		return false;
	}
	return CanChangeEntriesIn(ParentOf(Path)) && ::unlink(Path.c_str()) == 0;
}

ESymlinkResult FPhysicalPlatformFile::IsSymlink(const TCHAR* Filename)
{
	const std::string Path = ToNativePath(Filename);
	struct stat Info;
	return !Path.empty() && ::lstat(Path.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode) ? ESymlinkResult::Symlink : ESymlinkResult::NonSymlink;
}

bool FPhysicalPlatformFile::IsReadOnly(const TCHAR* Filename)
{
	struct stat Info;
	return StatPath(ToNativePath(Filename), Info) && IsReadOnlyMode(Info.st_mode);
}

// The rename itself refuses a missing source and a taken destination, so only the read-only folder rule needs a
// look first (one look when both names are in one folder).
bool FPhysicalPlatformFile::MoveFile(const TCHAR* To, const TCHAR* From)
{
	const std::string NativeTo = ToNativePath(To);
	const std::string NativeFrom = ToNativePath(From);
	if (NativeTo.empty() || NativeFrom.empty())
	{
		return false;
	}
	const std::string FromFolder = ParentOf(NativeFrom);
	const std::string ToFolder = ParentOf(NativeTo);
	if (!CanChangeEntriesIn(FromFolder) || (ToFolder != FromFolder && !CanChangeEntriesIn(ToFolder)))
	{
		return false;
	}
	if (::renameat2(AT_FDCWD, NativeFrom.c_str(), AT_FDCWD, NativeTo.c_str(), RENAME_NOREPLACE) == 0)
	{
		return true;
	}
	if (errno == EXDEV)
	{
		return !PathExists(NativeTo) && MoveAcrossDevices(*this, To, From, NativeFrom);
	}
	// File systems without RENAME_NOREPLACE: an existence check has to do.
	return errno == EINVAL && PathExists(NativeFrom) && !PathExists(NativeTo) && ::rename(NativeFrom.c_str(), NativeTo.c_str()) == 0;
}

bool FPhysicalPlatformFile::ReplaceFile(const TCHAR* To, const TCHAR* From)
{
	const std::string NativeTo = ToNativePath(To);
	const std::string NativeFrom = ToNativePath(From);
	struct stat Info;
	if (NativeTo.empty() || !StatPath(NativeFrom, Info) || S_ISDIR(Info.st_mode))
	{
		return false;
	}
	if (!StatPath(NativeTo, Info))
	{
		return MoveFile(To, From);
	}
	// The stand-in keeps the read-only rule itself: a read-only destination is never replaced.
	const std::string FromFolder = ParentOf(NativeFrom);
	const std::string ToFolder = ParentOf(NativeTo);
	if (S_ISDIR(Info.st_mode) || IsReadOnlyMode(Info.st_mode) || !CanChangeEntriesIn(FromFolder) || (ToFolder != FromFolder && !CanChangeEntriesIn(ToFolder)))
	{
		return false;
	}
	return ::rename(NativeFrom.c_str(), NativeTo.c_str()) == 0;
}

bool FPhysicalPlatformFile::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue)
{
	const std::string Path = ToNativePath(Filename);
	struct stat Info;
	if (!StatPath(Path, Info))
	{
		return false;
	}
	const mode_t Mode = bNewReadOnlyValue ? (Info.st_mode & ~AnyWriteBits) : (Info.st_mode | S_IWUSR);
	return ::chmod(Path.c_str(), Mode & 07777) == 0;
}

FDateTime FPhysicalPlatformFile::GetTimeStamp(const TCHAR* Filename)
{
	struct stat Info;
	return StatPath(ToNativePath(Filename), Info) ? ToDateTime(Info.st_mtim) : FDateTime::MinValue();
}

void FPhysicalPlatformFile::SetTimeStamp(const TCHAR* Filename, FDateTime DateTime)
{
	const struct timespec Times[2] = {{0, UTIME_OMIT}, ToTimespec(DateTime)};
	::utimensat(AT_FDCWD, ToNativePath(Filename).c_str(), Times, 0);
}

FDateTime FPhysicalPlatformFile::GetAccessTimeStamp(const TCHAR* Filename)
{
	struct stat Info;
	return StatPath(ToNativePath(Filename), Info) ? ToDateTime(Info.st_atim) : FDateTime::MinValue();
}

FString FPhysicalPlatformFile::GetFilenameOnDisk(const TCHAR* Filename)
{
	// Names are case-sensitive here, so the name asked for is the name on disk.
	FString Result(Filename);
	FPaths::NormalizeFilename(Result);
	return Result;
}

namespace
{
	constexpr size_t ShortNativePathBytes = 1024;

	// The native path ToNativePath makes, for a path of plain ASCII that fits the buffer; false (nothing made) for any
	// other, which takes ToNativePath's way. A scan of a big library looks at every folder and file through here,
	// and a string made for each look cost a fifth of it.
	bool ToShortNativePath(const TCHAR* Path, char (&Out)[ShortNativePathBytes], size_t& OutLength)
	{
		size_t Length = 0;
		for (; Path && Path[Length]; ++Length)
		{
			const TCHAR Unit = Path[Length];
			if (Unit >= 0x80 || Length + 1 >= ShortNativePathBytes)
			{
				return false;
			}
			Out[Length] = Unit == '\\' ? '/' : (char)Unit;
		}
		while (Length > 1 && Out[Length - 1] == '/')
		{
			--Length;
		}
		Out[Length] = '\0';
		OutLength = Length;
		return true;
	}
}

FFileStatData FPhysicalPlatformFile::GetStatData(const TCHAR* FilenameOrDirectory)
{
	struct stat Info;
	char Short[ShortNativePathBytes];
	size_t Length = 0;
	if (ToShortNativePath(FilenameOrDirectory, Short, Length))
	{
		return Length > 0 && ::stat(Short, &Info) == 0 ? ToStatData(Info) : FFileStatData();
	}
	return StatPath(ToNativePath(FilenameOrDirectory), Info) ? ToStatData(Info) : FFileStatData();
}

namespace
{
	// A descriptor of the regular file for reading, and its size; -1 for anything else or when it cannot be opened.
	int OpenRegularFileForReading(const std::string& Path, int64& OutSize)
	{
		const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
		if (Fd < 0)
		{
			return -1;
		}
		struct stat Info;
		if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode))
		{
			::close(Fd);
			return -1;
		}
		OutSize = (int64)Info.st_size;
		return Fd;
	}
}

IFileHandle* FPhysicalPlatformFile::OpenRead(const TCHAR* Filename, bool bAllowWrite)
{
	(void)bAllowWrite;
	int64 Size = 0;
	const int Fd = OpenRegularFileForReading(ToNativePath(Filename), Size);
	return Fd < 0 ? nullptr : new FPosixReadHandle(Fd, Size);
}

namespace
{
	class FPosixMappedRegion final : public IMappedFileRegion
	{
	public:
		FPosixMappedRegion(void* InMapping, size_t InMappingBytes, const uint8* InMappedPtr, int64 InMappedSize)
			: IMappedFileRegion(InMappedPtr, InMappedSize), Mapping(InMapping), MappingBytes(InMappingBytes)
		{
		}
		~FPosixMappedRegion() override { ::munmap(Mapping, MappingBytes); }

		void PreloadHint(int64 PreloadOffset, int64 BytesToPreload) override
		{
			const int64 Size = GetMappedSize();
			if (PreloadOffset < 0 || PreloadOffset >= Size || BytesToPreload <= 0)
			{
				return;
			}
			const uint8* const From = GetMappedPtr() + PreloadOffset;
			const uintptr_t Page = (uintptr_t)::sysconf(_SC_PAGESIZE);
			const uintptr_t Start = (uintptr_t)From / Page * Page;
			const int64 Bytes = std::min<int64>(BytesToPreload, Size - PreloadOffset);
			::madvise((void*)Start, (size_t)((uintptr_t)From + (uintptr_t)Bytes - Start), MADV_WILLNEED);
		}

	private:
		void* Mapping;
		size_t MappingBytes;
	};

	// The descriptor stays open while the handle lives; each region is a mapping of its own.
	class FPosixMappedHandle final : public IMappedFileHandle
	{
	public:
		FPosixMappedHandle(int InFd, int64 InFileSize) : IMappedFileHandle(InFileSize), Fd(InFd) {}
		~FPosixMappedHandle() override { ::close(Fd); }

		IMappedFileRegion* MapRegion(int64 Offset, int64 BytesToMap, bool bPreloadHint) override
		{
			const int64 Size = GetFileSize();
			if (Offset < 0 || Offset >= Size || BytesToMap <= 0)
			{
				return nullptr;
			}
			const int64 Bytes = std::min<int64>(BytesToMap, Size - Offset);
			// The mapping starts at the page that holds Offset.
			const int64 Page = (int64)::sysconf(_SC_PAGESIZE);
			const int64 Start = Offset / Page * Page;
			const size_t MappingBytes = (size_t)(Offset - Start + Bytes);
			void* const Mapping = ::mmap(nullptr, MappingBytes, PROT_READ, MAP_PRIVATE | (bPreloadHint ? MAP_POPULATE : 0), Fd, (off_t)Start);
			if (Mapping == MAP_FAILED)
			{
				return nullptr;
			}
			return new FPosixMappedRegion(Mapping, MappingBytes, static_cast<const uint8*>(Mapping) + (Offset - Start), Bytes);
		}

	private:
		int Fd;
	};
}

IMappedFileHandle* FPhysicalPlatformFile::OpenMapped(const TCHAR* Filename)
{
	int64 Size = 0;
	const int Fd = OpenRegularFileForReading(ToNativePath(Filename), Size);
	return Fd < 0 ? nullptr : new FPosixMappedHandle(Fd, Size);
}

// A new file (what most writes make) is created in one step after the look at its folder; a name that is taken
// gets the checks of an existing file: a read-only file or anything but a file is not written.
IFileHandle* FPhysicalPlatformFile::OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead)
{
	const std::string Path = ToNativePath(Filename);
	if (Path.empty())
	{
		return nullptr;
	}
	const int Flags = (bAllowRead ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | (bAppend ? 0 : O_TRUNC);
	if (bAppend)
	{
		// What an append mostly meets is the file it wrote before: opened as it is, then looked at through the open
		// file (without blocking on a pipe that has no reader), and made below only where there is none.
		const int Fd = ::open(Path.c_str(), (Flags & ~O_CREAT) | O_NONBLOCK);
		if (Fd >= 0)
		{
			struct stat Info;
			if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || IsReadOnlyMode(Info.st_mode))
			{
				::close(Fd);
				return nullptr;
			}
			::lseek(Fd, 0, SEEK_END);
			return new FPosixFileHandle(Fd);
		}
		if (errno != ENOENT)
		{
			return nullptr;
		}
	}
	const bool bFolderTakesEntries = CanChangeEntriesIn(ParentOf(Path));
	if (bFolderTakesEntries)
	{
		const int Fd = ::open(Path.c_str(), Flags | O_EXCL, 0666);
		if (Fd >= 0)
		{
			return new FPosixFileHandle(Fd);
		}
		if (errno != EEXIST)
		{
			return nullptr;
		}
	}
	struct stat Info;
	if (StatPath(Path, Info))
	{
		if (!S_ISREG(Info.st_mode) || IsReadOnlyMode(Info.st_mode))
		{
			return nullptr;
		}
	}
	else if (!bFolderTakesEntries)
	{
		return nullptr;
	}
	const int Fd = ::open(Path.c_str(), Flags, 0666);
	if (Fd < 0)
	{
		return nullptr;
	}
	if (bAppend)
	{
		::lseek(Fd, 0, SEEK_END);
	}
	return new FPosixFileHandle(Fd);
}

bool FPhysicalPlatformFile::DirectoryExists(const TCHAR* Directory)
{
	struct stat Info;
	return StatPath(ToNativePath(Directory), Info) && S_ISDIR(Info.st_mode);
}

// A new folder is the common case: one look at the parent for the read-only rule, then the make, which itself
// tells whether the name is taken (a folder that is there already counts as made).
bool FPhysicalPlatformFile::CreateDirectory(const TCHAR* Directory)
{
	const std::string Path = ToNativePath(Directory);
	if (Path.empty())
	{
		return false;
	}
	if (CanChangeEntriesIn(ParentOf(Path)) && ::mkdir(Path.c_str(), 0777) == 0)
	{
		return true;
	}
	return DirectoryExists(Directory);
}

bool FPhysicalPlatformFile::DeleteDirectory(const TCHAR* Directory)
{
	const std::string Path = ToNativePath(Directory);
	if (!DirectoryExists(Directory) || !CanChangeEntriesIn(ParentOf(Path)))
	{
		return false;
	}
	return ::rmdir(Path.c_str()) == 0;
}

bool FPhysicalPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	const std::string Folder = ToNativePath(Directory);
	TArray<FEntry> Entries;
	if (!ListFolder(Folder, Entries))
	{
		return false;
	}
	FChildPaths Paths(Directory);
	for (const FEntry& Entry : Entries)
	{
		bool bIsDirectory = Entry.KnownKind == 1;
		if (Entry.KnownKind < 0)
		{
			struct stat Info;
			if (!StatPath(NativeChildPath(Folder, Entry), Info))
			{
				continue; // removed meanwhile, or a dangling link
			}
			bIsDirectory = S_ISDIR(Info.st_mode);
		}
		if (!Visitor.Visit(Paths.Of(Entry.Name), bIsDirectory))
		{
			return false;
		}
	}
	return true;
}

bool FPhysicalPlatformFile::IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor)
{
	const std::string Folder = ToNativePath(Directory);
	TArray<FEntry> Entries;
	if (!ListFolder(Folder, Entries))
	{
		return false;
	}
	FChildPaths Paths(Directory);
	for (const FEntry& Entry : Entries)
	{
		// A link that leads nowhere is described by itself, so that a tree operation can still see and remove it.
		const std::string NativePath = NativeChildPath(Folder, Entry);
		struct stat Info;
		if (!StatPath(NativePath, Info) && ::lstat(NativePath.c_str(), &Info) != 0)
		{
			continue;
		}
		if (!Visitor.Visit(Paths.Of(Entry.Name), ToStatData(Info)))
		{
			return false;
		}
	}
	return true;
}

bool FPhysicalPlatformFile::CreateHardLink(const TCHAR* To, const TCHAR* From)
{
	const std::string NativeTo = ToNativePath(To);
	const std::string NativeFrom = ToNativePath(From);
	struct stat Info;
	// The link itself refuses a name that is taken.
	if (!StatPath(NativeFrom, Info) || !S_ISREG(Info.st_mode) || !CanChangeEntriesIn(ParentOf(NativeTo)))
	{
		return false;
	}
	return ::link(NativeFrom.c_str(), NativeTo.c_str()) == 0;
}
