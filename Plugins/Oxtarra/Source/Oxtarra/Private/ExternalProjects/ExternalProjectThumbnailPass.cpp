#include "ExternalProjectRuns.h"

#include "ExternalProjectSource.h"
#include "OxtarraExternalProject.h"
#include "ZellvaneByteUnits.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "OxtarraExternalProject"

namespace
{
	struct FPassScheduler
	{
		FString CurrentProject;
		// Oldest first; never two equal paths (FString compares ignoring case).
		TArray<FString> Pending;
		TSet<FString> ToldNothingRendered;
	};

	FPassScheduler& Scheduler()
	{
		static FPassScheduler State;
		return State;
	}

	struct FProbeRun
	{
		double StartSeconds = 0.0;
	};

	double ToGiB(uint64 Bytes)
	{
		return (double)Bytes / ZellvaneByteUnits::BytesPerGigabyte;
	}

	// Below the gate the pass is not started; the embedded scan, which starts no process, still runs.
	bool PassesMemoryGate()
	{
		using namespace OxtarraExternalProjectUI;
		const FPlatformMemoryStats Before = FPlatformMemory::GetStats();
		UE_LOG(LogOxtarra, Display, TEXT("[extthumb] 内存: 已用 %.2f GB / 可用 %.2f GB / 峰值已用 %.2f GB（阈值 %.2f GB）"), ToGiB(Before.UsedPhysical),
			ToGiB(Before.AvailablePhysical), ToGiB(Before.PeakUsedPhysical), ToGiB(ThumbnailMemoryGateBytes));
		const uint64 Available = FPlatformMemory::GetStats().AvailablePhysical;
		if (Available >= ThumbnailMemoryGateBytes)
		{
			return true;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("[extthumb] 可用内存只剩 %.2f GB（阈值 %.2f GB）-> 这次先不渲缩略图 ✓（列表照旧可用 ✓）"), ToGiB(Available),
			ToGiB(ThumbnailMemoryGateBytes));
		ZellvaneNotify::Post(FText::Format(LOCTEXT("ExtThumbLowMemoryFmt", "可用内存只剩 {0} GB，这次先不渲缩略图（列表照旧可用 ✓）—— 关掉些程序后点「刷新」再试 ✓"),
								 FText::AsNumber(FMath::RoundToInt(ToGiB(Available)))),
			9.0f, SNotificationItem::CS_None);
		return false;
	}

	void LaunchPass(const FString& ProjectPath, const FString& DumpPath)
	{
		using namespace OxtarraExternalProjectUI;
		const TSharedRef<FExternalProjectThumbsRun> Run = MakeShared<FExternalProjectThumbsRun>();
		Run->ProjectPath = ProjectPath;
		Run->MapPath = GetThumbnailMapPath(ProjectPath);
		Run->ThumbnailDir = GetThumbnailDir(ProjectPath);
		Run->StartSeconds = FPlatformTime::Seconds();
		Run->Process = LaunchExternalProjectCommandlet(ProjectPath, MakeThumbsArguments(DumpPath, Run->MapPath, Run->ThumbnailDir), true);
		if (!Run->Process.IsValid())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[extthumb] 起不来缩略图进程（找不到 UnrealEditor-Cmd.exe?）"));
			return;
		}
		Scheduler().CurrentProject = ProjectPath;
		UE_LOG(LogOxtarra, Display, TEXT("[extthumb] 已起一趟后台渲图: %s -> %s"), *ProjectPath, *Run->ThumbnailDir);
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Run](float) { return TickBackgroundThumbnailPass(Run); }), 1.0f);
	}

	void EndPass(OxtarraExternalProjectUI::FExternalProjectThumbsRun& Run, const TCHAR* Reason)
	{
		using namespace OxtarraExternalProjectUI;
		FPlatformProcess::CloseProc(Run.Process);
		FPassScheduler& State = Scheduler();
		State.CurrentProject.Reset();
		UE_LOG(LogOxtarra, Display, TEXT("[extthumb] 这一趟结束（%s；共收到 %d 张）"), Reason, Run.ReceivedCount);
		ProbeExternalThumbnails(Run.ProjectPath);
		if (Run.ReceivedCount == 0 && !State.ToldNothingRendered.Contains(Run.ProjectPath))
		{
			State.ToldNothingRendered.Add(Run.ProjectPath);
			ZellvaneNotify::Post(FText::Format(LOCTEXT("ExtThumbNoneFmt", "「{0}」的缩略图这次一张都没渲出来（列表照样能用 ✓ —— 详见日志过滤 [extthumb]）"),
									 FText::FromString(FPaths::GetBaseFilename(Run.ProjectPath))),
				9.0f, SNotificationItem::CS_None);
		}
		// A waiting project whose start gives up early (no dump, low memory, no process) leaves the queue with its
		// log line; the next one is tried, so nothing waits for a pass that will never come.
		while (State.CurrentProject.IsEmpty() && State.Pending.Num() > 0)
		{
			const FString Next = State.Pending[0];
			State.Pending.RemoveAt(0);
			StartBackgroundThumbnailPass(Next);
		}
	}
}

