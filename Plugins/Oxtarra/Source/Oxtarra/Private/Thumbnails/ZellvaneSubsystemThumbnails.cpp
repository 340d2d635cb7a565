#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

#include "Misc/Paths.h"

FString FZellvaneManager::GetEntryThumbnailAbsolutePath(const FZellvaneEntry& Entry) const
{
	if (!Entry.ThumbnailFile.IsEmpty())
	{
		return ZellvanePaths::ResolveEntryThumbnailFile(GetLibraryRoot(), Entry);
	}
	const FString Local = FPaths::Combine(GetEntryFolder(Entry), TEXT("thumbnail.png"));
	return FPaths::FileExists(Local) ? Local : FString();
}

void FZellvaneManager::StartThumbnailQueueTicker()
{
	if (bThumbnailQueueTickerActive)
	{
		return;
	}
	bThumbnailQueueTickerActive = true;
	UE_LOG(LogOxtarra, Display, TEXT("thumbnail generation queued (%d entr(ies))"), ThumbnailQueue.Num());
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
	const TWeakPtr<FZellvaneEntry, ESPMode::ThreadSafe> Weak = Entry;
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float) {
		const FZellvaneEntryPtr Held = Weak.Pin();
		if (!Held.IsValid())
		{
			return false;
		}
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Held->Id);
		if (Listed.IsValid())
		{
			Manager.ThumbnailQueue.Add(Listed);
			Manager.StartThumbnailQueueTicker();
			UE_LOG(LogOxtarra, Display, TEXT("[thumb] deferred import thumbnail queued for background generation: \"%s\""), *Listed->DisplayName);
		}
		return false;
	}), FMath::Max(DelaySeconds, 0.0f));
}

// The queue fills, but nothing renders from it yet: the step keeps the queue as it is and stops ticking,
// so that the next addition starts it again.
bool FZellvaneManager::ProcessThumbnailQueue()
{
	bThumbnailQueueTickerActive = false;
	return false;
}
