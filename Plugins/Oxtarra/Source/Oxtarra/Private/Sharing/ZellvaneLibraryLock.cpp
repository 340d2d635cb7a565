#include "ZellvaneLibraryLock.h"

#include "ZellvaneLockMessages.h"
#include "ZellvaneLog.h"
#include "ZellvaneSavesInFlight.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"
#include "ZellvaneWorkMarks.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Windows/WindowsHWrapper.h"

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

	// How often, and how far apart, the lock holder looks again for a save's mark that may be on its way out (half a
	// second in all; each look at another machine's mark writes a probe beside it, so the looks are few).
	constexpr int32 OthersWorkLooks = 20;
	constexpr float OthersWorkLookSeconds = 0.025f;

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

	// Moves the lock at Path (whose text was Text) aside to a name of this process and removes it there: true when the
	// lock is then free. Should the file moved be another lock, taken as the one looked at was let go, it is not put
	// back: its holder may have let it go too in the meantime, and a lock put back then would stay with nobody to
	// remove it. Its holder finds it gone before its next step and stops (StillHeldBefore); OutText then holds it, and
	// the lock is not free this time.
	bool MoveLockAsideAndRemove(const FString& Path, const FString& Text, FString& OutText)
	{
		const FString Aside = ZellvaneWorkMarker::TemporaryPathFor(Path + TEXT(".broken"));
		IFileManager::Get().Delete(*Aside, false, true, true);
		if (!IFileManager::Get().Move(*Aside, *Path, true, true))
		{
			return true;
		}
		// An empty folder or a link that stood in the lock's place goes as a name; a folder that something was put
		// into meanwhile stays aside, whole.
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		if (PlatformFile.IsSymlink(*Aside) == ESymlinkResult::Symlink)
		{
			PlatformFile.DeleteFile(*Aside);
			return true;
		}
		if (PlatformFile.DirectoryExists(*Aside))
		{
			if (!PlatformFile.DeleteDirectory(*Aside))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] the folder that stood in the place of the library's lock was no longer empty when it went aside; it is kept at %s"), *Aside);
			}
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

	// Removes the lock a process that has ended, or another machine that stopped refreshing it, left behind: true
	// when the lock is then free (MoveLockAsideAndRemove).
	bool BreakLibraryLock(const FString& Path, const FString& Text, const FZellvaneProcessMark& Holder, double QuietSeconds, FString& OutText)
	{
		if (Holder.IsOfThisHost())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[lock] breaking the library lock of a process that is no longer running (%s): %s"), *ZellvaneLockMessages::DescribeLockHolder(Text, Holder),
				*Path);
		}
		else
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[lock] breaking the library lock of another machine that has not refreshed it for %d minutes (%s): %s"),
				ZellvaneLockMessages::WholeMinutes(QuietSeconds), *ZellvaneLockMessages::DescribeLockHolder(Text, Holder), *Path);
		}
		return MoveLockAsideAndRemove(Path, Text, OutText);
	}

	enum class ELockState
	{
		Free,
		Ours,
		HeldByAnother,
		Unreadable
	};

	enum class ELockPlace
	{
		Empty,
		File,
		// Something other than a file stands where the lock file belongs: a folder, or a link that leads nowhere. No
		// editor makes either, and no lock can be made beside it.
		InTheWay
	};

	// What stands at the lock's place, in one look where nothing does (the common case, asked before every change).
	ELockPlace LookAtLocksPlace(const FString& Path)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		const FFileStatData Stat = PlatformFile.GetStatData(*Path);
		if (Stat.bIsValid && Stat.bIsDirectory)
		{
			return ELockPlace::InTheWay;
		}
		// Only a regular file is read: a pipe or a device there would hold the reader up.
		if (Stat.bIsValid && PlatformFile.FileExists(*Path))
		{
			return ELockPlace::File;
		}
		return PlatformFile.IsSymlink(*Path) == ESymlinkResult::Symlink ? ELockPlace::InTheWay : ELockPlace::Empty;
	}

	// A lock that cannot be read (empty, cut off, no lock at all, or a folder or a dangling link in its place) ages out
	// by its file time, as an unreadable mark of a save does: past the stale limit it no longer holds the library,
	// and a look that settles removes it. A folder that holds anything is never removed: it is in the way until the
	// user moves it.
	ELockState AgeUnreadableLock(const FString& Path, bool bSettle, FString& OutText, FZellvaneProcessMark& OutHolder)
	{
		double QuietSeconds = 0.0;
		if (ZellvaneLockMessages::IsFolderWithFiles(Path) || !FZellvaneProcessMark::QuietSeconds(Path, FPaths::GetPath(Path), QuietSeconds)
			|| QuietSeconds <= FZellvaneMarkRefresher::AbandonedAfterSeconds)
		{
			return ELockState::Unreadable;
		}
		if (!bSettle)
		{
			return ELockState::Free;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] removing a library lock that cannot be read and has not been written for %d minutes: %s"),
			ZellvaneLockMessages::WholeMinutes(QuietSeconds), *Path);
		FString Newer;
		if (MoveLockAsideAndRemove(Path, OutText, Newer))
		{
			return ELockState::Free;
		}
		OutText = Newer;
		return FZellvaneProcessMark::FromText(OutText, OutHolder) ? ELockState::HeldByAnother : ELockState::Unreadable;
	}

	// Looks at the lock file. With bSettle, breaks one left behind, and one that cannot be read once it has not been
	// written for the stale limit (the lock is then free); without, only reads: either counts as free.
	ELockState InspectLibraryLock(const FString& Path, bool bSettle, FString& OutText, FZellvaneProcessMark& OutHolder)
	{
		OutText.Reset();
		if (const ELockPlace Place = LookAtLocksPlace(Path); Place != ELockPlace::File)
		{
			return Place == ELockPlace::InTheWay ? AgeUnreadableLock(Path, bSettle, OutText, OutHolder) : ELockState::Free;
		}
		const bool bRead = FFileHelper::LoadFileToString(OutText, *Path);
		if (!bRead && !FPaths::FileExists(Path))
		{
			return ELockState::Free;
		}
		if (!bRead || !FZellvaneProcessMark::FromText(OutText, OutHolder))
		{
			// Empty, cut off or no lock at all.
			OutText = bRead ? OutText : FString();
			return AgeUnreadableLock(Path, bSettle, OutText, OutHolder);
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
		if (!bSettle)
		{
			return ELockState::Free;
		}
		FString Newer;
		if (BreakLibraryLock(Path, OutText, OutHolder, QuietSeconds, Newer))
		{
			return ELockState::Free;
		}
		OutText = Newer;
		return FZellvaneProcessMark::FromText(OutText, OutHolder) ? ELockState::HeldByAnother : ELockState::Unreadable;
	}

	// What IsHeldByAnother and Acquire tell of a lock that is not free.
	bool DescribeLockInTheWay(ELockState State, const FString& Path, const FString& Text, const FZellvaneProcessMark& Holder, FString& OutMessage)
	{
		switch (State)
		{
		case ELockState::HeldByAnother:
			OutMessage = ZellvaneLockMessages::LockHeldMessage(Path, Text, Holder);
			return true;
		case ELockState::Unreadable:
			OutMessage = ZellvaneLockMessages::LockUnreadableMessage(Path);
			return true;
		default:
			return false;
		}
	}
}

