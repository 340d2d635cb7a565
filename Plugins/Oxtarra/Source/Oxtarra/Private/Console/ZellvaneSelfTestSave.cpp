/*
 * Tests the round trip of an asset through the library in two phases. The prepare phase creates a
 * test asset, saves it and deletes the project copy; the finish phase imports it back, tries two
 * conflict policies and cleans up. What links them is the entry left on disk in the scratch
 * library, so they can run in one session or in two. Each handler first asks
 * DeferWhileAsyncPhaseRuns and does nothing more when that returns true.
 */
#include "ZellvaneSelfTest.h"

#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "UObject/UObjectGlobals.h"
#include "ZellvaneLog.h"
#include "ZellvaneSelfTestRunLibrary.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

namespace ZellvaneSelfTest
{
	// Check only records a result, so a failure does not stop the sequence and the project copy is
	// deleted at the end in either case.
	static void CheckSavedEntry(FZellvaneManager& Manager, const FZellvaneEntry& Entry, const FString& PackageName, FZellvaneSelfTestReport& Report)
	{
		Report.Check(IFileManager::Get().DirectoryExists(*Entry.EntryFolder), FString::Printf(TEXT("entry folder exists: %s"), *Entry.EntryFolder));
		Report.Check(FPaths::FileExists(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"))), TEXT("entry.json written"));
		Report.Check(Entry.Files.Num() >= 1, FString::Printf(TEXT("entry recorded %d file(s)"), Entry.Files.Num()));
		Report.Check(Entry.TotalSizeBytes > 0, FString::Printf(TEXT("entry total size = %lld bytes"), Entry.TotalSizeBytes));
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			Report.Check(FPaths::FileExists(GetEntryFileLocation(Entry, Record)),
				FString::Printf(TEXT("library file on disk: %s (%lld bytes)"), *Record.FileNameInEntry, Record.SizeBytes));
		}
		const FString Thumbnail = Manager.GetEntryThumbnailAbsolutePath(Entry);
		// An empty path fails the check without a look at the disk.
		Report.Check(!Thumbnail.IsEmpty() && FPaths::FileExists(Thumbnail), FString::Printf(TEXT("thumbnail rendered: %s"), *Thumbnail));
		Report.Check(FindTestEntry(Manager).IsValid(), TEXT("entry re-read from disk by RefreshLibrary"));
		// This deletion is part of the test and not just tidying: ImportBack expects the package
		// file to be absent before its first import.
		DeleteTestAssetFromProject(PackageName);
		Report.Check(!FPaths::FileExists(GetPackageFile(PackageName)), TEXT("project copy deleted (asset now only lives in the library)"));
	}

	static void RunPrepare(FZellvaneManager& Manager, FZellvaneSelfTestReport& Report)
	{
		RemoveLeftovers(Manager);
		const FAssetData Asset = CreateTestAsset(Report);
		if (!Asset.IsValid())
		{
			// An abort is recorded as a failed check, so that a phase that stops early ends in
			// FAIL and not with a short list of passes.
			Report.Check(false, TEXT("abort: could not create the test asset"));
			return;
		}
		TArray<FZellvaneEntryPtr> Created;
		const int32 Count = Manager.SaveAssetsToLibrary({Asset}, MakeSaveOptions(true), Created);
		// The returned count and the filled array must both say exactly one; a count of 1 with an
		// empty array fails here and again below.
		Report.Check(Count == 1 && Created.Num() == 1, FString::Printf(TEXT("saved into the library, created %d entry(ies)"), Count));
		const FString PackageName = Asset.PackageName.ToString();
		// Without an entry the finish phase returns before its own cleanup, so the test asset has
		// to be removed from the project here.
		if (Created.IsEmpty() || !Created[0].IsValid())
		{
			Report.Check(false, TEXT("abort: no entry was created"));
			DeleteTestAssetFromProject(PackageName);
			Report.Check(!FPaths::FileExists(GetPackageFile(PackageName)), TEXT("test asset removed from the project (cleanup)"));
			DeleteTestFolder();
			return;
		}
		CheckSavedEntry(Manager, *Created[0], PackageName, Report);
	}

	void HandlePrepare()
	{
		if (DeferWhileAsyncPhaseRuns(&HandlePrepare))
		{
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] ==== PHASE 1/2: save to library ===="));
		FZellvaneSelfTestReport Report;
		FZellvaneManager& Manager = FZellvaneManager::Get();
		FZellvaneSelfTestRunLibrary RunLibrary;
		RunLibrary.Enter();
		LogInfo(FString::Printf(TEXT("library root = %s"), *FZellvaneSettings::Get().GetLibraryRoot()));
		RunPrepare(Manager, Report);
		// The folder is kept, because the entry saved in it is the input of the finish phase.
		RunLibrary.Leave(false);
		Report.LogSummary(TEXT("prepare"));
	}

	// Ties the checks to the wording of the manager's warnings: if "skipped" or "Backed up" is
	// reworded there, the checks in ImportBack fail although the import still works. Case does not
	// matter.
	static bool WarningsContain(const FZellvaneManager& Manager, const TCHAR* Word)
	{
		return Manager.GetLastWarnings().ContainsByPredicate([Word](const FString& Line) { return Line.Contains(Word, ESearchCase::IgnoreCase); });
	}

	// Imports the entry three times, and each step builds on the file the one before left: first
	// into a project without the file, then with Skip onto the restored file, then with overwrite
	// and backup. The last two are judged by the warnings, not by the return value.
	static void ImportBack(FZellvaneManager& Manager, const FZellvaneEntry& Entry, bool bStrict, FZellvaneSelfTestReport& Report)
	{
		const FString ProjectFile = GetPackageFile(Entry.PrimaryPackage);
		Report.Check(!FPaths::FileExists(ProjectFile), TEXT("project does NOT have this asset yet (it lives only in the library)"));
		FZellvaneImportOptions Options;
		Options.bInteractive = true;
		Options.ConflictPolicy = EZellvaneImportConflictPolicy::Skip;
		Options.bSyncContentBrowser = false;
		TArray<FAssetData> Imported;
		Report.Check(Manager.ImportEntry(Entry, Options, Imported), TEXT("import reported success"));
		Report.Check(FPaths::FileExists(ProjectFile), TEXT("project asset file restored on disk"));
		// Only a strict run counts an empty registry result as a failure; the combined run just
		// logs the number.
		if (bStrict)
		{
			Report.Check(Imported.Num() > 0, FString::Printf(TEXT("registry resolved the imported asset (%d)"), Imported.Num()));
		}
		else
		{
			LogInfo(FString::Printf(TEXT("registry resolved %d asset(s) (同一会话里删了又导回时注册表会滞后, 所以这里只作提示)"), Imported.Num()));
		}
		TArray<FAssetData> Again;
		Manager.ImportEntry(Entry, Options, Again);
		Report.Check(WarningsContain(Manager, TEXT("skipped")), TEXT("second import with the default policy was SKIPPED (safe default holds)"));
		// A copy, so that the third import differs from the second in its conflict policy alone.
		FZellvaneImportOptions Overwrite = Options;
		Overwrite.ConflictPolicy = EZellvaneImportConflictPolicy::OverwriteWithBackup;
		Manager.ImportEntry(Entry, Overwrite, Again);
		Report.Check(WarningsContain(Manager, TEXT("Backed up")), TEXT("overwrite policy backed the existing file up before overwriting"));
		const FString Backups = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneBackups"));
		Report.Check(IFileManager::Get().DirectoryExists(*Backups), FString::Printf(TEXT("backup folder exists: %s"), *Backups));
	}

	static void CleanUpAfterImport(FZellvaneManager& Manager, const FZellvaneEntry& Entry, FZellvaneSelfTestReport& Report)
	{
		// Copied first, so that the steps after DeleteEntry do not read from an entry the library
		// has dropped.
		const FString EntryFolder = Entry.EntryFolder;
		const FString PrimaryPackage = Entry.PrimaryPackage;
		Manager.DeleteEntry(Entry);
		Manager.RefreshLibrary();
		Report.Check(!FindTestEntry(Manager).IsValid(), TEXT("test entry removed from the library"));
		// Comes after the check above, which therefore rests on DeleteEntry and the refresh alone
		// and not on this sweep of the folder.
		DeleteFolderTree(EntryFolder);
		DeleteTestAssetFromProject(PrimaryPackage);
		Report.Check(!FPaths::FileExists(GetPackageFile(PrimaryPackage)), TEXT("test asset removed from the project"));
		DeleteTestFolder();
	}

	static void RunFinish(FZellvaneManager& Manager, bool bStrict, FZellvaneSelfTestReport& Report)
	{
		const FZellvaneEntryPtr Entry = FindTestEntry(Manager);
		if (!Entry.IsValid())
		{
			Report.Check(false, TEXT("test entry found in the library (run Zellvane.SelfTest.Prepare first)"));
			return;
		}
		Report.Check(Entry->Files.Num() >= 1, FString::Printf(TEXT("entry loaded from disk with %d file(s)"), Entry->Files.Num()));
		ImportBack(Manager, *Entry, bStrict, Report);
		CleanUpAfterImport(Manager, *Entry, Report);
	}

	// Has no deferral test of its own, so a caller has to make it first, as HandleFinish and
	// HandleSelfTest do.
	void RunFinishPhase(bool bStrict)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] ==== PHASE 2/2: import back ===="));
		FZellvaneSelfTestReport Report;
		FZellvaneManager& Manager = FZellvaneManager::Get();
		FZellvaneSelfTestRunLibrary RunLibrary;
		RunLibrary.Enter();
		RunFinish(Manager, bStrict, Report);
		// The folder may go now, but Leave still keeps it when an entry is left in the library.
		RunLibrary.Leave(true);
		Report.LogSummary(TEXT("finish"));
	}

	void HandleFinish()
	{
		if (DeferWhileAsyncPhaseRuns(&HandleFinish))
		{
			return;
		}
		RunFinishPhase(true);
	}

	void HandleSelfTest()
	{
		if (DeferWhileAsyncPhaseRuns(&HandleSelfTest))
		{
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] 提示: 想要最严格的验证, 请分两次会话跑 .Prepare 与 .Finish"));
		HandlePrepare();
		// Purges what is left in memory of the deleted test asset, as far as nothing references
		// it, before the import brings it back. In the editor, objects flagged RF_Standalone are
		// kept, since loaded assets often have no other hold; true asks for a full purge at once.
		CollectGarbage(GIsEditor ? RF_Standalone : RF_NoFlags, true);
		RunFinishPhase(false);
	}
}
