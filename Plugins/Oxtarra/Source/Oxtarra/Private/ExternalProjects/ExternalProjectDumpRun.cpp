/*
 * Gets the asset list of another project by running a child process that writes a dump file, then
 * reading that file. A request is turned away while a run for the same dump path is in flight,
 * served from a recent dump if allowed, or else starts a child that a ticker polls twice a second.
 * A complete dump goes into the shared project sources and a background thumbnail pass follows.
 * The set of paths in flight ties it together: a path enters after a successful launch and has to
 * leave when its run ends.
 */
#include "ExternalProjectRuns.h"

#include "ExternalProjectSource.h"
#include "OxtarraExternalProject.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "OxtarraExternalProject"

namespace
{
	// A reused dump must be younger than this, in ticks of 100 ns (10 minutes).
	constexpr int64 DumpReuseTicks = 6000000000ll;

	// Dump files of runs whose child still works. Projects of one base name share a dump file, so a second
	// child for it would delete the first one's output: requests wait for the run in flight instead.
	TSet<FString>& DumpsInFlight()
	{
		static TSet<FString> Paths;
		return Paths;
	}

	// One counter for all runs, so the tick number in the log is not the age of a single run.
	int32& DumpTickCounter()
	{
		static int32 Counter = 0;
		return Counter;
	}

	// Fresh means newer than the project file and less than ten minutes old. With the project file
	// saved at 11:50 and a dump from 12:00, 12:09 still reuses it and 12:10 does not.
	bool IsDumpFresh(const FString& DumpPath, const FString& ProjectPath)
	{
		IFileManager& Files = IFileManager::Get();
		if (!Files.FileExists(*DumpPath))
		{
			return false;
		}
		const FDateTime DumpStamp = Files.GetTimeStamp(*DumpPath);
		const FDateTime ProjectStamp = Files.GetTimeStamp(*ProjectPath);
		return DumpStamp > ProjectStamp && (FDateTime::UtcNow() - DumpStamp).GetTicks() < DumpReuseTicks;
	}

	// False means nothing was published or called back, and the caller goes on to start a child.
	// On success OnComplete runs before this returns, after the sources hold the items.
	bool TryReuseDump(const FString& ProjectPath, const FString& ProjectName, const FString& DumpPath, const OxtarraExternalProjectUI::FRunCallback& OnComplete)
	{
		TArray<FExternalAssetItemPtr> Items;
		FString DumpProjectName, Error;
		if (OxtarraExternalProjectUI::ParseExternalProjectDump(DumpPath, Items, DumpProjectName, Error) != OxtarraExternalProjectUI::DumpRead)
		{
			return false;
		}
		// Counted before the items are moved away below.
		const int32 Count = Items.Num();
		FExternalProjectSources::Get().AddOrReplace(ProjectName, ProjectPath, MoveTemp(Items));
		ZellvaneNotify::Post(FText::Format(LOCTEXT("ExtDumpCachedFmt", "「{0}」用的是上次那份清单（{1} 个资产 ✓ 秒开 ✓）—— 想看最新的就点「刷新」"),
								 FText::FromString(ProjectName), FText::AsNumber(Count)),
			6.0f, SNotificationItem::CS_None);
		UE_LOG(LogOxtarra, Display, TEXT("[extdump] 复用上次清单 ✓（%s，%d 个资产）-> 没有起命令进程 ✓"), *DumpPath, Count);
		OxtarraExternalProjectUI::StartBackgroundThumbnailPass(ProjectPath);
		OxtarraExternalProjectUI::InvokeRunCallback(OnComplete);
		return true;
	}

	// Each end of a run has to pass through here: a path left in the set would block later
	// requests for that dump file.
	void FinishDumpRun(OxtarraExternalProjectUI::FExternalProjectDumpRun& Run)
	{
		FPlatformProcess::CloseProc(Run.Process);
		DumpsInFlight().Remove(Run.DumpPath);
	}

	void ReportDumpGone(const OxtarraExternalProjectUI::FExternalProjectDumpRun& Run, bool bTimedOut)
	{
		// The five minutes are fixed text, while the limit itself is ChildRunTimeoutSeconds; a
		// change to one needs the other.
		const FText Reason = bTimedOut ? LOCTEXT("ExtDumpTimeoutReason", "超时(5 分钟)") : LOCTEXT("ExtDumpDiedReason", "后台进程提前退出");
		ZellvaneNotify::Error(FText::Format(
			LOCTEXT("ExtDumpFailedFmt", "{0}：没能列出「{1}」的资产 —— 详见 Output Log 或那个工程的 Saved/Logs(过滤 LogOxtarraExternalProject)"), Reason,
			FText::FromString(Run.ProjectName)), 12.0f);
	}
}

