#pragma once

#include "CoreMinimal.h"
#include "Widgets/Notifications/SNotificationList.h"

struct FZellvaneEntry;
struct FZellvaneFileRecord;

// Small stateless helpers that name folders, map packages to files, copy and measure files, compare engine
// versions and format sizes and times. Only CopyFileChecked and the refusal of an unsafe thumbnail path log.
namespace ZellvanePaths
{
	OXTARRA_API FString LeftChars(const FString& Text, int32 Count);
	OXTARRA_API FString SanitizePathSegment(const FString& Text);
	OXTARRA_API FString ShortId(const FString& Id);
	OXTARRA_API FString ProjectCopyFolderNameLegacy(const FString& DisplayName);
	OXTARRA_API FString ProjectCopyFolderName(const FString& DisplayName, const FString& Id);
	OXTARRA_API FString UtcNowString();
	OXTARRA_API FString GetEntryCategoryOrDefault(const FString& Category);
	OXTARRA_API bool IsAutoTag(const FString& Tag);

	OXTARRA_API FString GetPackageRoot(const FString& PackageName);
	OXTARRA_API FString GetPackageRootName(const FString& PackageName);
	OXTARRA_API FString MakeLibraryRelativePath(const FString& PackageName, const FString& FilePath);
	OXTARRA_API bool ResolvePackageToDiskFile(const FString& PackageName, FString& OutFilePath);
	OXTARRA_API void CollectSidecarFiles(const FString& PathWithoutExtension, TArray<FString>& OutFiles);
	// The same, asking FileExists instead of the disk whether a file is there.
	OXTARRA_API bool ResolvePackageToDiskFile(const FString& PackageName, FString& OutFilePath, TFunctionRef<bool(const FString&)> FileExists);
	OXTARRA_API void CollectSidecarFiles(const FString& PathWithoutExtension, TArray<FString>& OutFiles, TFunctionRef<bool(const FString&)> FileExists);
	OXTARRA_API bool CopyFileChecked(const FString& Source, const FString& Destination);
	// Whether a file's time read now is the one recorded when it was last read or written. A time kept to the
	// second (a file system, or a tool that copied the file, that keeps no finer part) may be rounded either way, so
	// it matches within a second; a time with a finer part matches only itself, so that a file rewritten within the
	// same second at the same size is seen as changed.
	OXTARRA_API bool IsSameFileTime(const FDateTime& Recorded, const FDateTime& Now);
	// Where a copy to the destination is written before it is moved into place: "<destination>.oxtarra@<host>@<pid>@<start>.copytmp"
	// (ZellvaneWorkMarker::TemporaryPathFor), a name no file of a user has, so that a copy cut short leaves no file
	// that passes for the destination and the next run knows whose it was and what to remove.
	OXTARRA_API FString CopyTemporaryPathFor(const FString& Destination);
	// Copies to the temporary name and moves it into place, replacing an existing destination only when asked.
	// OutCopiedBytes: the bytes the copy wrote (-1 on failure). Nothing is left at the temporary name. bIntoNewFolder:
	// the destination's folder was just made and holds nothing of a copy, so no leftover is looked for first.
	OXTARRA_API bool CopyFileIntoPlace(const FString& Source, const FString& Destination, bool bReplace, int64& OutCopiedBytes, bool bIntoNewFolder = false);
	OXTARRA_API void ScanDirectorySize(const FString& Folder, int64& OutTotalBytes, int32& OutFileCount);
	OXTARRA_API void FindSubDirectoriesNamed(const FString& Root, const FString& Name, TArray<FString>& OutFolders);
	OXTARRA_API void FindEmptyFoldersRecursive(const FString& Folder, TArray<FString>& OutFolders);
	OXTARRA_API bool IsDirectoryEmpty(const FString& Folder);
	// Makes every file below the folder writable, so that deleting the folder cannot stop at a read-only file.
	// Makes the files below a folder writable, so that a delete can take them; links and what they lead to stay
	// as they are.
	OXTARRA_API void ClearReadOnlyBelow(const FString& Folder);
	// Where a file or folder really lies, every link on its way followed (a full path with "/"); empty when it
	// cannot be opened.
	OXTARRA_API FString ResolveLinks(const FString& Path);
	// The path is the folder or lies below it (texts compared as paths, without regard to case).
	OXTARRA_API bool IsSameOrBelow(const FString& Path, const FString& Folder);
	// Path, written below a folder whose resolved form is RealFolder, leads through a link to a place outside it
	// (or to nothing that can be opened): what it reaches is not the folder's, and is neither packed nor copied.
	OXTARRA_API bool LeadsOutOf(const FString& Path, const FString& RealFolder);
	// True when an "entry.json" lies anywhere below the folder other than its own: deleting such a folder as one
	// entry would take the other entries with it (a hand-made or damaged layout).
	OXTARRA_API bool FolderHoldsOtherEntries(const FString& EntryFolder);
	OXTARRA_API bool IsDirectoryWritable(const FString& Folder, FString& OutReason);
	OXTARRA_API bool IsEngineDiskPath(const FString& Path);
	// The same, with the engine folder as FullEngineDir() gave it a moment ago (for many paths in a row).
	OXTARRA_API bool IsEngineDiskPath(const FString& Path, const FString& EngineDir);
	OXTARRA_API FString FullEngineDir();
	// A path read from a record or a bundle that is absolute, has a drive letter or a ".." segment: joined to a
	// folder it could reach outside it.
	OXTARRA_API bool HasParentSegment(const FString& Path);
	OXTARRA_API bool IsUnsafeRelativePath(const FString& Path);
	// A path as this system writes one into its journals and marks (FPaths::ConvertRelativePathToFull of a file or
	// folder): absolute and already in that form, "/" between its names, no name empty, ".", "..", or ending in a
	// separator, no line break or other control character. A path read back from such a file that is not in this form
	// is not one the writer wrote, and names nothing.
	OXTARRA_API bool IsFullPathAsWritten(const FString& Path);
	// The thumbnail file to read for an entry: its ThumbnailFile below the library root, as a full path; empty when
	// ThumbnailFile or the root is empty. ThumbnailFile comes from "entry.json", which received bundles and hand edits
	// write, and it is written over and deleted with the entry: only a value that names the entry's own picture
	// ("Thumbnails/<Id>.png", or "thumbnail.png" in its own folder) is joined. Any other (absolute, with a drive
	// letter, climbing out of the root, or naming another entry's file) answers empty, as for an entry without a
	// thumbnail, and warns (see RefuseUnsafeThumbnailFile).
	OXTARRA_API FString ResolveEntryThumbnailFile(const FString& LibraryRoot, const FZellvaneEntry& Entry);
	// The same test for callers that do not read the file (where to write a new picture, whether one is needed):
	// true when the value is refused. The first refusal of each entry and value logs a Warning naming the entry;
	// later ones are silent, so a scan, a tile or a pass that meets the entry again does not repeat it. Any thread.
	OXTARRA_API bool RefuseUnsafeThumbnailFile(const FString& LibraryRoot, const FZellvaneEntry& Entry);
	// True when the entry's ThumbnailFile is set but is not the entry's own picture below the root (see above); no log.
	OXTARRA_API bool HasUnsafeThumbnailFile(const FString& LibraryRoot, const FZellvaneEntry& Entry);
	// ThumbnailFile names "Thumbnails/<Id>.png" or the "thumbnail.png" of the entry's EntryFolder, below the root.
	OXTARRA_API bool IsOwnThumbnailFile(const FString& LibraryRoot, const FZellvaneEntry& Entry);
	// The same answer from the value and the entry's folder made into full paths and compared: what the test above
	// comes to for any value, where it first recognises the usual one in place.
	OXTARRA_API bool IsOwnThumbnailFileByItsPaths(const FString& LibraryRoot, const FZellvaneEntry& Entry);
	// An entry id names folders and files ("<name>__<id8>", "Thumbnails/<Id>.png"): one with a separator or ".."
	// (read from "entry.json") would name another place than the entry's own.
	OXTARRA_API bool IsUnsafeEntryId(const FString& Id);
	// The file a record names inside its entry folder: FileNameInEntry, or "Files/<RelativePath>" for a record of the
	// older layout. Empty when the value it takes is empty, absolute, has a drive letter or climbs out of the folder.
	OXTARRA_API FString ResolveRecordFileInEntry(const FString& EntryFolder, const FZellvaneFileRecord& Record);
	// The record's own extension with its dot (".uasset", ".uexp", ".m.ubulk"): what follows the package's short
	// name in the clean file name of RelativePath; the asset extension when that cannot be told.
	OXTARRA_API FString RecordFileExtension(const FZellvaneFileRecord& Record);
	OXTARRA_API void GetCopySkipStats(int32& OutCount, int64& OutBytes);

