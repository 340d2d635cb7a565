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
	const FZellvaneMarkRefresher::EHeldState State = FZellvaneMarkRefresher::Check(MarkFile, &Since);
	if (State == FZellvaneMarkRefresher::EHeldState::Kept || State == FZellvaneMarkRefresher::EHeldState::NotHeld)
	{
		FScopeLock Lock(&Guard);
		bSeen = Stat.bIsValid;
		SeenSize = Stat.FileSize;
		SeenTime = Stat.ModificationTime;
		ReadAtSeconds = Now;
		SinceRewrittenAtRead = Since;
		return true;
	}
	Lose(State, Since);
	return false;
}

void FZellvaneWorkMarkWatch::Lose(FZellvaneMarkRefresher::EHeldState State, double SecondsSinceRewritten)
{
	FScopeLock Lock(&Guard);
	if (Why.IsEmpty())
	{
		if (State == FZellvaneMarkRefresher::EHeldState::TakenAway)
		{
			Why = FString::Printf(TEXT("the mark of this editor's saves (%s) is no longer this editor's: another editor took it for left behind and broke it ")
								  TEXT("(this machine may have been asleep, or this editor held up, for more than %d minutes)"),
				*MarkFile, (int32)(FZellvaneMarkRefresher::AbandonedAfterSeconds / 60.0));
		}
		else
		{
			Why = FString::Printf(TEXT("this editor could not keep the mark of this editor's saves (%s) fresh for %d minutes, so an editor on another ")
								  TEXT("machine may take it for left behind"),
				*MarkFile, (int32)(FMath::Max(SecondsSinceRewritten, FZellvaneMarkRefresher::UnsafeAfterSeconds) / 60.0));
		}
	}
	bLost = true;
}

FString FZellvaneWorkMarkWatch::GetWhy() const
{
	FScopeLock Lock(&Guard);
	return Why;
}
