/*
 * Runs the two phases whose results arrive in a callback: a copy run over generated files, and an
 * asynchronous save of the test asset into the run library. Each handler puts its report and its
 * paths or manager in a shared context, which the callback keeps alive after the handler has
 * returned. BeginAsyncPhase comes just before the work starts and EndAsyncPhase is the callback's
 * last step, so phases given in between wait. An abort before the start calls neither.
 */
#include "ZellvaneSelfTest.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneLog.h"
#include "ZellvaneSelfTestRunLibrary.h"
#include "ZellvaneSubsystem.h"

namespace ZellvaneSelfTest
{
	struct FAsyncTestFile
	{
		const TCHAR* RelativePath;
		int32 SizeKiB;
	};

	// The number of rows must agree with the 3 checked in HandleAsync and with ExpectedCopies. The
	// sizes add up to 3328 KiB, or 3407872 bytes.
	static const FAsyncTestFile AsyncTestFiles[] = {
		{TEXT("Big/blob_2mb.bin"), 2048},
		{TEXT("Big/blob_1mb.bin"), 1024},
		{TEXT("Small/tiny_256kb.bin"), 256},
	};

	static bool WriteAsyncTestFiles(FAsyncRunnerContext& Context, TArray<FZellvaneCopyJob>& OutJobs)
	{
		for (const FAsyncTestFile& File : AsyncTestFiles)
		{
			TArray<uint8> Bytes;
			Bytes.Init(0x5A, File.SizeKiB * 1024);
			const FString Source = FPaths::Combine(Context.SourceFolder, File.RelativePath);
			if (!FFileHelper::SaveArrayToFile(Bytes, *Source))
			{
				Context.Report.Check(false, FString::Printf(TEXT("could not create test file %s"), *Source));
				return false;
			}
			FZellvaneCopyJob& Job = OutJobs.AddDefaulted_GetRef();
			Job.SourceFile = Source;
			Job.DestFile = FPaths::Combine(Context.DestFolder, File.RelativePath);
			// Taken from the buffer, so the job states the size actually written: 256 KiB gives
			// 262144 bytes.
			Job.SizeBytes = Bytes.Num();
		}
		return true;
	}

	void HandleAsync()
	{
		if (DeferWhileAsyncPhaseRuns(&HandleAsync))
		{
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] ==== PHASE 3/3: background copy runner ===="));
		TSharedRef<FAsyncRunnerContext> Context = MakeShared<FAsyncRunnerContext>();
		Context->RootFolder = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneAsyncTest")));
		Context->SourceFolder = FPaths::Combine(Context->RootFolder, TEXT("src"));
		Context->DestFolder = FPaths::Combine(Context->RootFolder, TEXT("dst"));
		// Removes files of an earlier run, since an old copy of the right size in dst would
		// satisfy CopiesMatchSources.
		DeleteFolderTree(Context->RootFolder);
		TArray<FZellvaneCopyJob> Jobs;
		if (!WriteAsyncTestFiles(*Context, Jobs))
		{
			Context->Report.LogSummary(TEXT("async"));
			return;
		}
		Context->Report.Check(Jobs.Num() == 3, FString::Printf(TEXT("built %d copy job(s) for the async runner"), Jobs.Num()));
		// A fourth job whose source does not exist: the run should end with 3 copied, 1 missing, 0
		// failed and 4 jobs in total.
		FZellvaneCopyJob& Missing = Jobs.AddDefaulted_GetRef();
		Missing.SourceFile = FPaths::Combine(Context->SourceFolder, TEXT("__does_not_exist.bin"));
		Missing.DestFile = FPaths::Combine(Context->DestFolder, TEXT("__does_not_exist.bin"));
		Missing.SizeBytes = 0;
		BeginAsyncPhase();
		// The jobs are moved away here and must not be read afterwards. The callback deletes the
		// test folder before EndAsyncPhase, which may let a waiting phase start.
		FZellvaneCopyRunner::StartAsync(NSLOCTEXT("ZellvaneSelfTest", "AsyncSmokeTitle", "Oxtarra自检：后台复制"), MoveTemp(Jobs),
			[Context](const FZellvaneCopyResult& Result)
			{
				OnAsyncRunnerDone(*Context, Result);
				EndAsyncPhase();
			});
	}

	static bool CopiesMatchSources(const FAsyncRunnerContext& Context)
	{
		for (const FAsyncTestFile& File : AsyncTestFiles)
		{
			const int64 SourceSize = IFileManager::Get().FileSize(*FPaths::Combine(Context.SourceFolder, File.RelativePath));
			const FString Dest = FPaths::Combine(Context.DestFolder, File.RelativePath);
			// Compares sizes, not contents. FileSize gives -1 for a missing source, which no
			// existing copy can equal, so a lost source fails too.
			if (!FPaths::FileExists(Dest) || IFileManager::Get().FileSize(*Dest) != SourceSize)
			{
				return false;
			}
		}
		return true;
	}

