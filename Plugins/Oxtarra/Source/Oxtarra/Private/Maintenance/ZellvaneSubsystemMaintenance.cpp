#include "ZellvaneSubsystem.h"

#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

namespace
{
	const TCHAR* const ProjectCopyRoot = TEXT("/Game/Oxtarra/");
	constexpr int32 TriangleBudget = 1000000;
	constexpr int32 BiggestEntryRows = 8;
	constexpr double MigrationIdleSeconds = 30.0;

	struct FEntrySizeRow
	{
		FString Name;
		int64 Bytes = 0;
		int32 Files = 0;
	};

	// The project copy folder an entry was saved from ("SM_Chair" of "/Game/Oxtarra/SM_Chair/SM_Chair"), or
	// empty when its primary package does not lie in one.
	FString ProjectCopyFolderOf(const FString& PrimaryPackage)
	{
		if (!PrimaryPackage.StartsWith(ProjectCopyRoot, ESearchCase::IgnoreCase))
		{
			return FString();
		}
		const FString Rest = PrimaryPackage.Mid(FCString::Strlen(ProjectCopyRoot));
		int32 Slash = INDEX_NONE;
		return Rest.FindChar(TEXT('/'), Slash) ? Rest.Left(Slash) : Rest;
	}

	// Path lies at or below Folder; a sibling that merely shares the prefix ("Library2") does not count.
	bool IsInsideFolder(const FString& Path, const FString& Folder)
	{
		FString Base = FPaths::ConvertRelativePathToFull(Folder);
		const FString Full = FPaths::ConvertRelativePathToFull(Path);
		if (Full.Equals(Base, ESearchCase::IgnoreCase))
		{
			return true;
		}
		if (!Base.EndsWith(TEXT("/")))
		{
			Base += TEXT("/");
		}
		return Full.StartsWith(Base, ESearchCase::IgnoreCase);
	}

	bool HasIncompleteLodChain(const FZellvaneEntry& Entry)
	{
		if (Entry.LODCount <= 1)
		{
			return true;
		}
		const TArray<int32>& Counts = Entry.LODTriangleCounts;
		for (int32 Index = 1; Index < Counts.Num(); ++Index)
		{
			if (Counts[Index] >= Counts[Index - 1])
			{
				return true;
			}
		}
		return false;
	}

	FText SizeText(int64 Bytes)
	{
		return FText::FromString(ZellvanePaths::FormatFileSize(Bytes));
	}

	FText AppendDiskUse(const FText& Report, const FString& Root, int64 EntryBytes)
	{
		const ZellvaneSubsystem::FLibraryDiskUse Use = ZellvaneSubsystem::MeasureLibraryDiskUse(Root, EntryBytes);
		const int64 DiskBytes = Use.RootBytes;
		const int32 DiskFiles = Use.RootFiles;
		const int64 BackupBytes = Use.BackupBytes;
		const int32 BackupFiles = Use.BackupFiles;
		const int64 ThumbnailBytes = Use.ThumbnailBytes;
		const int64 OtherBytes = Use.OtherBytes;
		FText Text = FText::Format(LOCTEXT("HealthDiskTotalFmt", "{0}\n\n库目录实际占用：{1}（{2} 个文件）"), Report, SizeText(DiskBytes), FText::AsNumber(DiskFiles));
		Text = FText::Format(LOCTEXT("HealthDiskExtraFmt", "{0}\n  条目之外：历史备份 {1}（{2} 个文件）、缩略图 {3}、索引/其它 {4}"),
			Text, SizeText(BackupBytes), FText::AsNumber(BackupFiles), SizeText(ThumbnailBytes), SizeText(OtherBytes));
		if (BackupFiles > 0)
		{
			Text = FText::Format(LOCTEXT("HealthBackupHintFmt", "{0}\n  历史备份如果不需要恢复已删条目，可以直接删除。"), Text);
		}
		return Text;
	}