	OXTARRA_API FString GetEngineVersionString();
	OXTARRA_API FString ShortEngineVersion(const FString& Version);
	OXTARRA_API FString FormatEngineVersionForDisplay(const FString& Version);
	OXTARRA_API void ParseEngineMajorMinor(const FString& Version, int32& OutMajor, int32& OutMinor);
	OXTARRA_API bool IsEntryFromNewerEngine(const FString& Version);
	OXTARRA_API bool CanUseEntryInCurrentEngine(const FString& Version);
	OXTARRA_API bool IsSameEngineMinorVersion(const FString& Version);
	OXTARRA_API FString FormatFileSize(int64 Bytes);
	OXTARRA_API bool IsTooHeavyToRenderThumbnail(int64 LargestFileBytes, int64 TotalBytes);
}

// Corner notifications: the one way results reach the user. Details go to the log, written by the caller;
// Error also logs its text here.
namespace ZellvaneNotify
{
	OXTARRA_API void Post(const FText& Text, float Seconds, SNotificationItem::ECompletionState State);
	OXTARRA_API void Info(const FText& Text, float Seconds = 5.0f);
	OXTARRA_API void Success(const FText& Text, float Seconds = 5.0f);
	OXTARRA_API void Warning(const FText& Text, float Seconds = 9.0f);
	OXTARRA_API void Error(const FText& Text, float Seconds = 12.0f);
	// Posts like Post and hands the item back, for a step in progress whose result later takes its place; none
	// without a user interface.
	OXTARRA_API TSharedPtr<SNotificationItem> PostKept(const FText& Text, float Seconds, SNotificationItem::ECompletionState State);
	// Turns a kept item into a result (text, state, display time from now), so the "in progress" toast does not
	// linger beside it; posts the result as a new toast when the item is gone. Fail states are logged as Error does.
	OXTARRA_API void Replace(const TWeakPtr<SNotificationItem>& Item, const FText& Text, float Seconds, SNotificationItem::ECompletionState State);
	// How many notifications were posted in this process so far: a caller that compares it before and after a step
	// knows whether the step told the user something itself.
	OXTARRA_API uint64 PostedCount();
}

