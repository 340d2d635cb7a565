#pragma once

#include "CoreMinimal.h"

#include <cstddef>
#include <cstdint>

// What every target shares: one sandbox per process (user settings, home, a project and a library in a
// temporary folder, set up before any singleton of the plugin exists), a quiet log, and the checks that turn a
// broken promise of a reader into a crash the fuzzer records.
namespace OxtarraFuzz
{
	struct FSandbox
	{
		FString Root;
		FString SettingsDir;
		FString ProjectDir;
		FString LibraryDir;
		FString ScratchDir;
	};

	// Made on first use; removed when the process ends normally.
	const FSandbox& GetSandbox();

	// An empty folder below the scratch folder (emptied again if an earlier input left anything in it).
	FString FreshFolder(const TCHAR* Name);
	// Removes whatever lies in Folder (read-only files too) and makes it again, empty.
	void EmptyFolder(const FString& Folder);
	bool WriteInput(const FString& Path, const uint8_t* Data, size_t Size);
	TArray<uint8> ToArray(const uint8_t* Data, size_t Size);

	// A plain zip archive of stored members, as the plugin's own bundles are laid out (names in UTF-8).
	TArray<uint8> MakeStoredZip(const TArray<TPair<FString, TArray<uint8>>>& Members);

	// Path lies strictly below Folder once both are made full and normalised.
	bool IsBelow(const FString& Path, const FString& Folder);
	// Paths as keys compared byte for byte: two files whose names differ only in case are two files (FString keys
	// otherwise compare without regard to case, and a listing would fold them into one).
	struct FExactPathKeyFuncs : TDefaultMapKeyFuncs<FString, int64>
	{
		static bool Matches(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
		static uint32 GetKeyHash(const FString& Key) { return GetTypeHash(Key); }
	};
	using FFileSizes = TMap<FString, int64, FDefaultSetAllocator, FExactPathKeyFuncs>;
	// Every file below Folder, with its size.
	FFileSizes ListFiles(const FString& Folder);

	// A promise of a reader was broken: printed and aborted, so the fuzzer keeps the input as a crash.
	[[noreturn]] void Violation(const char* What, const FString& Detail = FString());
	inline void Check(bool bHolds, const char* What, const FString& Detail = FString())
	{
		if (!bHolds)
		{
			Violation(What, Detail);
		}
	}
}
