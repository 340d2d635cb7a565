#include "ZellvaneZip.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"
#include "Templates/UniquePtr.h"

#include <string>

namespace
{
	constexpr int64 CopyBufferSize = 1024 * 1024;
	constexpr int64 MaxZipOffset = 0xFFFFFFFFll;
	// A count of 0xFFFF in the end record announces ZIP64, so the last count a plain archive can carry is 0xFFFE.
	constexpr int32 MaxMembers = 0xFFFE;
	constexpr uint16 ZipVersion = 20;
	constexpr uint16 Utf8NameFlag = 0x0800;

	struct FCentralRecord
	{
		std::string Name;
		uint32 Crc = 0;
		uint32 Size = 0;
		uint32 LocalHeaderOffset = 0;
		uint16 DosDate = 0;
		uint16 DosTime = 0;
	};

	struct FZipTimings
	{
		double Start = 0.0;
		double List = 0.0;
		double Read = 0.0;
		double Crc = 0.0;
		double Write = 0.0;
	};

	void Put16(TArray<uint8>& Out, uint32 Value)
	{
		Out.Add((uint8)(Value & 0xFF));
		Out.Add((uint8)((Value >> 8) & 0xFF));
	}

	void Put32(TArray<uint8>& Out, uint32 Value)
	{
		Put16(Out, Value & 0xFFFF);
		Put16(Out, Value >> 16);
	}

	void PutName(TArray<uint8>& Out, const std::string& Name)
	{
		Out.Append(reinterpret_cast<const uint8*>(Name.data()), (int32)Name.size());
	}

	TArray<uint8> MakeLocalHeader(const FCentralRecord& Record)
	{
		TArray<uint8> Out;
		Out.Reserve(30 + (int32)Record.Name.size());
		Put32(Out, 0x04034b50);
		Put16(Out, ZipVersion);
		Put16(Out, Utf8NameFlag);
		Put16(Out, 0);
		Put16(Out, Record.DosTime);
		Put16(Out, Record.DosDate);
		// The CRC is patched in once the data has been copied.
		Put32(Out, 0);
		Put32(Out, Record.Size);
		Put32(Out, Record.Size);
		Put16(Out, (uint32)Record.Name.size());
		Put16(Out, 0);
		PutName(Out, Record.Name);
		return Out;
	}

	void AppendCentralHeader(TArray<uint8>& Out, const FCentralRecord& Record)
	{
		Put32(Out, 0x02014b50);
		Put16(Out, ZipVersion);
		Put16(Out, ZipVersion);
		Put16(Out, Utf8NameFlag);
		Put16(Out, 0);
		Put16(Out, Record.DosTime);
		Put16(Out, Record.DosDate);
		Put32(Out, Record.Crc);
		Put32(Out, Record.Size);
		Put32(Out, Record.Size);
		Put16(Out, (uint32)Record.Name.size());
		Put16(Out, 0);
		Put16(Out, 0);
		Put16(Out, 0);
		Put16(Out, 0);
		Put32(Out, 0);
		Put32(Out, Record.LocalHeaderOffset);
		PutName(Out, Record.Name);
	}

	TArray<uint8> MakeEndRecord(int32 Count, uint32 DirectorySize, uint32 DirectoryOffset)
	{
		TArray<uint8> Out;
		Put32(Out, 0x06054b50);
		Put16(Out, 0);
		Put16(Out, 0);
		Put16(Out, (uint32)Count);
		Put16(Out, (uint32)Count);
		Put32(Out, DirectorySize);
		Put32(Out, DirectoryOffset);
		Put16(Out, 0);
		return Out;
	}

	FString MakeArchiveName(const FString& TopName, const FString& SourceFolder, const FString& ListedPath)
	{
		FString Relative = ListedPath;
		if (Relative.StartsWith(SourceFolder, ESearchCase::IgnoreCase))
		{
			Relative.RightChopInline(SourceFolder.Len());
		}
		if (Relative.StartsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			Relative.RightChopInline(1);
		}
		if (Relative.StartsWith(TEXT("\\"), ESearchCase::CaseSensitive))
		{
			Relative.RightChopInline(1);
		}
		Relative.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
		return TopName + TEXT("/") + Relative;
	}

