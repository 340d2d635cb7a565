/*
 * Gives library entries missing or better thumbnails through three console commands. Filling works
 * on entries with no recorded picture, in a blocking loop under a cancellable progress dialog.
 * Regenerating queues entries whose stored picture is not good enough, or the good ones too when
 * forced, and works through them on the core ticker, with the state and queue shared between
 * ticks. Repairing rescans the library and handles entries whose recorded file is not on disk,
 * taking over a picture from the entry's folder before rendering a new one.
 */
#include "ZellvaneCommands.h"

#include "ZellvaneLog.h"
#include "ZellvaneRegenerateThumbnailsState.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "Containers/Ticker.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Misc/ScopedSlowTask.h"

#define LOCTEXT_NAMESPACE "ZellvaneCommands"

namespace
{
	// Used only in the retry log line. The tick passes the number of retries so far to
	// TryRepairEntry, and the returned tag decides whether another one follows.
	constexpr int32 MaxRenderRetries = 3;
	constexpr double HeavyAssetMilliseconds = 3000.0;

	struct FFillCounts
	{
		int32 Filled = 0;
		int32 Missing = 0;
		bool bCancelled = false;
	};

	// Handles waiting window messages, and with bTick also updates and redraws Slate, so the
	// progress dialog stays alive while a command blocks the game thread. Does nothing when Slate
	// is not running, as in a commandlet.
	void PumpSlate(bool bTick)
	{
		if (!FSlateApplication::IsInitialized())
		{
			return;
		}
		FSlateApplication::Get().PumpMessages();
		if (bTick)
		{
			FSlateApplication::Get().Tick();
		}
	}