namespace OxtarraExternalProjectUI
{
	void StartExternalProjectDump(const FString& InProjectPath, FRunCallback OnComplete, bool bAllowReuse)
	{
		// Made absolute first, so that relative and full spellings of one project lead to the same
		// dump path.
		const FString ProjectPath = FPaths::ConvertRelativePathToFull(InProjectPath);
		const FString ProjectName = FPaths::GetBaseFilename(ProjectPath);
		const FString DumpPath = GetDumpPath(ProjectPath);
		IFileManager::Get().MakeDirectory(*GetExternalProjectCacheDir(), true);
		// Has to come before the reuse test and the delete below, which would otherwise touch a
		// file that a child is still writing.
		if (DumpsInFlight().Contains(DumpPath))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[extdump] 「%s」的清单正在读, 不另起进程: %s"), *ProjectName, *DumpPath);
			ZellvaneNotify::Post(FText::Format(LOCTEXT("ExtDumpAlreadyRunningFmt", "「{0}」的资产清单正在后台读取，读完会自动显示"), FText::FromString(ProjectName)),
				6.0f, SNotificationItem::CS_None);
			return;
		}
		// The time stamps are checked first, so an outdated dump is never parsed. Passing
		// bAllowReuse as false forces a new child.
		if (bAllowReuse && IsDumpFresh(DumpPath, ProjectPath) && TryReuseDump(ProjectPath, ProjectName, DumpPath, OnComplete))
		{
			return;
		}
		// Gone before the child starts, so the poll never takes an old dump for the new one.
		IFileManager::Get().Delete(*DumpPath, false, true, true);

		const TSharedRef<FExternalProjectDumpRun> Run = MakeShared<FExternalProjectDumpRun>();
		Run->ProjectPath = ProjectPath;
		Run->ProjectName = ProjectName;
		Run->DumpPath = DumpPath;
		Run->StartSeconds = FPlatformTime::Seconds();
		Run->OnComplete = MoveTemp(OnComplete);
		Run->Process = LaunchExternalProjectCommandlet(ProjectPath, MakeDumpArguments(DumpPath), false);
		// Leaves before the path is marked as in flight, so a failed launch does not block the
		// next try.
		if (!Run->Process.IsValid())
		{
			ZellvaneNotify::Error(LOCTEXT("ExtDumpLaunchFailed", "起不来 UnrealEditor-Cmd 进程(找不到引擎可执行文件?)"), 12.0f);
			return;
		}
		DumpsInFlight().Add(DumpPath);
		ZellvaneNotify::Post(FText::Format(LOCTEXT("ExtDumpStartedFmt", "正在后台读「{0}」的资产清单…(只读, 不改那个工程)"), FText::FromString(ProjectName)),
			6.0f, SNotificationItem::CS_None);
		// The lambda's shared reference keeps the run alive between ticks; once the tick returns
		// false the ticker drops it.
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Run](float) { return TickExternalProjectDump(Run); }), 0.5f);
	}

	void RequestExternalProjectDump(const FString& ProjectPath, const FRunCallback& OnComplete, bool bAllowReuse)
	{
		// Copied because the start function takes the callback over, while the caller's own stays
		// usable.
		FRunCallback Copy = OnComplete;
		StartExternalProjectDump(ProjectPath, MoveTemp(Copy), bAllowReuse);
	}

	// Asks by dump path, so it is also true while another project with the same base name is being
	// read.
	bool IsExternalProjectDumpRunning(const FString& ProjectPath)
	{
		return DumpsInFlight().Contains(GetDumpPath(FPaths::ConvertRelativePathToFull(ProjectPath)));
	}

	// Returns true to be called again and false to end the run.
	bool TickExternalProjectDump(const TSharedRef<FExternalProjectDumpRun>& Run)
	{
		// The file is read before the process is judged: a child that wrote its dump and exited since the last
		// tick has finished, not died.
		TArray<FExternalAssetItemPtr> Items;
		FString DumpProjectName, Error;
		const int32 State = ParseExternalProjectDump(Run->DumpPath, Items, DumpProjectName, Error);
		const bool bRunning = Run->Process.IsValid() && FPlatformProcess::IsProcRunning(Run->Process);
		// Logs every tenth poll, about every five seconds while a single run is active.
		if (++DumpTickCounter() % 10 == 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[extdump] tick #%d state=%d proc=%d file=%s"), DumpTickCounter(), State, bRunning ? 1 : 0,
				*FPaths::GetCleanFilename(Run->DumpPath));
		}
		if (State == DumpRead)
		{
			FinishDumpRun(*Run);
			const int32 Count = Items.Num();
			FExternalProjectSources::Get().AddOrReplace(Run->ProjectName, Run->ProjectPath, MoveTemp(Items));
			ZellvaneNotify::Post(FText::Format(LOCTEXT("ExtDumpDoneFmt", "「{0}」读完了：{1} 个资产 ✓ 左侧「{0}（只读）」里就是它的文件夹（只读）"),
									 FText::FromString(Run->ProjectName), FText::AsNumber(Count)),
				6.0f, SNotificationItem::CS_None);
			StartBackgroundThumbnailPass(Run->ProjectPath);
			return false;
		}
		if (State == DumpMalformed)
		{
			FinishDumpRun(*Run);
			ZellvaneNotify::Error(FText::FromString(Error), 12.0f);
			return false;
		}
		// Only an unfinished dump gets this far. A child still working within the limit is polled
		// again; one that exited or ran over time ends the run, and the timeout is the reason
		// given when both hold.
		const bool bTimedOut = IsOverTime(Run->StartSeconds, ChildRunTimeoutSeconds);
		if (!bTimedOut && bRunning)
		{
			return true;
		}
		FinishDumpRun(*Run);
		ReportDumpGone(*Run, bTimedOut);
		return false;
	}
}

#undef LOCTEXT_NAMESPACE
