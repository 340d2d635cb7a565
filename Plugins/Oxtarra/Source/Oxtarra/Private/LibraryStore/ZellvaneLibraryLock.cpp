#include "ZellvaneLibraryLock.h"

#include "ZellvaneLog.h"
#include "ZellvaneSavesInFlight.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "Async/Async.h"
#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Windows/WindowsHWrapper.h"

#include <atomic>

namespace
{
	const TCHAR* const LibraryLockFileName = TEXT("_library.lock");

	// A library lock of this process: how many holders it has given out, for what, and whether the user has been
	// told that it was lost.
	struct FLockHeldHere
	{
		int32 Depth = 0;
		FString Operation;
		bool bToldLost = false;
	};

	// Library roots whose lock this process holds. Game thread.
	TMap<FString, FLockHeldHere>& LocksHeldHere()
	{
		static TMap<FString, FLockHeldHere> Held;
		return Held;
	}

	// The work of this process in flight in one library: how much, the text its mark began with, and the entries of
	// each save whose folders are known (by the save's ticket), as "saving=<id> <folder in the library>" lines.
	struct FWorkHere
	{
		int32 Count = 0;
		FString BaseText;
		FString WrittenText;
		TMap<int32, TArray<FString>> Known;
	};

	// Library roots with work of this process in flight. Game thread.
	TMap<FString, FWorkHere>& WorkInFlightHere()
	{
		static TMap<FString, FWorkHere> Work;
		return Work;
	}

	// The mark's text: its items once every save in flight has said them. A reader that finds no "items=" line, or
	// not as many "saving=" lines, knows only that a save is in flight.
	FString WorkMarkText(const FWorkHere& Work)
	{
		if (Work.Known.Num() != Work.Count)
		{
			return Work.BaseText;
		}
		FString Text = Work.BaseText;
		int32 Items = 0;
		for (const TPair<int32, TArray<FString>>& Save : Work.Known)
		{
			for (const FString& Line : Save.Value)
			{
				Text += Line + TEXT("\n");
				++Items;
			}
		}
		return Text + FString::Printf(TEXT("items=%d\n"), Items);
	}

	int32 WholeMinutes(double Seconds) { return (int32)(Seconds / 60.0); }

