/*
 * Handles the console commands that inspect and maintain the library: a disk-use report with
 * optional removal of duplicates, two layout conversions with a dry run, and a refresh of mesh
 * statistics. The handlers that take arguments check them first, then let the manager do the work
 * and log what came of it. The health report refreshes the manager, measures every valid entry
 * into a row, sorts the rows by size and passes them on with the same entry list to the duplicate
 * report. With -clean that report goes on to delete, under the library's lock, and refreshes the
 * manager afterwards. The layout commands take their one-word outcome from the text lines the
 * manager hands back.
 */
#include "ZellvaneCommands.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"

namespace
{
	constexpr int32 HealthBiggestEntryRows = 8;

	// The figures are taken once, before anything is deleted. The duplicate flag is therefore only
	// a first selection, which CleanDuplicates checks again for each row.
	struct FHealthRow
	{
		FZellvaneEntryPtr Entry;
		int64 Bytes = 0;
		int32 Files = 0;
		bool bDuplicate = false;
	};

	// Matches whole arguments in any case: "-CLEAN" counts as "-clean", "-cleanup" does not.
	bool HasWord(const TArray<FString>& Args, std::initializer_list<const TCHAR*> Words)
	{
		return Args.ContainsByPredicate([&Words](const FString& Arg) {
			for (const TCHAR* Word : Words)
			{
				if (Arg.Equals(Word, ESearchCase::IgnoreCase))
				{
					return true;
				}
			}
			return false;
		});
	}

	// Compares full paths as text, so relative and absolute spellings of a folder agree. It does
	// not look at the disk.
	bool IsBelowRoot(const FString& Folder, const FString& Root)
	{
		const FString Full = FPaths::ConvertRelativePathToFull(Folder);
		FString Base = FPaths::ConvertRelativePathToFull(Root);
		// Without the closing slash a root of "D:/Lib" would also accept "D:/Library2/Chair",
		// because that text starts the same way.
		if (!Base.EndsWith(TEXT("/")))
		{
			Base += TEXT("/");
		}
		return Full.StartsWith(Base, ESearchCase::IgnoreCase);
	}

