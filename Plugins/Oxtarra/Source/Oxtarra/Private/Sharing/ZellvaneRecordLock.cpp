#include "ZellvaneRecordLock.h"

#include "ZellvaneLockMessages.h"
#include "ZellvaneLog.h"
#include "ZellvaneMarkRefresher.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Windows/WindowsHWrapper.h"

const TCHAR* const FZellvaneRecordLock::FileName = TEXT("entry.json.lock");
const TCHAR* const FZellvaneRecordLock::BatchSourceName = TEXT("_record.lock");

namespace
{
	// The locks this thread holds, with how often each was taken on it: a write that takes the lock its caller holds
	// (a save's record write that puts the record back) is that same hold.
	TMap<FString, int32>& HeldOnThisThread()
	{
		static thread_local TMap<FString, int32> Held;
		return Held;
	}

	// The writer's own file (its temporary, its lock, the file a batch's locks are linked in from): one removal of the
	// name, with the file manager's checks only where that did not do (a read-only file on Windows).
	void RemoveOwnFile(const FString& File)
	{
		if (!FPlatformFileManager::Get().GetPlatformFile().DeleteFile(*File))
		{
			IFileManager::Get().Delete(*File, false, true, true);
		}
	}

	// The file a batch on this thread links its locks in from: its library's root (normalized, as a claim's), its path
	// and text, and when it was last written by the engine's clock (not yet: bWritten is false).
	struct FOneFile
	{
		int32 Depth = 0;
		FString Root;
		FString Path;
		FString Text;
		double WrittenAt = 0.0;
		bool bWritten = false;
	};

	FOneFile& OneFileOnThisThread()
	{
		static thread_local FOneFile One;
		return One;
	}

	// The batch's file for a lock under its library, written first where it is not yet or is a minute old (written
	// anew: the file time of every lock linked in from it is the one other machines judge it by). False where this
	// thread runs no batch there, or the file could not be written: the lock then gets a file of its own.
	bool OneFileFor(const FString& LockFile, FString& OutText, FString& OutSource)
	{
		FOneFile& One = OneFileOnThisThread();
		if (One.Depth == 0 || One.Path.IsEmpty() || !LockFile.StartsWith(One.Root + TEXT("/"), ESearchCase::CaseSensitive))
		{
			return false;
		}
		const double Now = FPlatformTime::Seconds();
		if (One.bWritten && Now - One.WrittenAt > FZellvaneMarkRefresher::RefreshSeconds)
		{
			RemoveOwnFile(One.Path);
			One.bWritten = false;
		}
		if (!One.bWritten)
		{
			if (!FFileHelper::SaveStringToFile(One.Text, *One.Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
			{
				RemoveOwnFile(One.Path);
				return false;
			}
			One.bWritten = true;
			One.WrittenAt = Now;
		}
		OutText = One.Text;
		OutSource = One.Path;
		return true;
	}

	// After a link from the batch's file failed for another reason than a lock in the way: the file may be gone (the
	// start of another editor removes it once it looks abandoned), and is written again for the next lock.
	void ForgetOneFile()
	{
		FOneFile& One = OneFileOnThisThread();
		if (One.bWritten)
		{
			RemoveOwnFile(One.Path);
			One.bWritten = false;
		}
	}

	// The lock file is made from Temp (which holds its whole text) by a link that fails when the name is taken. Where
	// the file system has no links, a move that does not replace stands in.
	bool MakeLockFile(const FString& LockFile, const FString& Temp)
	{
		if (CreateHardLinkW(*LockFile, *Temp, nullptr) != FALSE)
		{
			return true;
		}
		return GetLastError() != ERROR_ALREADY_EXISTS && !FPaths::FileExists(LockFile) && FPaths::FileExists(Temp)
			&& IFileManager::Get().Move(*LockFile, *Temp, false, true);
	}

	// Whether the lock whose text is Text was left by a holder that has ended, or cannot be read and is that old.
	// OutHolder: who holds it, for a message.
	bool IsLeftBehind(const FString& LockFile, const FString& Text, FString& OutHolder, double& OutQuietSeconds)
	{
		FZellvaneProcessMark Holder;
		OutQuietSeconds = 0.0;
		if (!FZellvaneProcessMark::FromText(Text, Holder))
		{
			OutHolder = TEXT("a lock that cannot be read");
			return FZellvaneProcessMark::QuietSeconds(LockFile, FPaths::GetPath(LockFile), OutQuietSeconds)
				&& OutQuietSeconds > FZellvaneMarkRefresher::AbandonedAfterSeconds;
		}
		OutHolder = Holder.Describe();
		return !Holder.IsCurrentProcess() && Holder.IsLeftBehind(LockFile, &OutQuietSeconds);
	}

	// Moves the lock aside and removes it there: true when the name is then free. Should the file moved be another
	// lock, made as the one judged went, it is put back where it was.
	bool RemoveJudgedLock(const FString& LockFile, const FString& Judged)
	{
		const FString Aside = ZellvaneWorkMarker::TemporaryPathFor(LockFile + TEXT(".broken"));
		IFileManager::Get().Delete(*Aside, false, true, true);
		if (!IFileManager::Get().Move(*Aside, *LockFile, true, true))
		{
			return !FPaths::FileExists(LockFile);
		}
		FString Moved;
		const bool bOther = FFileHelper::LoadFileToString(Moved, *Aside) && !Moved.Equals(Judged, ESearchCase::CaseSensitive);
		bool bFree = true;
		if (bOther)
		{
			bFree = false;
			if (CreateHardLinkW(*LockFile, *Aside, nullptr) == FALSE)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[lock] a record's lock taken as the one left behind went could not be put back (%s): %s"),
					*Moved.Replace(TEXT("\n"), TEXT(" ")).TrimEnd(), *LockFile);
			}
		}
		IFileManager::Get().Delete(*Aside, false, true, true);
		return bFree;
	}

