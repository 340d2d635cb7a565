#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "HAL/FileManager.h"
#include "Templates/Function.h"

// Whole-file loads and saves of bytes and text, through IFileManager (and so through the file layers).
//
// Text is decoded by its byte-order mark: UTF-8 (EF BB BF), UTF-16 little-endian (FF FE) or big-endian
// (FE FF), both only for an even number of bytes; without a mark the bytes are read as UTF-8, with
// invalid sequences replaced by U+FFFD.
struct FFileHelper
{
	// Hash verification of loaded files does not exist here; the options are accepted and ignored.
	enum class EHashOptions
	{
		None = 0,
		EnableVerify = 1 << 0,
		ErrorMissingHash = 1 << 1,
	};

	enum class EEncodingOptions
	{
		// One byte per character when every character is below 128, otherwise ForceUnicode.
		AutoDetect,
		// One byte per character: Latin-1, "?" for what does not fit.
		ForceAnsi,
		// UTF-16 little-endian with its byte-order mark.
		ForceUnicode,
		// UTF-8 with its byte-order mark.
		ForceUTF8,
		ForceUTF8WithoutBOM,
	};

	static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);

	static bool LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags = 0);
	static bool LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags = EHashOptions::None, uint32 ReadFlags = 0);
	// Lines split at CR LF, LF or CR. Empty lines are kept; a line break at the very end adds no line.
	static bool LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename);
	static bool LoadFileToStringArrayWithPredicate(TArray<FString>& Result, const TCHAR* Filename, TFunctionRef<bool(const FString&)> Predicate);

	static bool SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
	static bool SaveArrayToFile(const uint8* Data, int64 Size, const TCHAR* Filename, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
	static bool SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
	// Each line followed by "\n", the engine's line terminator on this platform.
	static bool SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
};
