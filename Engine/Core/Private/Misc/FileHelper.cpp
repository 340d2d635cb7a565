/*
 * Moves whole files between disk and memory as raw bytes, one string or an array of lines. Loading
 * runs from the bytes through BufferToString, which picks a decoder from the leading byte order
 * mark, and then, for arrays, through ForEachLine and the caller's predicate. Saving goes the
 * other way: lines are joined, EncodeString turns the text into bytes, and the raw-pointer
 * SaveArrayToFile writes them. Success in both directions is decided by what the archive's Close
 * returns.
 */
#include "Misc/FileHelper.h"

#include "Templates/UniquePtr.h"

#include <climits>

DEFINE_LOG_CATEGORY_STATIC(LogStreaming, Log, All)

namespace
{
	bool IsPureAnsi(const FString& String)
	{
		for (TCHAR C : String)
		{
			if (C >= 128)
			{
				return false;
			}
		}
		return true;
	}

	// Writes two bytes per unit without a mark, so the caller adds that first. U+20AC becomes AC
	// 20 in little-endian order and 20 AC in big-endian order.
	void AppendUtf16(TArray<uint8>& Bytes, const FString& String, bool bBigEndian)
	{
		for (TCHAR C : String)
		{
			const uint8 Low = (uint8)(C & 0xff);
			const uint8 High = (uint8)(C >> 8);
			Bytes.Add(bBigEndian ? High : Low);
			Bytes.Add(bBigEndian ? Low : High);
		}
	}

	TArray<uint8> EncodeString(const FString& String, FFileHelper::EEncodingOptions Encoding)
	{
		using EEncodingOptions = FFileHelper::EEncodingOptions;
		if (Encoding == EEncodingOptions::AutoDetect)
		{
			// Text below 128 has the same bytes in UTF-8, so BufferToString reads it back without
			// a mark. One character such as U+00E9 switches the whole text to marked UTF-16.
			Encoding = IsPureAnsi(String) ? EEncodingOptions::ForceAnsi : EEncodingOptions::ForceUnicode;
		}
		TArray<uint8> Bytes;
		switch (Encoding)
		{
		case EEncodingOptions::ForceAnsi:
			for (TCHAR C : String)
			{
				// One byte holds values up to 255; anything above is lost and becomes '?'.
				Bytes.Add(C < 256 ? (uint8)C : (uint8)'?');
			}
			break;
		case EEncodingOptions::ForceUnicode:
			Bytes.Append({0xFF, 0xFE});
			AppendUtf16(Bytes, String, false);
			break;
		case EEncodingOptions::ForceUTF8:
			Bytes.Append({0xEF, 0xBB, 0xBF});
			[[fallthrough]];
		// Also reached directly by encodings without a case of their own, which therefore get
		// UTF-8 with no mark.
		default:
		{
			const std::string Utf8 = UE::StandIn::FStringToUtf8(String);
			Bytes.Append((const uint8*)Utf8.data(), (int32)Utf8.size());
			break;
		}
		}
		return Bytes;
	}

	// Size must be even and exclude the mark; BufferToString ensures both. A Size of 0 gives an
	// empty string.
	void DecodeUtf16(FString& Result, const uint8* Buffer, int32 Size, bool bBigEndian)
	{
		std::u16string& Units = Result.GetStdMutable();
		Units.resize((size_t)(Size / 2));
		for (int32 Index = 0; Index + 1 < Size; Index += 2)
		{
			const uint16 First = Buffer[Index];
			const uint16 Second = Buffer[Index + 1];
			Units[(size_t)(Index / 2)] = (TCHAR)(bBigEndian ? (First << 8) | Second : (Second << 8) | First);
		}
	}

	// Visits each line; CR LF, LF and CR all end a line, and a break at the very end adds no empty line.
	template <typename VisitorType>
	void ForEachLine(const FString& Text, VisitorType&& Visit)
	{
		const int32 Num = Text.Len();
		int32 Start = 0;
		for (int32 Index = 0; Index < Num; ++Index)
		{
			const TCHAR C = Text[Index];
			if (C != '\n' && C != '\r')
			{
				continue;
			}
			Visit(Text.Mid(Start, Index - Start));
			// Steps over the LF of a CR LF pair so that it does not end a second, empty line. For
			// "a\r\nb\n" the visits are "a" and "b".
			if (C == '\r' && Index + 1 < Num && Text[Index + 1] == '\n')
			{
				++Index;
			}
			Start = Index + 1;
		}
		if (Start < Num)
		{
			Visit(Text.Mid(Start));
		}
	}
}