	void LogOutsideEntries(const FString& Root, int64 EntryBytes)
	{
		const ZellvaneSubsystem::FLibraryDiskUse Use = ZellvaneSubsystem::MeasureLibraryDiskUse(Root, EntryBytes);
		const int64 RootBytes = Use.RootBytes;
		const int32 RootFiles = Use.RootFiles;
		const int64 BackupBytes = Use.BackupBytes;
		const int32 BackupFiles = Use.BackupFiles;
		const int64 ThumbnailBytes = Use.ThumbnailBytes;
		const int64 OtherBytes = Use.OtherBytes;
		// The unit constants have to be floating-point here and below: %.2f reads a double, and an
		// integer division would drop the fraction.
		UE_LOG(LogOxtarra, Display, TEXT("  folder on disk: %.2f GB in %d file(s)   (entries = the lines above)"), RootBytes / ZellvaneByteUnits::BytesPerGigabyte, RootFiles);
		UE_LOG(LogOxtarra, Display, TEXT("  outside the entries: historic backups %.2f GB (%d files), thumbnails %.2f MB, index/other %.2f MB"),
			BackupBytes / ZellvaneByteUnits::BytesPerGigabyte, BackupFiles, ThumbnailBytes / ZellvaneByteUnits::BytesPerMegabyte, OtherBytes / ZellvaneByteUnits::BytesPerMegabyte);
		if (BackupFiles > 0)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("  -> the historic backups under Assets/*/_backup can be deleted if you do not need to restore deleted entries"));
		}
	}

	// Each deletion is weighed against what is still there: two entries saved from each other's project copy
	// are both flagged, and deleting both would leave the library without the asset.
	void CleanDuplicates(const TArray<FHealthRow>& Rows, const TArray<FZellvaneEntryPtr>& List, const FString& Root)
	{
		// Folders go as in the duplicate clean-up of the panel: not while another editor reorganises the library, nor
		// while a save of this one writes into it.
		const TUniquePtr<FZellvaneLibraryLock> Lock = FZellvaneLibraryLock::AcquireOrTell(Root, TEXT("Oxtarra.LibraryHealth -clean"));
		// Without the lock nothing is deleted, and the manager is not refreshed either.
		if (!Lock)
		{
			return;
		}
		// Holds the entries deleted so far in this run, by address, so the duplicate test can
		// leave them out as partners.
		TSet<const FZellvaneEntry*> Gone;
		bool bStopped = false;
		{
			// The entries removed reach the other editors' notes together.
			const ZellvaneChangeNotes::FBatch Notes;
			for (const FHealthRow& Row : Rows)
			{
				const FString Folder = FZellvaneManager::Get().GetEntryFolder(*Row.Entry);
				// An entry whose folder lies outside the root is passed over without a log line:
				// the lock taken above is for this root only.
				if (!Row.bDuplicate || !IsBelowRoot(Folder, Root))
				{
					continue;
				}
				// With A and B flagged because of each other, A is reached first, deleted and
				// added to Gone. The test for B then finds no partner left, and B stays as the
				// last copy.
				if (!FZellvaneManager::IsDuplicateEntry(*Row.Entry, List, Gone))
				{
					UE_LOG(LogOxtarra, Warning, TEXT("  kept duplicate entry: %s (the entry it duplicates was removed, this is the last copy)"), *Row.Entry->DisplayName);
					continue;
				}
				// Deleting works on the whole folder, so entries nested in it would be lost
				// together with the duplicate.
				if (ZellvanePaths::FolderHoldsOtherEntries(Folder))
				{
					UE_LOG(LogOxtarra, Warning, TEXT("  kept duplicate entry: %s (its folder holds other entries: %s)"), *Row.Entry->DisplayName, *Folder);
					continue;
				}
				// Asked again before each deletion, since the lock can be lost while earlier
				// folders are being removed. Once it is lost the loop ends rather than trying the
				// next row.
				if (!FZellvaneLibraryLock::StillHeldBefore(Root, FString::Printf(TEXT("deleting %s"), *Folder)))
				{
					bStopped = true;
					break;
				}
				// Through the manager: the entry's thumbnail goes with it and the folder is remembered as deleted,
				// so nothing writes into it again during this session.
				if (!FZellvaneManager::Get().DeleteEntry(*Row.Entry))
				{
					UE_LOG(LogOxtarra, Warning, TEXT("  kept duplicate entry: %s (its folder could not be deleted: %s)"), *Row.Entry->DisplayName, *Folder);
					continue;
				}
				// Added only after the deletion succeeded. An entry that could not be deleted is
				// still a copy, and may justify removing its partner.
				Gone.Add(Row.Entry.Get());
				UE_LOG(LogOxtarra, Warning, TEXT("  removed duplicate entry: %s"), *Row.Entry->DisplayName);
			}
		}
		// Runs after the batch of notes has closed and while the lock is still held, and also
		// after a stop, because some entries may already be gone by then.
		FZellvaneManager::Get().RefreshLibrary();
		if (bStopped)
		{
			// The duplicates not reached yet are still there: the report must not say they went.
			UE_LOG(LogOxtarra, Warning, TEXT("  stopped: the library's lock is no longer this editor's; %d duplicate entr(ies) removed until then, nothing more was removed"),
				Gone.Num());
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("  duplicates removed; re-run without -clean to verify"));
	}

	// The list is needed only for cleaning, where each flagged entry is weighed against the whole
	// library and not just against the other flagged rows.
	void LogDuplicates(const TArray<FHealthRow>& Rows, const TArray<FZellvaneEntryPtr>& List, bool bClean, const FString& Root)
	{
		const int32 Count = Rows.FilterByPredicate([](const FHealthRow& Row) { return Row.bDuplicate; }).Num();
		if (Count == 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("  no duplicate entries"));
			return;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("  ---- duplicate entries (%d) ----"), Count);
		int64 Reclaimable = 0;
		for (const FHealthRow& Row : Rows)
		{
			if (Row.bDuplicate)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("     %-32s %8.1f MB"), *Row.Entry->DisplayName, Row.Bytes / ZellvaneByteUnits::BytesPerMegabyte);
				Reclaimable += Row.Bytes;
			}
		}
		UE_LOG(LogOxtarra, Warning, TEXT("  reclaimable: %.1f MB"), Reclaimable / ZellvaneByteUnits::BytesPerMegabyte);
		if (bClean)
		{
			CleanDuplicates(Rows, List, Root);
		}
		else
		{
			UE_LOG(LogOxtarra, Display, TEXT("  (re-run with -clean to remove the duplicates listed above)"));
		}
	}

	// Each word accepted here must also be in the HasWord lists of both layout handlers. One added
	// only here would pass the check and then start a real run instead of a dry one.
	ZellvaneCommands::FZellvaneKnownWords LayoutWords()
	{
		ZellvaneCommands::FZellvaneKnownWords Known;
		Known.Switches = {TEXT("-dry"), TEXT("dry")};
		return Known;
	}

	// "done", or what kept a layout operation from its end, as its lines say ("not started: ...", "stopped: ...").
	const TCHAR* LayoutOutcome(bool bDryRun, const TArray<FString>& Lines)
	{
		// A dry run is reported as such whatever its lines say.
		if (bDryRun)
		{
			return TEXT("dry run");
		}
		for (const FString& Line : Lines)
		{
			// The prefixes must match the manager's wording exactly, case included. If that
			// wording changes, an operation that was cut short is reported as "done". The first
			// matching line decides.
			if (Line.StartsWith(TEXT("not started:"), ESearchCase::CaseSensitive))
			{
				return TEXT("not started");
			}
			if (Line.StartsWith(TEXT("stopped:"), ESearchCase::CaseSensitive))
			{
				return TEXT("stopped");
			}
		}
		return TEXT("done");
	}

	// A dry run that found three folders reads "Oxtarra.MigrateEntryFolders: dry run - 3 entr(ies)
	// need renaming".
	void LogLayoutResult(const TCHAR* Command, bool bDryRun, const TArray<FString>& Lines, int32 Count, const TCHAR* DryWord, const TCHAR* DoneWord)
	{
		UE_LOG(LogOxtarra, Display, TEXT("%s: %s - %d entr(ies) %s"), Command, LayoutOutcome(bDryRun, Lines), Count, bDryRun ? DryWord : DoneWord);
	}
}

