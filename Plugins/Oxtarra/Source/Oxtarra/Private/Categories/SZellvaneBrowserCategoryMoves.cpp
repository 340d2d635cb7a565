// Moving a category subtree: every entry filed in it or below gets the matching path under the new place (the
// manager moves its folder), the old folders left empty are removed, and the panel follows to the new place.
#include "SZellvaneBrowser.h"
#include "ZellvaneCategoryFolders.h"
#include "ZellvaneCategoryModel.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Widgets/Input/SEditableTextBox.h"

namespace
{
	FString FullDirectory(const FString& Folder)
	{
		// Made absolute with "." and ".." collapsed.
		FString Full = FPaths::ConvertRelativePathToFull(Folder);
		FPaths::NormalizeDirectoryName(Full);
		return Full;
	}

	// The folders of the new place that do not exist yet, deepest first.
	TArray<FString> MissingFolders(const FString& Root, const FString& Folder)
	{
		TArray<FString> Missing;
		for (FString Current = Folder; ZellvaneCategoryFolders::IsStrictlyBelow(Current, Root) && !FPaths::DirectoryExists(Current);
			 Current = FPaths::GetPath(Current))
		{
			Missing.Add(Current);
		}
		return Missing;
	}

	// A move whose entries all failed made the new place's folders on the way; left there empty, they would make a
	// second try look like a move onto an existing category.
	void RemoveFoldersMadeInVain(const TArray<FString>& Made)
	{
		for (const FString& Folder : Made)
		{
			if (!ZellvanePaths::IsDirectoryEmpty(Folder) || !IFileManager::Get().DeleteDirectory(*Folder, false, true))
			{
				break;
			}
		}
	}

	// With no entry to carry it along, the old folder itself moves, empty sub-folders included. It is moved only
	// when it lies below the categories root and the new place is free.
	bool MoveFolderWithoutEntries(const FString& Root, const FString& OldFolder, const FString& NewFolder)
	{
		if (!FPaths::DirectoryExists(OldFolder) || FPaths::DirectoryExists(NewFolder))
		{
			return false;
		}
		if (!ZellvaneCategoryFolders::IsStrictlyBelow(OldFolder, Root) || !ZellvaneCategoryFolders::IsStrictlyBelow(NewFolder, Root))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("category move: %s -> %s leaves the categories root; the folder was not moved"), *OldFolder, *NewFolder);
			return false;
		}
		// Entries the panel did not count (records filed under another category) would move with the folder and
		// no longer be where their records say.
		TArray<FString> Records;
		IFileManager::Get().FindFilesRecursive(Records, *OldFolder, TEXT("entry.json"), true, false);
		if (Records.Num() > 0)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("category move: %s holds %d entr(y/ies) of other categories; the folder was not moved"), *OldFolder, Records.Num());
			return false;
		}
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(NewFolder), true);
		return IFileManager::Get().Move(*NewFolder, *OldFolder, true, true, false, true);
	}
}