	void WarnNotKeptFresh(const FString& File)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] could not keep %s fresh: after %d minutes without it an editor on another machine takes it for left behind"),
			*File, WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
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

	FString WorkFolderOf(const FString& Root) { return FPaths::Combine(Root, TEXT("_library.busy")); }

	FString OwnWorkFile(const FString& Root)
	{
		return FPaths::Combine(WorkFolderOf(Root), FZellvaneProcessMark::Current().ToName());
	}

	// Whose a mark is that an older version named "<host>-<pid>", its host made safe for a path: this machine's when
	// the name says so, else another machine's that cannot be told.
	bool ReadEarlierWorkMarkName(const FString& Name, FZellvaneProcessMark& Out)
	{
		FString Host;
		FString Pid;
		if (!Name.Split(TEXT("-"), &Host, &Pid, ESearchCase::CaseSensitive, ESearchDir::FromEnd) || Host.IsEmpty() || Pid.IsEmpty() || !Pid.IsNumeric()
			|| Pid.Contains(TEXT(".")) || Pid.Contains(TEXT("-")))
		{
			return false;
		}
		Out = FZellvaneProcessMark();
		Out.ProcessId = (uint32)FCString::Strtoui64(*Pid, nullptr, 10);
		const bool bOwn = Host.Equals(ZellvanePaths::SanitizePathSegment(FPlatformProcess::ComputerName()), ESearchCase::IgnoreCase);
		Out.Host = bOwn ? FString(FPlatformProcess::ComputerName()) : Host;
		Out.bHostFolded = !bOwn;
		return Out.ProcessId != 0;
	}

	// Writes the mark of this process's work in the library again when what it says changed.
	void RewriteWorkMark(const FString& Key)
	{
		FWorkHere* Work = WorkInFlightHere().Find(Key);
		if (!Work || Work->Count <= 0)
		{
			return;
		}
		const FString Text = WorkMarkText(*Work);
		if (Text.Equals(Work->WrittenText, ESearchCase::CaseSensitive))
		{
			return;
		}
		// A mark another editor broke is not made again: the save finds it gone before it writes its records.
		if (FZellvaneMarkRefresher::Rewrite(OwnWorkFile(Key), Text))
		{
			Work->WrittenText = Text;
		}
	}

	// Why a lock or mark of this process no longer counts (FZellvaneMarkRefresher::Check), for the user.
	FString LostHoldMessage(FZellvaneMarkRefresher::EHeldState State, const TCHAR* What, const FString& Path, double SecondsSinceRewritten)
	{
		if (State == FZellvaneMarkRefresher::EHeldState::TakenAway)
		{
			return FString::Printf(TEXT("%s (%s) is no longer this editor's: another editor took it for left behind and broke it (this machine may have ")
								   TEXT("been asleep, or this editor held up, for more than %d minutes)"),
				What, *Path, WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
		}
		return FString::Printf(TEXT("this editor could not keep %s (%s) fresh for %d minutes, so an editor on another machine may take it for left behind"),
			What, *Path, FMath::Max(WholeMinutes(SecondsSinceRewritten), WholeMinutes(FZellvaneMarkRefresher::UnsafeAfterSeconds)));
	}

	// How the user clears a mark sooner than it clears by itself, for a refusal's message.
	FString HowToClear(const FString& File, const FZellvaneProcessMark& Holder)
	{
		FString Hint = FString::Printf(TEXT(" If that editor is no longer working on this library (for example its machine crashed), delete %s to clear it."), *File);
		if (!Holder.IsOfThisHost())
		{
			Hint += FString::Printf(TEXT(" It also clears by itself once its machine has not refreshed it for %d minutes."),
				WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
		}
		return Hint;
	}

	// How often, and how far apart, the lock holder looks again for a save's mark that may be on its way out (half a
	// second in all; each look at another machine's mark writes a probe beside it, so the looks are few).
	constexpr int32 OthersWorkLooks = 20;
	constexpr float OthersWorkLookSeconds = 0.025f;

	// A mark of another running process's work in flight, as read; one that cannot be read yet has no text, and a
	// message of its own instead.
	struct FOthersWork
	{
		FZellvaneProcessMark Worker;
		FString Text;
		FString Path;
		FString Unread;
	};

	// Another running process's work in flight, described for the user (and each such mark in OutRunning); marks of
	// processes that ended, and of other machines that stopped refreshing them, go.
	FString FindOthersWorkInFlight(const FString& Root, TArray<FOthersWork>* OutRunning = nullptr)
	{
		const FString Folder = WorkFolderOf(Root);
		if (!FPaths::DirectoryExists(Folder))
		{
			return FString();
		}
		TArray<FString> Files;
		IFileManager::Get().FindFiles(Files, *FPaths::Combine(Folder, TEXT("*")), true, false);
		FString Running;
		for (const FString& File : Files)
		{
			// Not a mark: what a look at another machine's mark writes beside it for a moment.
			if (File.EndsWith(TEXT(".tmp"), ESearchCase::CaseSensitive))
			{
				continue;
			}
			const FString Path = FPaths::Combine(Folder, File);
			FString Text;
			FZellvaneProcessMark Worker;
			if ((!FFileHelper::LoadFileToString(Text, *Path) || !FZellvaneProcessMark::FromText(Text, Worker))
				&& !FZellvaneProcessMark::FromName(File, Worker) && !ReadEarlierWorkMarkName(File, Worker))
			{
				// Neither its text (being written, or held open by its writer) nor its name says whose it is: a save
				// in flight while the file is young.
				double QuietSeconds = 0.0;
				if (!FZellvaneProcessMark::QuietSeconds(Path, Folder, QuietSeconds) || QuietSeconds <= FZellvaneMarkRefresher::AbandonedAfterSeconds)
				{
					Running = FString::Printf(TEXT("Another editor is saving into this library (its mark %s cannot be read yet): try again when it has finished."), *Path)
						+ FString::Printf(TEXT(" If no editor is working on this library, delete that file to clear it; it also clears by itself once it has not been written for %d minutes."),
							WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
					if (OutRunning)
					{
						OutRunning->Add(FOthersWork{FZellvaneProcessMark(), FString(), Path, Running});
					}
					continue;
				}
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] removed a mark of a save that cannot be read and has not been written for %d minutes: %s"),
					WholeMinutes(QuietSeconds), *Path);
				IFileManager::Get().Delete(*Path, false, true, true);
				continue;
			}
			if (Worker.IsCurrentProcess())
			{
				continue;
			}
			double QuietSeconds = 0.0;
			if (!Worker.IsLeftBehind(Path, &QuietSeconds))
			{
				Running = FString::Printf(TEXT("Another editor is saving into this library (%s, since %s): try again when it has finished."), *Worker.Describe(),
					*FZellvaneProcessMark::ReadField(Text, TEXT("since")))
					+ HowToClear(Path, Worker);
				if (OutRunning)
				{
					OutRunning->Add(FOthersWork{Worker, Text, Path, FString()});
				}
				continue;
			}
			if (Worker.IsOfThisHost())
			{
				UE_LOG(LogOxtarra, Log, TEXT("[lock] removed the mark of a save whose process is no longer running (%s): %s"), *Worker.Describe(), *Path);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] removed the mark of a save of another machine that has not refreshed it for %d minutes (%s, since %s): %s"),
					WholeMinutes(QuietSeconds), *Worker.Describe(), *FZellvaneProcessMark::ReadField(Text, TEXT("since")), *Path);
			}
			IFileManager::Get().Delete(*Path, false, true, true);
		}
		return Running;
	}

	FString LockKey(const FString& Root)
	{
		FString Key = FPaths::ConvertRelativePathToFull(Root);
		FPaths::NormalizeDirectoryName(Key);
		return Key;
	}

	// Makes the lock file only when there is none: the whole text is written under a name of this process and then
	// linked in, which fails when the name is taken. Where the file system has no links, a move that does not
	// replace stands in.
	bool CreateLibraryLockFile(const FString& Path, const FString& Text)
	{
		const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(Path);
		if (!FFileHelper::SaveStringToFile(Text, *Temp, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			IFileManager::Get().Delete(*Temp, false, true, true);
			return false;
		}
		bool bMade = CreateHardLinkW(*Path, *Temp, nullptr) != FALSE;
		if (!bMade && GetLastError() != ERROR_ALREADY_EXISTS && !FPaths::FileExists(Path))
		{
			bMade = IFileManager::Get().Move(*Path, *Temp, false, true);
		}
		IFileManager::Get().Delete(*Temp, false, true, true);
		return bMade;
	}

	FString DescribeLockHolder(const FString& Text, const FZellvaneProcessMark& Holder)
	{
		return FString::Printf(TEXT("%s, %s, since %s"), *Holder.Describe(), *FZellvaneProcessMark::ReadField(Text, TEXT("operation")),
			*FZellvaneProcessMark::ReadField(Text, TEXT("since")));
	}

	// Removes the lock a process that has ended, or another machine that stopped refreshing it, left behind: true
	// when the lock is then free. It is first moved to a name of this process and read there. Should that be another
	// lock, taken as the one left behind was let go, it is not put back: its holder may have let it go too in the
	// meantime, and a lock put back then would stay with nobody to remove it. Its holder finds it gone before its next
	// step and stops (StillHeldBefore); OutText then holds it, and the lock is not free this time.
	bool BreakLibraryLock(const FString& Path, const FString& Text, const FZellvaneProcessMark& Holder, double QuietSeconds, FString& OutText)
	{
		if (Holder.IsOfThisHost())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[lock] breaking the library lock of a process that is no longer running (%s): %s"), *DescribeLockHolder(Text, Holder),
				*Path);
		}
		else
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[lock] breaking the library lock of another machine that has not refreshed it for %d minutes (%s): %s"),
				WholeMinutes(QuietSeconds), *DescribeLockHolder(Text, Holder), *Path);
		}
		const FString Aside = ZellvaneWorkMarker::TemporaryPathFor(Path + TEXT(".broken"));
		IFileManager::Get().Delete(*Aside, false, true, true);
		if (!IFileManager::Get().Move(*Aside, *Path, true, true))
		{
			return true;
		}
		FString Moved;
		const bool bNewer = FFileHelper::LoadFileToString(Moved, *Aside) && !Moved.Equals(Text, ESearchCase::CaseSensitive);
		IFileManager::Get().Delete(*Aside, false, true, true);
		if (!bNewer)
		{
			return true;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] another lock took the place of the one left behind as it was broken, and went with it (%s): %s"),
			*Moved.Replace(TEXT("\n"), TEXT(" ")).TrimEnd(), *Path);
		OutText = Moved;
		return false;
	}

	enum class ELockState
	{
		Free,
		Ours,
		HeldByAnother,
		Unreadable
	};

	// Looks at the lock file; breaks one left behind (the lock is then free).
	ELockState InspectLibraryLock(const FString& Path, FString& OutText, FZellvaneProcessMark& OutHolder)
	{
		if (!FPaths::FileExists(Path))
		{
			return ELockState::Free;
		}
		if (!FFileHelper::LoadFileToString(OutText, *Path))
		{
			return FPaths::FileExists(Path) ? ELockState::Unreadable : ELockState::Free;
		}
		if (!FZellvaneProcessMark::FromText(OutText, OutHolder))
		{
			return ELockState::Unreadable;
		}
		if (OutHolder.IsCurrentProcess())
		{
			return ELockState::Ours;
		}
		double QuietSeconds = 0.0;
		if (!OutHolder.IsLeftBehind(Path, &QuietSeconds))
		{
			return ELockState::HeldByAnother;
		}
		FString Newer;
		if (BreakLibraryLock(Path, OutText, OutHolder, QuietSeconds, Newer))
		{
			return ELockState::Free;
		}
		OutText = Newer;
		return FZellvaneProcessMark::FromText(OutText, OutHolder) ? ELockState::HeldByAnother : ELockState::Unreadable;
	}

	FString LockHeldMessage(const FString& Path, const FString& Text, const FZellvaneProcessMark& Holder)
	{
		return FString::Printf(TEXT("Another editor is reorganising this library (%s). Saving and editing entries waits until it has finished: try again in a moment."),
				   *DescribeLockHolder(Text, Holder))
			+ HowToClear(Path, Holder);
	}

	FString LockUnreadableMessage(const FString& Path)
	{
		return FString::Printf(TEXT("The library's lock file cannot be read: %s. If no other editor is working on this library, delete that file and try again."),
			*Path);
	}

	FString WorkNotMarkedMessage(const FString& Root)
	{
		const FString Folder = WorkFolderOf(Root);
		if (FPaths::FileExists(Folder))
		{
			return FString::Printf(TEXT("Saving was not started: the library keeps the marks of saves in flight in the folder %s, and a file of that name ")
								   TEXT("stands there. Move that file away and try again."),
				*Folder);
		}
		return FString::Printf(TEXT("Saving was not started: its mark could not be written in %s, so another editor could move the folders it writes ")
							   TEXT("into. Check that the library can be written and try again."),
			*Folder);
	}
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
	const FFileStatData Written = IFileManager::Get().GetStatData(*File);
	if (!Written.bIsValid || Written.bIsDirectory)
	{
		return false;
	}
	// Named after the file with this process's mark, as the lock's own text on its way in is, so that a probe left by
	// a kill is known for this process's at the next start.
	const FString Probe = ZellvaneWorkMarker::TemporaryPathFor(File);
	const bool bProbed = FFileHelper::SaveStringToFile(FZellvaneProcessMark::Current().ToText(), *Probe, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
	const FDateTime Now = bProbed ? IFileManager::Get().GetTimeStamp(*Probe) : FDateTime::MinValue();
	IFileManager::Get().Delete(*Probe, false, true, true);
	if (Now == FDateTime::MinValue())
	{
		return false;
	}
	OutSeconds = (Now - Written.ModificationTime).GetTotalSeconds();
	return true;
}

