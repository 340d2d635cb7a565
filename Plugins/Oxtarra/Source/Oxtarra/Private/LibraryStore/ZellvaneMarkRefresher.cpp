#include "ZellvaneMarkRefresher.h"

#include "ZellvaneLockMessages.h"
#include "ZellvaneLog.h"
#include "ZellvaneProcessMark.h"

#include "Async/Async.h"
#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"

#include <atomic>

namespace
{
	void WarnNotKeptFresh(const FString& File)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] could not keep %s fresh: after %d minutes without it an editor on another machine takes it for left behind"),
			*File, ZellvaneLockMessages::WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
	}

	enum class ERewrite
	{
		Done,
		// The file is gone or holds something else.
		NotOurs,
		// It could not be read or written this time.
		Failed
	};

	// Writes NewBytes over File in place when it holds Expected, looked at through the handle that writes (so a file
	// put in its place meanwhile is never written) and again afterwards. A file that vanished between the first look
	// and the opening is made by the opening, empty: that one goes again at once.
	ERewrite RewriteInPlace(const FString& File, const TArray<uint8>& Expected, const TArray<uint8>& NewBytes)
	{
		TArray<uint8> Seen;
		if (!FFileHelper::LoadFileToArray(Seen, *File, FILEREAD_Silent))
		{
			return FPaths::FileExists(File) ? ERewrite::Failed : ERewrite::NotOurs;
		}
		if (Seen != Expected)
		{
			return ERewrite::NotOurs;
		}
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		TUniquePtr<IFileHandle> Handle(PlatformFile.OpenWrite(*File, true, true));
		if (!Handle)
		{
			return ERewrite::Failed;
		}
		const int64 Size = Handle->Size();
		if (Size == 0)
		{
			Handle.Reset();
			if (IFileManager::Get().FileSize(*File) == 0)
			{
				IFileManager::Get().Delete(*File, false, true, true);
			}
			return ERewrite::NotOurs;
		}
		Seen.SetNumUninitialized((int32)FMath::Min<int64>(Size, 64 * 1024));
		if (Size != Expected.Num() || !Handle->Seek(0) || !Handle->Read(Seen.GetData(), Seen.Num()))
		{
			return Size != Expected.Num() ? ERewrite::NotOurs : ERewrite::Failed;
		}
		if (Seen != Expected)
		{
			return ERewrite::NotOurs;
		}
		if (!Handle->Seek(0) || !Handle->Write(NewBytes.GetData(), NewBytes.Num()) || (NewBytes.Num() < Size && !Handle->Truncate(NewBytes.Num()))
			|| !Handle->Flush())
		{
			return ERewrite::Failed;
		}
		Handle.Reset();
		if (!FFileHelper::LoadFileToArray(Seen, *File, FILEREAD_Silent))
		{
			return FPaths::FileExists(File) ? ERewrite::Failed : ERewrite::NotOurs;
		}
		return Seen == NewBytes ? ERewrite::Done : ERewrite::NotOurs;
	}

	TArray<uint8> Utf8BytesOf(const FString& Text)
	{
		const FTCHARToUTF8 Utf8(*Text);
		return TArray<uint8>((const uint8*)Utf8.Get(), Utf8.Length());
	}

	// The files this process keeps fresh, with the bytes each holds, and the thread that rewrites them while there
	// are any. Hold, Release, Rewrite and Check come from the game thread; the thread takes the same guard only to
	// pick the files that are due and to note how their rewrites went: the file work itself runs outside it.
	class FLockMarkRefresh
	{
	public:
		static FLockMarkRefresh& Get()
		{
			static FLockMarkRefresh Instance;
			return Instance;
		}

		~FLockMarkRefresh() { StopThread(); }

		void Hold(const FString& File)
		{
			FHeldMark Mark;
			if (!FFileHelper::LoadFileToArray(Mark.Bytes, *File, FILEREAD_Silent) || Mark.Bytes.Num() == 0)
			{
				WarnNotKeptFresh(File);
				return;
			}
			Mark.LastGoodSeconds = FPlatformTime::Seconds();
			Mark.LastTriedSeconds = Mark.LastGoodSeconds;
			{
				FScopeLock Lock(&Guard);
				Mark.Generation = ++LastGeneration;
				Held.Add(File, MoveTemp(Mark));
			}
			if (!Thread.IsValid())
			{
				bStop = false;
				Thread = Async(EAsyncExecution::Thread, [this]() { Run(); });
			}
		}

		// Never waits for a rewrite under way: that one notes nothing once the file is no longer held. The thread
		// stays, idle, for the next Hold: stopping it would wait for it.
		void Release(const FString& File)
		{
			FScopeLock Lock(&Guard);
			Held.Remove(File);
		}

		bool Rewrite(const FString& File, const FString& NewText)
		{
			TArray<uint8> Expected;
			uint64 Generation = 0;
			{
				FScopeLock Lock(&Guard);
				const FHeldMark* Mark = Held.Find(File);
				if (!Mark || Mark->bTakenAway)
				{
					return false;
				}
				Expected = Mark->Bytes;
				Generation = Mark->Generation;
			}
			const TArray<uint8> NewBytes = Utf8BytesOf(NewText);
			ERewrite Outcome = ERewrite::Failed;
			{
				// Not beside a refresh of the same file, which would write the earlier text back.
				FScopeLock Writing(&FileWork);
				Outcome = RewriteInPlace(File, Expected, NewBytes);
			}
			FScopeLock Lock(&Guard);
			FHeldMark* Mark = Held.Find(File);
			if (!Mark || Mark->Generation != Generation)
			{
				return false;
			}
			// The refreshes write the new text from now on.
			Mark->Generation = ++LastGeneration;
			if (Outcome == ERewrite::Done)
			{
				Mark->Bytes = NewBytes;
				Mark->LastGoodSeconds = FPlatformTime::Seconds();
				return true;
			}
			Mark->bTakenAway = Outcome == ERewrite::NotOurs;
			return false;
		}

		FZellvaneMarkRefresher::EHeldState Check(const FString& File, double* OutSecondsSinceRewritten)
		{
			TArray<uint8> Expected;
			double LastGood = 0.0;
			uint64 Generation = 0;
			{
				FScopeLock Lock(&Guard);
				const FHeldMark* Mark = Held.Find(File);
				if (!Mark)
				{
					return FZellvaneMarkRefresher::EHeldState::NotHeld;
				}
				if (Mark->bTakenAway)
				{
					return FZellvaneMarkRefresher::EHeldState::TakenAway;
				}
				Expected = Mark->Bytes;
				LastGood = Mark->LastGoodSeconds;
				Generation = Mark->Generation;
			}
			const double Since = FPlatformTime::Seconds() - LastGood;
			if (OutSecondsSinceRewritten)
			{
				*OutSecondsSinceRewritten = Since;
			}
			TArray<uint8> Seen;
			const bool bRead = FFileHelper::LoadFileToArray(Seen, *File, FILEREAD_Silent);
			if ((bRead && Seen != Expected) || (!bRead && !FPaths::FileExists(File)))
			{
				FScopeLock Lock(&Guard);
				FHeldMark* Mark = Held.Find(File);
				if (Mark && Mark->Generation == Generation)
				{
					Mark->bTakenAway = true;
					return FZellvaneMarkRefresher::EHeldState::TakenAway;
				}
				// Rewritten with a new text meanwhile: look again.
				return Mark ? Check(File, OutSecondsSinceRewritten) : FZellvaneMarkRefresher::EHeldState::NotHeld;
			}
			return Since > FZellvaneMarkRefresher::UnsafeAfterSeconds ? FZellvaneMarkRefresher::EHeldState::NotKeptFresh
																	  : FZellvaneMarkRefresher::EHeldState::Kept;
		}

	private:
		struct FHeldMark
		{
			TArray<uint8> Bytes;
			// The engine's clock at the last rewrite that reached the file, and at the last one tried.
			double LastGoodSeconds = 0.0;
			double LastTriedSeconds = 0.0;
			// Another process broke the file: it is not written again.
			bool bTakenAway = false;
			// Tells this holding, and this text of it, from an earlier one of the same file.
			uint64 Generation = 0;
		};

		struct FDue
		{
			FString File;
			TArray<uint8> Bytes;
			uint64 Generation = 0;
		};

		// Wakes twice a second of real time and refreshes by the engine's clock, so that a test's clock drives it.
		void Run()
		{
			while (!bStop)
			{
				Wake->Wait(500);
				if (!bStop)
				{
					RefreshDue(FPlatformTime::Seconds());
				}
			}
		}

		void RefreshDue(double Now)
		{
			TArray<FDue> Due;
			{
				FScopeLock Lock(&Guard);
				for (TPair<FString, FHeldMark>& Pair : Held)
				{
					FHeldMark& Mark = Pair.Value;
					if (!Mark.bTakenAway && Now - Mark.LastTriedSeconds >= FZellvaneMarkRefresher::RefreshSeconds)
					{
						Mark.LastTriedSeconds = Now;
						Due.Add(FDue{Pair.Key, Mark.Bytes, Mark.Generation});
					}
				}
			}
			for (const FDue& Each : Due)
			{
				ERewrite Outcome = ERewrite::Failed;
				{
					// The same bytes over themselves: a rewrite cut short leaves the file as it was.
					FScopeLock Writing(&FileWork);
					Outcome = RewriteInPlace(Each.File, Each.Bytes, Each.Bytes);
				}
				FScopeLock Lock(&Guard);
				FHeldMark* Mark = Held.Find(Each.File);
				if (!Mark || Mark->Generation != Each.Generation)
				{
					continue;
				}
				if (Outcome == ERewrite::Done)
				{
					Mark->LastGoodSeconds = Now;
					continue;
				}
				if (Outcome == ERewrite::NotOurs)
				{
					Mark->bTakenAway = true;
					UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s is no longer this editor's (another editor broke it); it is not written again"), *Each.File);
					continue;
				}
				WarnNotKeptFresh(Each.File);
			}
		}

		void StopThread()
		{
			if (!Thread.IsValid())
			{
				return;
			}
			bStop = true;
			Wake->Trigger();
			Thread.Wait();
			Thread = TFuture<void>();
		}

		FCriticalSection Guard;
		// Taken by each rewrite, which touches the file: never by Hold, Release or Check.
		FCriticalSection FileWork;
		TMap<FString, FHeldMark> Held;
		uint64 LastGeneration = 0;
		FEventRef Wake;
		std::atomic<bool> bStop{false};
		TFuture<void> Thread;
	};
}

void FZellvaneMarkRefresher::Hold(const FString& MarkFile)
{
	FLockMarkRefresh::Get().Hold(MarkFile);
}

void FZellvaneMarkRefresher::Release(const FString& MarkFile)
{
	FLockMarkRefresh::Get().Release(MarkFile);
}

bool FZellvaneMarkRefresher::Rewrite(const FString& MarkFile, const FString& NewText)
{
	return FLockMarkRefresh::Get().Rewrite(MarkFile, NewText);
}

FZellvaneMarkRefresher::EHeldState FZellvaneMarkRefresher::Check(const FString& MarkFile, double* OutSecondsSinceRewritten)
{
	return FLockMarkRefresh::Get().Check(MarkFile, OutSecondsSinceRewritten);
}

bool FZellvaneMarkRefresher::SecondsSinceWritten(const FString& File, double& OutSeconds)
{
	return FZellvaneProcessMark::QuietSeconds(File, FPaths::GetPath(File), OutSeconds);
}