	bool RemoveLeftBehind(const FString& LockFile, const FString& Text, const FString& Holder, double QuietSeconds)
	{
		if (QuietSeconds > 0.0)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[lock] removing the lock of an entry's record that nothing has written for %d minutes (%s): %s"),
				ZellvaneLockMessages::WholeMinutes(QuietSeconds), *Holder, *LockFile);
		}
		else
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[lock] removing the lock of an entry's record left by a process that is no longer running (%s): %s"), *Holder,
				*LockFile);
		}
		return RemoveJudgedLock(LockFile, Text);
	}
}

FZellvaneRecordLock::FZellvaneRecordLock(const FString& EntryFolder, EWait Wait, bool bRecordSeen)
	: LockFile(FPaths::Combine(EntryFolder, FileName))
{
	if (int32* Depth = EntryFolder.IsEmpty() ? nullptr : HeldOnThisThread().Find(LockFile))
	{
		++*Depth;
		bHeld = bOnThisThread = true;
		return;
	}
	if (EntryFolder.IsEmpty() || (!bRecordSeen && !FPaths::FileExists(FPaths::Combine(EntryFolder, TEXT("entry.json")))))
	{
		bHeld = true;
		return;
	}
	bHeld = bOnThisThread = Take(Wait);
	if (bHeld)
	{
		HeldOnThisThread().Add(LockFile, 1);
	}
}

FZellvaneRecordLock::~FZellvaneRecordLock()
{
	int32* Depth = bOnThisThread ? HeldOnThisThread().Find(LockFile) : nullptr;
	if (!Depth || --*Depth > 0)
	{
		return;
	}
	HeldOnThisThread().Remove(LockFile);
	Release();
}

