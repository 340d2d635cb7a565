#pragma once

#include "CoreMinimal.h"
#include "Misc/Crc.h"

// Paths as set or map keys compared as the file system compares them: "A/x" and "a/x" are two folders here. The
// hash takes the characters as they are too: the engine's string hash folds case character by character, which
// made hashing the bulk of a large save's planning lookups.
struct FZellvaneCaseSensitivePathKeyFuncs : DefaultKeyFuncs<FString>
{
	static bool Matches(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
	static uint32 GetKeyHash(const FString& Key) { return FCrc::MemCrc32(*Key, Key.Len() * (int32)sizeof(TCHAR)); }
};

using FZellvaneCaseSensitivePathSet = TSet<FString, FZellvaneCaseSensitivePathKeyFuncs>;