// While it lives, the texts of the notifications posted are recorded in it, and a text it was asked to keep quiet (one
// the user has just been shown for the same action) is counted as posted but not shown a second time. Scopes nest;
// game thread only.
class OXTARRA_API FZellvaneNoticeScope
{
public:
	FZellvaneNoticeScope();
	~FZellvaneNoticeScope();
	FZellvaneNoticeScope(const FZellvaneNoticeScope&) = delete;
	FZellvaneNoticeScope& operator=(const FZellvaneNoticeScope&) = delete;

	void KeepQuiet(const TArray<FString>& Texts) { QuietTexts.Append(Texts); }
	const TArray<FString>& GetPosted() const { return Posted; }
	// Records the text in every live scope; false when one of them keeps it quiet.
	static bool NoteAndAllow(const FText& Text);

private:
	TArray<FString> Posted;
	TArray<FString> QuietTexts;
	FZellvaneNoticeScope* Outer = nullptr;
};

struct FZellvaneEntry;

// Search queries: key:value filters matched mostly against automatic tags, and scored free text.
namespace ZellvanePaths
{
	struct FZellvaneSearchFilter
	{
		FString Key;
		FString Value;
	};

	OXTARRA_API void TokenizeSearchQuery(const FString& Query, TArray<FString>& OutTokens);
	// Returns the number of filters.
	OXTARRA_API int32 ParseSearchFilters(const FString& Query, TArray<FZellvaneSearchFilter>& OutFilters, TArray<FString>& OutFreeTokens);
	OXTARRA_API bool EntryMatchesSearchFilters(const FZellvaneEntry& Entry, const TArray<FZellvaneSearchFilter>& Filters, bool bEntryInProject);
	OXTARRA_API int32 ScoreSearchTokenInField(const FString& Field, const FString& Token);
	// 0 when there are no tokens or any token matches no field.
	OXTARRA_API int32 ScoreEntryForSearch(const FZellvaneEntry& Entry, const TArray<FString>& Tokens);

	// Asset type display names.
	OXTARRA_API FText GetTypeLabel(const FString& ClassName);
	OXTARRA_API FText GetClassDisplayName(const FString& ClassName);
}
