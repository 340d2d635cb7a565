#include "ZellvaneDedupe.h"

#include "ZellvaneCommands.h"
#include "ZellvaneLibraryLock.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"
#include "Templates/UniquePtr.h"
#include "Windows/WindowsHWrapper.h"

#include <atomic>

#define LOCTEXT_NAMESPACE "ZellvaneDedupe"

namespace
{
	constexpr int64 CompareChunkBytes = 1 << 20;

	// Buffers are sized once and reused: growing an array for every file would cost more than the reads.
	bool ReadChunk(IFileHandle& Handle, TArray<uint8>& Buffer, int64 Bytes)
	{
		if (Buffer.Num() < CompareChunkBytes)
		{
			Buffer.SetNumUninitialized((int32)CompareChunkBytes);
		}
		return Handle.Read(Buffer.GetData(), Bytes);
	}

	// One run of the command: its settings, its first-copy map and its counters.
	class FDedupeRun
	{
	public:
		// LockFile: the library's lock that a live run holds, looked at before each link.
		FDedupeRun(bool bInDryRun, const FString& InLockFile) : LockFile(InLockFile) { Stats.bDryRun = bInDryRun; Stats.bRan = true; }

		void Run(const TArray<FString>& Files);
		const FZellvaneDedupeStats& GetStats() const { return Stats; }
		// The first file left unlinked because the lock was no longer this editor's.
		const FString& GetStoppedBefore() const { return StoppedBefore; }

	private:
		// What the hashing pass learnt of one file: nothing for a file the run leaves alone.
		struct FHashedFile
		{
			bool bConsidered = false;
			int64 Size = 0;
			FString Digest;
		};

		enum class ELinkOutcome : uint8
		{
			NotTried,
			Linked,
			LinkFailed,
			ReplaceFailed,
			// Not tried: the library's lock was no longer this editor's.
			Stopped,
		};

		// What was found and done to a file with the digest and size of an earlier one, its first copy.
		struct FHandledRepeat
		{
			bool bSameFile = false;
			bool bIdentical = false;
			ELinkOutcome Link = ELinkOutcome::NotTried;
			bool bVerified = false;
		};

		static FHashedFile HashFile(const FString& File);
		static TArray<int32> FindFirstCopies(const TArray<FHashedFile>& Hashed);
		FHandledRepeat HandleRepeat(const FString& File, const FString& FirstCopy) const;
		void CountFile(const FString& File, const FHashedFile& Hashed, const FString* FirstCopy, const FHandledRepeat& Handled);
		void CountLink(const FString& File, const FString& FirstCopy, int64 Size, const FHandledRepeat& Handled);
		static bool IsSameFile(const FString& A, const FString& B);
		static ELinkOutcome LinkToFirstCopy(const FString& File, const FString& FirstCopy);
		bool IsLockStillOurs() const;

		FZellvaneDedupeStats Stats;
		const FString LockFile;
		// Once lost, lost for the rest of the run: no later link looks again.
		mutable std::atomic<bool> bLockLost{false};
		FString StoppedBefore;
	};

	// Files hashed per task of the parallel pass.
	constexpr int32 HashBatchSize = 4;

	// Hashing, the byte comparison of each repeat with its first copy and its replacement by a link are spread over
	// the thread pool while the editor waits: each repeat is a file of its own and only its first copy is read
	// beside it, which no other repeat changes. The outcomes are then counted and logged one after another in the
	// listed order.
	void FDedupeRun::Run(const TArray<FString>& Files)
	{
		TArray<FHashedFile> Hashed;
		Hashed.SetNum(Files.Num());
		ParallelFor(TEXT("ZellvaneDedupeHash"), Files.Num(), HashBatchSize, [&](int32 Index) { Hashed[Index] = HashFile(Files[Index]); });
		const TArray<int32> FirstCopyOf = FindFirstCopies(Hashed);
		TArray<FHandledRepeat> Handled;
		Handled.SetNum(Files.Num());
		ParallelFor(TEXT("ZellvaneDedupeLink"), Files.Num(), HashBatchSize, [&](int32 Index)
		{
			if (FirstCopyOf[Index] != INDEX_NONE)
			{
				Handled[Index] = HandleRepeat(Files[Index], Files[FirstCopyOf[Index]]);
			}
		});
		for (int32 Index = 0; Index < Files.Num(); ++Index)
		{
			CountFile(Files[Index], Hashed[Index], FirstCopyOf[Index] != INDEX_NONE ? &Files[FirstCopyOf[Index]] : nullptr, Handled[Index]);
		}
	}

