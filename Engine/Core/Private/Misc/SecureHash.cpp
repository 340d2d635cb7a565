/*
 * Computes MD5 digests with Nettle from memory, strings or whole files, and converts them to and
 * from hex text. FMD5 holds the running state: data goes in through Update and Final writes the
 * sixteen-byte result. HashFile feeds a file through one FMD5 chunk by chunk and fills in its
 * FMD5Hash only when the whole file was read.
 */
#include "Misc/SecureHash.h"
#include "Logging/LogMacros.h"

#include <nettle/md5.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

struct FMD5::FContext
{
	md5_ctx Nettle;
};

namespace
{
	constexpr int32 DefaultFileChunk = 1024 * 1024;

	// Files are read with POSIX calls here because the hash sits below the engine's file layer.
	bool HashOpenFile(int Descriptor, uint8* Chunk, int32 ChunkSize, FMD5& MD5)
	{
		for (;;)
		{
			const ssize_t Read = ::read(Descriptor, Chunk, (size_t)ChunkSize);
			// A signal can interrupt the read before any data arrives, so the same read is tried
			// again.
			if (Read < 0 && errno == EINTR)
			{
				continue;
			}
			if (Read < 0)
			{
				return false;
			}
			if (Read == 0)
			{
				return true;
			}
			MD5.Update(Chunk, (uint64)Read);
		}
	}
}

FMD5::FMD5() : Context(std::make_unique<FContext>())
{
	md5_init(&Context->Nettle);
}

// Defaulted here because unique_ptr needs the complete FContext to delete it.
FMD5::~FMD5() = default;

void FMD5::Update(const uint8* Input, uint64 InputLen)
{
	if (InputLen > 0)
	{
		md5_update(&Context->Nettle, (size_t)InputLen, Input);
	}
}

void FMD5::Final(uint8* Digest)
{
	// Nettle's digest also resets the context, so the object can hash again.
	md5_digest(&Context->Nettle, MD5_DIGEST_SIZE, Digest);
}

FString FMD5::HashAnsiString(const TCHAR* String)
{
	const std::string Bytes = UE::StandIn::FStringToUtf8(String ? String : TEXT(""));
	return HashBytes((const uint8*)Bytes.data(), Bytes.size());
}

FString FMD5::HashBytes(const uint8* Input, uint64 InputLen)
{
	FMD5 MD5;
	MD5.Update(Input, InputLen);
	uint8 Digest[16];
	MD5.Final(Digest);
	return BytesToHexLower(Digest, 16);
}

FMD5Hash FMD5Hash::HashFile(const TCHAR* Filename, TArray<uint8>* Buffer)
{
	FMD5Hash Hash;
	const FString Path = FString(Filename ? Filename : TEXT("")).Replace(TEXT("\\"), TEXT("/"));
	const int Descriptor = Path.IsEmpty() ? -1 : ::open(UE::StandIn::FStringToUtf8(Path).c_str(), O_RDONLY | O_CLOEXEC);
	if (Descriptor < 0)
	{
		UE_LOG(LogCore, Verbose, TEXT("FMD5Hash::HashFile: cannot open %s: %s"), *Path, UTF8_TO_TCHAR(std::strerror(errno)));
		return Hash;
	}
	TArray<uint8> LocalBuffer;
	TArray<uint8>& Chunk = Buffer ? *Buffer : LocalBuffer;
	// A caller's buffer that already has a size sets the chunk size and is overwritten; an empty
	// one is grown to the default and can be reused for the next file.
	if (Chunk.Num() == 0)
	{
		Chunk.SetNumUninitialized(DefaultFileChunk);
	}
	FMD5 MD5;
	const bool bRead = HashOpenFile(Descriptor, Chunk.GetData(), Chunk.Num(), MD5);
	::close(Descriptor);
	if (bRead)
	{
		Hash.Set(MD5);
	}
	else
	{
		UE_LOG(LogCore, Verbose, TEXT("FMD5Hash::HashFile: cannot read %s"), *Path);
	}
	return Hash;
}

bool operator==(const FMD5Hash& X, const FMD5Hash& Y)
{
	// Two invalid hashes are equal whatever their bytes hold.
	return X.bIsValid == Y.bIsValid && (!X.bIsValid || std::memcmp(X.Bytes, Y.Bytes, 16) == 0);
}

uint32 GetTypeHash(const FMD5Hash& Hash)
{
	uint32 Result;
	std::memcpy(&Result, Hash.Bytes, sizeof(Result));
	return Result;
}

FString LexToString(const FMD5Hash& Hash)
{
	return Hash.bIsValid ? BytesToHexLower(Hash.Bytes, 16) : FString();
}

void LexFromString(FMD5Hash& Hash, const TCHAR* Buffer)
{
	const FString Text(Buffer);
	// Reset first, so text of the wrong length or with a non-hex character doesn't leave the old
	// value behind.
	Hash = FMD5Hash();
	if (Text.Len() == 32)
	{
		for (TCHAR C : Text)
		{
			if (!FChar::IsHexDigit(C))
			{
				return;
			}
		}
		HexToBytes(Text, Hash.Bytes);
		Hash.bIsValid = true;
	}
}
