#pragma once

#include "CoreMinimal.h"

struct FZellvaneEntry;

// Where a category lives on disk. Category paths come from typed names and from "entry.json" files (which received
// bundles write), so they are never joined to a folder as they stand: each segment becomes a clean folder name, and
// a segment that matches an existing folder ignoring letter case takes that folder's spelling, because categories
// compare ignoring case and two folders "Trees" and "trees" would split one category in two on a case-sensitive disk.
namespace ZellvaneCategoryFolders
{
	// The folder names of a path: split at "/" and "\", empty pieces dropped, each trimmed and cleaned with
	// ZellvanePaths::SanitizePathSegment (a blank piece becomes "Asset"). "..", "." and drive letters therefore
	// become plain names.
	OXTARRA_API TArray<FString> CleanSegments(const FString& CategoryPath);
	// The form categories compare in: backslashes as "/", each piece trimmed, empty pieces dropped (" A\ B /C/ " is
	// A/B/C). Nothing is cleaned for the disk: this is a category path, not a folder.
	OXTARRA_API FString CleanCategoryPath(const FString& CategoryPath);
	// The category an entry is filed under, in that form: its Category, or the default category setting as stored
	// when that is empty. A record's "/abs/x" is the category abs/x that the tree shows.
	OXTARRA_API FString CleanStoredCategory(const FZellvaneEntry& Entry);
	// The root joined with the segments, each spelled as an existing folder of that name ignoring case when one is there.
	OXTARRA_API FString ResolveFolder(const FString& Root, const TArray<FString>& Segments);
	// ResolveFolder of the path's clean segments; the root itself for a path without segments.
	OXTARRA_API FString ResolveCategoryFolder(const FString& Root, const FString& CategoryPath);
	// True when the folder lies strictly below the root (both made absolute; compared ignoring case).
	OXTARRA_API bool IsStrictlyBelow(const FString& Folder, const FString& Root);
}