FString FZellvaneLibraryLock::LibraryKey(const FString& LibraryRoot)
{
	FString Key = FPaths::ConvertRelativePathToFull(LibraryRoot);
	FPaths::NormalizeDirectoryName(Key);
	return Key;
}

FString FZellvaneLibraryLock::LockFilePath(const FString& LibraryRoot)
{
	return FPaths::Combine(LibraryRoot, LibraryLockFileName);
}

TUniquePtr<FZellvaneLibraryLock> FZellvaneLibraryLock::Acquire(const FString& LibraryRoot, const FString& Operation, FString& OutError, const FString& Within)
{
	OutError.Reset();
	const FString Key = LibraryKey(LibraryRoot);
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
			FZellvaneMarkRefresher::Hold(Path, Text);
			TUniquePtr<FZellvaneLibraryLock> Lock(new FZellvaneLibraryLock(Key));
			ZellvaneWorkMarks::SettleLeftWork(Key);
			OutError = ZellvaneWorkMarks::FindOthersWorkInFlight(Key);
			// A save that another editor began as this lock was made sees the lock and stands back at once, taking
			// its mark away within moments: give it those moments (a bounded number of short looks, by no clock)
			// rather than have both stand back. A save that really copies keeps its mark and is refused.
			for (int32 Look = 0; !OutError.IsEmpty() && Look < OthersWorkLooks; ++Look)
			{
				FPlatformProcess::Sleep(OthersWorkLookSeconds);
				OutError = ZellvaneWorkMarks::FindOthersWorkInFlight(Key);
			}
			if (!OutError.IsEmpty())
			{
				return nullptr;
			}
			// A lock another editor took away as soon as it was made (it broke it, or put its own in its place) is not
			// handed on: the operation would only find that out at its first step, after its preparations.
			double Since = 0.0;
			const FZellvaneMarkRefresher::EHeldState HeldState = FZellvaneMarkRefresher::Check(Path, &Since);
			if (HeldState != FZellvaneMarkRefresher::EHeldState::Kept)
			{
				OutError = ZellvaneLockMessages::LostHoldMessage(HeldState, TEXT("the library's lock"), Path, Since);
				return nullptr;
			}
			UE_LOG(LogOxtarra, Log, TEXT("[lock] library locked for %s: %s"), *Operation, *Path);
			return Lock;
		}
		FString Existing;
		FZellvaneProcessMark Holder;
		const ELockState State = InspectLibraryLock(Path, true, Existing, Holder);
		if (DescribeLockInTheWay(State, Path, Existing, Holder, OutError))
		{
			return nullptr;
		}
		if (State == ELockState::Ours)
		{
			// Left by this very process (a lock it lost track of): it is free to take again.
			IFileManager::Get().Delete(*Path, false, true, true);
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
	const FString Key = LibraryKey(LibraryRoot);
	if (LocksHeldHere().Contains(Key))
	{
		return false;
	}
	const FString Path = LockFilePath(Key);
	FString Text;
	FZellvaneProcessMark Holder;
	return DescribeLockInTheWay(InspectLibraryLock(Path, false, Text, Holder), Path, Text, Holder, OutMessage);
}

