/*
 * Extracts an archive of stored members into a folder, reading it from the end: the end record
 * gives the place of the central directory, the directory lists the members, and a member's local
 * header leads to its data. UnzipToDirectory runs these steps in order, and later ones lean on the
 * ranges checked before them. Nothing is written until the directory is parsed and the claimed
 * sizes are weighed against the file's size. After that the members are copied one by one through
 * a shared buffer, and the first failure stops the run with its reason in OutError.
 */
#include "ZellvaneZipRead.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneLog.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"
#include "Templates/UniquePtr.h"

#include <string_view>

namespace
{
	constexpr int64 ExtractBufferSize = 1024 * 1024;
	constexpr int64 EndRecordSize = 22;
	// The end record may be followed by a comment whose length is a 16-bit field, so the record
	// starts within the last 22 + 65,535 = 65,557 bytes.
	constexpr int64 MaxTailSize = EndRecordSize + 65535;
	constexpr int64 CentralHeaderSize = 46;
	constexpr int64 LocalHeaderSize = 30;

	struct FZipMember
	{
		// Separators are already "/"; a trailing "/" marks a folder entry, for which no data is
		// extracted.
		FString Name;
		uint16 Method = 0;
		uint32 CompressedSize = 0;
		uint32 UncompressedSize = 0;
		uint32 LocalHeaderOffset = 0;
	};

	// The end record's values as read; they may point anywhere until CheckDirectoryRange has
	// accepted them.
	struct FZipDirectory
	{
		int32 Count = 0;
		uint32 Size = 0;
		uint32 Offset = 0;
	};

	class FStepTimer
	{
	public:
		FStepTimer() : Mark(FPlatformTime::Seconds()) {}

		void Step(const TCHAR* Label)
		{
			const double Now = FPlatformTime::Seconds();
			UE_LOG(LogOxtarra, Display, TEXT("[perf]   %-26s %7.2f ms"), Label, (Now - Mark) * 1000.0);
			Mark = Now;
		}

	private:
		double Mark;
	};

	// The buffer is an int32-indexed array: a central directory of 2 GiB or more counts as unreadable.
	bool ReadAt(FArchive& Zip, int64 Offset, int64 Length, TArray<uint8>& Out)
	{
		if (Length < 0 || Length > MAX_int32)
		{
			return false;
		}
		Out.SetNumUninitialized((int32)Length);
		Zip.Seek(Offset);
		Zip.Serialize(Out.GetData(), Length);
		return !Zip.IsError();
	}

	bool FindEndRecord(FArchive& Zip, const FString& ZipPath, int64 ZipSize, FZipDirectory& Out, FString& OutError)
	{
		const int64 TailSize = FMath::Min(ZipSize, MaxTailSize);
		TArray<uint8> Tail;
		if (!ReadAt(Zip, ZipSize - TailSize, TailSize, Tail))
		{
			OutError = FString::Printf(TEXT("cannot read %s"), *ZipPath);
			return false;
		}
		// UnzipToDirectory has refused files below 22 bytes, so the scan starts at 0 or later. It
		// runs backwards and takes the match nearest the end: a 100-byte file is read whole and
		// tested from position 78 down.
		for (int64 Pos = TailSize - EndRecordSize; Pos >= 0; --Pos)
		{
			if (ZellvaneZip::ReadLE32(Tail, Pos) == 0x06054b50)
			{
				Out.Count = ZellvaneZip::ReadLE16(Tail, Pos + 10);
				Out.Size = ZellvaneZip::ReadLE32(Tail, Pos + 12);
				Out.Offset = ZellvaneZip::ReadLE32(Tail, Pos + 16);
				return true;
			}
		}
		OutError = TEXT("not a zip file (no end-of-central-directory record)");
		return false;
	}

