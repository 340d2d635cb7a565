#include "ZellvaneWorkMarkWatch.h"

#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"

TSharedRef<FZellvaneWorkMarkWatch, ESPMode::ThreadSafe> FZellvaneLibraryLock::WatchWorkMark(const FString& LibraryRoot)
{
	return MakeShared<FZellvaneWorkMarkWatch, ESPMode::ThreadSafe>(LibraryRoot);
}

FZellvaneWorkMarkWatch::FZellvaneWorkMarkWatch(const FString& LibraryRoot)
	: Root(LibraryRoot)
{
	FString Message;
	const FZellvaneMarkRefresher::EHeldState State = FZellvaneLibraryLock::CheckWorkMark(LibraryRoot, Message);
	if (State == FZellvaneMarkRefresher::EHeldState::NotHeld || LibraryRoot.IsEmpty())
	{
		return;
	}
	FString Key = FPaths::ConvertRelativePathToFull(LibraryRoot);
	FPaths::NormalizeDirectoryName(Key);
	MarkFile = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Key), FZellvaneProcessMark::Current().ToName());
	bWatching = true;
	if (State != FZellvaneMarkRefresher::EHeldState::Kept)
	{
		Why = Message;
		bLost = true;
	}
}

bool FZellvaneWorkMarkWatch::StillOwn()
{
	if (!bWatching)
	{
		return true;
	}
	if (bLost.load())
	{
		return false;
	}
	// Taken before the read, so that anything written after it shows at the next look.
	const FFileStatData Stat = FPlatformFileManager::Get().GetPlatformFile().GetStatData(*MarkFile);
	const double Now = FPlatformTime::Seconds();
	{
		FScopeLock Lock(&Guard);
		// Nothing wrote the mark since it was read: still what was read, unless the refresher's last rewrite may by now
		// be too long ago, which only a read of its state tells.
		if (bSeen && Stat.bIsValid && Stat.FileSize == SeenSize && Stat.ModificationTime == SeenTime
			&& SinceRewrittenAtRead + (Now - ReadAtSeconds) <= FZellvaneMarkRefresher::UnsafeAfterSeconds)
		{
			return true;
		}
	}
	double Since = 0.0;
	FString Message;
	// CheckWorkMark's rule and words: a mark not held while this save is in flight is as lost as one taken away.
	if (FZellvaneLibraryLock::CheckWorkMarkFile(MarkFile, Message, &Since) == FZellvaneMarkRefresher::EHeldState::Kept)
	{
		FScopeLock Lock(&Guard);
		bSeen = Stat.bIsValid;
		SeenSize = Stat.FileSize;
		SeenTime = Stat.ModificationTime;
		ReadAtSeconds = Now;
		SinceRewrittenAtRead = Since;
		return true;
	}
	Lose(Message);
	return false;
}

void FZellvaneWorkMarkWatch::Lose(const FString& Message)
{
	FScopeLock Lock(&Guard);
	if (Why.IsEmpty())
	{
		Why = Message;
	}
	bLost = true;
}

FString FZellvaneWorkMarkWatch::GetWhy() const
{
	FScopeLock Lock(&Guard);
	return Why;
}