FString FZellvaneLibraryLock::LockFilePath(const FString& LibraryRoot)
{
	return FPaths::Combine(LibraryRoot, LibraryLockFileName);
}

FString FZellvaneLibraryLock::WorkMarksFolder(const FString& LibraryRoot)
{
	return WorkFolderOf(LibraryRoot);
}

TUniquePtr<FZellvaneLibraryLock> FZellvaneLibraryLock::Acquire(const FString& LibraryRoot, const FString& Operation, FString& OutError, const FString& Within)
{
	OutError.Reset();
	const FString Key = LockKey(LibraryRoot);
	if (FLockHeldHere* Held = LocksHeldHere().Find(Key))
	{
		// An operation inside another: not on a lock that is no longer this process's.
		if (!StillHeldBefore(Key, TEXT("starting ") + Operation))
		{
			OutError = FString::Printf(TEXT("this editor's lock of the library is no longer its own (%s stopped)"), *Held->Operation);
			return nullptr;
		}
		++Held->Depth;
		return TUniquePtr<FZellvaneLibraryLock>(new FZellvaneLibraryLock(Key));
	}
	// This editor's own save copies in the background and stands back for nobody in this process.
	if (const FZellvaneSavesInFlight::FItem* Saving = FZellvaneSavesInFlight::FindWithin(Within.IsEmpty() ? Key : Within))
	{
		OutError = FZellvaneSavesInFlight::Describe(*Saving) + TEXT(": try again when that save has finished.");
		return nullptr;
	}
	const FString Path = LockFilePath(Key);
	const FString Text = FZellvaneProcessMark::Current().ToText()
		+ FString::Printf(TEXT("operation=%s\nsince=%s\n"), *Operation, *ZellvanePaths::UtcNowString());
	// Twice: a lock broken on the first look is free on the second.
	for (int32 Attempt = 0; Attempt < 2; ++Attempt)
	{
		if (CreateLibraryLockFile(Path, Text))
		{
			LocksHeldHere().Add(Key, FLockHeldHere{1, Operation, false});
			FZellvaneMarkRefresher::Hold(Path);
			TUniquePtr<FZellvaneLibraryLock> Lock(new FZellvaneLibraryLock(Key));
			OutError = FindOthersWorkInFlight(Key);
			// A save that another editor began as this lock was made sees the lock and stands back at once, taking
			// its mark away within moments: give it those moments (a bounded number of short looks, by no clock)
			// rather than have both stand back. A save that really copies keeps its mark and is refused.
			for (int32 Look = 0; !OutError.IsEmpty() && Look < OthersWorkLooks; ++Look)
			{
				FPlatformProcess::Sleep(OthersWorkLookSeconds);
				OutError = FindOthersWorkInFlight(Key);
			}
			if (!OutError.IsEmpty())
			{
				return nullptr;
			}
			UE_LOG(LogOxtarra, Log, TEXT("[lock] library locked for %s: %s"), *Operation, *Path);
			return Lock;
		}
		FString Existing;
		FZellvaneProcessMark Holder;
		switch (InspectLibraryLock(Path, Existing, Holder))
		{
		case ELockState::HeldByAnother:
			OutError = LockHeldMessage(Path, Existing, Holder);
			return nullptr;
		case ELockState::Unreadable:
			OutError = LockUnreadableMessage(Path);
			return nullptr;
		case ELockState::Ours:
			// Left by this very process (a lock it lost track of): it is free to take again.
			IFileManager::Get().Delete(*Path, false, true, true);
			break;
		case ELockState::Free:
			break;
		}
	}
	OutError = FString::Printf(TEXT("The library's lock file could not be made: %s"), *Path);
	return nullptr;
}

