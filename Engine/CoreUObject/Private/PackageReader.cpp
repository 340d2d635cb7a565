/*
 * Opens package files and drives the parse from raw bytes to a filled FPackageFileInfo. The
 * filename overload decides how much of the file to load, then hands the bytes and the total size
 * to the buffer overload, which runs ReadAll and derives the class paths. The size held and the
 * size of the file travel separately, so the reader can tell an unloaded part from a truncated
 * file.
 */
#include "PackageReaderPrivate.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <fstream>

namespace
{
	using namespace UE::StandIn::Package;

	// Files up to this size are read whole (stand-in packages carry their data after the header); bigger
	// ones only up to the end of their header, which is all a scan needs.
	constexpr int64 WholeFileReadLimit = 16 * 1024 * 1024;
	constexpr int64 SummaryProbeBytes = 4096;

	bool ReadAll(FByteReader& Reader, FPackageFileInfo& Out)
	{
		if (!ReadSummary(Reader, Out.Summary))
		{
			return false;
		}
		if (!Out.Summary.PackageName.Equals(TEXT("None")))
		{
			Out.PackageName = Out.Summary.PackageName;
		}
		// The chain stops at the first failing step. Both maps come before
		// ResolveObjectReferences, which checks indices against their sizes, and the export data
		// needs the offsets from the export map.
		return ReadNameMap(Reader, Out)
			&& ReadImportMap(Reader, Out)
			&& ReadExportMap(Reader, Out)
			&& ResolveObjectReferences(Reader, Out)
			&& ReadSoftPackageReferences(Reader, Out)
			&& ReadThumbnails(Reader, Out)
			&& ReadAssetRegistryData(Reader, Out)
			&& ReadStandInExportData(Reader, Out);
	}

	bool ReadFileRange(std::ifstream& Stream, int64 Count, TArray<uint8>& Out)
	{
		Out.SetNumUninitialized((int32)Count);
		Stream.seekg(0);
		Stream.read(reinterpret_cast<char*>(Out.GetData()), (std::streamsize)Count);
		return Stream.gcount() == (std::streamsize)Count;
	}

	// How many leading bytes of a big file hold its header: the summary says, when it can be read.
	int64 HeaderBytesToRead(const TArray<uint8>& Probe, int64 FileSize)
	{
		// Passing the real file size lets the layout check accept a header that is longer than the
		// probe.
		FByteReader Reader(Probe.GetData(), Probe.Num(), FileSize);
		FPackageFileSummary Summary;
		if (!ReadSummary(Reader, Summary))
		{
			// The reason is dropped here, because the full parse of the same bytes reports it.
			return Probe.Num();
		}
		return Summary.TotalHeaderSize;
	}
}

bool ReadPackageFileInfo(const uint8* Data, int64 NumBytes, int64 FileSize, FPackageFileInfo& Out, FString& OutError)
{
	Out = FPackageFileInfo();
	Out.FileSize = FileSize;
	FByteReader Reader(Data, NumBytes, FileSize);
	if (!ReadAll(Reader, Out))
	{
		// A failed read never reports None, even if no step recorded a reason.
		Out.Failure = Reader.GetFailure() == EPackageFileFailure::None ? EPackageFileFailure::Corrupt : Reader.GetFailure();
		OutError = Reader.GetError();
		return false;
	}
	Out.SetPackageName(Out.PackageName);
	return true;
}

bool ReadPackageFileInfo(const TArray<uint8>& Bytes, FPackageFileInfo& Out, FString& OutError)
{
	return ReadPackageFileInfo(Bytes.GetData(), Bytes.Num(), Bytes.Num(), Out, OutError);
}

bool ReadPackageFileInfo(const FString& Filename, FPackageFileInfo& Out, FString& OutError)
{
	// Opening at the end makes tellg give the file size.
	std::ifstream Stream(UE::StandIn::FStringToUtf8(Filename), std::ios::binary | std::ios::ate);
	if (!Stream)
	{
		Out = FPackageFileInfo();
		Out.Failure = EPackageFileFailure::CannotOpen;
		OutError = FString::Printf(TEXT("cannot open %s"), *Filename);
		return false;
	}
	const int64 FileSize = (int64)Stream.tellg();
	TArray<uint8> Bytes;
	int64 Count = FileSize <= WholeFileReadLimit ? FileSize : SummaryProbeBytes;
	bool bRead = ReadFileRange(Stream, Count, Bytes);
	if (bRead && Count < FileSize)
	{
		const int64 HeaderBytes = HeaderBytesToRead(Bytes, FileSize);
		// A header of 50000 bytes replaces the 4096-byte probe with a read of 50000; one of 3000
		// keeps 4096.
		Count = HeaderBytes > Count && HeaderBytes <= FileSize ? HeaderBytes : Count;
		bRead = ReadFileRange(Stream, Count, Bytes);
	}
	if (!bRead)
	{
		Out = FPackageFileInfo();
		Out.Failure = EPackageFileFailure::CannotOpen;
		OutError = FString::Printf(TEXT("cannot read %s"), *Filename);
		return false;
	}
	// A split package keeps its exports in the .uexp beside it; their offsets count on from the header's end.
	const int64 CompanionSize = IFileManager::Get().FileSize(*FPaths::ChangeExtension(Filename, TEXT(".uexp")));
	// A missing companion has a negative size and counts as zero. Its bytes are not loaded, only
	// added to the file size.
	return ReadPackageFileInfo(Bytes.GetData(), Bytes.Num(), FileSize + FMath::Max<int64>(CompanionSize, 0), Out, OutError);
}

bool LoadPackageFileBytes(const FString& Filename, TArray<uint8>& Out)
{
	const FString CompanionFile = FPaths::ChangeExtension(Filename, TEXT(".uexp"));
	TArray<uint8> Companion;
	if (!FFileHelper::LoadFileToArray(Out, *Filename) || (FPaths::FileExists(CompanionFile) && !FFileHelper::LoadFileToArray(Companion, *CompanionFile)))
	{
		return false;
	}
	// Appending makes export offsets index the joined array directly: with a 1000-byte header
	// file, offset 1200 is byte 200 of the companion.
	Out.Append(Companion);
	return true;
}
