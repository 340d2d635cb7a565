/*
 * Starts full editor processes on another project to render its missing thumbnails, in two
 * independent ways. LaunchFullThumbRender runs one tracked render at a time: it checks the dump
 * and the free memory, starts the editor, and a ticker calls TickFullThumbRender, which feeds the
 * growing map file into the thumbnail index until the process exits. StartExtProjThumbBake starts
 * an editor that bakes thumbnails for one asset path and then lets go of it, reporting only
 * whether it started. The tracked render lives in the static FFullRender, whose bRunning flag
 * guards against a second start.
 */
#include "ExternalProjectRuns.h"

#include "ExternalProjectSource.h"
#include "OxtarraExternalProject.h"
#include "ZellvaneByteUnits.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMemory.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "OxtarraExternalProject"

namespace
{
	// Project and ReceivedCount keep their last values after a render ends; only bRunning tells
	// whether they describe a live one.
	struct FFullRender
	{
		bool bRunning = false;
		FString Project;
		FProcHandle Process;
		int32 ReceivedCount = 0;
	};

	FFullRender& FullRender()
	{
		static FFullRender State;
		return State;
	}

	// The paths travel as quoted switches that the child's command reads from its command line: inside the
	// console command they would be split at blanks by the console and at commas by the command line.
	FString MakeFullRenderParameters(const FString& ProjectPath, const FString& LogPath)
	{
		using namespace OxtarraExternalProjectUI;
		// The empty switch yields the bare quoted project path, which the editor expects as its
		// first argument. The dump is the child's input and the map file its output, the same map
		// that TickFullThumbRender reads.
		return FString::Printf(TEXT("%s -nosplash %s %s %s %s -ExecCmds=\"Oxtarra.ExtProjThumbsPng\""), *QuoteSwitch(TEXT(""), ProjectPath),
			*QuoteSwitch(TEXT("-abslog="), LogPath), *QuoteSwitch(TEXT("-OxtarraIn="), GetDumpPath(ProjectPath)),
			*QuoteSwitch(TEXT("-OxtarraOut="), GetThumbnailMapPath(ProjectPath)), *QuoteSwitch(TEXT("-OxtarraThumbs="), GetThumbnailDir(ProjectPath)));
	}

	// A full render needs the project's dump and the memory for a second editor.
	bool CanStartFullRender(const FString& ProjectPath)
	{
		const FString DumpPath = OxtarraExternalProjectUI::GetDumpPath(ProjectPath);
		// The dump is handed to the child as its list of assets, so without it there is nothing to
		// start on.
		if (!FPaths::FileExists(DumpPath))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[fullthumb] 还没有清单，先刷新一次列表：%s"), *DumpPath);
			ZellvaneNotify::Post(LOCTEXT("FullThumbNoDump", "还没有资产清单，先点一次刷新再补缩略图"), 9.0f, SNotificationItem::CS_None);
			return false;
		}
		const uint64 Available = FPlatformMemory::GetStats().AvailablePhysical;
		// The gate of 3145728000 bytes is 3000 MiB; exactly that much passes, one byte less does
		// not.
		if (Available < OxtarraExternalProjectUI::ThumbnailMemoryGateBytes)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[fullthumb] 可用内存只剩 %.2f GB（阈值 %.2f GB）-> 先不跑"), (double)Available / ZellvaneByteUnits::BytesPerGigabyte,
				(double)OxtarraExternalProjectUI::ThumbnailMemoryGateBytes / ZellvaneByteUnits::BytesPerGigabyte);
			ZellvaneNotify::Post(LOCTEXT("FullThumbLowMem", "可用内存不够，先关掉些程序再点补齐缩略图"), 9.0f, SNotificationItem::CS_None);
			return false;
		}
		return true;
	}

	// The asset path becomes a word of a console command inside -ExecCmds, where blanks, commas, semicolons and
	// quotes would split it or start another command.
	bool IsPlainAssetPath(const FString& AssetPath)
	{
		for (const TCHAR C : AssetPath)
		{
			if (C == TEXT(';') || C == TEXT(',') || C == TEXT('"') || FChar::IsWhitespace(C))
			{
				return false;
			}
		}
		// An empty path is refused because the count that follows it in the bake command would
		// then become the first word.
		return !AssetPath.IsEmpty();
	}
}

namespace OxtarraExternalProjectUI
{
	void StartExtProjFullThumbRender(const FString& ProjectPath)
	{
		LaunchFullThumbRender(ProjectPath);
	}