TUniquePtr<FZellvaneLibraryLock> FZellvaneLibraryLock::AcquireOrTell(const FString& LibraryRoot, const FString& Operation, const FString& Within)
{
	FString Error;
	TUniquePtr<FZellvaneLibraryLock> Lock = Acquire(LibraryRoot, Operation, Error, Within);
	if (!Lock)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s was not started: %s"), *Operation, *Error);
		ZellvaneNotify::Warning(FText::FromString(FString::Printf(TEXT("%s was not started: %s"), *Operation, *Error)), 12.0f);
	}
	return Lock;
}

bool FZellvaneLibraryLock::IsHeldByAnother(const FString& LibraryRoot, FString& OutMessage)
{
	OutMessage.Reset();
	if (LibraryRoot.IsEmpty())
	{
		return false;
	}
	const FString Key = LockKey(LibraryRoot);
	if (LocksHeldHere().Contains(Key))
	{
		return false;
	}
	const FString Path = LockFilePath(Key);
	FString Text;
	FZellvaneProcessMark Holder;
	switch (InspectLibraryLock(Path, Text, Holder))
	{
	case ELockState::HeldByAnother:
		OutMessage = LockHeldMessage(Path, Text, Holder);
		return true;
	case ELockState::Unreadable:
		OutMessage = LockUnreadableMessage(Path);
		return true;
	default:
		return false;
	}
}

