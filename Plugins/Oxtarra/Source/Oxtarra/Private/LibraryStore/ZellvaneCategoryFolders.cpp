/*
 * Turns category paths written as text into cleaned names and into folders on disk. One route
 * keeps a readable slash-joined path, the other sanitizes each segment and walks down from a root,
 * matching existing folders regardless of case. Nothing here creates folders, so a resolved path
 * may not exist yet.
 */
#include "ZellvaneCategoryFolders.h"

#include "ZellvaneSettings.h"
#include "ZellvaneTypes.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"

namespace
{
	// The name of a sub-folder of Parent equal to Name ignoring case; Name itself when there is none.
	FString ExistingSpelling(const FString& Parent, const FString& Name)
	{
		// A direct hit skips the listing, so where case counts an exact match wins over a sibling
		// differing only in case.
		if (FPaths::DirectoryExists(FPaths::Combine(Parent, Name)) || !FPaths::DirectoryExists(Parent))
		{
			return Name;
		}
		TArray<FString> Children;
		IFileManager::Get().FindFiles(Children, *FPaths::Combine(Parent, TEXT("*")), false, true);
		Children.Sort();
		for (const FString& Child : Children)
		{
			if (Child.Equals(Name, ESearchCase::IgnoreCase))
			{
				return Child;
			}
		}
		return Name;
	}
}

namespace ZellvaneCategoryFolders
{
	TArray<FString> CleanSegments(const FString& CategoryPath)
	{
		TArray<FString> Pieces;
		CategoryPath.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive).ParseIntoArray(Pieces, TEXT("/"), true);
		TArray<FString> Segments;
		for (const FString& Piece : Pieces)
		{
			Segments.Add(ZellvanePaths::SanitizePathSegment(Piece.TrimStartAndEnd()));
		}
		return Segments;
	}

	FString CleanCategoryPath(const FString& CategoryPath)
	{
		TArray<FString> Pieces;
		CategoryPath.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive).ParseIntoArray(Pieces, TEXT("/"), true);
		TArray<FString> Clean;
		for (const FString& Piece : Pieces)
		{
			const FString Trimmed = Piece.TrimStartAndEnd();
			// Culling in the parse drops only zero-length pieces; blank ones become empty after
			// trimming, so "A/ / B" gives "A/B".
			if (!Trimmed.IsEmpty())
			{
				Clean.Add(Trimmed);
			}
		}
		return FString::Join(Clean, TEXT("/"));
	}

	FString CleanStoredCategory(const FZellvaneEntry& Entry)
	{
		return CleanCategoryPath(Entry.Category.IsEmpty() ? FZellvaneSettings::Get().DefaultCategory : Entry.Category);
	}

	FString ResolveFolder(const FString& Root, const TArray<FString>& Segments)
	{
		FString Folder = Root;
		for (const FString& Segment : Segments)
		{
			// Each lookup needs the parent as already resolved. Below the first missing folder,
			// the remaining segments keep their given spelling.
			Folder = FPaths::Combine(Folder, ExistingSpelling(Folder, Segment));
		}
		return Folder;
	}

	FString ResolveCategoryFolder(const FString& Root, const FString& CategoryPath)
	{
		return ResolveFolder(Root, CleanSegments(CategoryPath));
	}

	bool IsStrictlyBelow(const FString& Folder, const FString& Root)
	{
		if (Folder.IsEmpty() || Root.IsEmpty())
		{
			return false;
		}
		FString FullFolder = FPaths::ConvertRelativePathToFull(Folder);
		FString FullRoot = FPaths::ConvertRelativePathToFull(Root);
		FPaths::NormalizeDirectoryName(FullFolder);
		FPaths::NormalizeDirectoryName(FullRoot);
		FPaths::CollapseRelativeDirectories(FullFolder);
		FPaths::CollapseRelativeDirectories(FullRoot);
		// The added slash stops "/lib/AB" from counting as below "/lib/A". Collapsing ".." first
		// makes "/lib/A/../B" compare as "/lib/B".
		return FullFolder.StartsWith(FullRoot + TEXT("/"), ESearchCase::IgnoreCase) && FullFolder.Len() > FullRoot.Len() + 1;
	}
}
