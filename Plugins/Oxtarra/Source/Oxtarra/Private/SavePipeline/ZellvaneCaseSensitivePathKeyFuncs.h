#pragma once

#include "CoreMinimal.h"

// Paths as set or map keys compared as the file system compares them: "A/x" and "a/x" are two folders here. The
// hash takes the characters as they are too: the engine's string hash folds case character by character, which
// made hashing the bulk of a large save's planning lookups.
struct FZellvaneCaseSensitivePathKeyFuncs : DefaultKeyFuncs<FString>
{
	static bool Matches(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
	// Four characters a step: a plan hashes thousands of paths of a few dozen characters, for which a checksum
	// that walks them byte by byte was most of a look-up.
	static uint32 GetKeyHash(const FString& Key)
	{
		const TCHAR* Chars = *Key;
		const int32 Len = Key.Len();
		uint64 Hash = 0x9E3779B97F4A7C15ull ^ (uint64)Len;
		int32 Index = 0;
		for (; Index + 4 <= Len; Index += 4)
		{
			uint64 Word;
			FMemory::Memcpy(&Word, Chars + Index, sizeof(Word));
			Hash = (Hash ^ Word) * 0xFF51AFD7ED558CCDull;
			Hash ^= Hash >> 32;
		}
		for (; Index < Len; ++Index)
		{
			Hash = (Hash ^ (uint64)Chars[Index]) * 0xC4CEB9FE1A85EC53ull;
		}
		Hash ^= Hash >> 29;
		return (uint32)Hash;
	}
};

using FZellvaneCaseSensitivePathSet = TSet<FString, FZellvaneCaseSensitivePathKeyFuncs>;
