#pragma once

#include "CoreMinimal.h"
#include "Commandlets/Commandlet.h"

class FArchive;

// Runs inside a hidden child editor on another project: lists its content, exports picked packages into the
// library, or renders thumbnails of its assets. The browsing editor only starts it and reads the files it writes
// into the browsing project's cache folder.
class UOxtarraExternalProjectCommandlet : public UCommandlet
{
	DECLARE_STANDIN_CLASS(UOxtarraExternalProjectCommandlet, UCommandlet)

public:
	UOxtarraExternalProjectCommandlet();

	// Exit code: 0 for success, 1 for any failure.
	int32 Main(const FString& Params) override;
};

namespace OxtarraExternalProject
{
	struct FThumbWorkItem
	{
		FString ClassPath;
		FString PackageName;
		FString ObjectPath;
		bool bIsTexture = false;
	};

	// What one thumbs run knows while it works through its items.
	struct FThumbsPassState
	{
		// Package name to PNG path, as the map file held them before this run.
		TMap<FString, FString> OldMap;
		// PNG file names already taken in the PNG folder (compared ignoring case).
		TSet<FString> UsedNames;
		FString ThumbsDir;
		FArchive* MapWriter = nullptr;
		int32 Rendered = 0;
		int32 Reused = 0;
		int32 Blank = 0;
		int32 Without = 0;
		int32 Skipped = 0;
		int32 LinesWritten = 0;
	};

	OXTARRA_API int32 RunListMode(const FString& OutPath);
	OXTARRA_API int32 RunExportMode(const FString& PickPath, const FString& ResultPath);
	OXTARRA_API int32 RunThumbsMode(const FString& InPath, const FString& OutPath, const FString& ThumbsDir);

	OXTARRA_API void ScanGameContentSynchronous();
	// The package file plus its companion files; 0 when the package has no file.
	OXTARRA_API int64 GetPackageDiskSize(const FString& PackageName);
	// One line "<status>\t<message>" with CR LF; the message loses its line breaks.
	OXTARRA_API bool WriteResultFile(const FString& ResultPath, const FString& Status, const FString& Message);
	OXTARRA_API void RenderOrReuseThumbnail(FThumbsPassState& State, const FThumbWorkItem& Item);
	// Writes the line's UTF-8 bytes as they are and flushes, so another process reads each line at once.
	OXTARRA_API void WriteUtf8Line(FArchive& Writer, const FString& Line);

	// The fields of one line of the dump, pick, result and map files: split at tabs, empty fields dropped.
	OXTARRA_API TArray<FString> SplitTabFields(const FString& Line);
	// The CRC-32 of the text taken as 32-bit little-endian units: names cache keys and PNG files.
	OXTARRA_API uint32 TextCrc(const FString& Text);
	// Records a thumbnail baked in this editor in the cache of the project it has open.
	OXTARRA_API bool RecordBakedThumbnail(const FString& PackageName, const TArray<uint8>& Png);
}

namespace OxtarraExternalProjectUI
{
	// "<Saved>/Oxtarra/ExternalProject" of the running project, full.
	OXTARRA_API FString GetExternalProjectCacheDir();
	// "<name>-thumbs-v2-<crc of the full path>": two projects of one name keep separate thumbnails.
	OXTARRA_API FString MakeProjectCacheKey(const FString& ProjectPath);
	OXTARRA_API FString GetThumbnailMapPath(const FString& ProjectPath);
	OXTARRA_API FString GetThumbnailDir(const FString& ProjectPath);
	// The files named after the project file's (sanitized) base name, shared by projects of one name.
	OXTARRA_API FString GetDumpPath(const FString& ProjectPath);
	OXTARRA_API FString GetPickListPath(const FString& ProjectName);
	OXTARRA_API FString GetResultPath(const FString& ProjectName);
}