	FText AppendBiggestEntries(const FText& Report, TArray<FEntrySizeRow>& Rows)
	{
		// Equal sizes come in no defined order, as the report promises nothing about them.
		Rows.Sort([](const FEntrySizeRow& A, const FEntrySizeRow& B) { return A.Bytes > B.Bytes; });
		FText Block = FText::GetEmpty();
		for (int32 Index = 0; Index < FMath::Min(BiggestEntryRows, Rows.Num()); ++Index)
		{
			const FEntrySizeRow& Row = Rows[Index];
			Block = FText::Format(LOCTEXT("HealthRowFmt", "{0}\n  {1}. {2}   {3}   ({4})"), Block, FText::AsNumber(Index + 1),
				FText::FromString(Row.Name), SizeText(Row.Bytes), FText::Format(LOCTEXT("HealthFilesFmt", "{0} 个文件"), FText::AsNumber(Row.Files)));
		}
		Block = FText::Format(LOCTEXT("HealthBiggestHeadFmt", "最大的条目：{0}"), Block);
		return FText::Format(LOCTEXT("HealthBiggestFmt", "{0}\n\n{1}"), Report, Block);
	}

	FText AppendDuplicates(const FText& Report, const TArray<FString>& Names, int64 Bytes)
	{
		if (Names.Num() == 0)
		{
			return FText::Format(LOCTEXT("HealthNoDupFmt", "{0}\n\n没有重复条目。"), Report);
		}
		FText Rows = FText::GetEmpty();
		for (const FString& Name : Names)
		{
			Rows = FText::Format(LOCTEXT("HealthDupRowFmt", "{0}\n  - {1}"), Rows, FText::FromString(Name));
		}
		return FText::Format(LOCTEXT("HealthDuplicatesFmt", "{0}\n\n重复条目：{1}   （可回收 {2}）{3}"), Report, FText::AsNumber(Names.Num()), SizeText(Bytes), Rows);
	}

	// Folders the library leaves alone (files without a record): listed for the user to decide.
	FText AppendFoldersThatAreNotEntries(const FText& Report, const TArray<FString>& Folders)
	{
		if (Folders.IsEmpty())
		{
			return Report;
		}
		FText Rows = FText::GetEmpty();
		for (const FString& Folder : Folders)
		{
			Rows = FText::Format(LOCTEXT("HealthNotEntryRowFmt", "{0}\n  - {1}"), Rows, FText::FromString(Folder));
		}
		return FText::Format(LOCTEXT("HealthNotEntriesFmt", "{0}\n\nnot an entry：{1} 个文件夹有文件但没有 entry.json，保持原样未改动{2}"), Report,
			FText::AsNumber(Folders.Num()), Rows);
	}

	// The duplicate entry a reported name stands for: the first entry of that name that is a duplicate of a
	// surviving entry, so the entry a copy was made from, which usually bears the same name, never is.
	FZellvaneEntryPtr FindDuplicateEntryNamed(const TArray<FZellvaneEntryPtr>& List, const FString& Name, const TSet<const FZellvaneEntry*>& Gone)
	{
		for (const FZellvaneEntryPtr& Entry : List)
		{
			if (Entry.IsValid() && !Gone.Contains(Entry.Get()) && Entry->DisplayName.Equals(Name, ESearchCase::IgnoreCase)
				&& FZellvaneManager::IsDuplicateEntry(*Entry, List, Gone))
			{
				return Entry;
			}
		}
		return FZellvaneEntryPtr();
	}
}

