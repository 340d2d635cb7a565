/*
 * Handlers behind three console commands for external project thumbnails. Each joins its words
 * into arguments first and then hands the work to functions declared elsewhere. The embedded scan
 * is stepped to its end right here, the full render is only launched, and the library repair
 * reports how many entries it changed.
 */
#include "ExternalProjectRuns.h"

#include "ZellvaneCommands.h"
#include "ZellvaneLog.h"

#include "HAL/PlatformTime.h"
#include "Misc/CString.h"
#include "Misc/Paths.h"

namespace OxtarraExternalProjectUI
{
	void HandleExtProjEmbeddedThumbs(const TArray<FString>& Words)
	{
		const TArray<FString> Args = ZellvaneCommands::JoinQuotedArguments(Words);
		if (Args.IsEmpty() || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[embedthumb] 用法: Oxtarra.ExtProjEmbeddedThumbs <uproject> [每轮预算]"));
			return;
		}
		// A missing or empty budget means 64. Text that is no number reads as 0 and is raised to
		// 1, as is a negative value, so a step is never asked for zero items.
		const int32 Budget = Args.Num() > 1 && !Args[1].IsEmpty() ? FMath::Max(1, FCString::Atoi(*Args[1])) : 64;
		const double StartSeconds = FPlatformTime::Seconds();
		BeginEmbeddedThumbnailScan(Args[0]);
		FEmbeddedThumbnailScanCounts Counts = GetEmbeddedThumbnailScanCounts();
		// A project without content, or scanned before another one, starts no scan: stepping then would finish
		// another project's scan and report its counts under this one's name.
		if (!Counts.Project.Equals(FPaths::ConvertRelativePathToFull(Args[0]), ESearchCase::IgnoreCase))
		{
			Counts = FEmbeddedThumbnailScanCounts();
		}
		// Runs in the calling thread until the cursor reaches the total. Counts is a copy, so
		// without reading it again after each step the loop would never see any progress.
		while (Counts.Cursor < Counts.Total)
		{
			StepEmbeddedThumbnailScan(Budget);
			Counts = GetEmbeddedThumbnailScanCounts();
		}
		UE_LOG(LogOxtarra, Display, TEXT("[embedthumb] 一次性跑完: 扫 %d / 直读出 %d / 包里没图 %d / 用时 %.1f s"), Counts.Scanned, Counts.Extracted,
			Counts.WithoutImage, FPlatformTime::Seconds() - StartSeconds);
	}

	void HandleExtProjRenderAll(const TArray<FString>& Words)
	{
		const TArray<FString> Args = ZellvaneCommands::JoinQuotedArguments(Words);
		if (Args.IsEmpty() || Args[0].IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[fullthumb] 用法: Oxtarra.ExtProjRenderAll <uproject>"));
			return;
		}
		LaunchFullThumbRender(Args[0]);
	}

	void HandleRepairLibraryThumbs(const TArray<FString>& Words)
	{
		// The word "force" counts at any position and in any letter case; other words are ignored.
		const bool bForce = ZellvaneCommands::JoinQuotedArguments(Words).ContainsByPredicate(
			[](const FString& Arg) { return Arg.Equals(TEXT("force"), ESearchCase::IgnoreCase); });
		const int32 Repaired = RepairLibraryThumbnailsFromIndexes(bForce);
		UE_LOG(LogOxtarra, Display, TEXT("[repairthumb] 完成：%d 个条目已换成屏里那张图%s"), Repaired, bForce ? TEXT("（force 覆盖）") : TEXT("（只补缺失）"));
	}
}
