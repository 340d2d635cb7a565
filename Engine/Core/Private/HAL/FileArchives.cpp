/*
 * Buffered file reading and writing on top of an IFileHandle that each archive holds until Close.
 * The reader keeps a window of the file that starts at BufferBase and serves requests from it
 * while Pos lies inside. The writer gathers small writes and passes them on when the buffer would
 * overflow, or before a seek, size query, flush or close. A failure sets the archive's error
 * state, which later Serialize calls check before touching the file.
 */
#include "HAL/FileManagerGeneric.h"

#include <algorithm>
#include <cstring>

namespace
{
	constexpr int32 ArchiveBufferSize = 64 * 1024;
}

FArchiveFileReaderGeneric::FArchiveFileReaderGeneric(IFileHandle* InHandle, const TCHAR* InFilename, int64 InSize)
	: Handle(InHandle), Filename(InFilename), Size(InSize)
{
	ArIsLoading = true;
	ArIsPersistent = true;
}

FArchiveFileReaderGeneric::~FArchiveFileReaderGeneric()
{
	Close();
}

// Loads the window that starts at Pos, cut short at the end of the file. The handle is positioned
// explicitly because the archive's own Seek moves only Pos. On failure the buffer is emptied, so
// stale bytes can't pass for file content.
bool FArchiveFileReaderGeneric::FillBuffer()
{
	const int64 Count = std::min<int64>(ArchiveBufferSize, Size - Pos);
	Buffer.SetNumZeroed((int32)Count, false);
	BufferBase = Pos;
	if (!Handle->Seek(Pos) || !Handle->Read(Buffer.GetData(), Count))
	{
		Buffer.Reset();
		return false;
	}
	return true;
}

void FArchiveFileReaderGeneric::Serialize(void* V, int64 Length)
{
	if (Length <= 0)
	{
		return;
	}
	uint8* Out = static_cast<uint8*>(V);
	if (IsError() || !Handle || Length > Size - Pos)
	{
		if (!IsError())
		{
			UE_LOG(LogFileManager, Warning, TEXT("Read of %lld bytes at %lld goes past the end of %s (%lld bytes)"), (long long)Length, (long long)Pos, *Filename, (long long)Size);
		}
		// A failed read still zeroes the caller's memory, so it never sees uninitialised bytes.
		SetError();
		std::memset(Out, 0, (size_t)Length);
		return;
	}
	while (Length > 0)
	{
		const bool bInBuffer = Pos >= BufferBase && Pos < BufferBase + Buffer.Num();
		if (!bInBuffer && Length >= std::min<int64>(ArchiveBufferSize, Size - Pos))
		{
			// The buffer would hold nothing beyond this request (a whole small file, or a large block): the
			// bytes go straight to the caller.
			ReadDirect(Out, Length);
			return;
		}
		if (!bInBuffer && !FillBuffer())
		{
			UE_LOG(LogFileManager, Warning, TEXT("Could not read %s at %lld"), *Filename, (long long)Pos);
			SetError();
			std::memset(Out, 0, (size_t)Length);
			return;
		}
		const int64 Offset = Pos - BufferBase;
		// A request may straddle two windows: with BufferBase 0, Pos 65530 and Length 10 in a
		// 100000-byte file, 6 bytes come from this window and the next pass refills at 65536 for
		// the other 4.
		const int64 Count = std::min<int64>(Length, Buffer.Num() - Offset);
		std::memcpy(Out, Buffer.GetData() + Offset, (size_t)Count);
		Out += Count;
		Pos += Count;
		Length -= Count;
	}
}

void FArchiveFileReaderGeneric::ReadDirect(uint8* Out, int64 Length)
{
	if (!Handle->Seek(Pos) || !Handle->Read(Out, Length))
	{
		UE_LOG(LogFileManager, Warning, TEXT("Could not read %s at %lld"), *Filename, (long long)Pos);
		SetError();
		std::memset(Out, 0, (size_t)Length);
		return;
	}
	Pos += Length;
}

void FArchiveFileReaderGeneric::Seek(int64 InPos)
{
	if (InPos < 0 || InPos > Size)
	{
		UE_LOG(LogFileManager, Warning, TEXT("Seek to %lld is outside %s (%lld bytes)"), (long long)InPos, *Filename, (long long)Size);
		SetError();
		return;
	}
	// The buffer is kept, so a short seek inside the window costs no file access.
	Pos = InPos;
}

bool FArchiveFileReaderGeneric::Close()
{
	Handle.Reset();
	return !IsError();
}

FArchiveFileWriterGeneric::FArchiveFileWriterGeneric(IFileHandle* InHandle, const TCHAR* InFilename, int64 InPos)
	: Handle(InHandle), Filename(InFilename), Pos(InPos)
{
	ArIsSaving = true;
	ArIsPersistent = true;
	Buffer.Reserve(ArchiveBufferSize);
}

FArchiveFileWriterGeneric::~FArchiveFileWriterGeneric()
{
	Close();
}

void FArchiveFileWriterGeneric::WriteFailed(const TCHAR* What)
{
	SetError();
	if (!bLoggedError)
	{
		bLoggedError = true;
		UE_LOG(LogFileManager, Warning, TEXT("Could not %s %s"), What, *Filename);
	}
}

bool FArchiveFileWriterGeneric::FlushBuffer()
{
	if (Buffer.IsEmpty())
	{
		return true;
	}
	const bool bWritten = Handle && Handle->Write(Buffer.GetData(), Buffer.Num());
	Buffer.Reset(ArchiveBufferSize);
	if (!bWritten)
	{
		WriteFailed(TEXT("write to"));
	}
	return bWritten;
}

void FArchiveFileWriterGeneric::Serialize(void* V, int64 Length)
{
	if (Length <= 0 || IsError())
	{
		return;
	}
	const uint8* In = static_cast<const uint8*>(V);
	Pos += Length;
	// Older bytes must reach the file before newer ones: 65000 buffered plus 1000 new exceeds
	// 65536, so the buffer is written first and the 1000 bytes then start a fresh one.
	if (Buffer.Num() + Length > ArchiveBufferSize && !FlushBuffer())
	{
		return;
	}
	if (Length >= ArchiveBufferSize)
	{
		if (!Handle || !Handle->Write(In, Length))
		{
			WriteFailed(TEXT("write to"));
		}
		return;
	}
	Buffer.Append(In, (int32)Length);
}

void FArchiveFileWriterGeneric::Seek(int64 InPos)
{
	if (!FlushBuffer())
	{
		return;
	}
	if (!Handle || !Handle->Seek(InPos))
	{
		WriteFailed(TEXT("seek in"));
		return;
	}
	Pos = InPos;
}

int64 FArchiveFileWriterGeneric::TotalSize()
{
	FlushBuffer();
	return Handle ? Handle->Size() : INDEX_NONE;
}

void FArchiveFileWriterGeneric::Flush()
{
	if (FlushBuffer() && Handle && !Handle->Flush())
	{
		WriteFailed(TEXT("flush"));
	}
}

bool FArchiveFileWriterGeneric::Close()
{
	if (Handle)
	{
		Flush();
		Handle.Reset();
	}
	return !IsError();
}
