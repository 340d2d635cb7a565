/*
 * Bounds-checked reading of the package format's primitives from a byte buffer. Typed reads go
 * through ReadBytes, which asks CanRead before copying and moving Pos. Strings are decoded in
 * place from Data after their own length check. A failure sets bError through Fail, and from then
 * on reads and seeks return false, so callers may ignore single results and test IsError at the
 * end.
 */
#include "PackageByteReader.h"

namespace UE::StandIn::Package
{
	bool FByteReader::Fail(EPackageFileFailure InFailure, const FString& Reason)
	{
		if (!bError)
		{
			bError = true;
			Failure = InFailure;
			Error = FString::Printf(TEXT("%s: %s"), Context, *Reason);
		}
		return false;
	}

	bool FByteReader::CanRead(int64 Count)
	{
		if (bError)
		{
			return false;
		}
		// Comparing with Size - Pos avoids the overflow that Pos + Count could have with a huge
		// Count.
		if (Count < 0 || Count > Size - Pos)
		{
			// Past the bytes held but within the file is a reader limit, not a damaged file.
			const bool bWithinFile = Count >= 0 && Pos + Count <= FileSize;
			// With 4096 bytes held of a 10000-byte file, 8 bytes at 4090 end at 4098, so the
			// failure is Unsupported, not Truncated.
			return Fail(bWithinFile ? EPackageFileFailure::Unsupported : EPackageFileFailure::Truncated,
				FString::Printf(TEXT("truncated: %lld bytes needed at offset %lld but the file ends at %lld"),
					(long long)Count, (long long)Pos, (long long)(bWithinFile ? Size : FileSize)));
		}
		return true;
	}

	bool FByteReader::Seek(int64 Offset)
	{
		if (bError)
		{
			return false;
		}
		// Offset == Size is allowed: it is the end position, where only an empty read succeeds.
		if (Offset < 0 || Offset > Size)
		{
			return Fail(Offset > Size && Offset <= FileSize ? EPackageFileFailure::Unsupported : EPackageFileFailure::Corrupt,
				FString::Printf(TEXT("offset %lld is outside the file (%lld bytes)"), (long long)Offset, (long long)FileSize));
		}
		Pos = Offset;
		return true;
	}

	bool FByteReader::ReadBytes(void* Out, int64 Count)
	{
		if (!CanRead(Count))
		{
			if (Out && Count > 0)
			{
				// Zeroing the output gives callers that check late a defined value.
				std::memset(Out, 0, (size_t)Count);
			}
			return false;
		}
		if (Count == 0)
		{
			return true;
		}
		std::memcpy(Out, Data + Pos, (size_t)Count);
		Pos += Count;
		return true;
	}

	bool FByteReader::ReadBool32(bool& bOut)
	{
		uint32 Value = 0;
		const bool bOk = ReadUInt32(Value);
		if (bOk && Value > 1)
		{
			return Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("boolean with value %u at offset %lld"), Value, (long long)(Pos - 4)));
		}
		bOut = Value == 1;
		return bOk;
	}

	bool FByteReader::ReadGuid(FGuid& Out)
	{
		return ReadUInt32(Out.A) && ReadUInt32(Out.B) && ReadUInt32(Out.C) && ReadUInt32(Out.D);
	}

	bool FByteReader::ReadString(FString& Out)
	{
		Out.Reset();
		int32 Length = 0;
		if (!ReadInt32(Length))
		{
			return false;
		}
		if (Length == 0)
		{
			return true;
		}
		const bool bWide = Length < 0;
		// Widening before negating keeps the lowest int32 from overflowing. "abc" is stored as
		// length 4 in 4 bytes, or as -4 in 8 bytes.
		const int64 Chars = bWide ? -(int64)Length : (int64)Length;
		const int64 Bytes = bWide ? Chars * 2 : Chars;
		if (Bytes > Remaining())
		{
			return Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("string of %lld characters at offset %lld runs past the end"),
				(long long)Chars, (long long)(Pos - 4)));
		}
		std::u16string& Text = Out.GetStdMutable();
		Text.resize((size_t)(Chars - 1));
		for (int64 I = 0; I < Chars - 1; ++I)
		{
			// Narrow strings are Latin-1: each byte is one code unit.
			Text[(size_t)I] = bWide ? (char16_t)(Data[Pos + 2 * I] | (Data[Pos + 2 * I + 1] << 8)) : (char16_t)Data[Pos + I];
		}
		// Steps over the terminator too, which was not copied.
		Pos += Bytes;
		return true;
	}

	bool FByteReader::ReadCount(int32& Out, int64 MinEntryBytes, const TCHAR* What)
	{
		if (!ReadInt32(Out))
		{
			return false;
		}
		// With 100 bytes left and 12 per entry, 8 entries pass and 9 fail. A refused count stays
		// in Out, so loops over it must also test IsError.
		if (Out < 0 || (int64)Out * MinEntryBytes > Remaining())
		{
			return Fail(EPackageFileFailure::Corrupt, FString::Printf(TEXT("%s count %d does not fit in the file"), What, Out));
		}
		return true;
	}
}
