#pragma once

#include "CoreMinimal.h"

// Paths as set or map keys compared as the file system compares them: "A/x" and "a/x" are two folders here.
struct FZellvaneCaseSensitivePathKeyFuncs : DefaultKeyFuncs<FString>
{
	static bool Matches(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
};

using FZellvaneCaseSensitivePathSet = TSet<FString, FZellvaneCaseSensitivePathKeyFuncs>;