	void LaunchFullThumbRender(const FString& InProjectPath)
	{
		if (InProjectPath.IsEmpty())
		{
			return;
		}
		// Made absolute because the child process need not resolve relative paths from the same
		// folder as this one.
		const FString ProjectPath = FPaths::ConvertRelativePathToFull(InProjectPath);
		FFullRender& State = FullRender();
		// One state record holds one process handle, so a second start would overwrite the handle
		// and the count of the render still being polled.
		if (State.bRunning)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[fullthumb] 已经有一趟在跑：%s"), *State.Project);
			return;
		}
		if (!CanStartFullRender(ProjectPath))
		{
			return;
		}
		IFileManager::Get().MakeDirectory(*GetThumbnailDir(ProjectPath), true);
		const FString Executable = FPaths::Combine(FPaths::EngineDir(), TEXT("Binaries/Win64/UnrealEditor.exe"));
		const FString LogPath = FPaths::Combine(GetExternalProjectCacheDir(), ZellvanePaths::SanitizePathSegment(FPaths::GetBaseFilename(ProjectPath)) + TEXT("-fullthumb.log"));
		uint32 ProcessId = 0;
		FProcHandle Process = FPlatformProcess::CreateProc(*Executable, *MakeFullRenderParameters(ProjectPath, LogPath), false, false, false, &ProcessId, 0,
			nullptr, nullptr);
		if (!Process.IsValid())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[fullthumb] 起不了引擎进程：%s"), *Executable);
			return;
		}
		// Set only once the process exists, so a failed start leaves the way open for another try.
		State.bRunning = true;
		State.Project = ProjectPath;
		State.Process = Process;
		State.ReceivedCount = 0;
		UE_LOG(LogOxtarra, Display, TEXT("[fullthumb] 已起（PID %u）：另起一个编辑器全量补齐（**只写 PNG** ✓，不回写工程 ✓）：%s"), ProcessId, *ProjectPath);
		ZellvaneNotify::Post(LOCTEXT("FullThumbStarted", "已开始补齐缩略图（另起一个编辑器；只写缓存，不修改工程）——一边炸一边出图"), 5.0f, SNotificationItem::CS_None);
		// Polls every two seconds. The flag is read after the tick, so the tick that sees the
		// child exit also removes the ticker.
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([](float)
		{
			TickFullThumbRender();
			return FullRender().bRunning;
		}), 2.0f);
	}

	// Returns true while the child is still working, and false when no render runs or this call
	// has just closed it.
	bool TickFullThumbRender()
	{
		FFullRender& State = FullRender();
		if (!State.bRunning)
		{
			return false;
		}
		bool bDoneLineSeen = false;
		// The whole map is offered again at each tick, but only lines that change the index are
		// counted. If three lines are new at one tick and two more follow by the next, the ticks
		// add 3 and 2 and the total is 5.
		const int32 Added = ReadThumbnailMapIntoIndex(State.Project, GetThumbnailMapPath(State.Project), bDoneLineSeen);
		if (Added > 0)
		{
			State.ReceivedCount += Added;
			UE_LOG(LogOxtarra, Display, TEXT("[fullthumb] +%d 张（累计 %d 张）"), Added, State.ReceivedCount);
		}
		// Only the child's exit ends it: its DONE line does not, and it has no time limit.
		if (State.Process.IsValid() && FPlatformProcess::IsProcRunning(State.Process))
		{
			return true;
		}
		// The flag is cleared before the notice, and Project and ReceivedCount stay in place
		// because the closing messages still need them.
		State.bRunning = false;
		FPlatformProcess::CloseProc(State.Process);
		UE_LOG(LogOxtarra, Display, TEXT("[fullthumb] 结束：这一趟新增 %d 张（工程 %s）"), State.ReceivedCount, *State.Project);
		ZellvaneNotify::Post(FText::FromString(FString::Printf(TEXT("缩略图补齐结束：新增 %d 张（已有的不重复炸 ✓，工程未被修改 ✓）"), State.ReceivedCount)), 5.0f,
			SNotificationItem::CS_None);
		return false;
	}

	bool IsFullThumbRenderRunning()
	{
		return FullRender().bRunning;
	}

	// Leaves FullRender() untouched and registers no ticker: the baking editor runs on by itself,
	// and its log file is the place to follow it.
	bool StartExtProjThumbBake(const FString& InProjectPath, const FString& AssetPath, int32 MaxCount)
	{
		if (InProjectPath.IsEmpty() || !FPaths::FileExists(InProjectPath))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[extbake] project file not found: %s"), *InProjectPath);
			return false;
		}
		// Whether the editor executable is there is learnt from the start itself, which fails without it.
		const FString Executable = GetEditorExecutable();
		if (!IsPlainAssetPath(AssetPath))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[extbake] asset path cannot go into a console command: %s"), *AssetPath);
			return false;
		}
		const FString ProjectPath = FPaths::ConvertRelativePathToFull(InProjectPath);
		IFileManager::Get().MakeDirectory(*GetExternalProjectCacheDir(), true);
		// The name comes from a checksum of the full project path, so it holds no characters a
		// file name forbids, and a repeated bake of the same project uses the same log name.
		const FString LogPath = FPaths::Combine(GetExternalProjectCacheDir(), FString::Printf(TEXT("bake-%08x.log"), OxtarraExternalProject::TextCrc(ProjectPath)));
		// A count below 1 becomes 1: /Game/Props with 0 gives the command Oxtarra.BakeThumbnails
		// /Game/Props 1.
		const FString Command = FString::Printf(TEXT("Oxtarra.BakeThumbnails %s %d"), *AssetPath, FMath::Max(1, MaxCount));
		const FString Parameters = FString::Printf(TEXT("%s -nosplash -windowed -resx=320 -resy=240 %s -ExecCmds=\"%s\""), *QuoteSwitch(TEXT(""), ProjectPath),
			*QuoteSwitch(TEXT("-abslog="), LogPath), *Command);
		uint32 ProcessId = 0;
		// Started detached but visible, with the project's own folder as working directory.
		FProcHandle Process = FPlatformProcess::CreateProc(*Executable, *Parameters, true, false, false, &ProcessId, 0, *FPaths::GetPath(ProjectPath), nullptr);
		// Read before CloseProc, which resets the handle. Closing it does not end the editor.
		const bool bStarted = Process.IsValid();
		FPlatformProcess::CloseProc(Process);
		UE_LOG(LogOxtarra, Display, TEXT("[extbake] %s -> %s (PID %u, log %s)"), bStarted ? TEXT("started background bake") : TEXT("FAILED to start"),
			*ProjectPath, ProcessId, *LogPath);
		return bStarted;
	}
}

#undef LOCTEXT_NAMESPACE
