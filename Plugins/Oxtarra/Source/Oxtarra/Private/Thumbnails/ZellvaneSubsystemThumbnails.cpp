/*
 * Renders queued thumbnails in the background, one entry per run. Queueing an entry starts a
 * single ticker, whose ProcessThumbnailQueue passes the gates, picks an entry and renders it. When
 * the render gives no image, a fallback picture is written if the entry has none, and the retry
 * rule decides whether the entry is queued again. The ticker flag, the priority ids and the
 * session's sets tie these steps together. FinishThumbnailWorkNow does the same work in a loop,
 * without the gates.
 */
#include "ZellvaneSubsystem.h"

#include "ExternalProjectBrowser.h"
#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Widgets/Docking/SDockTab.h"

namespace
{
	// A render that failed this quickly is worth one more try; a slower one is not tried again this session.
	constexpr double QuickFailureMilliseconds = 1500.0;

	// What the queue remembers for the whole editor session.
	struct FThumbnailQueueSession
	{
		// Time of the last run that passed the gates; 0 until the first one, which therefore need
		// not wait for the spacing.
		double LastThumbnailRunSeconds = 0.0;
		// Ids whose render failed slowly; PickQueuedThumbnailEntry drops them whenever they are
		// queued again.
		TSet<FString> SkippedThumbnailIds;
		// Ids that have used up their one extra try after a quick failure.
		TSet<FString> FailedOnceThumbnailIds;
	};

	FThumbnailQueueSession& QueueSession()
	{
		static FThumbnailQueueSession Session;
		return Session;
	}

	// The name depends on the id alone, so each new render of an entry overwrites the same file:
	// id "a1" gives "Thumbnails/a1.png".
	FString QueueRelativeThumbnailPath(const FZellvaneEntry& Entry)
	{
		return FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
	}
}

FString FZellvaneManager::GetEntryThumbnailAbsolutePath(const FZellvaneEntry& Entry) const
{
	// A ThumbnailFile that may not be joined to the root names no file at all: not even the entry folder's own
	// thumbnail.png stands in for it, so that nothing is read, drawn or deleted through it (the scan adopts that
	// picture and rewrites the value).
	if (!Entry.ThumbnailFile.IsEmpty())
	{
		return ZellvanePaths::ResolveEntryThumbnailFile(GetLibraryRoot(), Entry);
	}
	const FString Local = FPaths::Combine(GetEntryFolder(Entry), TEXT("thumbnail.png"));
	return FPaths::FileExists(Local) ? Local : FString();
}

void FZellvaneManager::StartThumbnailQueueTicker()
{
	// One ticker serves the whole queue. Entries added while it runs are picked up by it, and
	// ProcessThumbnailQueue clears the flag when it ends.
	if (bThumbnailQueueTickerActive)
	{
		return;
	}
	bThumbnailQueueTickerActive = true;
	UE_LOG(LogOxtarra, Display, TEXT("thumbnail generation queued (%d entr(ies))"), ThumbnailQueue.Num());
	// The short interval only sets how often the gates are asked; the spacing between renders
	// comes from PassThumbnailQueueGates.
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([](float) { return FZellvaneManager::Get().ProcessThumbnailQueue(); }), 0.05f);
}

void FZellvaneManager::QueueThumbnailGeneration(const FZellvaneEntryPtr& Entry, bool bPriority)
{
	if (!Entry.IsValid())
	{
		return;
	}
	ThumbnailQueue.Add(Entry);
	if (bPriority)
	{
		// While any priority id is left, the gates use shorter waits and let the queue run behind
		// another tab.
		PriorityIds.Add(Entry->Id);
	}
	StartThumbnailQueueTicker();
}

void FZellvaneManager::QueueThumbnailGenerationDeferred(const FZellvaneEntryPtr& Entry, float DelaySeconds)
{
	if (!Entry.IsValid())
	{
		return;
	}
	// A weak pointer, so that the delay does not keep alive an entry that is dropped meanwhile.
	const TWeakPtr<FZellvaneEntry, ESPMode::ThreadSafe> Weak = Entry;
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float) {
		const FZellvaneEntryPtr Held = Weak.Pin();
		if (!Held.IsValid())
		{
			return false;
		}
		FZellvaneManager& Manager = FZellvaneManager::Get();
		// Looked up again by id: the entry may have left the library during the delay, or another
		// object may now stand for it, and the listed one is what gets queued.
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Held->Id);
		if (Listed.IsValid())
		{
			Manager.ThumbnailQueue.Add(Listed);
			Manager.StartThumbnailQueueTicker();
			UE_LOG(LogOxtarra, Display, TEXT("[thumb] deferred import thumbnail queued for background generation: \"%s\""), *Listed->DisplayName);
		}
		// False removes the ticker, so the delayed call runs once.
		return false;
	}), FMath::Max(DelaySeconds, 0.0f));
}

