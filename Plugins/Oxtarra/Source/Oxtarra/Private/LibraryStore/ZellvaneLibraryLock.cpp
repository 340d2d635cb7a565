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

	// Library roots whose lock this process holds, with how many holders it has given out. Game thread.
	TMap<FString, int32>& LocksHeldHere()
	{
		static TMap<FString, int32> Held;
		return Held;
	}

	// Library roots with work of this process in flight, with how much. Game thread.
	TMap<FString, int32>& WorkInFlightHere()
	{
		static TMap<FString, int32> Work;
		return Work;
	}

	int32 WholeMinutes(double Seconds) { return (int32)(Seconds / 60.0); }

	void WarnNotKeptFresh(const FString& File)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] could not keep %s fresh: after %d minutes without it an editor on another machine takes it for left behind"),
			*File, WholeMinutes(FZellvaneMarkRefresher::AbandonedAfterSeconds));
	}

	// The files this process keeps fresh, each open with the bytes it holds, and the thread that rewrites them while
	// there are any. Hold and Release come from the game thread; the thread takes the same guard for each rewrite.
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
			Mark.Handle.Reset(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*File, true, true));
			const int64 Size = Mark.Handle ? Mark.Handle->Size() : 0;
			Mark.Bytes.SetNumUninitialized((int32)FMath::Clamp<int64>(Size, 0, 64 * 1024));
			if (Mark.Bytes.Num() == 0 || !Mark.Handle->Seek(0) || !Mark.Handle->Read(Mark.Bytes.GetData(), Mark.Bytes.Num()))
			{
				WarnNotKeptFresh(File);
				return;
			}
			Mark.LastSeconds = FPlatformTime::Seconds();
			{
				FScopeLock Lock(&Guard);
				Held.Add(File, MoveTemp(Mark));
			}
			if (!Thread.IsValid())
			{
				bStop = false;
				Thread = Async(EAsyncExecution::Thread, [this]() { Run(); });
			}
		}

		void Release(const FString& File)
		{
			bool bNoneLeft = false;
			{
				FScopeLock Lock(&Guard);
				Held.Remove(File);
				bNoneLeft = Held.Num() == 0;
			}
			if (bNoneLeft)
			{
				StopThread();
			}
		}

	private:
		struct FHeldMark
		{
			TUniquePtr<IFileHandle> Handle;
			TArray<uint8> Bytes;
			double LastSeconds = 0.0;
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
			FScopeLock Lock(&Guard);
			for (TPair<FString, FHeldMark>& Pair : Held)
			{
				FHeldMark& Mark = Pair.Value;
				if (Now - Mark.LastSeconds < FZellvaneMarkRefresher::RefreshSeconds)
				{
					continue;
				}
				Mark.LastSeconds = Now;
				// The same bytes over themselves: a rewrite cut short leaves the file as it was.
				if (!Mark.Handle->Seek(0) || !Mark.Handle->Write(Mark.Bytes.GetData(), Mark.Bytes.Num()) || !Mark.Handle->Flush())
				{
					WarnNotKeptFresh(Pair.Key);
				}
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
		TMap<FString, FHeldMark> Held;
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

	// Another running process's work in flight, described for the user; marks of processes that ended, and of other
	// machines that stopped refreshing them, go.
	FString FindOthersWorkInFlight(const FString& Root)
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

	// Removes the lock a process that has ended, or another machine that stopped refreshing it, left behind. It is
	// first moved to a name of this process, so that a lock taken by someone else in the meantime is not removed with
	// it (it goes back).
	void BreakLibraryLock(const FString& Path, const FString& Text, const FZellvaneProcessMark& Holder, double QuietSeconds)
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
			return;
		}
		FString Moved;
		if (FFileHelper::LoadFileToString(Moved, *Aside) && !Moved.Equals(Text, ESearchCase::CaseSensitive))
		{
			CreateHardLinkW(*Path, *Aside, nullptr);
		}
		IFileManager::Get().Delete(*Aside, false, true, true);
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
		BreakLibraryLock(Path, OutText, OutHolder, QuietSeconds);
		return ELockState::Free;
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
	if (int32* Depth = LocksHeldHere().Find(Key))
	{
		++*Depth;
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
			LocksHeldHere().Add(Key, 1);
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
	int32& Count = WorkInFlightHere().FindOrAdd(Key);
	if (Count++ == 0)
	{
		const FString Own = OwnWorkFile(Key);
		const FString Text = FZellvaneProcessMark::Current().ToText() + FString::Printf(TEXT("since=%s\n"), *ZellvanePaths::UtcNowString());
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
	int32* Count = WorkInFlightHere().Find(Key);
	if (!Count || --*Count > 0)
	{
		return;
	}
	WorkInFlightHere().Remove(Key);
	const FString Own = OwnWorkFile(Key);
	FZellvaneMarkRefresher::Release(Own);
	IFileManager::Get().Delete(*Own, false, true, true);
}

FZellvaneLibraryLock::~FZellvaneLibraryLock()
{
	int32* Depth = LocksHeldHere().Find(Root);
	if (!Depth || --*Depth > 0)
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