	TArray<FZellvaneEntryPtr> CollectEntriesWithoutThumbnail()
	{
		TArray<FZellvaneEntryPtr> Candidates;
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			// Goes by the recorded path alone and does not look on disk, so an entry whose file
			// was deleted is not picked here; HandleRepairThumbnails covers that case.
			if (Entry.IsValid() && Entry->ThumbnailFile.IsEmpty() && !Entry->PrimaryObjectPath.IsEmpty())
			{
				Candidates.Add(Entry);
			}
		}
		return Candidates;
	}

	void FillOneEntry(FZellvaneEntry& Entry, int32 Position, int32 Count, FFillCounts& Counts)
	{
		const double Start = FPlatformTime::Seconds();
		const bool bOk = FZellvaneManager::Get().RegenerateThumbnail(Entry);
		const double Seconds = FPlatformTime::Seconds() - Start;
		if (bOk && !Entry.ThumbnailFile.IsEmpty())
		{
			++Counts.Filled;
			UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.FillMissingThumbnails: [%d/%d] \"%s\" -> ok in %.1f s"), Position, Count, *Entry.DisplayName, Seconds);
			return;
		}
		++Counts.Missing;
		UE_LOG(LogOxtarra, Warning, TEXT("Oxtarra.FillMissingThumbnails: [%d/%d] \"%s\" -> still missing in %.1f s (asset not loaded yet - it is retried in the background)"),
			Position, Count, *Entry.DisplayName, Seconds);
	}

	// The three notices are independent: a cancelled run that filled 4 and missed 1 shows all
	// three.
	void NotifyFillResult(const FFillCounts& Counts)
	{
		if (Counts.Filled > 0)
		{
			ZellvaneNotify::Success(FText::Format(LOCTEXT("FillThumbDoneFmt", "已补齐 {0} 条缺失的缩略图"), FText::AsNumber(Counts.Filled)), 20.0f);
		}
		if (Counts.Missing > 0)
		{
			ZellvaneNotify::Warning(FText::Format(LOCTEXT("FillThumbStillMissingFmt", "还有 {0} 条没有缩略图 —— 详见 Output Log（过滤 LogOxtarra）"),
				FText::AsNumber(Counts.Missing)), 20.0f);
		}
		if (Counts.bCancelled)
		{
			ZellvaneNotify::Warning(LOCTEXT("FillThumbCancelled", "补齐缩略图已取消（已完成的条目保持不变）"), 20.0f);
		}
	}

	// The stored picture already passes: read, a real picture (not the placeholder, not a blank backdrop, whatever its
	// size), and with a real alpha cut-out.
	bool IsStoredThumbnailGood(const FZellvaneEntry& Entry, const FString& Root)
	{
		TArray<uint8> Png;
		const FString File = FPaths::Combine(Root, ZellvaneThumbnails::EntryThumbnailRelativePath(Root, Entry));
		bool bTransparent = false;
		// The order matters: the bytes must be loaded before they are judged, and bTransparent is
		// read only after JudgeEntryThumbnail had the chance to set it.
		return ZellvaneThumbnails::LoadPngFileBytes(File, Png)
			&& ZellvaneThumbnails::JudgeEntryThumbnail(Entry, Png, &bTransparent) == ZellvaneThumbnails::EStoredPicture::Real && bTransparent;
	}

	void RecordRegeneratedEntry(FZellvaneEntry& Entry)
	{
		const FString Relative = ZellvaneThumbnails::EntryThumbnailRelativePath(FZellvaneManager::Get().GetLibraryRoot(), Entry);
		// Both paths are dropped from the cache: the old one because the entry stops using it, the
		// new one because its file may have been rewritten under the same name. The first call
		// must come before ThumbnailFile is overwritten.
		FZellvaneThumbnailCache::Get().Invalidate(Entry.ThumbnailFile);
		FZellvaneThumbnailCache::Get().Invalidate(Relative);
		Entry.ThumbnailFile = Relative;
		// A redone picture is a real one; a flag left set would keep the type icon up and the entry queued.
		Entry.bThumbnailIsPlaceholder = false;
		FZellvaneManager::Get().SaveEntryMetadata(Entry);
	}

	// Whether the entry's recorded thumbnail file is on disk; a value that may not be joined to the root is not.
	bool RecordedThumbnailExists(const FZellvaneEntry& Entry, const FString& Root)
	{
		const FString File = ZellvanePaths::ResolveEntryThumbnailFile(Root, Entry);
		return !File.IsEmpty() && FPaths::FileExists(File);
	}

	bool AdoptEntryThumbnailPng(FZellvaneEntry& Entry, const FString& Root)
	{
		const FString Local = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(Entry), TEXT("thumbnail.png"));
		if (!FPaths::FileExists(Local))
		{
			return false;
		}
		FString Relative = FPaths::ConvertRelativePathToFull(Local);
		// MakePathRelativeTo strips everything after the last slash of the base, so the root needs
		// its trailing slash. With root D:/Lib, D:/Lib/Chair/thumbnail.png becomes
		// Chair/thumbnail.png; without the slash it would be Lib/Chair/thumbnail.png.
		FPaths::MakePathRelativeTo(Relative, *(FPaths::ConvertRelativePathToFull(Root) / TEXT("")));
		FZellvaneThumbnailCache::Get().Invalidate(Entry.ThumbnailFile);
		Entry.ThumbnailFile = Relative;
		FZellvaneManager::Get().SaveEntryMetadata(Entry);
		return true;
	}
}

