#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

#include <memory>

// MD5 of RFC 1321, fed in pieces. Final may be called once; it leaves the hash ready for new data.
class FMD5
{
public:
	FMD5();
	~FMD5();
	FMD5(const FMD5&) = delete;
	FMD5& operator=(const FMD5&) = delete;

	void Update(const uint8* Input, uint64 InputLen);
	void Final(uint8* Digest);

	// The MD5 of the text's characters as 8-bit bytes (UTF-8 for characters beyond ASCII), in lower-case hex.
	static FString HashAnsiString(const TCHAR* String);
	static FString HashBytes(const uint8* Input, uint64 InputLen);

private:
	struct FContext;
	std::unique_ptr<FContext> Context;
};

// A finished MD5 digest; empty (not valid) until set.
class FMD5Hash
{
public:
	FMD5Hash() = default;

	bool IsValid() const { return bIsValid; }
	void Set(FMD5& MD5)
	{
		MD5.Final(Bytes);
		bIsValid = true;
	}
	const uint8* GetBytes() const { return Bytes; }
	static constexpr int32 GetSize() { return 16; }

	// Reads the file in chunks (through the caller's scratch buffer when given); an unreadable file
	// gives an invalid hash. Backslashes in the path count as separators.
	static FMD5Hash HashFile(const TCHAR* Filename, TArray<uint8>* Buffer = nullptr);

	friend bool operator==(const FMD5Hash& X, const FMD5Hash& Y);
	friend bool operator!=(const FMD5Hash& X, const FMD5Hash& Y) { return !(X == Y); }
	friend uint32 GetTypeHash(const FMD5Hash& Hash);
	friend FString LexToString(const FMD5Hash& Hash);
	friend void LexFromString(FMD5Hash& Hash, const TCHAR* Buffer);

private:
	bool bIsValid = false;
	uint8 Bytes[16] = {};
};

// Lower-case hex of the digest; empty for an invalid hash.
FString LexToString(const FMD5Hash& Hash);
void LexFromString(FMD5Hash& Hash, const TCHAR* Buffer);