	// Runs on any thread.
	FDedupeRun::FHashedFile FDedupeRun::HashFile(const FString& File)
	{
		FHashedFile Out;
		if (FPaths::GetCleanFilename(File).Equals(TEXT("entry.json"), ESearchCase::IgnoreCase))
		{
			return Out;
		}
		Out.Size = IFileManager::Get().FileSize(*File);
		if (Out.Size <= 0)
		{
			return Out;
		}
		thread_local TArray<uint8> HashBuffer;
		Out.bConsidered = true;
		Out.Digest = ZellvaneDedupe::HashFileMd5Hex(File, &HashBuffer);
		return Out;
	}

	// For each file, the index of the first earlier file with its digest and size; INDEX_NONE for a first copy
	// and for files the run leaves alone.
	TArray<int32> FDedupeRun::FindFirstCopies(const TArray<FHashedFile>& Hashed)
	{
		TArray<int32> FirstCopyOf;
		FirstCopyOf.Init(INDEX_NONE, Hashed.Num());
		TMap<FString, int32> FirstCopies;
		FirstCopies.Reserve(Hashed.Num());
		for (int32 Index = 0; Index < Hashed.Num(); ++Index)
		{
			if (!Hashed[Index].bConsidered || Hashed[Index].Digest.IsEmpty())
			{
				continue;
			}
			const FString Key = FString::Printf(TEXT("%s|%lld"), *Hashed[Index].Digest, (long long)Hashed[Index].Size);
			if (const int32* First = FirstCopies.Find(Key))
			{
				FirstCopyOf[Index] = *First;
			}
			else
			{
				FirstCopies.Add(Key, Index);
			}
		}
		return FirstCopyOf;
	}

	// Runs on any thread. Equal digests only make a match likely; a link is forever, so the bytes decide.
	FDedupeRun::FHandledRepeat FDedupeRun::HandleRepeat(const FString& File, const FString& FirstCopy) const
	{
		thread_local TArray<uint8> BufferA;
		thread_local TArray<uint8> BufferB;
		FHandledRepeat Out;
		Out.bSameFile = IsSameFile(File, FirstCopy);
		Out.bIdentical = !Out.bSameFile && ZellvaneDedupe::AreFilesByteIdentical(File, FirstCopy, &BufferA, &BufferB);
		if (Out.bIdentical && !Stats.bDryRun)
		{
			// Each link only while the lock is still this editor's: another editor that took the library over may
			// have written a new version of the file since it was compared, which a link would replace by the old bytes.
			if (!IsLockStillOurs())
			{
				Out.Link = ELinkOutcome::Stopped;
				return Out;
			}
			Out.Link = LinkToFirstCopy(File, FirstCopy);
			Out.bVerified = Out.Link == ELinkOutcome::Linked && IsSameFile(File, FirstCopy);
		}
		return Out;
	}

	void FDedupeRun::CountFile(const FString& File, const FHashedFile& Hashed, const FString* FirstCopy, const FHandledRepeat& Handled)
	{
		if (!Hashed.bConsidered)
		{
			return;
		}
		if (Hashed.Digest.IsEmpty())
		{
			++Stats.Failed;
			return;
		}
		++Stats.Scanned;
		if (!FirstCopy)
		{
			return;
		}
		if (Handled.bSameFile)
		{
			++Stats.AlreadyLinked;
			return;
		}
		if (!Handled.bIdentical)
		{
			++Stats.DigestCollisions;
			UE_LOG(LogOxtarra, Warning, TEXT("[dedupe] same digest and size but different bytes, kept apart: %s vs %s"), *File, **FirstCopy);
			return;
		}
		if (Stats.bDryRun)
		{
			++Stats.Linked;
			Stats.SavedBytes += Hashed.Size;
			return;
		}
		CountLink(File, *FirstCopy, Hashed.Size, Handled);
	}

