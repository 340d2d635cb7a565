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
#include "Templates/Function.h"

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

	struct FRewritten
	{
		ERewrite Outcome = ERewrite::Failed;
		// The new bytes began to go into the file: one that failed after that may hold them, the earlier ones, or a
		// part of each.
		bool bWriteBegan = false;
	};

	// What a holder counts as its own in its file: what it wrote last and, while a write of its own is under way, the
	// text that write puts in. After a write of its own that began and failed (a full disk, a network share that
	// dropped it), the file may hold any mix of the two texts, or the start of one: then whatever it holds is the
	// holder's, until a write of the whole text settles it.
	struct FOwnBytes
	{
		TArray<TArray<uint8>> Texts;
		bool bAny = false;

		bool Holds(const TArray<uint8>& Seen) const { return bAny || Texts.Contains(Seen); }
		bool HasSize(int64 Size) const
		{
			return bAny || Texts.ContainsByPredicate([Size](const TArray<uint8>& Text) { return Text.Num() == Size; });
		}
	};

	// Writes NewBytes over File in place when it holds what Own counts as the holder's, looked at through the handle
	// that writes (so a file put in its place meanwhile is never written) and again afterwards. WriteBegins runs just
	// before the bytes start to change. A file that vanished between the first look and the opening is made by the
	// opening, empty: that one goes again at once.
	FRewritten RewriteInPlace(const FString& File, const FOwnBytes& Own, const TArray<uint8>& NewBytes, TFunctionRef<void()> WriteBegins)
	{
		FRewritten Result;
		TArray<uint8> Seen;
		if (!FFileHelper::LoadFileToArray(Seen, *File, FILEREAD_Silent))
		{
			Result.Outcome = FPaths::FileExists(File) ? ERewrite::Failed : ERewrite::NotOurs;
			return Result;
		}
		if (!Own.Holds(Seen))
		{
			Result.Outcome = ERewrite::NotOurs;
			return Result;
		}
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		TUniquePtr<IFileHandle> Handle(PlatformFile.OpenWrite(*File, true, true));
		if (!Handle)
		{
			return Result;
		}
		const int64 Size = Handle->Size();
		if (Size == 0)
		{
			Handle.Reset();
			if (IFileManager::Get().FileSize(*File) == 0)
			{
				IFileManager::Get().Delete(*File, false, true, true);
			}
			Result.Outcome = ERewrite::NotOurs;
			return Result;
		}
		const bool bOwnSize = Own.HasSize(Size);
		Seen.SetNumUninitialized((int32)FMath::Min<int64>(Size, 64 * 1024));
		if (!bOwnSize || !Handle->Seek(0) || !Handle->Read(Seen.GetData(), Seen.Num()))
		{
			Result.Outcome = bOwnSize ? ERewrite::Failed : ERewrite::NotOurs;
			return Result;
		}
		if (!Own.Holds(Seen))
		{
			Result.Outcome = ERewrite::NotOurs;
			return Result;
		}
		WriteBegins();
		Result.bWriteBegan = true;
		if (!Handle->Seek(0) || !Handle->Write(NewBytes.GetData(), NewBytes.Num()) || (NewBytes.Num() < Size && !Handle->Truncate(NewBytes.Num()))
			|| !Handle->Flush())
		{
			return Result;
		}
		Handle.Reset();
		if (!FFileHelper::LoadFileToArray(Seen, *File, FILEREAD_Silent))
		{
			Result.Outcome = FPaths::FileExists(File) ? ERewrite::Failed : ERewrite::NotOurs;
			return Result;
		}
		Result.Outcome = Seen == NewBytes ? ERewrite::Done : ERewrite::NotOurs;
		return Result;
	}

	TArray<uint8> Utf8BytesOf(const FString& Text)
	{
		const FTCHARToUTF8 Utf8(*Text);
		return TArray<uint8>((const uint8*)Utf8.Get(), Utf8.Length());
	}

	// The files this process keeps fresh, with the bytes each holds, and the thread that rewrites them while there
	// are any. Hold, Release, Rewrite and Check come from the game thread (Check from any thread too); the thread
	// takes the same guard only to pick the files that are due and to note how their rewrites went: the file work
	// itself runs outside it. Every write of a held file (a refresh, a rewrite with a new text) runs under FileWork
	// and notes itself in the holding before its bytes change, so a look at the file meanwhile takes what it sees
	// for this process's own write rather than for another editor's.
	class FLockMarkRefresh
	{
	public:
		static FLockMarkRefresh& Get()
		{
			static FLockMarkRefresh Instance;
			return Instance;
		}

		~FLockMarkRefresh() { StopThread(); }

		// Bytes: what this process wrote, when it says so; else what the file holds now. Held even when the file cannot
		// be read back: the checks then say that it cannot be shown to be this process's, and the refreshes go on
		// trying. A file already gone, or holding something else, was broken between its making and this look.
		void Hold(const FString& File, const TArray<uint8>* Bytes)
		{
			FHeldMark Mark;
			TArray<uint8> Seen;
			const bool bRead = FFileHelper::LoadFileToArray(Seen, *File, FILEREAD_Silent);
			if (Bytes)
			{
				Mark.Bytes = *Bytes;
				Mark.bTakenAway = bRead ? Seen != *Bytes : !FPaths::FileExists(File);
			}
			else
			{
				Mark.Bytes = MoveTemp(Seen);
				Mark.bBytesKnown = bRead && Mark.Bytes.Num() > 0;
			}
			if (Mark.bTakenAway)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s was taken away as soon as this editor made it (another editor broke it); it is not written again"), *File);
			}
			else if (!bRead || !Mark.bBytesKnown)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] could not read back %s, which this editor has just written: until it reads back as written, this editor cannot show that it is its own"),
					*File);
			}
			Mark.LastGoodSeconds = FPlatformTime::Seconds();
			Mark.LastTriedSeconds = Mark.LastGoodSeconds;
			{
				FScopeLock Lock(&Guard);
				Mark.Generation = ++LastGeneration;
				Held.Add(File, MoveTemp(Mark));
				// Held again: a removal left for after a rewrite of an earlier holding no longer applies.
				RemoveWhenRewritten.Remove(File);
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

		// Lets go of the file and removes it while it holds what this process wrote: now, or, when the thread is
		// rewriting it just then, as soon as that rewrite has ended (never waiting for it). Either way no rewrite
		// opens the file once it has been let go, so a released file is never made again.
		bool ReleaseAndRemove(const FString& File)
		{
			FOwnBytes Own;
			{
				FScopeLock Lock(&Guard);
				FHeldMark Mark;
				if (!Held.RemoveAndCopyValue(File, Mark) || Mark.bTakenAway || !Mark.bBytesKnown)
				{
					return false;
				}
				if (Rewriting.Contains(File))
				{
					RemoveWhenRewritten.Add(File, Mark.OwnTexts());
					return true;
				}
				Own = Mark.OwnTexts();
			}
			return RemoveIfStill(File, Own);
		}

		bool Rewrite(const FString& File, const FString& NewText)
		{
			// Not beside a refresh of the same file, which would write the earlier text back: the text to write over and
			// the outcome are taken and noted under it, so a refresh always writes the text the holding has.
			FScopeLock Writing(&FileWork);
			FOwnBytes Own;
			uint64 Generation = 0;
			{
				FScopeLock Lock(&Guard);
				const FHeldMark* Mark = Held.Find(File);
				if (!Mark || Mark->bTakenAway || !Mark->bBytesKnown)
				{
					return false;
				}
				Own = Mark->OwnTexts();
				Generation = Mark->Generation;
			}
			const TArray<uint8> NewBytes = Utf8BytesOf(NewText);
			const FRewritten Result = RewriteInPlace(File, Own, NewBytes, [&]() { NoteWriteBegins(File, Generation, NewBytes); });
			FScopeLock Lock(&Guard);
			FHeldMark* Mark = Held.Find(File);
			if (!Mark || Mark->Generation != Generation)
			{
				return false;
			}
			NoteWriteEnded(*Mark);
			if (Result.Outcome == ERewrite::Done)
			{
				// The refreshes write the new text from now on.
				Mark->Generation = ++LastGeneration;
				Mark->Bytes = NewBytes;
				Mark->bUnsettled = false;
				Mark->LastGoodSeconds = FPlatformTime::Seconds();
				return true;
			}
			NoteFailedWrite(File, *Mark, Result);
			return false;
		}

		FZellvaneMarkRefresher::EHeldState Check(const FString& File, double* OutSecondsSinceRewritten)
		{
			FOwnBytes Own;
			double LastGood = 0.0;
			uint64 Writes = 0;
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
				if (!Mark->bBytesKnown)
				{
					return FZellvaneMarkRefresher::EHeldState::Unreadable;
				}
				Own = Mark->OwnTexts();
				LastGood = Mark->LastGoodSeconds;
				Writes = Mark->Writes;
			}
			const double Since = FPlatformTime::Seconds() - LastGood;
			if (OutSecondsSinceRewritten)
			{
				*OutSecondsSinceRewritten = Since;
			}
			const FZellvaneMarkRefresher::EHeldState Fine =
				Since > FZellvaneMarkRefresher::UnsafeAfterSeconds ? FZellvaneMarkRefresher::EHeldState::NotKeptFresh : FZellvaneMarkRefresher::EHeldState::Kept;
			TArray<uint8> Seen;
			bool bRead = FFileHelper::LoadFileToArray(Seen, *File, FILEREAD_Silent);
			// Once more at once: one failed read is no reason to stop the work.
			bRead = bRead || FFileHelper::LoadFileToArray(Seen, *File, FILEREAD_Silent);
			if (!bRead && FPaths::FileExists(File))
			{
				// Still there, but what it holds cannot be seen: nothing shows that it is still this process's.
				return FZellvaneMarkRefresher::EHeldState::Unreadable;
			}
			if (bRead && Own.Holds(Seen))
			{
				return Fine;
			}
			{
				FScopeLock Lock(&Guard);
				FHeldMark* Mark = Held.Find(File);
				if (!Mark)
				{
					return FZellvaneMarkRefresher::EHeldState::NotHeld;
				}
				if (Mark->bTakenAway)
				{
					return FZellvaneMarkRefresher::EHeldState::TakenAway;
				}
				if (Mark->bWriting)
				{
					// This process is writing the file just now: what the look saw may be that write half done. The
					// write itself finds out whether the file was still this process's.
					return Fine;
				}
				if (Mark->Writes == Writes)
				{
					Mark->bTakenAway = true;
					return FZellvaneMarkRefresher::EHeldState::TakenAway;
				}
			}
			// Written by this process since the look began: look again.
			return Check(File, OutSecondsSinceRewritten);
		}

	private:
		struct FHeldMark
		{
			TArray<uint8> Bytes;
			// A write of this process began and failed: the file may hold any part of Bytes and of the text that write
			// put in. Whatever it holds is this process's until a write of a whole text settles it.
			bool bUnsettled = false;
			// The engine's clock at the last rewrite that reached the file, and at the last one tried.
			double LastGoodSeconds = 0.0;
			double LastTriedSeconds = 0.0;
			// Another process broke the file: it is not written again.
			bool bTakenAway = false;
			// What this process wrote is known (else the file could not be read when it was held, and nothing can
			// show that it holds this process's text).
			bool bBytesKnown = true;
			// Tells this holding, and this text of it, from an earlier one of the same file.
			uint64 Generation = 0;
			// A write of this process is changing the file's bytes just now (to Writing), and how many such writes
			// have begun or ended: a look that saw other bytes while this moved looks again.
			bool bWriting = false;
			TArray<uint8> Writing;
			uint64 Writes = 0;

			FOwnBytes OwnTexts() const
			{
				FOwnBytes Own;
				Own.Texts.Add(Bytes);
				if (bWriting)
				{
					Own.Texts.Add(Writing);
				}
				Own.bAny = bUnsettled;
				return Own;
			}
		};

		// Under FileWork, just before a write of the file changes its bytes.
		void NoteWriteBegins(const FString& File, uint64 Generation, const TArray<uint8>& NewBytes)
		{
			FScopeLock Lock(&Guard);
			FHeldMark* Mark = Held.Find(File);
			if (Mark && Mark->Generation == Generation)
			{
				Mark->bWriting = true;
				Mark->Writing = NewBytes;
				++Mark->Writes;
			}
		}

		// Under Guard, after a write of the file that did not reach its end. One that the file showed was no longer this
		// process's loses it; one that failed once its bytes began to change (a full disk, a network share that dropped
		// it) may have left any part of its text over the earlier one: the file is this process's whatever it holds,
		// and the next refresh writes the whole text again.
		static void NoteFailedWrite(const FString& File, FHeldMark& Mark, const FRewritten& Result)
		{
			if (Result.Outcome == ERewrite::NotOurs)
			{
				Mark.bTakenAway = true;
			}
			else if (Result.bWriteBegan && !Mark.bUnsettled)
			{
				Mark.bUnsettled = true;
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] a write of %s failed part way; this editor writes it whole again at its next refresh"), *File);
			}
		}

		// Under Guard, once the write has ended (whether it began or not).
		static void NoteWriteEnded(FHeldMark& Mark)
		{
			if (Mark.bWriting)
			{
				Mark.bWriting = false;
				Mark.Writing.Reset();
				++Mark.Writes;
			}
		}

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
			TArray<FString> Due;
			{
				FScopeLock Lock(&Guard);
				for (TPair<FString, FHeldMark>& Pair : Held)
				{
					FHeldMark& Mark = Pair.Value;
					if (!Mark.bTakenAway && Mark.bBytesKnown && Now - Mark.LastTriedSeconds >= FZellvaneMarkRefresher::RefreshSeconds)
					{
						Mark.LastTriedSeconds = Now;
						Due.Add(Pair.Key);
					}
				}
			}
			for (const FString& File : Due)
			{
				// The text the holding has now, taken under FileWork: a rewrite with a new text is either over (and this
				// writes its text) or not yet begun.
				FScopeLock Writing(&FileWork);
				FOwnBytes Own;
				TArray<uint8> Bytes;
				uint64 Generation = 0;
				{
					// Not a file let go meanwhile: its holder may have removed it, and the opening would make it again.
					FScopeLock Lock(&Guard);
					const FHeldMark* Mark = Held.Find(File);
					if (!Mark || Mark->bTakenAway || !Mark->bBytesKnown)
					{
						continue;
					}
					Own = Mark->OwnTexts();
					Bytes = Mark->Bytes;
					Generation = Mark->Generation;
					Rewriting.Add(File);
				}
				// The same bytes over themselves: a rewrite cut short leaves the file as it was.
				const FRewritten Result = RewriteInPlace(File, Own, Bytes, [&]() { NoteWriteBegins(File, Generation, Bytes); });
				FOwnBytes ToRemove;
				bool bRemove = false;
				{
					FScopeLock Lock(&Guard);
					Rewriting.Remove(File);
					bRemove = RemoveWhenRewritten.RemoveAndCopyValue(File, ToRemove);
				}
				if (bRemove)
				{
					RemoveIfStill(File, ToRemove);
					continue;
				}
				FScopeLock Lock(&Guard);
				FHeldMark* Mark = Held.Find(File);
				if (!Mark || Mark->Generation != Generation)
				{
					continue;
				}
				NoteWriteEnded(*Mark);
				if (Result.Outcome == ERewrite::Done)
				{
					Mark->LastGoodSeconds = Now;
					Mark->bUnsettled = false;
					continue;
				}
				NoteFailedWrite(File, *Mark, Result);
				if (Result.Outcome == ERewrite::NotOurs)
				{
					UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s is no longer this editor's (another editor broke it); it is not written again"), *File);
					continue;
				}
				WarnNotKeptFresh(File);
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

		static bool RemoveIfStill(const FString& File, const FOwnBytes& Own)
		{
			TArray<uint8> Seen;
			return FFileHelper::LoadFileToArray(Seen, *File, FILEREAD_Silent) && Own.Holds(Seen) && IFileManager::Get().Delete(*File, false, true, true);
		}

		FCriticalSection Guard;
		// Taken by each write of a held file, before Guard: never by Hold, Release or Check.
		FCriticalSection FileWork;
		TMap<FString, FHeldMark> Held;
		// The file the thread is rewriting just now, and files let go meanwhile that go once that rewrite has ended
		// (with the texts that were their holders' own).
		TSet<FString> Rewriting;
		TMap<FString, FOwnBytes> RemoveWhenRewritten;
		uint64 LastGeneration = 0;
		FEventRef Wake;
		std::atomic<bool> bStop{false};
		TFuture<void> Thread;
	};
}

void FZellvaneMarkRefresher::Hold(const FString& MarkFile)
{
	FLockMarkRefresh::Get().Hold(MarkFile, nullptr);
}

void FZellvaneMarkRefresher::Hold(const FString& MarkFile, const FString& WrittenText)
{
	const TArray<uint8> Bytes = Utf8BytesOf(WrittenText);
	FLockMarkRefresh::Get().Hold(MarkFile, &Bytes);
}

void FZellvaneMarkRefresher::Release(const FString& MarkFile)
{
	FLockMarkRefresh::Get().Release(MarkFile);
}

bool FZellvaneMarkRefresher::ReleaseAndRemove(const FString& MarkFile)
{
	return FLockMarkRefresh::Get().ReleaseAndRemove(MarkFile);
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