	// Streams one file into the archive in buffer-sized chunks, computing its CRC over the same chunks.
	bool CopyMemberData(FArchive& Zip, const FString& AbsolutePath, const FString& ZipPath, int64 Size, TArray<uint8>& Buffer,
		uint32& OutCrc, FZipTimings& Timings, FString& OutError)
	{
		TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*AbsolutePath));
		if (!Reader)
		{
			OutError = FString::Printf(TEXT("Could not read: %s"), *AbsolutePath);
			return false;
		}
		uint32 Crc = 0;
		int64 Remaining = Size;
		while (Remaining > 0)
		{
			const int64 Chunk = FMath::Min(Remaining, CopyBufferSize);
			double Mark = FPlatformTime::Seconds();
			Reader->Serialize(Buffer.GetData(), Chunk);
			if (Reader->IsError())
			{
				OutError = FString::Printf(TEXT("Could not read: %s"), *AbsolutePath);
				return false;
			}
			Timings.Read += FPlatformTime::Seconds() - Mark;
			Mark = FPlatformTime::Seconds();
			Crc = FCrc::MemCrc32(Buffer.GetData(), (int32)Chunk, Crc);
			Timings.Crc += FPlatformTime::Seconds() - Mark;
			Mark = FPlatformTime::Seconds();
			Zip.Serialize(Buffer.GetData(), Chunk);
			Timings.Write += FPlatformTime::Seconds() - Mark;
			if (Zip.IsError())
			{
				OutError = FString::Printf(TEXT("Could not write: %s"), *ZipPath);
				return false;
			}
			Remaining -= Chunk;
		}
		OutCrc = Crc;
		return true;
	}

	bool WriteMember(FArchive& Zip, const FString& ZipPath, const FString& Listed, const FString& ArchiveName, TArray<uint8>& Buffer,
		TArray<FCentralRecord>& Records, int64& PayloadBytes, FZipTimings& Timings, FString& OutError)
	{
		IFileManager& FileManager = IFileManager::Get();
		const FString AbsolutePath = FileManager.ConvertToAbsolutePathForExternalAppForRead(*Listed);
		const int64 Size = FileManager.FileSize(*AbsolutePath);
		if (Size < 0)
		{
			OutError = FString::Printf(TEXT("Could not read: %s"), *AbsolutePath);
			return false;
		}
		const int64 Offset = Zip.Tell();
		// A member needs its offset and size in 32 bits: the format has no room for more without ZIP64.
		if (Offset > MaxZipOffset || Size > MaxZipOffset)
		{
			OutError = TEXT("the bundle is too large for a non-zip64 archive");
			return false;
		}
		const FDateTime Stamp = FileManager.GetTimeStamp(*AbsolutePath);
		FCentralRecord Record;
		Record.Name = UE::StandIn::FStringToUtf8(ArchiveName);
		Record.Size = (uint32)Size;
		Record.LocalHeaderOffset = (uint32)Offset;
		Record.DosDate = ZellvaneZip::MakeDosDate(Stamp);
		Record.DosTime = ZellvaneZip::MakeDosTime(Stamp);

		TArray<uint8> Header = MakeLocalHeader(Record);
		Zip.Serialize(Header.GetData(), Header.Num());
		if (!CopyMemberData(Zip, AbsolutePath, ZipPath, Size, Buffer, Record.Crc, Timings, OutError))
		{
			return false;
		}
		const int64 End = Zip.Tell();
		uint8 CrcBytes[4] = {(uint8)(Record.Crc & 0xFF), (uint8)((Record.Crc >> 8) & 0xFF), (uint8)((Record.Crc >> 16) & 0xFF), (uint8)(Record.Crc >> 24)};
		Zip.Seek(Offset + 14);
		Zip.Serialize(CrcBytes, 4);
		Zip.Seek(End);
		if (Zip.IsError())
		{
			OutError = FString::Printf(TEXT("Could not write: %s"), *ZipPath);
			return false;
		}
		Records.Add(MoveTemp(Record));
		PayloadBytes += Size;
		return true;
	}

	// One copy buffer serves every member; the count grows as each member completes.
	bool WriteMembers(FArchive& Zip, const FString& ZipPath, const FString& SourceFolder, const TArray<FString>& Listed, TArray<FCentralRecord>& Records,
		int64& PayloadBytes, int32& OutFileCount, FZipTimings& Timings, FString& OutError)
	{
		const FString TopName = FPaths::GetCleanFilename(SourceFolder);
		TArray<uint8> Buffer;
		Buffer.SetNumUninitialized((int32)CopyBufferSize);
		for (const FString& File : Listed)
		{
			if (!WriteMember(Zip, ZipPath, File, MakeArchiveName(TopName, SourceFolder, File), Buffer, Records, PayloadBytes, Timings, OutError))
			{
				return false;
			}
			++OutFileCount;
		}
		return true;
	}

	bool WriteDirectoryAndEnd(FArchive& Zip, const FString& ZipPath, const TArray<FCentralRecord>& Records, FString& OutError)
	{
		const int64 DirectoryStart = Zip.Tell();
		if (DirectoryStart > MaxZipOffset)
		{
			OutError = TEXT("the bundle is too large for a non-zip64 archive");
			return false;
		}
		TArray<uint8> Directory;
		for (const FCentralRecord& Record : Records)
		{
			AppendCentralHeader(Directory, Record);
		}
		Zip.Serialize(Directory.GetData(), Directory.Num());
		const int64 DirectoryEnd = Zip.Tell();
		if (Records.Num() > MaxMembers)
		{
			OutError = TEXT("too many files for a non-zip64 archive");
			return false;
		}
		TArray<uint8> End = MakeEndRecord(Records.Num(), (uint32)(DirectoryEnd - DirectoryStart), (uint32)DirectoryStart);
		Zip.Serialize(End.GetData(), End.Num());
		if (Zip.IsError())
		{
			OutError = FString::Printf(TEXT("Could not write: %s"), *ZipPath);
			return false;
		}
		return true;
	}

	// What a pack takes from its folder: the files in the order of the engine's recursive listing (a folder's files,
	// then each sub-folder), and the links it leaves out.
	struct FPackListing
	{
		FString RealRoot;
		// The resolved folders from the root down to the one being listed: a link inside the tree that leads back
		// to one of them would list it for ever.
		TArray<FString> RealChain;
		TArray<FString> Files;
		TArray<FString> RefusedLinks;
		// Files the caller leaves out, by full path; null: none.
		TFunctionRef<bool(const FString&)>* LeaveOut = nullptr;
		TArray<FString> LeftOut;
	};

	// A link that leads out of the packed folder (a user's "Extras" pointing into their documents) is not the
	// entry's: packing its target would ship files from anywhere on the disk. A link within the folder is packed
	// as what it leads to.
	void ListPackFolder(IPlatformFile& PlatformFile, const FString& Folder, FPackListing& Out)
	{
		const FString RealFolder = ZellvanePaths::ResolveLinks(Folder);
		if (RealFolder.IsEmpty() || Out.RealChain.Contains(RealFolder))
		{
			return;
		}
		Out.RealChain.Push(RealFolder);
		TArray<FString> SubFolders;
		PlatformFile.IterateDirectory(*Folder, [&PlatformFile, &Out, &SubFolders](const TCHAR* Path, bool bIsDirectory) {
			if (PlatformFile.IsSymlink(Path) == ESymlinkResult::Symlink && ZellvanePaths::LeadsOutOf(Path, Out.RealRoot))
			{
				Out.RefusedLinks.Add(Path);
			}
			else if (!bIsDirectory && Out.LeaveOut && (*Out.LeaveOut)(Path))
			{
				Out.LeftOut.Add(Path);
			}
			else
			{
				(bIsDirectory ? SubFolders : Out.Files).Add(Path);
			}
			return true;
		});
		for (const FString& SubFolder : SubFolders)
		{
			ListPackFolder(PlatformFile, SubFolder, Out);
		}
		Out.RealChain.Pop();
	}

	void LogPackResult(const FString& ZipPath, int32 Count, int64 PayloadBytes, const FZipTimings& Timings)
	{
		const double Elapsed = FPlatformTime::Seconds() - Timings.Start;
		const double PayloadMB = (double)PayloadBytes / ZellvaneByteUnits::BytesPerMegabyte;
		const double ZipMB = (double)FMath::Max<int64>(IFileManager::Get().FileSize(*ZipPath), 0) / ZellvaneByteUnits::BytesPerMegabyte;
		UE_LOG(LogOxtarra, Display,
			TEXT("[perf] zip-write TOTAL: %.1f ms (files=%d, payload %.1f MB, zip %.1f MB, list=%.1f read=%.1f crc=%.1f write=%.1f ms, %.1f MB/s, peak-buffer %.1f MB)"),
			Elapsed * 1000.0, Count, PayloadMB, ZipMB, (Timings.List - Timings.Start) * 1000.0, Timings.Read * 1000.0, Timings.Crc * 1000.0,
			Timings.Write * 1000.0, PayloadMB / FMath::Max(Elapsed, 0.001), (double)CopyBufferSize / ZellvaneByteUnits::BytesPerMegabyte);
		UE_LOG(LogOxtarra, Log, TEXT("Packed %d file(s) -> %s (%.1f MB)"), Count, *ZipPath, ZipMB);
	}
}