	// Runs on any thread.
	bool FDedupeRun::IsLockStillOurs() const
	{
		if (LockFile.IsEmpty())
		{
			return true;
		}
		if (bLockLost || FZellvaneMarkRefresher::Check(LockFile) != FZellvaneMarkRefresher::EHeldState::Kept)
		{
			bLockLost = true;
			return false;
		}
		return true;
	}

	void FDedupeRun::CountLink(const FString& File, const FString& FirstCopy, int64 Size, const FHandledRepeat& Handled)
	{
		if (Handled.Link == ELinkOutcome::Stopped)
		{
			Stats.bStopped = true;
			if (StoppedBefore.IsEmpty())
			{
				StoppedBefore = File;
			}
			return;
		}
		if (Handled.Link != ELinkOutcome::Linked)
		{
			++Stats.Failed;
			UE_CLOG(Handled.Link == ELinkOutcome::LinkFailed, LogOxtarra, Warning, TEXT("[dedupe] hard link failed: %s -> %s"), *File, *FirstCopy);
			UE_CLOG(Handled.Link != ELinkOutcome::LinkFailed, LogOxtarra, Warning, TEXT("[dedupe] replace failed (kept original): %s"), *File);
			return;
		}
		++Stats.Linked;
		Stats.SavedBytes += Size;
		Stats.Verified += Handled.bVerified ? 1 : 0;
		if (Stats.Linked % 200 == 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[dedupe] progress: %d linked, saved %.0f MB"), Stats.Linked, (double)Stats.SavedBytes / ZellvaneByteUnits::BytesPerMegabyte);
		}
	}

	bool FDedupeRun::IsSameFile(const FString& A, const FString& B)
	{
		uint64 IdentityA = 0;
		uint64 IdentityB = 0;
		return ZellvaneDedupe::GetFileIdentity(A, IdentityA) && ZellvaneDedupe::GetFileIdentity(B, IdentityB) && IdentityA == IdentityB;
	}

