#include "SZellvaneBrowser.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "Misc/Paths.h"
#include "Widgets/Views/STileView.h"

namespace
{
	FDateTime GetFileTime(const FString& Path)
	{
		return IFileManager::Get().GetTimeStamp(*Path);
	}

	FZellvaneEntryPtr FindById(const TArray<FZellvaneEntryPtr>& Entries, const FString& Id)
	{
		const FZellvaneEntryPtr* Found = Entries.FindByPredicate([&Id](const FZellvaneEntryPtr& Entry) { return Entry.IsValid() && Entry->Id.Equals(Id, ESearchCase::IgnoreCase); });
		return Found != nullptr ? *Found : nullptr;
	}
}

// The rebuilds of categories, options, tags and details are filled in by their own areas; the order here is the
// one they rely on.
void SZellvaneBrowser::RefreshFromLibrary()
{
	ZellvaneBrowserPhaseMarker.Set(TEXT("RefreshFromLibrary"));
	FilterState.AvailabilityCache.Empty();
	AllEntries = FZellvaneManager::Get().GetEntries();
	if (FocusedEntry.IsValid())
	{
		FocusedEntry = FindById(AllEntries, FocusedEntry->Id);
	}
	if (NotesEntry.IsValid() && NotesEntry != FocusedEntry)
	{
		if (FZellvaneEntryPtr Rebound = FindById(AllEntries, NotesEntry->Id))
		{
			NotesEntry = Rebound;
		}
	}
	RebuildCategoryTree();
	RebuildEngineVersionOptions();
	RebuildSourceOptions();
	RebuildTagFilterBar();
	RebuildTagPanel();
	RebuildFilterChips();
	ApplyFilter();
	RebuildBreadcrumbs();
	WarmThumbnails();
	if (TileView.IsValid() && FocusedEntry.IsValid())
	{
		bSyncingSelection = true;
		TileView->SetSelection(FocusedEntry, ESelectInfo::Direct);
		bSyncingSelection = false;
	}
}

void SZellvaneBrowser::OnLibraryChanged()
{
	ZellvaneBrowserPhaseMarker.Set(TEXT("OnLibraryChanged(库变了)"));
	RebuildLibraryOptions();
	if (PendingRefreshTicker.IsValid())
	{
		return;
	}
	PendingRefreshTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::RunPendingRefresh), 0.0f);
}

bool SZellvaneBrowser::RunPendingRefresh(float DeltaTime)
{
	(void)DeltaTime;
	PendingRefreshTicker.Reset();
	RefreshFromLibrary();
	return false;
}

bool SZellvaneBrowser::TickLibraryWatch(float DeltaTime)
{
	(void)DeltaTime;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString IndexFile = Manager.GetLibraryIndexFilePath();
	const FString ThumbnailsDir = FPaths::Combine(Manager.GetLibraryRoot(), TEXT("Thumbnails"));
	const FDateTime IndexTime = GetFileTime(IndexFile);
	const FDateTime ThumbnailsTime = GetFileTime(ThumbnailsDir);
	if (IndexTime == LastIndexFileTime)
	{
		LastThumbnailsDirTime = ThumbnailsTime;
		return true;
	}
	LastIndexFileTime = IndexTime;
	LastThumbnailsDirTime = ThumbnailsTime;
	UE_LOG(LogOxtarra, Display, TEXT("[watch] 库在外部变了 -> 重读一次（索引时间 %s / 缩略图目录时间 %s）"), *IndexTime.ToString(), *ThumbnailsTime.ToString());
	Manager.RefreshLibrary();
	RefreshFromLibrary();
	// The repair of thumbnails from other projects' thumbnail maps joins here with the external-project tools.
	// What the reload itself rewrote (the index, thumbnails) must not trigger a second reload.
	LastIndexFileTime = GetFileTime(IndexFile);
	LastThumbnailsDirTime = GetFileTime(ThumbnailsDir);
	return true;
}

// Decoding ahead needs the thumbnail cache's brush lookup; until the cache offers it, a warm-up only rewinds.
void SZellvaneBrowser::WarmThumbnails()
{
	WarmCursor = 0;
}

bool SZellvaneBrowser::TickWarmThumbnails(float DeltaTime)
{
	(void)DeltaTime;
	bWarmActive = false;
	return false;
}

bool SZellvaneBrowser::TickStallMonitor(float DeltaTime)
{
	(void)DeltaTime;
	const double FrameMs = FApp::GetDeltaTime() * 1000.0;
	const double Now = FPlatformTime::Seconds();
	if (FrameMs > 33.0 && FApp::HasFocus())
	{
		++ZellvaneSlowFrameCount;
		ZellvaneWorstSlowFrameMs = FMath::Max(ZellvaneWorstSlowFrameMs, FrameMs);
		if (FrameMs > 100.0)
		{
			const double AgeMs = ZellvaneBrowserPhaseMarker.Time > 0.0 ? (Now - ZellvaneBrowserPhaseMarker.Time) * 1000.0 : -1.0;
			const TCHAR* Label = AgeMs >= 0.0 && AgeMs <= 250.0 ? ZellvaneBrowserPhaseMarker.Label : TEXT("(engine-side / unknown)");
			UE_LOG(LogOxtarra, Warning, TEXT("[perf] STALL %.0f ms | last phase: %s (marker age %.0f ms) | slow so far: %d"), FrameMs, Label, AgeMs,
				ZellvaneSlowFrameCount);
		}
	}
	if (ZellvaneSlowFrameWindowStart <= 0.0)
	{
		ZellvaneSlowFrameWindowStart = Now;
	}
	else if (Now - ZellvaneSlowFrameWindowStart >= 1.0)
	{
		if (ZellvaneSlowFrameCount > 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[perf] slow frames in the last second: %d (worst %.1f ms)"), ZellvaneSlowFrameCount, ZellvaneWorstSlowFrameMs);
		}
		ZellvaneSlowFrameCount = 0;
		ZellvaneWorstSlowFrameMs = 0.0;
		ZellvaneSlowFrameWindowStart = Now;
	}
	return true;
}

bool SZellvaneBrowser::RunMigrationsOnce(float DeltaTime)
{
	(void)DeltaTime;
	ZellvaneBrowserPhaseMarker.Set(TEXT("ProcessPendingMigrations"));
	const double Start = FPlatformTime::Seconds();
	FZellvaneManager::Get().ProcessPendingMigrations();
	const double Ms = (FPlatformTime::Seconds() - Start) * 1000.0;
	if (Ms > 20.0)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[perf] ProcessPendingMigrations took %.1f ms  (同步迁移, 会在浏览时造成卡顿)"), Ms);
	}
	return false;
}

bool SZellvaneBrowser::WarmUpManagerOnce(float DeltaTime)
{
	(void)DeltaTime;
	FZellvaneManager::Get();
	return false;
}