namespace ZellvaneZip
{
	uint16 MakeDosDate(const FDateTime& Time)
	{
		const int32 Year = FMath::Clamp(Time.GetYear(), 1980, 2107);
		return (uint16)(((Year - 1980) << 9) | (Time.GetMonth() << 5) | Time.GetDay());
	}

	uint16 MakeDosTime(const FDateTime& Time)
	{
		return (uint16)((Time.GetHour() << 11) | (Time.GetMinute() << 5) | (Time.GetSecond() / 2));
	}

	bool WriteCentralDirectory(FArchive& Zip, const FString& ZipPath, const TArray<FZipMemberRecord>& Members, FString& OutError)
	{
		TArray<FCentralRecord> Records;
		Records.Reserve(Members.Num());
		for (const FZipMemberRecord& Member : Members)
		{
			FCentralRecord& Record = Records.AddDefaulted_GetRef();
			Record.Name = UE::StandIn::FStringToUtf8(Member.Name);
			Record.Crc = Member.Crc;
			Record.Size = Member.Size;
			Record.LocalHeaderOffset = Member.LocalHeaderOffset;
			Record.DosDate = Member.DosDate;
			Record.DosTime = Member.DosTime;
		}
		return WriteDirectoryAndEnd(Zip, ZipPath, Records, OutError);
	}