	void OnAsyncRunnerDone(const FAsyncRunnerContext& Context, const FZellvaneCopyResult& Result)
	{
		// The context is const here, so the checks go into a copy of its report, which keeps what
		// HandleAsync already recorded and is the one summarised below.
		FZellvaneSelfTestReport Report = Context.Report;
		LogInfo(TEXT("async runner callback received (this line is written on a later tick)"));
		Report.Check(Result.CopiedCount == Context.ExpectedCopies, FString::Printf(TEXT("async runner copied %d / %d file(s)"), Result.CopiedCount, Context.ExpectedCopies));
		Report.Check(Result.MissingCount == 1, FString::Printf(TEXT("missing source file reported as missing (%d)"), Result.MissingCount));
		Report.Check(Result.FailedCount == 0, FString::Printf(TEXT("no unexpected failures (%d)"), Result.FailedCount));
		Report.Check(!Result.bCancelled, TEXT("async run was not cancelled"));
		Report.Check(Result.JobCount == Context.ExpectedCopies + 1, FString::Printf(TEXT("total job count is %d"), Result.JobCount));
		Report.Check(Result.CopiedBytes > 0, FString::Printf(TEXT("copied bytes reported: %lld"), Result.CopiedBytes));
		Report.Check(CopiesMatchSources(Context), TEXT("every copied file exists in the destination with the same size"));
		// Comes after the size comparison, which needs both src and dst on disk.
		DeleteFolderTree(Context.RootFolder);
		Report.Check(!IFileManager::Get().DirectoryExists(*Context.RootFolder), TEXT("async test files cleaned up"));
		Report.LogSummary(TEXT("async"));
	}

	void HandleAsyncSave()
	{
		if (DeferWhileAsyncPhaseRuns(&HandleAsyncSave))
		{
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] ==== PHASE 4/4: async save to library ===="));
		TSharedRef<FAsyncSaveContext> Context = MakeShared<FAsyncSaveContext>();
		FZellvaneManager& Manager = FZellvaneManager::Get();
		Context->Manager = &Manager;
		TSharedRef<FZellvaneSelfTestRunLibrary> RunLibrary = MakeShared<FZellvaneSelfTestRunLibrary>();
		// Entered before RemoveLeftovers, which looks for its entry in the active library.
		RunLibrary->Enter();
		RemoveLeftovers(Manager);
		const FAssetData Asset = CreateTestAsset(Context->Report);
		if (!Asset.IsValid())
		{
			Context->Report.Check(false, TEXT("abort: could not create the test asset"));
			// The run library has to be left on this path too, as no callback will do it.
			RunLibrary->Leave(true);
			Context->Report.LogSummary(TEXT("asyncsave"));
			return;
		}
		BeginAsyncPhase();
		Manager.SaveAssetsToLibraryAsync({Asset}, MakeSaveOptions(false), [Context, RunLibrary](int32 CreatedCount, bool bCancelled)
		{
			// The checks look up and delete the entry through the manager, so they must finish
			// before the run library is left.
			OnAsyncSaveDone(*Context, CreatedCount, bCancelled);
			RunLibrary->Leave(true);
			Context->Report.LogSummary(TEXT("asyncsave"));
			EndAsyncPhase();
		});
	}

	static bool EntryFilesExist(const FZellvaneEntry& Entry)
	{
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			if (!FPaths::FileExists(GetEntryFileLocation(Entry, Record)))
			{
				return false;
			}
		}
		// An entry without files counts as a failure; the loop alone would pass it.
		return !Entry.Files.IsEmpty();
	}

	// Checks and cleans up; the caller leaves the run library and then writes the closing block, so the block comes
	// after the user's library is active again.
	void OnAsyncSaveDone(FAsyncSaveContext& Context, int32 CreatedCount, bool bCancelled)
	{
		FZellvaneSelfTestReport& Report = Context.Report;
		FZellvaneManager& Manager = *Context.Manager;
		LogInfo(TEXT("async save callback received (this line is written on a later tick)"));
		Report.Check(!bCancelled, TEXT("async save was not cancelled"));
		Report.Check(CreatedCount == 1, FString::Printf(TEXT("async save created %d entry(ies)"), CreatedCount));
		const FZellvaneEntryPtr Entry = FindTestEntry(Manager);
		Report.Check(Entry.IsValid(), TEXT("entry is in the library after the async save"));
		if (Entry.IsValid())
		{
			Report.Check(FPaths::FileExists(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json"))), TEXT("entry.json was written by the async save"));
			Report.Check(EntryFilesExist(*Entry), FString::Printf(TEXT("async save copied %d file(s) into the vault"), Entry->Files.Num()));
		}
		// Cleanup does not depend on the checks: an entry that is there is removed even if one of
		// them failed.
		if (const FZellvaneEntryPtr Leftover = FindTestEntry(Manager))
		{
			Manager.DeleteEntry(*Leftover);
		}
		DeleteTestAssetFromProject(GetTestPackageName());
		DeleteTestFolder();
		Manager.RefreshLibrary();
		Report.Check(!FindTestEntry(Manager).IsValid(), TEXT("async test entry cleaned up"));
	}
}