namespace OxtarraExternalProjectUI
{
	int32 ReadThumbnailMapIntoIndex(const FString& ProjectPath, const FString& MapPath, bool& bOutDone)
	{
		bOutDone = false;
		TArray<FString> Lines;
		FFileHelper::LoadFileToStringArray(Lines, *MapPath);
		int32 Added = 0;
		for (const FString& Line : Lines)
		{
			if (Line.StartsWith(TEXT("DONE"), ESearchCase::IgnoreCase))
			{
				bOutDone = true;
				continue;
			}
			const TArray<FString> Fields = OxtarraExternalProject::SplitTabFields(Line);
			if (Fields.Num() >= 2 && FExternalProjectThumbnailIndex::Get().AddMapping(ProjectPath, Fields[0], Fields[1]))
			{
				++Added;
			}
		}
		return Added;
	}

	void StartBackgroundThumbnailPass(const FString& InProjectPath)
	{
		if (InProjectPath.IsEmpty())
		{
			return;
		}
		const FString ProjectPath = FPaths::ConvertRelativePathToFull(InProjectPath);
		FPassScheduler& State = Scheduler();
		if (State.CurrentProject.Equals(ProjectPath, ESearchCase::IgnoreCase) || State.Pending.Contains(ProjectPath))
		{
			return;
		}
		if (!State.CurrentProject.IsEmpty())
		{
			State.Pending.Add(ProjectPath);
			UE_LOG(LogOxtarra, Display, TEXT("[extthumb] 排队等下一趟: %s"), *ProjectPath);
			return;
		}
		const FString DumpPath = GetDumpPath(ProjectPath);
		if (!FPaths::FileExists(DumpPath))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[extthumb] 还没有清单, 先不渲: %s"), *DumpPath);
			return;
		}
		IFileManager::Get().MakeDirectory(*GetExternalProjectCacheDir(), true);
		IFileManager::Get().MakeDirectory(*GetThumbnailDir(ProjectPath), true);
		BeginEmbeddedThumbnailScan(ProjectPath);
		if (!PassesMemoryGate())
		{
			return;
		}
		LaunchPass(ProjectPath, DumpPath);
	}

	void RequestBackgroundThumbnailPass(const FString& ProjectPath)
	{
		StartBackgroundThumbnailPass(ProjectPath);
	}

	bool TickBackgroundThumbnailPass(const TSharedRef<FExternalProjectThumbsRun>& Run)
	{
		StepEmbeddedThumbnailScan(8);
		bool bDone = false;
		const int32 Added = ReadThumbnailMapIntoIndex(Run->ProjectPath, Run->MapPath, bDone);
		if (Added > 0)
		{
			Run->ReceivedCount += Added;
			UE_LOG(LogOxtarra, Display, TEXT("[extthumb] +%d 张（累计 %d 张）"), Added, Run->ReceivedCount);
		}
		const bool bTimedOut = IsOverTime(Run->StartSeconds, ChildRunTimeoutSeconds);
		const bool bAlive = Run->Process.IsValid() && FPlatformProcess::IsProcRunning(Run->Process);
		if (!bDone && !bTimedOut && bAlive)
		{
			return true;
		}
		EndPass(*Run, bDone ? TEXT("DONE") : bTimedOut ? TEXT("超时") : TEXT("进程先退了"));
		return false;
	}

	FString GetCurrentThumbnailPassProject()
	{
		return Scheduler().CurrentProject;
	}

	TArray<FString> GetPendingThumbnailPassProjects()
	{
		return Scheduler().Pending;
	}

	void ProbeExternalThumbnails(const FString& InProjectPath)
	{
		const FString ProjectPath = FPaths::ConvertRelativePathToFull(InProjectPath);
		const TSharedRef<FProbeRun> Probe = MakeShared<FProbeRun>();
		Probe->StartSeconds = FPlatformTime::Seconds();
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Probe, ProjectPath](float)
		{
			const FExternalProjectThumbnailIndex& Index = FExternalProjectThumbnailIndex::Get();
			const int32 Total = Index.CountMappings(ProjectPath);
			const int32 Usable = Index.CountUsableThumbnails(ProjectPath, 200);
			const double Elapsed = FPlatformTime::Seconds() - Probe->StartSeconds;
			UE_LOG(LogOxtarra, Display, TEXT("[extthumb] probe: 可用 %d / 抽查 %d 张（映射里共 %d 张，%.0f 秒）"), Usable, FMath::Min(Total, 200), Total, Elapsed);
			return Usable == 0 && !IsOverTime(Probe->StartSeconds, 20.0);
		}), 3.0f);
	}

	void ProbeExternalThumbnailsCommand(const FString& ProjectPath)
	{
		ProbeExternalThumbnails(ProjectPath);
	}
}

#undef LOCTEXT_NAMESPACE
