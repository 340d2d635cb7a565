/*
 * Console commands that start work on another Unreal project or load earlier dumps of one. The
 * commands that take a project path only check it and pass it on, so their log lines say that a
 * request was made, not that it succeeded. HandleExtProjLoadDump loads its dumps directly and
 * leaves the panel capture and the folder selection to tickers, as no panel may be live yet.
 */
#include "ZellvaneCommands.h"

#include "ExternalProjectRuns.h"
#include "ExternalProjectSource.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneLog.h"

#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "HAL/PlatformTime.h"
#include "Misc/CString.h"
#include "Misc/FileHelper.h"

namespace
{
	// The project path of a one-path command, or empty after logging its usage line.
	FString FirstArgumentOrUsage(const TArray<FString>& Words, const TCHAR* Usage)
	{
		// Joining comes first, so a quoted project path with blanks arrives as one argument.
		const TArray<FString> Args = ZellvaneCommands::JoinQuotedArguments(Words);
		if (Args.IsEmpty() || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("%s"), Usage);
			return FString();
		}
		return Args[0];
	}

	// Waits, without a time limit, for a live panel and selects the folder in its external project tree.
	bool SelectFolderOnceAPanelIsLive(float DeltaTime, FString FolderPath)
	{
		(void)DeltaTime;
		// The pinned pointer keeps the panel alive for the rest of this call. Without a panel,
		// returning true has the ticker try again.
		const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
		if (!Panel.IsValid())
		{
			return true;
		}
		// There is one attempt once a panel is live; a folder that is not found is logged and not
		// searched for again.
		const bool bSelected = Panel->SelectExternalFolderByPath(FolderPath);
		UE_LOG(LogOxtarra, Display, TEXT("ExtProjLoadDump: 选中文件夹 \"%s\" = %s"), *FolderPath, bSelected ? TEXT("OK") : TEXT("没找到"));
		return false;
	}
}

namespace ZellvaneCommands
{
	void HandleExtProjDumpNow(const TArray<FString>& Words)
	{
		const FString Project = FirstArgumentOrUsage(Words, TEXT("usage: Oxtarra.ExtProjDumpNow <uproject>"));
		if (!Project.IsEmpty())
		{
			OxtarraExternalProjectUI::RequestExternalProjectDump(Project, {}, true);
			UE_LOG(LogOxtarra, Display, TEXT("ExtProjDumpNow: 已起会话 -> %s"), *Project);
		}
	}

	void HandleExtProjThumbsNow(const TArray<FString>& Words)
	{
		const FString Project = FirstArgumentOrUsage(Words, TEXT("usage: Oxtarra.ExtProjThumbsNow <uproject>"));
		if (!Project.IsEmpty())
		{
			OxtarraExternalProjectUI::RequestBackgroundThumbnailPass(Project);
			UE_LOG(LogOxtarra, Display, TEXT("ExtProjThumbsNow: 已请求后台渲图 -> %s"), *Project);
		}
	}

	void HandleExtProjThumbProbe(const TArray<FString>& Words)
	{
		const FString Project = FirstArgumentOrUsage(Words, TEXT("usage: Oxtarra.ExtProjThumbProbe <uproject>"));
		if (!Project.IsEmpty())
		{
			OxtarraExternalProjectUI::ProbeExternalThumbnailsCommand(Project);
			UE_LOG(LogOxtarra, Display, TEXT("ExtProjThumbProbe: 开始数 -> %s"), *Project);
		}
	}

	void HandleExtProjBakeThumbs(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.IsEmpty() || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.ExtProjBakeThumbs: usage: Oxtarra.ExtProjBakeThumbs <uproject> [asset path] [max]"));
			return;
		}
		// An empty argument counts as missing, so a maximum can follow it while the path stays at
		// /Game.
		const FString AssetPath = Args.Num() > 1 && !Args[1].IsEmpty() ? Args[1] : FString(TEXT("/Game"));
		// "0" or a word that is not a number becomes 1; without the argument the maximum is 400.
		const int32 MaxCount = Args.Num() > 2 && !Args[2].IsEmpty() ? FMath::Max(1, FCString::Atoi(*Args[2])) : 400;
		OxtarraExternalProjectUI::StartExtProjThumbBake(Args[0], AssetPath, MaxCount);
	}

	// Arguments go by position: 0 is the main dump, 1 the picture to capture, 2 the folder to
	// select, and 3 onwards further dumps. An empty 1 or 2 turns that step off while keeping the
	// later positions.
	void HandleExtProjLoadDump(const TArray<FString>& Words)
	{
		const TArray<FString> Args = JoinQuotedArguments(Words);
		if (Args.IsEmpty() || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("usage: Oxtarra.ExtProjLoadDump <tsv> [out.png]"));
			return;
		}
		TArray<FString> Lines;
		// The lines serve only to reject an unreadable or empty file early; the loading below
		// takes the path, not these lines.
		if (!FFileHelper::LoadFileToStringArray(Lines, *Args[0]) || Lines.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("ExtProjLoadDump: 读不到 %s"), *Args[0]);
			return;
		}
		const FExternalProjectSourcePtr First = LoadDumpIntoSources(Args[0]);
		for (int32 Index = 3; Index < Args.Num(); ++Index)
		{
			LoadDumpIntoSources(Args[Index]);
		}
		// Only the project of the main dump gets a thumbnail pass; the further dumps are just
		// loaded.
		if (First.IsValid() && !First->ProjectPath.IsEmpty())
		{
			OxtarraExternalProjectUI::RequestBackgroundThumbnailPass(First->ProjectPath);
		}
		if (Args.Num() > 1 && !Args[1].IsEmpty() && GEngine)
		{
			// Checked once a second, so the capture is requested about 75 to 76 seconds from now,
			// which leaves time for the loading and the folder selection.
			const TSharedRef<double> Deadline = MakeShared<double>(FPlatformTime::Seconds() + 75.0);
			FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&CapturePanelAfterLoadDump, Args[1], Deadline), 1.0f);
		}
		// Independent of the capture: it polls every second and may finish before or after it.
		if (Args.Num() > 2 && !Args[2].IsEmpty())
		{
			FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&SelectFolderOnceAPanelIsLive, Args[2]), 1.0f);
		}
	}
}