// Looks on disk, so a recorded name whose file is gone counts as no thumbnail.
bool FZellvaneManager::HasThumbnailFile(const FZellvaneEntry& Entry) const
{
	const FString File = ZellvanePaths::ResolveEntryThumbnailFile(GetLibraryRoot(), Entry);
	return !File.IsEmpty() && FPaths::FileExists(File);
}

// Decides whether a render may start now: browser tab in front, no drag under way, user idle, last
// run long enough ago. Forcing lifts all but the drag test.
bool FZellvaneManager::PassThumbnailQueueGates(bool& bOutForeground)
{
	bOutForeground = true;
	const bool bSlate = FSlateApplication::IsInitialized();
	const bool bPriority = PriorityIds.Num() > 0;
	if (!bForceThumbnailProcessing && bSlate)
	{
		const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(FName(TEXT("ZellvaneBrowserNext"))));
		// A browser tab that is not open counts as foreground, so the queue also runs while the
		// browser is closed.
		bOutForeground = !Tab.IsValid() || Tab->IsForeground();
		if (!bOutForeground && !bPriority)
		{
			return false;
		}
	}
	if (bSlate && FSlateApplication::Get().IsDragDropping())
	{
		return false;
	}
	const double Now = FPlatformTime::Seconds();
	const double LastInteraction = bSlate ? FSlateApplication::Get().GetLastUserInteractionTime() : 0.0;
	// Ordinary work waits for 2 idle seconds and priority work for 0.3. One second after the last
	// input, only a queue with a priority id goes on.
	if (!bForceThumbnailProcessing && LastInteraction > 0.0 && Now - LastInteraction < (bPriority ? 0.3 : 2.0))
	{
		return false;
	}
	double& LastRun = QueueSession().LastThumbnailRunSeconds;
	if (!bForceThumbnailProcessing && LastRun > 0.0 && Now - LastRun < (bPriority ? 0.2 : 0.5))
	{
		return false;
	}
	// Stamped only once every gate is passed; a refused attempt must not push the next run back.
	LastRun = Now;
	return true;
}

// Takes entries out until one is worth rendering, and returns null once the queue is empty.
// Skipped ids and entries with a deleted folder are dropped on the way.
FZellvaneEntryPtr FZellvaneManager::PickQueuedThumbnailEntry(bool bForeground)
{
	while (ThumbnailQueue.Num() > 0)
	{
		int32 Index = 0;
		if (!bForeground)
		{
			// Behind another tab only priority entries are wanted now; the others wait their turn.
			const int32 Priority = ThumbnailQueue.IndexOfByPredicate([this](const FZellvaneEntryPtr& Item) { return Item.IsValid() && PriorityIds.Contains(Item->Id); });
			Index = Priority == INDEX_NONE ? 0 : Priority;
		}
		// Copied before RemoveAt, since the queue's operator[] returns a reference into its array.
		const FZellvaneEntryPtr Entry = ThumbnailQueue[Index];
		ThumbnailQueue.RemoveAt(Index);
		if (!Entry.IsValid())
		{
			continue;
		}
		// Removed even if the entry is then dropped, or the id left behind would keep the gates at
		// their shorter waits.
		PriorityIds.Remove(Entry->Id);
		if (!QueueSession().SkippedThumbnailIds.Contains(Entry->Id) && !IsEntryFolderDeleted(GetEntryFolder(*Entry)))
		{
			return Entry;
		}
	}
	return nullptr;
}

// The ticker callback: true asks for another call, false ends the ticker. Each way out with false
// clears bThumbnailQueueTickerActive first, or no later request could start a new ticker.
bool FZellvaneManager::ProcessThumbnailQueue()
{
	bool bForeground = true;
	if (!PassThumbnailQueueGates(bForeground))
	{
		return true;
	}
	const FZellvaneEntryPtr Entry = PickQueuedThumbnailEntry(bForeground);
	if (!Entry.IsValid())
	{
		// Cleared before the broadcast, so that a listener that queues an entry starts a new
		// ticker instead of relying on this one, which is about to end.
		bThumbnailQueueTickerActive = false;
		UE_LOG(LogOxtarra, Display, TEXT("thumbnail generation queue finished"));
		OnLibraryChanged.Broadcast();
		return false;
	}
	// False means that the entry was deleted during its render; there is nothing new to show, so
	// the broadcast is left out.
	if (!RenderQueuedThumbnail(Entry))
	{
		return true;
	}
	OnLibraryChanged.Broadcast();
	// Looked at after the render, since a quick first failure puts its entry back into the queue.
	if (ThumbnailQueue.Num() > 0)
	{
		return true;
	}
	bThumbnailQueueTickerActive = false;
	OnLibraryChanged.Broadcast();
	return false;
}