bool FZellvaneManager::IsDuplicateEntry(const FZellvaneEntry& Entry, const TArray<FZellvaneEntryPtr>& List, const TSet<const FZellvaneEntry*>& Gone)
{
	const FString CopyFolder = ProjectCopyFolderOf(Entry.PrimaryPackage);
	if (CopyFolder.IsEmpty())
	{
		return false;
	}
	// Only another entry can be the original: an entry saved from a legacy copy folder whose source entry
	// has left the library is the one copy there is.
	for (const FZellvaneEntryPtr& Other : List)
	{
		if (Other.IsValid() && Other.Get() != &Entry && !Gone.Contains(Other.Get()) && Other->DisplayName.Equals(CopyFolder, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

FText FZellvaneManager::BuildHealthSummary(TArray<FString>& OutDuplicateNames, int64& OutReclaimableBytes) const
{
	OutDuplicateNames.Reset();
	OutReclaimableBytes = 0;
	TArray<FEntrySizeRow> Rows;
	int64 TotalBytes = 0;
	int32 TotalFiles = 0;
	int32 OverBudget = 0;
	int32 BadLods = 0;
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (!Entry.IsValid())
		{
			continue;
		}
		FEntrySizeRow& Row = Rows.AddDefaulted_GetRef();
		Row.Name = Entry->DisplayName;
		ZellvanePaths::ScanDirectorySize(GetEntryFolder(*Entry), Row.Bytes, Row.Files);
		TotalBytes += Row.Bytes;
		TotalFiles += Row.Files;
		if (Entry->bHasMeshStats)
		{
			OverBudget += Entry->TriangleCount > TriangleBudget ? 1 : 0;
			BadLods += HasIncompleteLodChain(*Entry) ? 1 : 0;
		}
		if (IsDuplicateEntry(*Entry, Entries))
		{
			OutDuplicateNames.Add(Entry->DisplayName);
			OutReclaimableBytes += Row.Bytes;
		}
	}

	const FString Root = FZellvaneSettings::Get().GetLibraryRoot();
	FText Report = FText::Format(LOCTEXT("HealthHeadFmt", "{0}\n\n条目数：{1}   文件数：{2}   合计：{3}"), FText::FromString(Root),
		FText::AsNumber(Entries.Num()), FText::AsNumber(TotalFiles), SizeText(TotalBytes));
	Report = AppendDiskUse(Report, Root, TotalBytes);
	if (OverBudget > 0)
	{
		Report = FText::Format(LOCTEXT("HealthOverBudgetFmt", "{0}\n\n{1} 个素材超出三角面预算"), Report, FText::AsNumber(OverBudget));
	}
	if (BadLods > 0)
	{
		Report = FText::Format(LOCTEXT("HealthBadLODFmt", "{0}\n\n{1} 个素材的 LOD 链不完整"), Report, FText::AsNumber(BadLods));
	}
	Report = AppendBiggestEntries(Report, Rows);
	Report = AppendDuplicates(Report, OutDuplicateNames, OutReclaimableBytes);
	return AppendFoldersThatAreNotEntries(Report, FindFoldersThatAreNotEntries());
}

int32 FZellvaneManager::RemoveDuplicateEntries()
{
	const TUniquePtr<FZellvaneLibraryLock> Lock = FZellvaneLibraryLock::AcquireOrTell(GetLibraryRoot(), TEXT("Duplicate clean-up"));
	if (!Lock)
	{
		return 0;
	}
	TArray<FString> Names;
	int64 Reclaimable = 0;
	BuildHealthSummary(Names, Reclaimable);
	const FString Root = FZellvaneSettings::Get().GetLibraryRoot();
	TSet<const FZellvaneEntry*> Gone;
	int32 Deleted = 0;
	for (const FString& Name : Names)
	{
		const FZellvaneEntryPtr Entry = FindDuplicateEntryNamed(Entries, Name, Gone);
		if (!Entry.IsValid())
		{
			const bool bNamed = Entries.ContainsByPredicate([&Name](const FZellvaneEntryPtr& E) { return E.IsValid() && E->DisplayName.Equals(Name, ESearchCase::IgnoreCase); });
			UE_CLOG(bNamed, LogOxtarra, Warning, TEXT("health clean: SKIPPED \"%s\" - same name but a different source asset (not a real duplicate)"), *Name);
			continue;
		}
		const FString Folder = GetEntryFolder(*Entry);
		if (!IsInsideFolder(Folder, Root))
		{
			continue;
		}
		if (ZellvanePaths::FolderHoldsOtherEntries(Folder))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("health clean: SKIPPED \"%s\" - its folder holds other entries (%s)"), *Name, *Folder);
			continue;
		}
		if (!FZellvaneLibraryLock::StillHeldBefore(Root, FString::Printf(TEXT("deleting \"%s\" (%s)"), *Name, *Folder)))
		{
			break;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("health clean: deleting duplicate \"%s\" (%s)"), *Name, *Folder);
		FString WhyNot;
		if (ZellvaneRecovery::RemoveEntryFolder(Root, Folder, WhyNot))
		{
			Gone.Add(Entry.Get());
			++Deleted;
		}
		else
		{
			UE_LOG(LogOxtarra, Warning, TEXT("health clean: could not delete \"%s\" (%s)"), *Name, *Folder);
		}
	}
	if (Deleted > 0)
	{
		RefreshLibrary();
	}
	return Deleted;
}

namespace
{
	const TCHAR* const StoppedLine = TEXT("stopped: the library's lock is no longer this editor's; nothing more was moved");

	// Moves one entry folder to its stable name; true when it counts (moved, or would be in a dry run). bOutStopped:
	// the library's lock was lost before the move, which did not happen; nothing more may move.
	bool MigrateEntryFolder(FZellvaneManager& Manager, FZellvaneEntry& Entry, const FString& Root, bool bDryRun, TArray<FString>& Lines, TArray<FString>& Failures,
		bool& bOutStopped)
	{
		const FString Current = FPaths::ConvertRelativePathToFull(Manager.GetEntryFolder(Entry));
		const FString Target = FPaths::ConvertRelativePathToFull(Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id));
		if (Current.Equals(Target, ESearchCase::IgnoreCase))
		{
			return false;
		}
		if (!IsInsideFolder(Current, Root))
		{
			Lines.Add(FString::Printf(TEXT("skipped (outside the library): %s"), *Current));
			return false;
		}
		if (bDryRun)
		{
			Lines.Add(FString::Printf(TEXT("would rename: %s -> %s"), *Current, *Target));
			return true;
		}
		if (!FPaths::DirectoryExists(Current))
		{
			Lines.Add(FString::Printf(TEXT("skipped (folder not found): %s"), *Current));
			return false;
		}
		if (FPaths::DirectoryExists(Target) || FPaths::FileExists(Target))
		{
			Lines.Add(FString::Printf(TEXT("skipped (target already exists, NOT overwritten): %s"), *Target));
			return false;
		}
		if (!FZellvaneLibraryLock::StillHeldBefore(Root, FString::Printf(TEXT("moving %s -> %s"), *Current, *Target)))
		{
			Lines.Add(StoppedLine);
			bOutStopped = true;
			return false;
		}
		IFileManager& FileManager = IFileManager::Get();
		FileManager.MakeDirectory(*FPaths::GetPath(Target), true);
		if (!FileManager.Move(*Target, *Current, false, true))
		{
			Lines.Add(FString::Printf(TEXT("FAILED to move: %s -> %s"), *Current, *Target));
			Failures.Add(Entry.DisplayName);
			return false;
		}
		Entry.EntryFolder = Target;
		// The folder's "entry.json" is the one this record came from, so the change test has nothing to guard.
		Entry.EntryJsonTimestamp = FDateTime(0);
		Entry.EntryJsonSize = -1;
		if (Manager.SaveEntryMetadata(Entry))
		{
			Lines.Add(FString::Printf(TEXT("renamed: %s -> %s"), *Current, *Target));
			return true;
		}
		if (FileManager.Move(*Current, *Target, false, true))
		{
			Entry.EntryFolder = Current;
		}
		Lines.Add(FString::Printf(TEXT("FAILED to write entry.json, rolled back: %s"), *Target));
		Failures.Add(Entry.DisplayName);
		return false;
	}

	bool IsOlderLayoutRecord(const FZellvaneFileRecord& File)
	{
		return File.FileNameInEntry.IsEmpty();
	}

	FString OlderLayoutSource(const FString& Folder, const FZellvaneFileRecord& File)
	{
		return FPaths::Combine(Folder, TEXT("Files"), File.RelativePath);
	}

	// Checks every record before anything moves, so an entry that cannot be upgraded is left whole; fills
	// the names already taken by records of the current layout.
	bool CheckUpgradeSources(const FZellvaneEntry& Entry, const FString& Folder, TSet<FString>& OutUsedNames, TArray<FString>& Lines)
	{
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			if (!IsOlderLayoutRecord(File))
			{
				OutUsedNames.Add(File.FileNameInEntry);
				continue;
			}
			// An older record names its file by a project-relative path below "Files". One that is absolute or
			// climbs with ".." would have the upgrade copy a file from elsewhere into the entry and then delete it.
			if (ZellvanePaths::IsUnsafeRelativePath(File.RelativePath))
			{
				Lines.Add(FString::Printf(TEXT("%s: path leaves the entry folder, skipped: %s"), *Entry.DisplayName, *File.RelativePath));
				return false;
			}
			const FString Source = OlderLayoutSource(Folder, File);
			if (!FPaths::FileExists(Source))
			{
				Lines.Add(FString::Printf(TEXT("%s: file not found, skipped: %s"), *Entry.DisplayName, *Source));
				return false;
			}
		}
		return true;
	}

	FString UniqueNameInEntry(const FString& SubFolder, const FString& Name, const TSet<FString>& Used)
	{
		const auto Place = [&SubFolder](const FString& FileName) { return SubFolder.IsEmpty() ? FileName : SubFolder + TEXT("/") + FileName; };
		FString Relative = Place(Name);
		const FString Base = FPaths::GetBaseFilename(Name);
		const FString Extension = FPaths::GetExtension(Name);
		for (int32 Number = 2; Used.Contains(Relative); ++Number)
		{
			Relative = Place(Extension.IsEmpty() ? FString::Printf(TEXT("%s_%d"), *Base, Number) : FString::Printf(TEXT("%s_%d.%s"), *Base, Number, *Extension));
		}
		return Relative;
	}

	// Copies one older record's file to its place in the simple layout and points the record there; false when
	// the copy failed. The older copy stays until the record naming the new place is written.
	bool CopyOlderLayoutFile(const FZellvaneEntry& Entry, FZellvaneFileRecord& File, const FString& Folder, TSet<FString>& Used, TArray<FString>& OutCopies)
	{
		const FString SubFolder = File.PackageName.Equals(Entry.PrimaryPackage, ESearchCase::IgnoreCase)
			? FString() : ZellvaneSubsystem::GetDependencyFolderForClass(File.ClassName);
		FString Name = FPaths::GetCleanFilename(File.RelativePath);
		if (Name.IsEmpty())
		{
			Name = TEXT("file");
		}
		const FString Relative = UniqueNameInEntry(SubFolder, Name, Used);
		Used.Add(Relative);
		const FString Source = OlderLayoutSource(Folder, File);
		const FString Destination = FPaths::Combine(Folder, Relative.Replace(TEXT("/"), TEXT("\\")));
		if (!ZellvanePaths::CopyFileChecked(Source, Destination))
		{
			return false;
		}
		OutCopies.Add(Destination);
		File.FileNameInEntry = Relative;
		return true;
	}

	// The files are copied to their new places and the record is written before the older copies go: an upgrade
	// cut short at any point (a failure, a crash) leaves an "entry.json" whose every file is where it says. False when
	// the library's lock was lost before the record: nothing more may change.
	bool UpgradeEntryLayout(FZellvaneManager& Manager, FZellvaneEntry& Entry, const FString& Folder, TArray<FString>& Lines)
	{
		TSet<FString> Used;
		if (!CheckUpgradeSources(Entry, Folder, Used, Lines))
		{
			return true;
		}
		const TArray<FZellvaneFileRecord> Before = Entry.Files;
		TArray<FString> Copies;
		const auto GiveUp = [&](const FString& Line) {
			Lines.Add(Line);
			Entry.Files = Before;
			for (const FString& Copy : Copies)
			{
				IFileManager::Get().Delete(*Copy, false, true, true);
			}
		};
		for (FZellvaneFileRecord& File : Entry.Files)
		{
			if (IsOlderLayoutRecord(File) && !CopyOlderLayoutFile(Entry, File, Folder, Used, Copies))
			{
				GiveUp(FString::Printf(TEXT("%s: could not move %s"), *Entry.DisplayName, *File.RelativePath));
				return true;
			}
		}
		if (!FZellvaneLibraryLock::StillHeldBefore(Manager.GetLibraryRoot(), FString::Printf(TEXT("writing the record of %s"), *Folder)))
		{
			GiveUp(StoppedLine);
			return false;
		}
		if (!Manager.SaveEntryMetadata(Entry))
		{
			GiveUp(FString::Printf(TEXT("%s: files moved but entry.json could not be written"), *Entry.DisplayName));
			return true;
		}
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(Folder, TEXT("Files")), false, true);
		Lines.Add(FString::Printf(TEXT("upgraded: %s (%d file(s) moved) - %s"), *Entry.DisplayName, Copies.Num(), *Folder));
		UE_LOG(LogOxtarra, Log, TEXT("Upgraded library entry layout: %s (%d file(s))"), *Entry.DisplayName, Copies.Num());
		return true;
	}
}

