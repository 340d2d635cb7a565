#pragma once

#include "CoreMinimal.h"
#include "UObject/PackageFileInfo.h"

#include <cstring>

namespace UE::StandIn::Package
{
	// A little-endian reader over a byte range that never reads past its end. The first failure sticks: later
	// reads fail too and the first reason is kept, so a parse can run a whole section and check once.
	class FByteReader
	{
	public:
		FByteReader(const uint8* InData, int64 InSize, int64 InFileSize)
			: Data(InData), Size(InSize), FileSize(InFileSize)
		{
		}

		int64 Tell() const { return Pos; }
		int64 GetSize() const { return Size; }
		int64 GetFileSize() const { return FileSize; }
		int64 Remaining() const { return Size - Pos; }
		bool IsError() const { return bError; }
		const FString& GetError() const { return Error; }
		EPackageFileFailure GetFailure() const { return Failure; }
		// Names the part being read, for the error text.
		void SetContext(const TCHAR* InContext) { Context = InContext; }

		// The bytes at [Offset, Offset + Count), or null when they are not all held.
		const uint8* PeekAt(int64 Offset, int64 Count) const
		{
			return Offset >= 0 && Count >= 0 && Count <= Size - Offset ? Data + Offset : nullptr;
		}
		bool Seek(int64 Offset);
		bool Fail(EPackageFileFailure InFailure, const FString& Reason);
		bool CanRead(int64 Count);

		bool ReadBytes(void* Out, int64 Count);
		bool ReadInt32(int32& Out) { return ReadBytes(&Out, 4); }
		bool ReadUInt32(uint32& Out) { return ReadBytes(&Out, 4); }
		bool ReadInt64(int64& Out) { return ReadBytes(&Out, 8); }
		bool ReadUInt16(uint16& Out) { return ReadBytes(&Out, 2); }
		bool ReadBool32(bool& bOut);
		bool ReadGuid(FGuid& Out);
		// The engine's string: a signed length with the terminator (negative for UTF-16), then the characters.
		bool ReadString(FString& Out);
		// A count that must be non-negative and whose entries (at least MinEntryBytes each) fit in what is left.
		bool ReadCount(int32& Out, int64 MinEntryBytes, const TCHAR* What);

	private:
		const uint8* Data;
		int64 Size;
		int64 FileSize;
		int64 Pos = 0;
		bool bError = false;
		EPackageFileFailure Failure = EPackageFileFailure::None;
		FString Error;
		const TCHAR* Context = TEXT("summary");
	};
}