void FZellvaneLibraryLock::SettleLeftovers(const FString& LibraryRoot)
{
	if (LibraryRoot.IsEmpty())
	{
		return;
	}
	const FString Key = LibraryKey(LibraryRoot);
	if (!LocksHeldHere().Contains(Key))
	{
		FString Text;
		FZellvaneProcessMark Holder;
		InspectLibraryLock(LockFilePath(Key), true, Text, Holder);
	}
	ZellvaneWorkMarks::SettleLeftWork(Key);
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
	// Only a lock that still holds what this process wrote goes.
	if (FZellvaneMarkRefresher::ReleaseAndRemove(Path))
	{
		UE_LOG(LogOxtarra, Log, TEXT("[lock] library unlocked: %s"), *Path);
	}
}

bool FZellvaneLibraryLock::IsHeldHere(const FString& LibraryRoot)
{
	return !LibraryRoot.IsEmpty() && LocksHeldHere().Contains(LibraryKey(LibraryRoot));
}

bool FZellvaneLibraryLock::StillHeldBefore(const FString& LibraryRoot, const FString& Step)
{
	if (LibraryRoot.IsEmpty())
	{
		return true;
	}
	const FString Key = LibraryKey(LibraryRoot);
	FLockHeldHere* Held = LocksHeldHere().Find(Key);
	if (!Held)
	{
		return true;
	}
	const FString Path = LockFilePath(Key);
	double Since = 0.0;
	const FZellvaneMarkRefresher::EHeldState State = FZellvaneMarkRefresher::Check(Path, &Since);
	if (State == FZellvaneMarkRefresher::EHeldState::Kept)
	{
		return true;
	}
	if (!Held->bToldLost)
	{
		Held->bToldLost = true;
		const FString Why = ZellvaneLockMessages::LostHoldMessage(State, TEXT("the library's lock"), Path, Since);
		const FString Message = FString::Printf(TEXT("%s stopped before %s: %s. What it did until then stays as it is; run it again when the library is free."),
			*Held->Operation, *Step, *Why);
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s"), *Message);
		ZellvaneNotify::Warning(FText::FromString(Message), 12.0f);
	}
	return false;
}
