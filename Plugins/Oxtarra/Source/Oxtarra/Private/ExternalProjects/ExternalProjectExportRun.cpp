/*
 * Exports chosen assets of another project by running a hidden commandlet on that project and
 * exchanging text files with it. StartExternalProjectExport writes the pick list and clears the
 * old result, LaunchExport starts the child and registers a ticker, and TickExternalProjectExport
 * polls the result file until it holds a verdict, the child is gone or the time is up. The set
 * behind ExportsInFlight holds a result path from a successful launch until FinishExportRun, which
 * each ending passes through. The completion callback runs only after an OK result.
 */
#include "ExternalProjectRuns.h"

#include "OxtarraExternalProject.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "OxtarraExternalProject"

namespace
{
	// Result files of exports whose child still works: a second export of the project would delete the first
	// one's result before it is read, so it is refused while one runs.
	TSet<FString>& ExportsInFlight()
	{
		static TSet<FString> Paths;
		return Paths;
	}

	// One package name per line. UTF-8 keeps names with non-ASCII characters intact.
	bool WritePickList(const FString& PickPath, const TArray<FString>& PackageNames)
	{
		FString Text;
		for (const FString& Name : PackageNames)
		{
			Text += Name + TEXT("\r\n");
		}
		return FFileHelper::SaveStringToFile(Text, *PickPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
	}

	// The first line of the result file, split at tabs without empty fields; fewer than two fields when none.
	TArray<FString> ReadResultFields(const FString& ResultPath)
	{
		TArray<FString> Lines;
		TArray<FString> Fields;
		if (FFileHelper::LoadFileToStringArray(Lines, *ResultPath) && Lines.Num() > 0)
		{
			Lines[0].ParseIntoArray(Fields, TEXT("\t"), true);
		}
		return Fields;
	}

	// Releases the handle and frees the result path together, so the project can be exported again
	// whichever way the run ended.
	void FinishExportRun(OxtarraExternalProjectUI::FExternalProjectExportRun& Run)
	{
		FPlatformProcess::CloseProc(Run.Process);
		ExportsInFlight().Remove(Run.ResultPath);
	}

	void LaunchExport(const FString& ProjectPath, const FString& PickPath, const FString& ResultPath, int32 PackageCount,
		OxtarraExternalProjectUI::FRunCallback OnComplete)
	{
		using namespace OxtarraExternalProjectUI;
		const TSharedRef<FExternalProjectExportRun> Run = MakeShared<FExternalProjectExportRun>();
		Run->ResultPath = ResultPath;
		Run->PackageCount = PackageCount;
		Run->OnComplete = MoveTemp(OnComplete);
		Run->Process = LaunchExternalProjectCommandlet(ProjectPath, MakeExportArguments(PickPath, ResultPath), false);
		Run->StartSeconds = FPlatformTime::Seconds();
		// Returns before the path is added to the set; with no ticker to call FinishExportRun, an
		// entry made here would block the project's exports for the rest of the session.
		if (!Run->Process.IsValid())
		{
			ZellvaneNotify::Error(LOCTEXT("ExtExportLaunchFailed", "起不来导出进程(找不到 UnrealEditor-Cmd.exe?)"), 12.0f);
			return;
		}
		ExportsInFlight().Add(ResultPath);
		ZellvaneNotify::Post(FText::Format(LOCTEXT("ExtExportStartedFmt", "正在把 {0} 个资产导出到Oxtarra…"), FText::AsNumber(PackageCount)), 5.0f,
			SNotificationItem::CS_None);
		// The lambda's shared reference keeps the run alive between polls, and returning false
		// releases it together with the ticker.
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Run](float) { return TickExternalProjectExport(Run); }), 0.5f);
	}
}