namespace ZellvaneCommands
{
	void HandleLibraryHealth(const TArray<FString>& Args)
	{
		ZellvaneCommands::FZellvaneKnownWords Known;
		Known.Switches = {TEXT("-clean")};
		if (!CheckKnownWords(TEXT("Oxtarra.LibraryHealth"), Args, Known, TEXT("usage: Oxtarra.LibraryHealth [-clean]")))
		{
			return;
		}
		const bool bClean = HasWord(Args, {TEXT("-clean")});
		FZellvaneManager& Manager = FZellvaneManager::Get();
		Manager.RefreshLibrary();
		const FString Root = Manager.GetLibraryRoot();
		// A copy of the array, so the refresh at the end of a clean-up cannot change it while the
		// report still uses it.
		const TArray<FZellvaneEntryPtr> List = Manager.GetEntries();

		TArray<FHealthRow> Rows;
		int64 TotalBytes = 0;
		int32 TotalFiles = 0;
		for (const FZellvaneEntryPtr& Entry : List)
		{
			if (!Entry.IsValid())
			{
				continue;
			}
			// The reference points into the array and holds only until the next row is added,
			// which may move the storage.
			FHealthRow& Row = Rows.AddDefaulted_GetRef();
			Row.Entry = Entry;
			ZellvanePaths::ScanDirectorySize(Manager.GetEntryFolder(*Entry), Row.Bytes, Row.Files);
			// Judged against the full list with nothing removed yet, so both entries of a mutual
			// pair are flagged.
			Row.bDuplicate = FZellvaneManager::IsDuplicateEntry(*Entry, List);
			TotalBytes += Row.Bytes;
			TotalFiles += Row.Files;
		}
		// This order also decides what a clean-up deletes: of two entries flagged because of each
		// other, the bigger is reached first and goes, the smaller stays.
		Rows.Sort([](const FHealthRow& A, const FHealthRow& B) { return A.Bytes > B.Bytes; });

		UE_LOG(LogOxtarra, Display, TEXT("==== library health ===="));
		UE_LOG(LogOxtarra, Display, TEXT("  root : %s"), *Root);
		UE_LOG(LogOxtarra, Display, TEXT("  entries: %d   files: %d   total: %.1f MB"), List.Num(), TotalFiles, TotalBytes / ZellvaneByteUnits::BytesPerMegabyte);
		LogOutsideEntries(Root, TotalBytes);
		UE_LOG(LogOxtarra, Display, TEXT("  ---- biggest entries ----"));
		for (int32 Index = 0; Index < FMath::Min(HealthBiggestEntryRows, Rows.Num()); ++Index)
		{
			UE_LOG(LogOxtarra, Display, TEXT("  %2d. %-32s %8.1f MB  (%d files)"), Index + 1, *Rows[Index].Entry->DisplayName, Rows[Index].Bytes / ZellvaneByteUnits::BytesPerMegabyte, Rows[Index].Files);
		}
		// Comes last because it may delete: all figures logged above describe the library before
		// the clean-up.
		LogDuplicates(Rows, List, bClean, Root);
	}