namespace
{
	UObject* LoadQueuedThumbnailAsset(const FZellvaneEntry& Entry)
	{
		if (UObject* Object = ZellvaneThumbnails::LoadAssetByObjectPath(Entry.PrimaryObjectPath))
		{
			return Object;
		}
		TArray<FAssetData> Copies;
		if (FZellvaneManager::Get().GetProjectCopyAssets(Entry, Copies) && Copies.Num() > 0)
		{
			// Without an asset at the recorded path, the first copy found in the project stands in
			// for it.
			return Copies[0].GetAsset();
		}
		return nullptr;
	}

	// Decides what follows a render without an image. 1600 ms bars the id for the session; 300 ms
	// queues it once more, and a second quick failure ends the tries. Exactly 1500 ms still counts
	// as quick.
	void ApplyThumbnailRetryRule(const FZellvaneEntryPtr& Entry, double ElapsedMs, FZellvaneEntryQueue& Queue)
	{
		FThumbnailQueueSession& Session = QueueSession();
		if (ElapsedMs > QuickFailureMilliseconds)
		{
			Session.SkippedThumbnailIds.Add(Entry->Id);
			UE_LOG(LogOxtarra, Warning, TEXT("[thumb] \"%s\" took %.0f ms and produced no image -> skipped for the rest of this session (right-click Regenerate thumbnail to retry)"),
				*Entry->DisplayName, ElapsedMs);
		}
		else if (!Session.FailedOnceThumbnailIds.Contains(Entry->Id))
		{
			Session.FailedOnceThumbnailIds.Add(Entry->Id);
			Queue.Add(Entry);
			UE_LOG(LogOxtarra, Log, TEXT("thumbnail for \"%s\" failed once (%.0f ms) - will retry"), *Entry->DisplayName, ElapsedMs);
		}
		else
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb] engine renderer produced no usable image for \"%s\" -> falling back to the type icon"), *Entry->DisplayName);
		}
	}
}

// Renders one entry and records the result. False is returned only for an entry deleted meanwhile;
// a failure still gives true, as it may have written a fallback picture.
bool FZellvaneManager::RenderQueuedThumbnail(const FZellvaneEntryPtr& Entry)
{
	const double Start = FPlatformTime::Seconds();
	UObject* Object = LoadQueuedThumbnailAsset(*Entry);
	TArray<uint8> Png;
	if (Object && ZellvaneThumbnails::RenderAssetThumbnailPng(Object, FZellvaneSettings::Get().ThumbnailSize, Png))
	{
		const FString Relative = QueueRelativeThumbnailPath(*Entry);
		if (!ZellvaneThumbnails::WritePngFile(Png, FPaths::Combine(GetLibraryRoot(), Relative)))
		{
			return true;
		}
		// Asked again after the render, which can take long, and before the save, so that no
		// metadata is saved for an entry deleted meanwhile.
		if (IsEntryFolderDeleted(GetEntryFolder(*Entry)))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[delete-race] thumbnail finished for a deleted entry, dropping: '%s'"), *Entry->DisplayName);
			return false;
		}
		Entry->ThumbnailFile = Relative;
		Entry->bThumbnailIsPlaceholder = false;
		SaveEntryMetadata(*Entry, ERecordWrite::Automatic);
		// The file name is the same as for earlier renders, so without this the cache could go on
		// serving the old picture.
		FZellvaneThumbnailCache::Get().Invalidate(Relative);
		UE_LOG(LogOxtarra, Display, TEXT("[diag] load+render thumbnail: %.1f ms"), (FPlatformTime::Seconds() - Start) * 1000.0);
		UE_LOG(LogOxtarra, Display, TEXT("thumbnail generated for \"%s\" (queue left: %d)"), *Entry->DisplayName, ThumbnailQueue.Num());
		return true;
	}
	// Comes before the retry rule, so that the entry has something to show while it waits for its
	// second try. The time handed to the rule covers loading, rendering and this step.
	WriteQueuedThumbnailFallbacks(Entry);
	ApplyThumbnailRetryRule(Entry, (FPlatformTime::Seconds() - Start) * 1000.0, ThumbnailQueue);
	return true;
}

