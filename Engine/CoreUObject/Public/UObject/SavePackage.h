/*
 * Carries the options of a package save in and its outcome out. A caller fills an
 * FSavePackageArgs, combining ESaveFlags bits into its SaveFlags, and hands it to UPackage::Save
 * or SavePackage. Save answers with an FSavePackageResultStruct, which pairs a result code with a
 * file size.
 */
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class FOutputDevice;

// Save flags (a subset, same bits).
enum ESaveFlags : uint32
{
	SAVE_None = 0x00000000,
	SAVE_NoError = 0x00000001,
	SAVE_FromAutosave = 0x00000002,
	SAVE_KeepDirty = 0x00000004,
	SAVE_Async = 0x00000010,
	SAVE_Unversioned_Native = 0x00000020,
	SAVE_CutdownPackage = 0x00000040,
	SAVE_KeepEditorOnlyCookedPackages = 0x00000080,
	SAVE_Concurrent = 0x00000100,
	SAVE_DiffOnly = 0x00000200,
	SAVE_DiffCallstack = 0x00000400,
	SAVE_ComputeHash = 0x00000800,
	SAVE_CompareLinker = 0x00001000,
	SAVE_BulkDataByReference = 0x00002000,
	SAVE_Unversioned_Properties = 0x00004000,
	SAVE_Optional = 0x00008000,
	SAVE_AllowTimeout = 0x00010000,
	SAVE_RehydratePayloads = 0x00020000,
	SAVE_CookSoftPackageReferences = 0x00040000,
};

// Without this overload, or-ing two flags gives a plain integer that does not convert back to
// ESaveFlags. SAVE_NoError | SAVE_KeepDirty gives 0x00000005, still typed as ESaveFlags.
inline constexpr ESaveFlags operator|(ESaveFlags A, ESaveFlags B)
{
	return (ESaveFlags)((uint32)A | (uint32)B);
}

struct FSavePackageArgs
{
	void* TargetPlatform = nullptr;
	void* ArchiveCookData = nullptr;
	EObjectFlags TopLevelFlags = RF_Standalone;
	uint32 SaveFlags = SAVE_None;
	bool bForceByteSwapping = false;
	bool bWarnOfLongFilename = true;
	bool bSlowTask = true;
	FDateTime FinalTimeStamp;
	// Held as a bare pointer that this struct never frees, so the device must outlive the save.
	FOutputDevice* Error = nullptr;
};

namespace ESavePackageResult
{
	enum Type
	{
		Success,
		Canceled,
		Error,
		MissingFile,
		ReplaceCompletely,
		ContainsEditorOnlyData,
		ReferencedOnlyByEditorOnlyData,
		DifferentContent,
		GenerateStub,
		Timeout,
	};
}

struct FSavePackageResultStruct
{
	FSavePackageResultStruct() = default;
	// Not explicit, so a function can return a bare code such as ESavePackageResult::Canceled; the
	// size then stays 0.
	FSavePackageResultStruct(ESavePackageResult::Type InResult) : Result(InResult) {}
	FSavePackageResultStruct(ESavePackageResult::Type InResult, int64 InTotalFileSize) : Result(InResult), TotalFileSize(InTotalFileSize) {}

	bool IsSuccessful() const { return Result == ESavePackageResult::Success; }
	bool operator==(ESavePackageResult::Type Other) const { return Result == Other; }
	bool operator!=(ESavePackageResult::Type Other) const { return Result != Other; }

	// Starts as Error, so a result nobody filled in does not count as successful.
	ESavePackageResult::Type Result = ESavePackageResult::Error;
	int64 TotalFileSize = 0;
};