namespace OxtarraExternalProjectUI
{
	void StartExternalProjectExport(const FString& ProjectName, const FString& ProjectPath, const TArray<FString>& PackageNames, FRunCallback OnComplete)
	{
		if (PackageNames.IsEmpty())
		{
			ZellvaneNotify::Post(LOCTEXT("ExtExportNothingSelected", "先在列表里选中要导出的资产"), 9.0f, SNotificationItem::CS_None);
			return;
		}
		const FString PickPath = GetPickListPath(ProjectName);
		const FString ResultPath = GetResultPath(ProjectName);
		// The key is the result path, which is made from the project name, so two exports that
		// would share a result file cannot overlap.
		if (ExportsInFlight().Contains(ResultPath))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[extproj] 「%s」还有一趟导出没结束, 这次不再另起（%s）"), *ProjectName, *ResultPath);
			ZellvaneNotify::Post(FText::Format(LOCTEXT("ExtExportAlreadyRunningFmt", "「{0}」还有一趟导出正在进行，等它结束后再导出"), FText::FromString(ProjectName)),
				6.0f, SNotificationItem::CS_None);
			return;
		}
		IFileManager::Get().MakeDirectory(*GetExternalProjectCacheDir(), true);
		// Must come after the in-flight check and before the launch: an old OK line left here
		// would be taken at the first poll for this run's success.
		IFileManager::Get().Delete(*ResultPath, false, true, true);
		if (!WritePickList(PickPath, PackageNames))
		{
			ZellvaneNotify::Error(FText::Format(LOCTEXT("ExtExportPickWriteFailedFmt", "写不了临时清单文件: {0}"), FText::FromString(PickPath)), 12.0f);
			return;
		}
		LaunchExport(ProjectPath, PickPath, ResultPath, PackageNames.Num(), MoveTemp(OnComplete));
	}

	// Returns true to be polled again and false once the run is finished.
	bool TickExternalProjectExport(const TSharedRef<FExternalProjectExportRun>& Run)
	{
		const bool bTimedOut = IsOverTime(Run->StartSeconds, ChildRunTimeoutSeconds);
		// Sampled before the result is read. A child that writes its result and exits between the
		// two steps still has it found below; the other way round it could be reported as having
		// died without one.
		const bool bRunning = Run->Process.IsValid() && FPlatformProcess::IsProcRunning(Run->Process);
		const TArray<FString> Fields = ReadResultFields(Run->ResultPath);
		// A line of OK, tab, 3 gives the fields OK and 3, so three assets are reported. The
		// verdict is tested before the timeout, so a result that arrives at the last moment still
		// counts.
		if (Fields.Num() >= 2 && Fields[0].Equals(TEXT("OK"), ESearchCase::IgnoreCase))
		{
			FinishExportRun(*Run);
			ZellvaneNotify::Success(FText::Format(LOCTEXT("ExtExportOkFmt", "已导出 {0} 个资产到Oxtarra"), FText::AsNumber(FCString::Atoi(*Fields[1]))), 6.0f);
			// Goes before the callback, so whatever the callback refreshes can already show the
			// repaired thumbnails. False leaves good thumbnails alone.
			RepairLibraryThumbnailsFromIndexes(false);
			InvokeRunCallback(Run->OnComplete);
			return false;
		}
		if (Fields.Num() >= 2 && Fields[0].Equals(TEXT("FAIL"), ESearchCase::IgnoreCase))
		{
			FinishExportRun(*Run);
			ZellvaneNotify::Post(FText::Format(LOCTEXT("ExtExportFailFmt", "导出失败: {0}"), FText::FromString(Fields[1])), 12.0f, SNotificationItem::CS_None);
			return false;
		}
		if (!bTimedOut && bRunning)
		{
			return true;
		}
		FinishExportRun(*Run);
		ZellvaneNotify::Error(bTimedOut ? LOCTEXT("ExtExportTimeout", "导出超时了(5 分钟没结果) —— 详见 Output Log / 那个工程的 Saved/Logs")
										: LOCTEXT("ExtExportProcessDied", "导出进程提前退出了, 没给出结果 —— 详见 Output Log / 那个工程的 Saved/Logs"),
			12.0f);
		return false;
	}
}

#undef LOCTEXT_NAMESPACE