int32 FZellvaneManager::MigrateEntryFoldersToStableNames(bool bDryRun, TArray<FString>& OutLines)
{
	const FString Root = FPaths::ConvertRelativePathToFull(FZellvaneSettings::Get().GetLibraryRoot());
	TUniquePtr<FZellvaneLibraryLock> Lock;
	if (!bDryRun)
	{
		FString Error;
		Lock = FZellvaneLibraryLock::Acquire(Root, TEXT("Oxtarra.MigrateEntryFolders"), Error);
		if (!Lock)
		{
			OutLines.Add(FString::Printf(TEXT("not started: %s"), *Error));
			return 0;
		}
	}
	TArray<FString> Failures;
	int32 Count = 0;
	// The list is walked over a copy of its pointers: each save announces a change, and listeners may
	// touch the list.
	const TArray<FZellvaneEntryPtr> List = Entries;
	bool bStopped = false;
	// The records the moves write reach the other editors' notes together.
	const ZellvaneChangeNotes::FBatch Notes;
	for (int32 Index = 0; Index < List.Num() && !bStopped; ++Index)
	{
		if (List[Index].IsValid() && MigrateEntryFolder(*this, *List[Index], Root, bDryRun, OutLines, Failures, bStopped))
		{
			++Count;
		}
	}
	if (!bDryRun && Count > 0)
	{
		RefreshLibrary();
	}
	if (Failures.Num() > 0)
	{
		OutLines.Add(FString::Printf(TEXT("%d entr(ies) FAILED - stop and check: %s"), Failures.Num(), *FString::Join(Failures, TEXT(", "))));
	}
	return Count;
}