void FZellvaneManager::WriteQueuedThumbnailFallbacks(const FZellvaneEntryPtr& Entry)
{
	// A picture already on disk is kept: a failed render must not replace it with a fallback.
	if (HasThumbnailFile(*Entry))
	{
		return;
	}
	const FString Relative = QueueRelativeThumbnailPath(*Entry);
	TArray<uint8> Embedded;
	if (OxtarraExternalProjectUI::TryGetEntryEmbeddedThumbnailPng(*Entry, Embedded) && Embedded.Num() > 0
		&& ZellvaneThumbnails::WritePngFile(Embedded, FPaths::Combine(GetLibraryRoot(), Relative)))
	{
		Entry->ThumbnailFile = Relative;
		SaveEntryMetadata(*Entry, ERecordWrite::Automatic);
		FZellvaneThumbnailCache::Get().Invalidate(Relative);
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] \"%s\" -> entry-embedded thumbnail fallback"), *Entry->DisplayName);
		return;
	}
	if (WriteQueuedPlaceholder(Entry))
	{
		PlaceholderThumbnailIds.Add(Entry->Id);
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] wrote a built-in placeholder thumbnail for \"%s\""), *Entry->DisplayName);
	}
}

// Draws a picture from the entry's class alone. The entry changes only after the file is written,
// so a failure leaves its record as it was.
bool FZellvaneManager::WriteQueuedPlaceholder(const FZellvaneEntryPtr& Entry)
{
	const FString Relative = QueueRelativeThumbnailPath(*Entry);
	TArray<uint8> Placeholder;
	if (!ZellvaneThumbnails::MakeFallbackThumbnailPng(Entry->PrimaryClass, FZellvaneSettings::Get().ThumbnailSize, Placeholder)
		|| !ZellvaneThumbnails::WritePngFile(Placeholder, FPaths::Combine(GetLibraryRoot(), Relative)))
	{
		return false;
	}
	Entry->ThumbnailFile = Relative;
	// Keeps the entry marked as lacking a real picture, which the pending check and the repair
	// sweep both go by.
	Entry->bThumbnailIsPlaceholder = true;
	SaveEntryMetadata(*Entry, ERecordWrite::Automatic);
	FZellvaneThumbnailCache::Get().Invalidate(Relative);
	return true;
}

// The queue's gates wait for an idle user and space the renders out; an unattended run's exit has neither a user
// nor later frames. A failed render is queued again at most once, so the loop ends.
void FZellvaneManager::FinishThumbnailWorkNow()
{
	const int32 Queued = ThumbnailQueue.Num();
	const int32 Requested = ThumbnailRefreshList.Num();
	if (Queued > 0 || Requested > 0)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] finishing before the exit: %d queued, %d requested thumbnail(s)"), Queued, Requested);
	}
	// Passing true takes the entries strictly in queue order, as priority no longer matters when
	// all of them are to be done.
	while (const FZellvaneEntryPtr Entry = PickQueuedThumbnailEntry(true))
	{
		RenderQueuedThumbnail(Entry);
	}
	// The list is tested anew each time, so this ends only because the calls take entries off it.
	while (!ThumbnailRefreshList.IsEmpty())
	{
		TickRefreshThumbnails(0.0f);
	}
	// Runs last, so that the repair pass can skip entries that the loops above have just given a
	// good picture.
	OxtarraThumbRepair::RunToEnd();
}

bool FZellvaneManager::IsThumbnailGenerationPending(const FZellvaneEntry& Entry) const
{
	// An entry with a real picture is not reported as pending, even if it is queued to be rendered
	// again.
	if (!Entry.bThumbnailIsPlaceholder || Entry.Id.IsEmpty())
	{
		return false;
	}
	// These queues answer from their id counts, so asking for every tile does not walk them each
	// time.
	if (PriorityIds.Contains(Entry.Id) || ThumbnailQueue.ContainsId(Entry.Id) || ThumbnailWorklist.ContainsId(Entry.Id)
		|| ThumbnailRefreshList.ContainsId(Entry.Id))
	{
		return true;
	}
	return OxtarraThumbRepair::IsEntryPending(Entry.Id);
}

// Takes up to MaxCount entries off the front without rendering them and gives a placeholder to
// those with no file. With 10 queued and a MaxCount of 4, it returns 4 and leaves 6.
int32 FZellvaneManager::PrepareFallbackThumbnailsForPending(int32 MaxCount)
{
	int32 Consumed = 0;
	while (ThumbnailQueue.Num() > 0 && Consumed < MaxCount)
	{
		const FZellvaneEntryPtr Entry = ThumbnailQueue[0];
		ThumbnailQueue.RemoveAt(0);
		// Counts every entry taken off, also those that needed no placeholder, so MaxCount limits
		// the entries looked at and not the files written.
		++Consumed;
		if (Entry.IsValid() && !HasThumbnailFile(*Entry))
		{
			WriteQueuedPlaceholder(Entry);
		}
	}
	return Consumed;
}