	// Runs on any thread: the file is replaced through a temporary link beside it, so a failure keeps the copy.
	FDedupeRun::ELinkOutcome FDedupeRun::LinkToFirstCopy(const FString& File, const FString& FirstCopy)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		IFileManager& FileManager = IFileManager::Get();
		const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(File, TEXT(".dedupe_tmp"));
		PlatformFile.SetReadOnly(*File, false);
		PlatformFile.SetReadOnly(*FirstCopy, false);
		if (PlatformFile.FileExists(*Temp))
		{
			FileManager.Delete(*Temp, false, true, true);
		}
		if (!CreateHardLinkW(*Temp, *FirstCopy, nullptr))
		{
			return ELinkOutcome::LinkFailed;
		}
		if (!FileManager.Move(*File, *Temp, true, true, false, true))
		{
			FileManager.Delete(*Temp, false, true, true);
			return ELinkOutcome::ReplaceFailed;
		}
		return ELinkOutcome::Linked;
	}

	// The files a run may touch: each listed entry's files as its record names them, inside the entry's folder below
	// the library's "Assets", each once. Whatever else lies in the library (a user's files, a folder that is not an
	// entry, an entry's picture and readme, a file reached through a link out of its entry folder) is not the run's:
	// a link made to it would tie a user's file to an entry, and writing into one would change the other.
	TArray<FString> CollectRecordedFiles(const TArray<FZellvaneEntryPtr>& Entries, const FString& AssetsFolder)
	{
		TArray<FString> Files;
		TSet<FString> Seen;
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			if (!Entry.IsValid() || Entry->EntryFolder.IsEmpty() || FPaths::IsSamePath(Entry->EntryFolder, AssetsFolder)
				|| !ZellvanePaths::IsSameOrBelow(Entry->EntryFolder, AssetsFolder))
			{
				continue;
			}
			const FString RealFolder = ZellvanePaths::ResolveLinks(Entry->EntryFolder);
			for (const FZellvaneFileRecord& Record : Entry->Files)
			{
				FString File = ZellvanePaths::ResolveRecordFileInEntry(Entry->EntryFolder, Record);
				FPaths::NormalizeFilename(File);
				if (File.IsEmpty() || RealFolder.IsEmpty() || ZellvanePaths::LeadsOutOf(File, RealFolder))
				{
					continue;
				}
				bool bSeen = false;
				Seen.Add(File, &bSeen);
				if (!bSeen)
				{
					Files.Add(MoveTemp(File));
				}
			}
		}
		return Files;
	}

	bool IsDryRunArgument(const TArray<FString>& Args)
	{
		return Args.Num() > 0 && Args[0].StartsWith(TEXT("dry"), ESearchCase::IgnoreCase);
	}

	void AnnounceStart(bool bDryRun, const FString& Root)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[dedupe] start (%s): root=%s"), bDryRun ? TEXT("dry run") : TEXT("LIVE"), *Root);
		ZellvaneNotify::Info(bDryRun
			? LOCTEXT("DedupeStartDry", "正在扫描Oxtarra里的重复文件（演练模式，不会修改任何内容）...")
			: LOCTEXT("DedupeStart", "正在用硬链接去重（文件位置不变；相同副本在磁盘上只占一份）..."), 5.0f);
	}

	void AnnounceResult(const FZellvaneDedupeStats& Stats, double Seconds)
	{
		const double SavedGigabytes = (double)Stats.SavedBytes / ZellvaneByteUnits::BytesPerGigabyte;
		if (Stats.bStopped)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[dedupe] stopped (the library's lock is no longer this editor's; nothing more was linked): scanned=%d linked=%d already-linked=%d failed=%d saved=%.2f GB verified=%d (%.1fs)"),
				Stats.Scanned, Stats.Linked, Stats.AlreadyLinked, Stats.Failed, SavedGigabytes, Stats.Verified, Seconds);
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[dedupe] done: scanned=%d %s=%d already-linked=%d failed=%d saved=%.2f GB verified=%d (%.1fs)%s"),
			Stats.Scanned, Stats.bDryRun ? TEXT("duplicates") : TEXT("linked"), Stats.Linked, Stats.AlreadyLinked, Stats.Failed,
			SavedGigabytes, Stats.Verified, Seconds, Stats.bDryRun ? TEXT(" [dry run - nothing changed]") : TEXT(""));
		if (Stats.bDryRun)
		{
			ZellvaneNotify::Info(FText::FromString(FString::Printf(
				TEXT("Dry run: %d duplicate file(s), could save %.2f GB (%d already hard-linked). Run \"Oxtarra.DedupeLibrary\" to apply."),
				Stats.Linked, SavedGigabytes, Stats.AlreadyLinked)), 5.0f);
			return;
		}
		ZellvaneNotify::Success(FText::FromString(FString::Printf(
			TEXT("Deduplicated: %d file copy(ies) replaced by hard links, saved %.2f GB (%d/%d verified, %d failed)."),
			Stats.Linked, SavedGigabytes, Stats.Verified, Stats.Linked, Stats.Failed)), 5.0f);
	}
}

namespace ZellvaneDedupe
{
	FString HashFileMd5Hex(const FString& Path, TArray<uint8>* Scratch)
	{
		const FMD5Hash Hash = FMD5Hash::HashFile(*Path, Scratch);
		if (!Hash.IsValid())
		{
			return FString();
		}
		FString Hex;
		Hex.Reserve(32);
		for (int32 Index = 0; Index < FMD5Hash::GetSize(); ++Index)
		{
			Hex += FString::Printf(TEXT("%02x"), Hash.GetBytes()[Index]);
		}
		return Hex;
	}