int32 FZellvaneManager::UpgradeLibraryLayout(bool bDryRun, TArray<FString>& OutLines)
{
	TUniquePtr<FZellvaneLibraryLock> Lock;
	if (!bDryRun)
	{
		FString Error;
		Lock = FZellvaneLibraryLock::Acquire(GetLibraryRoot(), TEXT("Oxtarra.UpgradeLibrary"), Error);
		if (!Lock)
		{
			OutLines.Add(FString::Printf(TEXT("not started: %s"), *Error));
			return 0;
		}
	}
	int32 Count = 0;
	const TArray<FZellvaneEntryPtr> List = Entries;
	const ZellvaneChangeNotes::FBatch Notes;
	for (const FZellvaneEntryPtr& Entry : List)
	{
		if (!Entry.IsValid())
		{
			continue;
		}
		const FString Folder = GetEntryFolder(*Entry);
		if (!FPaths::DirectoryExists(Folder) || !Entry->Files.ContainsByPredicate(IsOlderLayoutRecord))
		{
			continue;
		}
		++Count;
		if (bDryRun)
		{
			OutLines.Add(FString::Printf(TEXT("would upgrade: %s (%d file(s)) - %s"), *Entry->DisplayName, Entry->Files.Num(), *Folder));
			continue;
		}
		if (!UpgradeEntryLayout(*this, *Entry, Folder, OutLines))
		{
			break;
		}
	}
	return Count;
}