void FFileHelper::BufferToString(FString& Result, const uint8* Buffer, int32 Size)
{
	// Cleared before the checks, so a null or empty buffer yields an empty string, not the old
	// contents.
	Result.Empty();
	if (!Buffer || Size <= 0)
	{
		return;
	}
	// Size is positive here, so an even one is at least 2 and Buffer[1] can be read. An odd size
	// is decoded as UTF-8 whatever its first bytes are.
	const bool bEven = (Size & 1) == 0;
	if (bEven && Buffer[0] == 0xFF && Buffer[1] == 0xFE)
	{
		DecodeUtf16(Result, Buffer + 2, Size - 2, false);
	}
	else if (bEven && Buffer[0] == 0xFE && Buffer[1] == 0xFF)
	{
		DecodeUtf16(Result, Buffer + 2, Size - 2, true);
	}
	else
	{
		const bool bUtf8Bom = Size >= 3 && Buffer[0] == 0xEF && Buffer[1] == 0xBB && Buffer[2] == 0xBF;
		const int32 Skip = bUtf8Bom ? 3 : 0;
		Result = UE::StandIn::Utf8ToFString(std::string_view((const char*)Buffer + Skip, (size_t)(Size - Skip)));
	}
	// Text ends at a zero, as it would in the engine's null-terminated buffers.
	const size_t Zero = Result.GetStd().find(u'\0');
	if (Zero != std::u16string::npos)
	{
		Result.GetStdMutable().resize(Zero);
	}
}

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags)
{
	Result.Reset();
	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(Filename, Flags));
	if (!Reader)
	{
		UE_CLOG(!(Flags & FILEREAD_Silent), LogStreaming, Warning, TEXT("Failed to read file '%s' error."), Filename);
		return false;
	}
	const int64 Size = Reader->TotalSize();
	// Array sizes are int32, so the 64-bit file size must be checked before the cast below.
	if (Size < 0 || Size > INT32_MAX)
	{
		UE_LOG(LogStreaming, Error, TEXT("File '%s' is too large (%lld bytes) to load into an array"), Filename, (long long)Size);
		return false;
	}
	// The array needs its full length first, because Serialize writes straight into its memory.
	Result.SetNumZeroed((int32)Size);
	Reader->Serialize(Result.GetData(), Size);
	const bool bSuccess = Reader->Close();
	if (!bSuccess)
	{
		// A failed read must not leave zero-filled or partial data behind for the caller.
		Result.Reset();
	}
	return bSuccess;
}

bool FFileHelper::LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags, uint32 ReadFlags)
{
	(void)VerifyFlags;
	TArray<uint8> Bytes;
	// Always silent, so a missing file gives no warning from this route. On failure Result keeps
	// its old contents.
	if (!LoadFileToArray(Bytes, Filename, ReadFlags | FILEREAD_Silent))
	{
		return false;
	}
	BufferToString(Result, Bytes.GetData(), Bytes.Num());
	return true;
}

bool FFileHelper::LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename)
{
	return LoadFileToStringArrayWithPredicate(Result, Filename, [](const FString&) { return true; });
}

bool FFileHelper::LoadFileToStringArrayWithPredicate(TArray<FString>& Result, const TCHAR* Filename, TFunctionRef<bool(const FString&)> Predicate)
{
	// Emptied before loading, so a failed load returns false with an empty array.
	Result.Empty();
	FString Text;
	if (!LoadFileToString(Text, Filename))
	{
		return false;
	}
	ForEachLine(Text, [&Result, &Predicate](FString&& Line)
	{
		if (Predicate(Line))
		{
			Result.Add(MoveTemp(Line));
		}
	});
	return true;
}

bool FFileHelper::SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	return SaveArrayToFile(Array.GetData(), Array.Num(), Filename, FileManager, WriteFlags);
}

bool FFileHelper::SaveArrayToFile(const uint8* Data, int64 Size, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	IFileManager& Manager = FileManager ? *FileManager : IFileManager::Get();
	TUniquePtr<FArchive> Writer(Manager.CreateFileWriter(Filename, WriteFlags));
	if (!Writer)
	{
		return false;
	}
	// Serialize takes a non-const pointer because the same call serves reading and writing; the
	// cast is needed for const input.
	Writer->Serialize(const_cast<uint8*>(Data), Size);
	return Writer->Close();
}

bool FFileHelper::SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions, IFileManager* FileManager, uint32 WriteFlags)
{
	const TArray<uint8> Bytes = EncodeString(String, EncodingOptions);
	return SaveArrayToFile(Bytes, Filename, FileManager, WriteFlags);
}

bool FFileHelper::SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions, IFileManager* FileManager,
	uint32 WriteFlags)
{
	FString Joined;
	for (const FString& Line : Lines)
	{
		Joined += Line;
		// The last line gets a break too. ForEachLine adds no empty line for it, so saving {"a",
		// "b"} and loading again gives two lines.
		Joined += TEXT("\n");
	}
	return SaveStringToFile(Joined, Filename, EncodingOptions, FileManager, WriteFlags);
}