	bool GetFileIdentity(const FString& Path, uint64& OutIdentity)
	{
		OutIdentity = 0;
		const HANDLE Handle = CreateFileW(*Path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
			FILE_FLAG_BACKUP_SEMANTICS, nullptr);
		if (Handle == INVALID_HANDLE_VALUE)
		{
			return false;
		}
		BY_HANDLE_FILE_INFORMATION Info = {};
		const bool bRead = GetFileInformationByHandle(Handle, &Info) != FALSE;
		CloseHandle(Handle);
		if (bRead)
		{
			OutIdentity = ((uint64)Info.nFileIndexHigh << 32) | (uint64)Info.nFileIndexLow;
		}
		return bRead;
	}

	bool AreFilesByteIdentical(const FString& PathA, const FString& PathB, TArray<uint8>* ScratchA, TArray<uint8>* ScratchB)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		const TUniquePtr<IFileHandle> A(PlatformFile.OpenRead(*PathA));
		const TUniquePtr<IFileHandle> B(PlatformFile.OpenRead(*PathB));
		if (!A || !B || A->Size() != B->Size())
		{
			return false;
		}
		TArray<uint8> LocalA;
		TArray<uint8> LocalB;
		TArray<uint8>& BufferA = ScratchA ? *ScratchA : LocalA;
		TArray<uint8>& BufferB = ScratchB ? *ScratchB : LocalB;
		for (int64 Left = A->Size(); Left > 0; Left -= CompareChunkBytes)
		{
			const int64 Bytes = FMath::Min(Left, CompareChunkBytes);
			if (!ReadChunk(*A, BufferA, Bytes) || !ReadChunk(*B, BufferB, Bytes) || FMemory::Memcmp(BufferA.GetData(), BufferB.GetData(), Bytes) != 0)
			{
				return false;
			}
		}
		return true;
	}

	FZellvaneDedupeStats DedupeLibrary(const TArray<FString>& Args)
	{
		ZellvaneCommands::FZellvaneKnownWords Known;
		Known.FirstWordPrefix = TEXT("dry");
		if (!ZellvaneCommands::CheckKnownWords(TEXT("Oxtarra.DedupeLibrary"), Args, Known, TEXT("usage: Oxtarra.DedupeLibrary [dry]")))
		{
			return FZellvaneDedupeStats();
		}
		const FString Root = FZellvaneManager::Get().GetLibraryRoot();
		if (Root.IsEmpty())
		{
			ZellvaneNotify::Error(LOCTEXT("DedupeNoLibrary", "去重失败：没有激活的Oxtarra。请先打开一个Oxtarra。"), 12.0f);
			return FZellvaneDedupeStats();
		}
		const bool bDryRun = IsDryRunArgument(Args);
		const FString AssetsFolder = FPaths::Combine(Root, TEXT("Assets"));
		if (!FPaths::DirectoryExists(AssetsFolder))
		{
			ZellvaneNotify::Error(LOCTEXT("DedupeNoAssets", "去重失败：当前Oxtarra没有 Assets 文件夹。"), 12.0f);
			return FZellvaneDedupeStats();
		}
		TUniquePtr<FZellvaneLibraryLock> Lock;
		if (!bDryRun)
		{
			Lock = FZellvaneLibraryLock::AcquireOrTell(Root, TEXT("Oxtarra.DedupeLibrary"));
			if (!Lock)
			{
				return FZellvaneDedupeStats();
			}
		}
		AnnounceStart(bDryRun, Root);
		const double StartSeconds = FPlatformTime::Seconds();

		const TArray<FString> Files = CollectRecordedFiles(FZellvaneManager::Get().GetEntries(), AssetsFolder);
		FDedupeRun Run(bDryRun, bDryRun ? FString() : FZellvaneLibraryLock::LockFilePath(FZellvaneLibraryLock::LibraryKey(Root)));
		Run.Run(Files);
		if (Run.GetStats().bStopped)
		{
			// Tells the user, once, why the run stopped there.
			FZellvaneLibraryLock::StillHeldBefore(Root, FString::Printf(TEXT("linking %s"), *Run.GetStoppedBefore()));
		}

		AnnounceResult(Run.GetStats(), FPlatformTime::Seconds() - StartSeconds);
		if (!bDryRun)
		{
			FZellvaneManager::Get().RefreshLibrary();
		}
		return Run.GetStats();
	}
}

#undef LOCTEXT_NAMESPACE