	bool CheckDirectoryRange(const FZipDirectory& Directory, int64 ZipSize, FString& OutError)
	{
		// These all-ones values are how ZIP64 archives say that the real number is kept elsewhere,
		// so they must not be used as a count, offset or size.
		if (Directory.Count == 0xFFFF || Directory.Offset == 0xFFFFFFFFu || Directory.Size == 0xFFFFFFFFu)
		{
			OutError = TEXT("zip64 bundles are not supported; please export the bundle from this plugin");
			return false;
		}
		// Added in 64 bits: offset 0xFFFFFFF0 plus size 46 would wrap to 30 in 32 bits and pass. A
		// size below one header is refused too, so an archive without members ends here.
		if ((int64)Directory.Offset + (int64)Directory.Size > ZipSize || Directory.Size < CentralHeaderSize)
		{
			OutError = TEXT("damaged zip (central directory out of range)");
			return false;
		}
		return true;
	}

	bool ParseDirectory(const TArray<uint8>& Bytes, int32 Count, TArray<FZipMember>& OutMembers, FString& OutError)
	{
		const int64 Length = Bytes.Num();
		int64 Pos = 0;
		OutMembers.Reserve(Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (Pos + CentralHeaderSize > Length || ZellvaneZip::ReadLE32(Bytes, Pos) != 0x02014b50)
			{
				OutError = TEXT("damaged zip (central directory)");
				return false;
			}
			const int64 NameLength = ZellvaneZip::ReadLE16(Bytes, Pos + 28);
			if (Pos + CentralHeaderSize + NameLength > Length)
			{
				OutError = TEXT("damaged zip (entry name)");
				return false;
			}
			FZipMember& Member = OutMembers.AddDefaulted_GetRef();
			const std::string_view Raw(reinterpret_cast<const char*>(Bytes.GetData() + Pos + CentralHeaderSize), (size_t)NameLength);
			Member.Name = UE::StandIn::Utf8ToFString(Raw).Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
			Member.Method = ZellvaneZip::ReadLE16(Bytes, Pos + 10);
			Member.CompressedSize = ZellvaneZip::ReadLE32(Bytes, Pos + 20);
			Member.UncompressedSize = ZellvaneZip::ReadLE32(Bytes, Pos + 24);
			Member.LocalHeaderOffset = ZellvaneZip::ReadLE32(Bytes, Pos + 42);
			// Steps over header, name, extra field and comment: an 11-byte name with neither of
			// the other two gives 46 + 11 = 57. A length that leads past the end is caught before
			// another header is read.
			Pos += CentralHeaderSize + NameLength + ZellvaneZip::ReadLE16(Bytes, Pos + 30) + ZellvaneZip::ReadLE16(Bytes, Pos + 32);
		}
		return true;
	}