	void HandleMigrateEntryFolders(const TArray<FString>& Args)
	{
		if (!CheckKnownWords(TEXT("Oxtarra.MigrateEntryFolders"), Args, LayoutWords(), TEXT("usage: Oxtarra.MigrateEntryFolders [-dry]")))
		{
			return;
		}
		const bool bDryRun = HasWord(Args, {TEXT("-dry"), TEXT("dry")});
		TArray<FString> Lines;
		// The manager fills the lines in both modes; only the flag tells it whether to rename or
		// just to count.
		const int32 Count = FZellvaneManager::Get().MigrateEntryFoldersToStableNames(bDryRun, Lines);
		LogLayoutResult(TEXT("Oxtarra.MigrateEntryFolders"), bDryRun, Lines, Count, TEXT("need renaming"), TEXT("renamed"));
		for (const FString& Line : Lines)
		{
			UE_LOG(LogOxtarra, Display, TEXT("  [migrate] %s"), *Line);
		}
	}

	void HandleUpgradeLibrary(const TArray<FString>& Args)
	{
		if (!CheckKnownWords(TEXT("Oxtarra.UpgradeLibrary"), Args, LayoutWords(), TEXT("usage: Oxtarra.UpgradeLibrary [-dry]")))
		{
			return;
		}
		const bool bDryRun = HasWord(Args, {TEXT("-dry"), TEXT("dry")});
		TArray<FString> Lines;
		const int32 Count = FZellvaneManager::Get().UpgradeLibraryLayout(bDryRun, Lines);
		// Written at Log level, which reaches the log file but not the console, whereas
		// LogLayoutResult writes at Display.
		UE_LOG(LogOxtarra, Log, TEXT("Oxtarra.UpgradeLibrary: %s - %d entr(ies) %s"), LayoutOutcome(bDryRun, Lines), Count,
			bDryRun ? TEXT("need upgrading") : TEXT("upgraded"));
		for (const FString& Line : Lines)
		{
			UE_LOG(LogOxtarra, Log, TEXT("  %s"), *Line);
		}
	}

	void HandleRefreshMeshStats()
	{
		UE_LOG(LogOxtarra, Log, TEXT("RefreshMeshStats done: %d entr(ies) updated"), FZellvaneManager::Get().RefreshMeshStatsForAllEntries());
	}
}