namespace ZellvaneCommands
{
	void HandleFillMissingThumbnails(const TArray<FString>& Args)
	{
		const int32 Max = ParseMaxCountArgument(Args, 0);
		const TArray<FZellvaneEntryPtr> Candidates = CollectEntriesWithoutThumbnail();
		if (Candidates.IsEmpty())
		{
			UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.FillMissingThumbnails: every entry already has a thumbnail"));
			ZellvaneNotify::Info(LOCTEXT("FillThumbNone", "库里所有条目都已有缩略图"), 10.0f);
			return;
		}
		const int32 Count = FMath::Min(Candidates.Num(), Max);
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.FillMissingThumbnails: %d entr(ies) have no thumbnail, processing %d"), Candidates.Num(), Count);
		FScopedSlowTask Task((float)Count, FText::Format(LOCTEXT("FillThumbTaskFmt", "正在补齐 {0} 条缺失的缩略图 —— 每条都要先加载资产，可能要等一会儿"), FText::AsNumber(Count)));
		Task.MakeDialog(true, false);
		PumpSlate(false);
		FFillCounts Counts;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// Asked between entries only, so a render under way is finished and the entries done
			// so far keep their pictures.
			if (Task.ShouldCancel())
			{
				Counts.bCancelled = true;
				break;
			}
			FZellvaneEntry& Entry = *Candidates[Index];
			Task.EnterProgressFrame(1.0f, FText::Format(LOCTEXT("FillThumbStepFmt", "{0} / {1}：{2}"), FText::AsNumber(Index + 1), FText::AsNumber(Count),
				FText::FromString(Entry.DisplayName)));
			// Redraws the dialog with the new text and takes in a click on Cancel before the next
			// entry blocks the thread.
			PumpSlate(true);
			FillOneEntry(Entry, Index + 1, Count, Counts);
		}
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra.FillMissingThumbnails: %d filled in, %d still missing, cancelled=%d"), Counts.Filled, Counts.Missing,
			Counts.bCancelled ? 1 : 0);
		NotifyFillResult(Counts);
	}

	void HandleRegenerateThumbnails(const TArray<FString>& Args)
	{
		const FString Root = FZellvaneManager::Get().GetLibraryRoot();
		const bool bForce = Args.ContainsByPredicate([](const FString& Word) { return Word.Equals(TEXT("force"), ESearchCase::IgnoreCase); });
		const TSharedRef<FRegenerateThumbnailsState> State = MakeShared<FRegenerateThumbnailsState>();
		State->StartSeconds = FPlatformTime::Seconds();
		const TSharedRef<TArray<FZellvaneEntryPtr>> WorkList = MakeShared<TArray<FZellvaneEntryPtr>>();
		for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
		{
			if (!Entry.IsValid() || Entry->PrimaryObjectPath.IsEmpty())
			{
				++State->Skipped;
				continue;
			}
			// Total takes in pictures that are already good but not skipped entries. Of 12 entries
			// with 2 skipped and 4 good, Total is 10 and 6 are queued.
			++State->Total;
			if (!bForce && IsStoredThumbnailGood(*Entry, Root))
			{
				++State->AlreadyGood;
				continue;
			}
			WorkList->Add(Entry);
		}
		UE_LOG(LogOxtarra, Log, TEXT("Oxtarra.RegenerateThumbnails: %d entr(ies) to redo (%d already transparent, %d skipped) - running in the background, one at a time"),
			WorkList->Num(), State->AlreadyGood, State->Skipped);
		if (WorkList->IsEmpty())
		{
			ZellvaneNotify::Info(LOCTEXT("ThumbsRegenerateNothing", "所有缩略图都已经是透明背景的了。"), 5.0f);
			return;
		}
		// The shared references keep the state and the queue alive until the ticker ends, and the
		// root is copied, so the repair calls all use the one read here.
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([State, WorkList, Root](float DeltaTime) {
			return TickRegenerateThumbnails(DeltaTime, State, WorkList, Root);
		}), 0.05f);
	}

	bool TickRegenerateThumbnails(float DeltaTime, TSharedRef<FRegenerateThumbnailsState> State, TSharedRef<TArray<FZellvaneEntryPtr>> WorkList, FString LibraryRoot)
	{
		FRegenerateThumbnailsState& Run = *State;
		// A retry or wait sets this time, which holds up the whole queue and not just the entry
		// that asked for it.
		if (FPlatformTime::Seconds() < Run.NextRunSeconds)
		{
			return true;
		}
		// Entries to be tried again go back into the queue, so it is empty only once each one has
		// succeeded, failed or been skipped.
		if (WorkList->IsEmpty())
		{
			UE_LOG(LogOxtarra, Log, TEXT("Oxtarra.RegenerateThumbnails: done in %.1f s - transparent=%d, stored-fallback=%d, already-good=%d, skipped=%d, failed=%d (total=%d)"),
				FPlatformTime::Seconds() - Run.StartSeconds, Run.Transparent, Run.StoredFallback, Run.AlreadyGood, Run.Skipped, Run.Failed, Run.Total);
			ZellvaneNotify::Info(FText::Format(LOCTEXT("ThumbsRegeneratedFmt135", "已重新生成 {0} 个缩略图（透明背景 {1} 个）"), FText::AsNumber(Run.Transparent + Run.StoredFallback),
				FText::AsNumber(Run.Transparent)), 5.0f);
			return false;
		}
		const int32 Position = Run.Total - WorkList->Num();
		const FZellvaneEntryPtr Entry = (*WorkList)[0];
		WorkList->RemoveAt(0);
		if (!Entry.IsValid())
		{
			++Run.Skipped;
			return true;
		}
		const int32 Retries = Run.RetryCounts.FindRef(Entry->Id);
		const double Start = FPlatformTime::Seconds();
		int32 Kind = -1;
		FString Tag;
		const bool bOk = OxtarraThumbRepair::TryRepairEntry(Entry, LibraryRoot, Kind, Tag, Retries);
		const double Milliseconds = (FPlatformTime::Seconds() - Start) * 1000.0;
		if (bOk)
		{
			RecordRegeneratedEntry(*Entry);
			// Kind 0 counts as transparent, any other kind as a stored fallback; the two add up in
			// the closing notice.
			++(Kind == 0 ? Run.Transparent : Run.StoredFallback);
			UE_LOG(LogOxtarra, Log, TEXT("[thumb-repair] %d/%d \"%s\" -> %s (%.0f ms)"), Position, Run.Total, *Entry->DisplayName, *Tag, Milliseconds);
		}
		else if (Tag.Equals(TEXT("retry"), ESearchCase::IgnoreCase))
		{
			Run.RetryCounts.Add(Entry->Id, Retries + 1);
			Run.NextRunSeconds = FPlatformTime::Seconds() + 2.0;
			WorkList->Add(Entry);
			UE_LOG(LogOxtarra, Display, TEXT("[thumb-repair] \"%s\" -> retry %d/%d in 2 s (asset render data still building)"), *Entry->DisplayName, Retries + 1, MaxRenderRetries);
			return true;
		}
		else if (Tag.Equals(TEXT("wait"), ESearchCase::IgnoreCase))
		{
			// Unlike a retry, a wait leaves the entry's retry count alone; the entry goes to the
			// back of the queue and the next attempt comes no earlier than 1.5 seconds from now.
			WorkList->Add(Entry);
			Run.NextRunSeconds = FPlatformTime::Seconds() + 1.5;
			return true;
		}
		else
		{
			++Run.Failed;
			UE_LOG(LogOxtarra, Warning, TEXT("[thumb-repair] %d/%d \"%s\" -> no source (asset not in this project and no embedded thumbnail), %.0f ms"), Position, Run.Total,
				*Entry->DisplayName, Milliseconds);
		}
		if (Milliseconds > HeavyAssetMilliseconds)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[thumb-repair] \"%s\" took %.0f ms (heavy asset) - the pass continues between ticks"), *Entry->DisplayName, Milliseconds);
		}
		return true;
	}

	void HandleRepairThumbnails(const TArray<FString>& Args)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		Manager.RefreshLibrary();
		// The rescan's list is walked on a copy: every save below announces a change that may refresh it again.
		const TArray<FZellvaneEntryPtr> List = Manager.GetEntries();
		const FString Root = Manager.GetLibraryRoot();
		int32 Adopted = 0, Rendered = 0, Skipped = 0;
		for (const FZellvaneEntryPtr& Entry : List)
		{
			if (!Entry.IsValid() || RecordedThumbnailExists(*Entry, Root))
			{
				continue;
			}
			// Tried first, as a picture lying in the entry's folder costs no rendering. Only when
			// there is none is the asset rendered.
			if (AdoptEntryThumbnailPng(*Entry, Root))
			{
				++Adopted;
			}
			else
			{
				++(Manager.RegenerateThumbnail(*Entry) ? Rendered : Skipped);
			}
		}
		// The total covers the whole list, including entries whose file was found and left alone,
		// so the other three figures need not add up to it.
		UE_LOG(LogOxtarra, Display, TEXT("RepairThumbnails: total=%d adopted=%d rendered=%d skipped=%d"), List.Num(), Adopted, Rendered, Skipped);
		if (Skipped > 0)
		{
			ZellvaneNotify::Info(FText::FromString(FString::Printf(TEXT("缩略图补全: %d 已补, %d 需先导入才能渲染"), Adopted + Rendered, Skipped)), 5.0f);
		}
	}
}

#undef LOCTEXT_NAMESPACE