void FZellvaneManager::QueueEntryMigration(const FZellvaneEntryPtr& Entry)
{
	if (!Entry.IsValid())
	{
		return;
	}
	PendingMigrations.AddUnique(Entry);
	UE_LOG(LogOxtarra, Log, TEXT("queued background migration for \"%s\" (%d pending)"), *Entry->DisplayName, PendingMigrations.Num());
}

bool FZellvaneManager::ProcessPendingMigrations()
{
	if (PendingMigrations.Num() == 0)
	{
		return false;
	}
	PendingMigrations.RemoveAll([](const FZellvaneEntryPtr& Entry) { return !Entry.IsValid(); });
	if (PendingMigrations.Num() == 0)
	{
		return false;
	}
	// The copy blocks the editor, so it waits for a moment when the user is not working.
	if (FSlateApplication::IsInitialized())
	{
		const FSlateApplication& App = FSlateApplication::Get();
		const double LastInteraction = App.GetLastUserInteractionTime();
		if (App.IsDragDropping() || (LastInteraction > 0.0 && FPlatformTime::Seconds() - LastInteraction < MigrationIdleSeconds))
		{
			return true;
		}
	}
	const FZellvaneEntryPtr Entry = PendingMigrations[0];
	PendingMigrations.RemoveAt(0);
	TArray<FAssetData> Assets;
	const double Start = FPlatformTime::Seconds();
	CopyEntryIntoProjectFolder(*Entry, Assets, true);
	UE_LOG(LogOxtarra, Log, TEXT("background migration for \"%s\" finished in %.0f ms (%d asset(s))"), *Entry->DisplayName,
		(FPlatformTime::Seconds() - Start) * 1000.0, Assets.Num());
	OnLibraryChanged.Broadcast();
	return PendingMigrations.Num() > 0;
}

