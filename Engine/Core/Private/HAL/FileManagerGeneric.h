#pragma once

#include "HAL/FileManager.h"
#include "Templates/UniquePtr.h"

// Buffered reader over a file handle. The size is taken when the file is opened.
class FArchiveFileReaderGeneric : public FArchive
{
public:
	FArchiveFileReaderGeneric(IFileHandle* InHandle, const TCHAR* InFilename, int64 InSize);
	~FArchiveFileReaderGeneric() override;

	void Serialize(void* V, int64 Length) override;
	void Seek(int64 InPos) override;
	int64 Tell() override { return Pos; }
	int64 TotalSize() override { return Size; }
	bool Close() override;
	FString GetArchiveName() const override { return Filename; }

private:
	bool FillBuffer();
	void ReadDirect(uint8* Out, int64 Length);

	TUniquePtr<IFileHandle> Handle;
	FString Filename;
	int64 Size;
	int64 Pos = 0;
	// File offset of Buffer[0]; the buffer holds [BufferBase, BufferBase + Buffer.Num()).
	int64 BufferBase = 0;
	TArray<uint8> Buffer;
};

// Buffered writer over a file handle. Close flushes the buffer and the handle; its result (and IsError)
// says whether every byte reached the file.
class FArchiveFileWriterGeneric : public FArchive
{
public:
	FArchiveFileWriterGeneric(IFileHandle* InHandle, const TCHAR* InFilename, int64 InPos);
	~FArchiveFileWriterGeneric() override;

	void Serialize(void* V, int64 Length) override;
	void Seek(int64 InPos) override;
	int64 Tell() override { return Pos; }
	int64 TotalSize() override;
	void Flush() override;
	bool Close() override;
	FString GetArchiveName() const override { return Filename; }

private:
	bool FlushBuffer();
	void WriteFailed(const TCHAR* What);

	TUniquePtr<IFileHandle> Handle;
	FString Filename;
	int64 Pos;
	TArray<uint8> Buffer;
	bool bLoggedError = false;
};