	// Stored members of a sound archive occupy disjoint stretches of it, so together they never claim more bytes
	// than the file has. Directories that point many members at one stretch would have extraction write the
	// archive's size many times over. A member that alone claims more than the file is left to the check of its
	// data, which names it.
	bool CheckClaimedSizes(const TArray<FZipMember>& Members, int64 ZipSize, FString& OutError)
	{
		int64 Claimed = 0;
		for (const FZipMember& Member : Members)
		{
			if (!Member.Name.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
			{
				// In a 1,000-byte archive two members of 600 claim 1,200 and are refused. One
				// claiming 5,000 counts as 1,000 and, alone, passes on to LocateMemberData, which
				// refuses it by name.
				Claimed += FMath::Min((int64)Member.CompressedSize, ZipSize);
			}
		}
		if (Claimed > ZipSize)
		{
			OutError = TEXT("damaged zip (members claim more data than the archive holds)");
			return false;
		}
		return true;
	}

	bool LocateMemberData(FArchive& Zip, int64 ZipSize, const FZipMember& Member, int64& OutDataStart, FString& OutError)
	{
		TArray<uint8> Local;
		const int64 Offset = Member.LocalHeaderOffset;
		if (Offset + LocalHeaderSize > ZipSize || !ReadAt(Zip, Offset, LocalHeaderSize, Local) || ZellvaneZip::ReadLE32(Local, 0) != 0x04034b50)
		{
			OutError = FString::Printf(TEXT("damaged zip (local header for %s)"), *Member.Name);
			return false;
		}
		// The local header has its own name and extra lengths, which may differ from the
		// directory's, so the data start is taken from here: offset 0 with an 11-byte name and no
		// extra gives 41.
		OutDataStart = Offset + LocalHeaderSize + ZellvaneZip::ReadLE16(Local, 26) + ZellvaneZip::ReadLE16(Local, 28);
		if (OutDataStart + (int64)Member.CompressedSize > ZipSize)
		{
			OutError = FString::Printf(TEXT("damaged zip (data for %s)"), *Member.Name);
			return false;
		}
		return true;
	}

	bool ExtractMemberData(FArchive& Zip, int64 DataStart, int64 Size, const FString& OutputPath, TArray<uint8>& Buffer, FString& OutError)
	{
		TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*OutputPath));
		bool bOk = Writer.IsValid();
		Zip.Seek(DataStart);
		// Copies in buffer-sized pieces; 2.5 MiB through a 1 MiB buffer takes three rounds. The
		// buffer must hold at least one byte or Remaining would not shrink. A size of 0 skips the
		// loop and leaves an empty file.
		for (int64 Remaining = Size; bOk && Remaining > 0;)
		{
			const int64 Chunk = FMath::Min(Remaining, (int64)Buffer.Num());
			Zip.Serialize(Buffer.GetData(), Chunk);
			Writer->Serialize(Buffer.GetData(), Chunk);
			bOk = !Zip.IsError() && !Writer->IsError();
			Remaining -= Chunk;
		}
		// Data still buffered is written on closing, so a full disk may show up only here.
		if (Writer.IsValid() && !Writer->Close())
		{
			bOk = false;
		}
		if (!bOk)
		{
			OutError = FString::Printf(TEXT("cannot write %s"), *OutputPath);
		}
		return bOk;
	}

	bool ExtractMembers(FArchive& Zip, int64 ZipSize, const TArray<FZipMember>& Members, const FString& TargetFolder, int32& OutFileCount,
		int64& OutPayload, FString& OutError)
	{
		TSet<FString> MadeFolders;
		ZellvaneZip::EnsureDirectoryOnce(TargetFolder, MadeFolders);
		// No bigger than the largest member: a bundle of small files does not pay for clearing a whole buffer.
		int64 Largest = 1;
		for (const FZipMember& Member : Members)
		{
			Largest = FMath::Max(Largest, (int64)Member.CompressedSize);
		}
		TArray<uint8> Buffer;
		Buffer.SetNumUninitialized((int32)FMath::Min(Largest, ExtractBufferSize));
		for (const FZipMember& Member : Members)
		{
			// Tested before the path is built, so a refused name makes no folder or file; members
			// extracted earlier stay.
			if (ZellvaneZip::IsUnsafeZipName(Member.Name))
			{
				OutError = FString::Printf(TEXT("unsafe path in zip: %s"), *Member.Name);
				return false;
			}
			const FString OutputPath = FPaths::Combine(TargetFolder, Member.Name);
			if (Member.Name.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
			{
				ZellvaneZip::EnsureDirectoryOnce(OutputPath, MadeFolders);
				continue;
			}
			if (Member.Method != 0)
			{
				OutError = FString::Printf(TEXT("entry \"%s\" uses compression method %d; only stored (method 0) bundles are supported - please export the bundle from this plugin"),
					*Member.Name, (int32)Member.Method);
				return false;
			}
			int64 DataStart = 0;
			if (!LocateMemberData(Zip, ZipSize, Member, DataStart, OutError))
			{
				return false;
			}
			// An archive need not list its folders, so a file's own folder is made here; the set
			// spares a repeated disk call for its neighbours.
			ZellvaneZip::EnsureDirectoryOnce(FPaths::GetPath(OutputPath), MadeFolders);
			if (!ExtractMemberData(Zip, DataStart, Member.CompressedSize, OutputPath, Buffer, OutError))
			{
				return false;
			}
			OutPayload += Member.CompressedSize;
			++OutFileCount;
		}
		return true;
	}
}