	bool ZipDirectory(const FString& SourceFolder, const FString& ZipPath, int32& OutFileCount, FString& OutError)
	{
		return ZipDirectory(SourceFolder, ZipPath, OutFileCount, OutError, [](const FString&) { return false; });
	}

	bool ZipDirectory(const FString& SourceFolder, const FString& ZipPath, int32& OutFileCount, FString& OutError, TFunctionRef<bool(const FString&)> LeaveOut)
	{
		OutFileCount = 0;
		FZipTimings Timings;
		Timings.Start = FPlatformTime::Seconds();
		IFileManager& FileManager = IFileManager::Get();
		if (!FileManager.DirectoryExists(*SourceFolder))
		{
			OutError = FString::Printf(TEXT("Folder does not exist: %s"), *SourceFolder);
			return false;
		}
		FPackListing Listing;
		Listing.RealRoot = ZellvanePaths::ResolveLinks(SourceFolder);
		Listing.LeaveOut = &LeaveOut;
		ListPackFolder(FPlatformFileManager::Get().GetPlatformFile(), SourceFolder, Listing);
		for (const FString& File : Listing.LeftOut)
		{
			UE_LOG(LogOxtarra, Display, TEXT("not packed: %s"), *File);
		}
		for (const FString& Link : Listing.RefusedLinks)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("not packed: %s is a link that leads out of %s"), *Link, *SourceFolder);
		}
		const TArray<FString>& Listed = Listing.Files;
		if (Listed.Num() == 0)
		{
			OutError = TEXT("Nothing to pack (the folder is empty)");
			return false;
		}
		Timings.List = FPlatformTime::Seconds();
		FileManager.MakeDirectory(*FPaths::GetPath(ZipPath), true);
		TUniquePtr<FArchive> Zip(FileManager.CreateFileWriter(*ZipPath));
		if (!Zip)
		{
			OutError = FString::Printf(TEXT("Could not write: %s"), *ZipPath);
			return false;
		}

		TArray<FCentralRecord> Records;
		Records.Reserve(Listed.Num());
		int64 PayloadBytes = 0;
		bool bOk = WriteMembers(*Zip, ZipPath, SourceFolder, Listed, Records, PayloadBytes, OutFileCount, Timings, OutError);
		bOk = bOk && WriteDirectoryAndEnd(*Zip, ZipPath, Records, OutError);
		const bool bClosed = Zip->Close();
		Zip.Reset();
		if (bOk && !bClosed)
		{
			OutError = FString::Printf(TEXT("Could not write: %s"), *ZipPath);
			bOk = false;
		}
		if (!bOk)
		{
			FileManager.Delete(*ZipPath, false, true, true);
			return false;
		}
		LogPackResult(ZipPath, OutFileCount, PayloadBytes, Timings);
		return true;
	}
}