bool FZellvaneRecordLock::Take(EWait Wait)
{
	// The file the lock is made from: the batch's, linked in as it is, or one of this hold's own, removed after.
	FString Source;
	bool bOwnSource = false;
	const auto WriteOwnSource = [this, &Source, &bOwnSource]() {
		Source = ZellvaneWorkMarker::TemporaryPathFor(LockFile);
		bOwnSource = true;
		if (FFileHelper::SaveStringToFile(Text, *Source, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			return true;
		}
		RemoveOwnFile(Source);
		Why = FString::Printf(TEXT("the lock of its record could not be written (%s)"), *Source);
		return false;
	};
	if (!OneFileFor(LockFile, Text, Source))
	{
		Text = FZellvaneProcessMark::Current().ToText()
			+ FString::Printf(TEXT("since=%s\nlock=%s\n"), *ZellvanePaths::UtcNowString(), *FGuid::NewGuid().ToString(EGuidFormats::Digits));
		if (!WriteOwnSource())
		{
			return false;
		}
	}
	// A lock that goes, or one left behind that is removed, is looked at again at once, a few times at most.
	const int32 Looks = Wait == EWait::Briefly ? WaitLooks : 3;
	FString Judged;
	bool bMadeHere = false;
	Why = FString::Printf(TEXT("the lock of its record could not be made (%s)"), *LockFile);
	for (int32 Look = 0; Look < Looks && !bMadeHere; ++Look)
	{
		if (!bOwnSource)
		{
			if (CreateHardLinkW(*LockFile, *Source, nullptr) != FALSE)
			{
				bMadeHere = true;
				break;
			}
			if (GetLastError() != ERROR_ALREADY_EXISTS && !FPaths::FileExists(LockFile))
			{
				// Not a lock in the way: the batch's file is gone, or this file system links nothing.
				ForgetOneFile();
				if (!WriteOwnSource())
				{
					return false;
				}
				--Look;
				continue;
			}
		}
		else if (MakeLockFile(LockFile, Source))
		{
			bMadeHere = true;
			break;
		}
		FString Found;
		if (!FFileHelper::LoadFileToString(Found, *LockFile) && !FPaths::FileExists(LockFile))
		{
			continue;
		}
		FString Holder;
		double QuietSeconds = 0.0;
		// Each text is judged once: another machine's is judged by its age, which writes a probe beside it.
		if (!Found.Equals(Judged, ESearchCase::CaseSensitive))
		{
			Judged = Found;
			if (IsLeftBehind(LockFile, Found, Holder, QuietSeconds) && RemoveLeftBehind(LockFile, Found, Holder, QuietSeconds))
			{
				continue;
			}
			Why = FString::Printf(TEXT("another writer holds the lock of its record: %s (%s)"), *Holder, *LockFile);
		}
		bHeldElsewhere = true;
		if (Wait == EWait::GiveWay)
		{
			break;
		}
		FPlatformProcess::Sleep(WaitLookSeconds);
	}
	if (bOwnSource)
	{
		RemoveOwnFile(Source);
	}
	if (bMadeHere)
	{
		Why.Reset();
		bHeldElsewhere = false;
	}
	return bMadeHere;
}

void FZellvaneRecordLock::Release()
{
	FString Found;
	if (!FFileHelper::LoadFileToString(Found, *LockFile))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] the lock of an entry's record was gone before its writer let it go: %s"), *LockFile);
		return;
	}
	if (!Found.Equals(Text, ESearchCase::CaseSensitive))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] the lock of an entry's record is another writer's now and stays: %s"), *LockFile);
		return;
	}
	RemoveOwnFile(LockFile);
}

bool FZellvaneRecordLock::IsLockFileName(const FString& Name)
{
	return Name.Equals(FileName, ESearchCase::CaseSensitive);
}

bool FZellvaneRecordLock::RemoveIfLeftBehind(const FString& LockFile)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *LockFile))
	{
		return false;
	}
	FString Holder;
	double QuietSeconds = 0.0;
	return IsLeftBehind(LockFile, Text, Holder, QuietSeconds) && RemoveLeftBehind(LockFile, Text, Holder, QuietSeconds);
}

FZellvaneRecordLock::FLinkFromOneFile::FLinkFromOneFile(const FString& LibraryRoot)
{
	FOneFile& One = OneFileOnThisThread();
	if (One.Depth++ > 0)
	{
		return;
	}
	One.Root = LibraryRoot;
	One.Path = LibraryRoot.IsEmpty() ? FString() : ZellvaneWorkMarker::TemporaryPathFor(FPaths::Combine(LibraryRoot, BatchSourceName));
	One.Text = FZellvaneProcessMark::Current().ToText()
		+ FString::Printf(TEXT("since=%s\nlock=%s\n"), *ZellvanePaths::UtcNowString(), *FGuid::NewGuid().ToString(EGuidFormats::Digits));
	One.bWritten = false;
}

FZellvaneRecordLock::FLinkFromOneFile::~FLinkFromOneFile()
{
	FOneFile& One = OneFileOnThisThread();
	if (--One.Depth > 0)
	{
		return;
	}
	ForgetOneFile();
	One = FOneFile();
}