namespace ZellvaneZip
{
	uint16 ReadLE16(const TArray<uint8>& Bytes, int64 Offset)
	{
		const uint8* At = Bytes.GetData() + Offset;
		return (uint16)(At[0] | (At[1] << 8));
	}

	uint32 ReadLE32(const TArray<uint8>& Bytes, int64 Offset)
	{
		// The bytes 50 4B 05 06 give 0x4B50 and 0x0605, joined to 0x06054B50. The cast before the
		// shift keeps the high half out of a signed type's sign bit.
		return (uint32)ReadLE16(Bytes, Offset) | ((uint32)ReadLE16(Bytes, Offset + 2) << 16);
	}

	void EnsureDirectoryOnce(const FString& Folder, TSet<FString>& MadeFolders)
	{
		if (Folder.IsEmpty() || MadeFolders.Contains(Folder))
		{
			return;
		}
		IFileManager::Get().MakeDirectory(*Folder, true);
		MadeFolders.Add(Folder);
	}

	bool IsUnsafeZipName(const FString& Name)
	{
		// The ".." test looks anywhere in the name, so "a..b.txt" is refused as well; "C:x" fails
		// on its second character.
		return Name.IsEmpty() || Name.Contains(TEXT("..")) || Name.StartsWith(TEXT("/"), ESearchCase::CaseSensitive) ||
			Name.StartsWith(TEXT("\\"), ESearchCase::CaseSensitive) || (Name.Len() >= 2 && Name[1] == TEXT(':'));
	}

	bool UnzipToDirectory(const FString& ZipPath, const FString& TargetFolder, int32& OutFileCount, FString& OutError)
	{
		OutFileCount = 0;
		const double Start = FPlatformTime::Seconds();
		FStepTimer Steps;
		TUniquePtr<FArchive> Zip(IFileManager::Get().CreateFileReader(*ZipPath));
		if (!Zip)
		{
			OutError = FString::Printf(TEXT("cannot read %s"), *ZipPath);
			return false;
		}
		const int64 ZipSize = Zip->TotalSize();
		if (ZipSize < EndRecordSize)
		{
			OutError = TEXT("not a zip file (too small)");
			return false;
		}
		Steps.Step(TEXT("unzip: open zip file"));
		FZipDirectory Directory;
		if (!FindEndRecord(*Zip, ZipPath, ZipSize, Directory, OutError))
		{
			return false;
		}
		Steps.Step(TEXT("unzip: find EOCD (tail)"));
		if (!CheckDirectoryRange(Directory, ZipSize, OutError))
		{
			return false;
		}
		TArray<uint8> DirectoryBytes;
		if (!ReadAt(*Zip, Directory.Offset, Directory.Size, DirectoryBytes))
		{
			OutError = TEXT("damaged zip (cannot read central directory)");
			return false;
		}
		Steps.Step(TEXT("unzip: read central directory"));
		TArray<FZipMember> Members;
		if (!ParseDirectory(DirectoryBytes, Directory.Count, Members, OutError))
		{
			return false;
		}
		if (!CheckClaimedSizes(Members, ZipSize, OutError))
		{
			return false;
		}
		Steps.Step(TEXT("unzip: parse central directory"));
		int64 Payload = 0;
		if (!ExtractMembers(*Zip, ZipSize, Members, TargetFolder, OutFileCount, Payload, OutError))
		{
			return false;
		}
		Steps.Step(TEXT("unzip: extract + write files (streamed)"));
		// Folder entries do not count, so an archive of folders alone fails here although its
		// folders were made.
		if (OutFileCount == 0)
		{
			OutError = TEXT("the zip contains no files");
			return false;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[perf] unzip TOTAL: %.2f ms (%d file(s), %.1f MB payload, zip %.2f MB)"), (FPlatformTime::Seconds() - Start) * 1000.0,
			OutFileCount, (double)Payload / ZellvaneByteUnits::BytesPerMegabyte, (double)ZipSize / ZellvaneByteUnits::BytesPerMegabyte);
		return true;
	}
}