SZellvaneBrowser::FCategoryMoveOutcome SZellvaneBrowser::ApplyCategoryMove(const FString& OldPath, const FString& NewPath)
{
	FCategoryMoveOutcome Outcome;
	const FString Old = ZellvaneCategoryFolders::CleanCategoryPath(OldPath);
	const FString New = ZellvaneCategoryFolders::CleanCategoryPath(NewPath);
	const FString Root = GetCategoriesRootDir();
	if (Old.IsEmpty() || New.IsEmpty() || Old.Equals(New, ESearchCase::IgnoreCase) || Root.IsEmpty())
	{
		return Outcome;
	}
	if (New.StartsWith(Old + TEXT("/"), ESearchCase::IgnoreCase))
	{
		ZellvaneNotify::Post(FText::FromString(FString::Printf(TEXT("Cannot move \"%s\" into itself (\"%s\"). Pick a path outside it."), *Old, *New)), 9.0f,
			SNotificationItem::CS_None);
		return Outcome;
	}
	const FString OldFolder = GetCategoryFolder(Old);
	const TUniquePtr<FZellvaneLibraryLock> Lock = FZellvaneLibraryLock::AcquireOrTell(FZellvaneManager::Get().GetLibraryRoot(), TEXT("Category move"), OldFolder);
	if (!Lock)
	{
		return Outcome;
	}
	const TArray<FZellvaneEntryPtr> Inside = AllEntries.FilterByPredicate([&Old](const FZellvaneEntryPtr& Entry) {
		return Entry.IsValid() && ZellvaneCategoryModel::IsSameOrBelowCategory(ZellvaneCategoryFolders::CleanStoredCategory(*Entry), Old);
	});
	const FString NewFolderBefore = GetCategoryFolder(New);
	const TArray<FString> NewFoldersMissing = MissingFolders(Root, NewFolderBefore);
	int32 Moved = 0;
	{
		// The records the moves write reach the other editors' notes together.
		const ZellvaneChangeNotes::FBatch Notes;
		for (const FZellvaneEntryPtr& Entry : Inside)
		{
			if (!FZellvaneLibraryLock::StillHeldBefore(FZellvaneManager::Get().GetLibraryRoot(), FString::Printf(TEXT("moving \"%s\""), *Entry->DisplayName)))
			{
				break;
			}
			const FString Stored = ZellvaneCategoryFolders::CleanStoredCategory(*Entry);
			const FString Target = Stored.Equals(Old, ESearchCase::IgnoreCase) ? New : New + TEXT("/") + Stored.Mid(Old.Len() + 1);
			Moved += FZellvaneManager::Get().MoveEntryToCategory(*Entry, CanonicalCategoryName(Target)) ? 1 : 0;
			PendingCategory = GetCategoryLeafName(Target);
			if (DetailsCategoryTextBox.IsValid())
			{
				DetailsCategoryTextBox->SetText(FText::FromString(PendingCategory));
			}
		}
	}
	Outcome.FailedEntries = Inside.Num() - Moved;
	// Entries that stayed keep their folders where their records say they are, so the old folder moves as a whole
	// only for a category that held none.
	const bool bFolderMoved = Inside.Num() == 0
		&& FZellvaneLibraryLock::StillHeldBefore(FZellvaneManager::Get().GetLibraryRoot(), FString::Printf(TEXT("moving %s"), *OldFolder))
		&& MoveFolderWithoutEntries(Root, OldFolder, NewFolderBefore);
	if (Moved == 0 && !bFolderMoved)
	{
		RemoveFoldersMadeInVain(NewFoldersMissing);
	}
	const int32 Removed = RemoveEmptyCategoryFolders(Root, OldFolder, GetCategoryFolder(New));
	if (Removed > 0)
	{
		UE_LOG(LogOxtarra, Display, TEXT("category move: removed %d empty folder(s) left behind (%s -> %s)"), Removed, *Old, *New);
	}
	Outcome.Result = (Moved > 0 || bFolderMoved || Removed > 0) ? ECategoryMoveResult::Moved : ECategoryMoveResult::NothingMoved;
	if (Outcome.Result == ECategoryMoveResult::Moved)
	{
		FilterState.SelectedCategory = New;
	}
	if (Outcome.FailedEntries > 0)
	{
		ZellvaneNotify::Post(FText::FromString(FString::Printf(TEXT("%d entr(y/ies) could not be moved to \"%s\" and were kept in their original category."),
			Outcome.FailedEntries, *New)), 9.0f, SNotificationItem::CS_None);
	}
	RefreshFromLibrary();
	if (Outcome.Result == ECategoryMoveResult::Moved)
	{
		SelectCategoryInTree(New);
		FilterState.SelectedCategory = New;
	}
	return Outcome;
}

int32 SZellvaneBrowser::RemoveEmptyCategoryFolders(const FString& Root, const FString& Start, const FString& Keep)
{
	const FString FullRoot = FullDirectory(Root);
	const FString FullKeep = Keep.IsEmpty() ? FString() : FullDirectory(Keep);
	FString Current = Start;
	Current.RemoveFromEnd(TEXT("/"));
	Current.RemoveFromEnd(TEXT("\\"));
	int32 Removed = 0;
	while (!Current.IsEmpty() && Removed < 8)
	{
		const FString Full = FullDirectory(Current);
		// The categories root, anything outside it and the ancestors of the new place always stay.
		if (!ZellvaneCategoryFolders::IsStrictlyBelow(Full, FullRoot) || (!FullKeep.IsEmpty() && FullKeep.StartsWith(Full + TEXT("/"), ESearchCase::IgnoreCase)) || !ZellvanePaths::IsDirectoryEmpty(Current)
			|| !IFileManager::Get().DeleteDirectory(*Current, false, true))
		{
			break;
		}
		++Removed;
		Current = FPaths::GetPath(Current);
	}
	return Removed;
}