int32 FZellvaneManager::RefreshMeshStatsForAllEntries()
{
	UE_LOG(LogOxtarra, Log, TEXT("RefreshMeshStats: scanning %d entries"), Entries.Num());
	int32 Updated = 0;
	const TArray<FZellvaneEntryPtr> List = Entries;
	const ZellvaneChangeNotes::FBatch Notes;
	for (const FZellvaneEntryPtr& Entry : List)
	{
		if (!Entry.IsValid() || Entry->PrimaryObjectPath.IsEmpty() || Entry->bHasMeshStats)
		{
			continue;
		}
		UObject* Asset = StaticLoadObject(UObject::StaticClass(), nullptr, *Entry->PrimaryObjectPath, nullptr, LOAD_None);
		if (!Asset)
		{
			continue;
		}
		FZellvaneEntry Refreshed = *Entry;
		ZellvaneSubsystem::FillMeshStats(Refreshed, FAssetData(Asset));
		// What only lives in memory is lost at the next scan, so an entry counts once "entry.json" holds it.
		if (!Refreshed.bHasMeshStats || !SaveEntryMetadata(Refreshed))
		{
			continue;
		}
		*Entry = Refreshed;
		// The folder's manifest carries the statistics too; default options say no engine content is included.
		WriteExportManifest(*Entry, FZellvaneSaveOptions());
		++Updated;
	}
	UE_LOG(LogOxtarra, Log, TEXT("RefreshMeshStats: updated %d / %d entries"), Updated, Entries.Num());
	return Updated;
}

#undef LOCTEXT_NAMESPACE

namespace ZellvaneSubsystem
{
	FLibraryDiskUse MeasureLibraryDiskUse(const FString& Root, int64 EntryBytes)
	{
		FLibraryDiskUse Use;
		ZellvanePaths::ScanDirectorySize(Root, Use.RootBytes, Use.RootFiles);
		TArray<FString> BackupFolders;
		ZellvanePaths::FindSubDirectoriesNamed(FPaths::Combine(Root, TEXT("Assets")), TEXT("_backup"), BackupFolders);
		for (const FString& Folder : BackupFolders)
		{
			int64 Bytes = 0;
			int32 Files = 0;
			ZellvanePaths::ScanDirectorySize(Folder, Bytes, Files);
			Use.BackupBytes += Bytes;
			Use.BackupFiles += Files;
		}
		ZellvanePaths::ScanDirectorySize(FPaths::Combine(Root, TEXT("Thumbnails")), Use.ThumbnailBytes, Use.ThumbnailFiles);
		Use.OtherBytes = FMath::Max<int64>(0, Use.RootBytes - (Use.ThumbnailBytes + Use.BackupBytes + EntryBytes));
		return Use;
	}
}