void FZellvaneLibraryLock::SettleLeftovers(const FString& LibraryRoot)
{
	if (LibraryRoot.IsEmpty())
	{
		return;
	}
	FString Message;
	IsHeldByAnother(LibraryRoot, Message);
	FindOthersWorkInFlight(LockKey(LibraryRoot));
}

bool FZellvaneLibraryLock::BeginWork(const FString& LibraryRoot, FString& OutMessage, bool* bOutNotMarked)
{
	OutMessage.Reset();
	if (bOutNotMarked)
	{
		*bOutNotMarked = false;
	}
	if (LibraryRoot.IsEmpty())
	{
		return true;
	}
	const FString Key = LockKey(LibraryRoot);
	if (LocksHeldHere().Contains(Key))
	{
		OutMessage = TEXT("This editor is reorganising this library. Saving waits until it has finished: try again in a moment.");
		return false;
	}
	FWorkHere& Work = WorkInFlightHere().FindOrAdd(Key);
	if (Work.Count++ == 0)
	{
		const FString Own = OwnWorkFile(Key);
		const FString Text = FZellvaneProcessMark::Current().ToText() + FString::Printf(TEXT("since=%s\n"), *ZellvanePaths::UtcNowString());
		Work.BaseText = Text;
		Work.WrittenText = Text;
		Work.Known.Reset();
		if (!FFileHelper::SaveStringToFile(Text, *Own, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			WorkInFlightHere().Remove(Key);
			OutMessage = WorkNotMarkedMessage(Key);
			if (bOutNotMarked)
			{
				*bOutNotMarked = true;
			}
			return false;
		}
		FZellvaneMarkRefresher::Hold(Own);
	}
	else
	{
		// One more save that has yet to say its folders.
		RewriteWorkMark(Key);
	}
	if (IsHeldByAnother(Key, OutMessage))
	{
		EndWork(Key);
		return false;
	}
	return true;
}

void FZellvaneLibraryLock::EndWork(const FString& LibraryRoot)
{
	if (LibraryRoot.IsEmpty())
	{
		return;
	}
	const FString Key = LockKey(LibraryRoot);
	FWorkHere* Work = WorkInFlightHere().Find(Key);
	if (!Work)
	{
		return;
	}
	if (--Work->Count > 0)
	{
		RewriteWorkMark(Key);
		return;
	}
	WorkInFlightHere().Remove(Key);
	const FString Own = OwnWorkFile(Key);
	// A mark another editor broke and replaced is not this process's to remove.
	const bool bTakenAway = FZellvaneMarkRefresher::Check(Own) == FZellvaneMarkRefresher::EHeldState::TakenAway;
	FZellvaneMarkRefresher::Release(Own);
	if (!bTakenAway)
	{
		IFileManager::Get().Delete(*Own, false, true, true);
	}
}

FZellvaneLibraryLock::~FZellvaneLibraryLock()
{
	FLockHeldHere* Held = LocksHeldHere().Find(Root);
	if (!Held || --Held->Depth > 0)
	{
		return;
	}
	LocksHeldHere().Remove(Root);
	const FString Path = LockFilePath(Root);
	FZellvaneMarkRefresher::Release(Path);
	FString Text;
	FZellvaneProcessMark Holder;
	// Only a lock that is still this process's goes.
	if (FFileHelper::LoadFileToString(Text, *Path) && FZellvaneProcessMark::FromText(Text, Holder) && Holder.IsCurrentProcess())
	{
		IFileManager::Get().Delete(*Path, false, true, true);
		UE_LOG(LogOxtarra, Log, TEXT("[lock] library unlocked: %s"), *Path);
	}
}

void FZellvaneLibraryLock::NoteWorkItems(const FString& LibraryRoot, int32 Ticket, const TArray<FString>& Ids, const TArray<FString>& Folders)
{
	if (LibraryRoot.IsEmpty())
	{
		return;
	}
	const FString Key = LockKey(LibraryRoot);
	FWorkHere* Work = WorkInFlightHere().Find(Key);
	if (!Work)
	{
		return;
	}
	TArray<FString>& Lines = Work->Known.Add(Ticket);
	for (int32 Index = 0; Index < FMath::Min(Ids.Num(), Folders.Num()); ++Index)
	{
		FString Folder = FPaths::ConvertRelativePathToFull(Folders[Index]);
		FPaths::NormalizeDirectoryName(Folder);
		// By its place in the library: another machine may reach the library by another path.
		if (Folder.StartsWith(Key + TEXT("/"), ESearchCase::IgnoreCase))
		{
			Folder.RightChopInline(Key.Len() + 1);
		}
		Lines.Add(FString::Printf(TEXT("saving=%s %s"), Ids[Index].IsEmpty() ? TEXT("-") : *Ids[Index], *Folder));
	}
	RewriteWorkMark(Key);
}

void FZellvaneLibraryLock::ForgetWorkItems(const FString& LibraryRoot, int32 Ticket)
{
	if (FWorkHere* Work = LibraryRoot.IsEmpty() ? nullptr : WorkInFlightHere().Find(LockKey(LibraryRoot)))
	{
		// Written again by EndWork when other saves go on; the mark goes with the last one.
		Work->Known.Remove(Ticket);
	}
}

bool FZellvaneLibraryLock::IsEntrySavedByAnother(const FString& LibraryRoot, const FString& Folder, const FString& Id, FString& OutMessage)
{
	OutMessage.Reset();
	if (LibraryRoot.IsEmpty())
	{
		return false;
	}
	const FString Key = LockKey(LibraryRoot);
	TArray<FOthersWork> Running;
	FindOthersWorkInFlight(Key, &Running);
	FString Within = Folder.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(Folder);
	FPaths::NormalizeDirectoryName(Within);
	for (const FOthersWork& Save : Running)
	{
		if (!Save.Unread.IsEmpty())
		{
			OutMessage = Save.Unread;
			return true;
		}
		const FString Since = FZellvaneProcessMark::ReadField(Save.Text, TEXT("since"));
		TArray<FString> Lines;
		Save.Text.ParseIntoArrayLines(Lines);
		TArray<FString> Items;
		for (const FString& Line : Lines)
		{
			if (Line.StartsWith(TEXT("saving="), ESearchCase::CaseSensitive))
			{
				Items.Add(Line.RightChop(7));
			}
		}
		const FString Count = FZellvaneProcessMark::ReadField(Save.Text, TEXT("items"));
		if (Count.IsEmpty() || !Count.IsNumeric() || FCString::Atoi(*Count) != Items.Num())
		{
			OutMessage = FString::Printf(TEXT("Another editor is saving into this library (%s, a save whose mark does not say into which entries, since %s). ")
										 TEXT("Entries are not deleted, renamed or moved until it has finished: try again in a moment."),
							 *Save.Worker.Describe(), *Since)
				+ HowToClear(Save.Path, Save.Worker);
			return true;
		}
		for (const FString& Item : Items)
		{
			FString ItemId;
			FString Relative;
			if (!Item.Split(TEXT(" "), &ItemId, &Relative))
			{
				continue;
			}
			FString Saving = FPaths::IsRelative(Relative) ? FPaths::Combine(Key, Relative) : Relative;
			FPaths::NormalizeDirectoryName(Saving);
			const bool bSameEntry = !Id.IsEmpty() && ItemId.Equals(Id, ESearchCase::IgnoreCase);
			const bool bInFolder = !Within.IsEmpty() && (Saving.Equals(Within, ESearchCase::IgnoreCase) || Saving.StartsWith(Within + TEXT("/"), ESearchCase::IgnoreCase));
			if (bSameEntry || bInFolder)
			{
				OutMessage = FString::Printf(TEXT("Another editor is saving into this entry's folder (%s, saving %s, since %s). The entry is left as it is ")
											 TEXT("until that save has finished: try again in a moment."),
								 *Save.Worker.Describe(), *Relative, *Since)
					+ HowToClear(Save.Path, Save.Worker);
				return true;
			}
		}
	}
	return false;
}

bool FZellvaneLibraryLock::IsHeldHere(const FString& LibraryRoot)
{
	return !LibraryRoot.IsEmpty() && LocksHeldHere().Contains(LockKey(LibraryRoot));
}

bool FZellvaneLibraryLock::StillHeldBefore(const FString& LibraryRoot, const FString& Step)
{
	if (LibraryRoot.IsEmpty())
	{
		return true;
	}
	const FString Key = LockKey(LibraryRoot);
	FLockHeldHere* Held = LocksHeldHere().Find(Key);
	if (!Held)
	{
		return true;
	}
	const FString Path = LockFilePath(Key);
	double Since = 0.0;
	const FZellvaneMarkRefresher::EHeldState State = FZellvaneMarkRefresher::Check(Path, &Since);
	// Not held: the refresher could not read the file it was given, and said so then; nothing here knows better.
	if (State == FZellvaneMarkRefresher::EHeldState::Kept || State == FZellvaneMarkRefresher::EHeldState::NotHeld)
	{
		return true;
	}
	if (!Held->bToldLost)
	{
		Held->bToldLost = true;
		const FString Why = LostHoldMessage(State, TEXT("the library's lock"), Path, Since);
		const FString Message = FString::Printf(TEXT("%s stopped before %s: %s. What it did until then stays as it is; run it again when the library is free."),
			*Held->Operation, *Step, *Why);
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s"), *Message);
		ZellvaneNotify::Warning(FText::FromString(Message), 12.0f);
	}
	return false;
}

FZellvaneMarkRefresher::EHeldState FZellvaneLibraryLock::CheckWorkMark(const FString& LibraryRoot, FString& OutMessage)
{
	OutMessage.Reset();
	if (LibraryRoot.IsEmpty())
	{
		return FZellvaneMarkRefresher::EHeldState::Kept;
	}
	const FString Key = LockKey(LibraryRoot);
	if (!WorkInFlightHere().Contains(Key))
	{
		return FZellvaneMarkRefresher::EHeldState::NotHeld;
	}
	const FString Path = OwnWorkFile(Key);
	double Since = 0.0;
	const FZellvaneMarkRefresher::EHeldState State = FZellvaneMarkRefresher::Check(Path, &Since);
	if (State != FZellvaneMarkRefresher::EHeldState::Kept)
	{
		OutMessage = LostHoldMessage(State, TEXT("the mark of this editor's saves"), Path, Since);
	}
	return State;
}

TArray<FZellvaneLibraryLock::FWorkItemElsewhere> FZellvaneLibraryLock::FindWorkItemsElsewhere(const FString& LibraryRoot)
{
	TArray<FWorkItemElsewhere> Found;
	if (LibraryRoot.IsEmpty())
	{
		return Found;
	}
	const FString Key = LockKey(LibraryRoot);
	TArray<FOthersWork> Running;
	FindOthersWorkInFlight(Key, &Running);
	for (const FOthersWork& Work : Running)
	{
		if (!Work.Unread.IsEmpty())
		{
			Found.Add(FWorkItemElsewhere{FString(), FString(), Work.Unread});
			continue;
		}
		const FString Who = FString::Printf(TEXT("%s, since %s"), *Work.Worker.Describe(), *FZellvaneProcessMark::ReadField(Work.Text, TEXT("since")));
		TArray<FString> Lines;
		Work.Text.ParseIntoArrayLines(Lines);
		int32 Items = 0;
		for (const FString& Line : Lines)
		{
			FString Id;
			FString Folder;
			if (!Line.StartsWith(TEXT("saving="), ESearchCase::CaseSensitive) || !Line.RightChop(7).Split(TEXT(" "), &Id, &Folder))
			{
				continue;
			}
			++Items;
			Folder = FPaths::IsRelative(Folder) ? FPaths::Combine(Key, Folder) : Folder;
			FPaths::NormalizeDirectoryName(Folder);
			Found.Add(FWorkItemElsewhere{Id == TEXT("-") ? FString() : Id, Folder, Who});
		}
		const FString Count = FZellvaneProcessMark::ReadField(Work.Text, TEXT("items"));
		if (Count.IsEmpty() || !Count.IsNumeric() || FCString::Atoi(*Count) != Items)
		{
			Found.Add(FWorkItemElsewhere{FString(), FString(), Who + TEXT(", whose mark does not say into which entries")});
		}
	}
	return Found;
}
