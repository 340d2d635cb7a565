#include "ZellvaneDedupe.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"
#include "Templates/UniquePtr.h"
#include "Windows/WindowsHWrapper.h"

#define LOCTEXT_NAMESPACE "ZellvaneDedupe"

namespace
{
	constexpr double BytesPerMegabyte = 1048576.0;
	constexpr double BytesPerGigabyte = 1073741824.0;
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
		explicit FDedupeRun(bool bInDryRun) { Stats.bDryRun = bInDryRun; Stats.bRan = true; }

		void Run(const TArray<FString>& Files);
		const FZellvaneDedupeStats& GetStats() const { return Stats; }

	private:
		// What the hashing pass learnt of one file: nothing for a file the run leaves alone.
		struct FHashedFile
		{
			bool bConsidered = false;
			int64 Size = 0;
			FString Digest;
		};

		static FHashedFile HashFile(const FString& File);
		void VisitFile(const FString& File, const FHashedFile& Hashed);
		bool IsSameFile(const FString& A, const FString& B) const;
		void LinkToFirstCopy(const FString& File, const FString& FirstCopy, int64 Size);

		FZellvaneDedupeStats Stats;
		TMap<FString, FString> FirstCopies;
		TArray<uint8> CompareBufferA;
		TArray<uint8> CompareBufferB;
	};

	// Files hashed per task of the parallel pass.
	constexpr int32 HashBatchSize = 4;

	// Hashing, the reading of every byte, is spread over the thread pool while the editor waits; grouping and
	// linking then take the files one after another in the listed order, as they are counted and logged.
	void FDedupeRun::Run(const TArray<FString>& Files)
	{
		TArray<FHashedFile> Hashed;
		Hashed.SetNum(Files.Num());
		ParallelFor(TEXT("ZellvaneDedupeHash"), Files.Num(), HashBatchSize, [&](int32 Index) { Hashed[Index] = HashFile(Files[Index]); });
		FirstCopies.Reserve(Files.Num());
		for (int32 Index = 0; Index < Files.Num(); ++Index)
		{
			VisitFile(Files[Index], Hashed[Index]);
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

	void FDedupeRun::VisitFile(const FString& File, const FHashedFile& Hashed)
	{
		if (!Hashed.bConsidered)
		{
			return;
		}
		const int64 Size = Hashed.Size;
		const FString& Digest = Hashed.Digest;
		if (Digest.IsEmpty())
		{
			++Stats.Failed;
			return;
		}
		++Stats.Scanned;
		const FString Key = FString::Printf(TEXT("%s|%lld"), *Digest, (long long)Size);
		const FString* FirstCopy = FirstCopies.Find(Key);
		if (!FirstCopy)
		{
			FirstCopies.Add(Key, File);
			return;
		}
		const FString First = *FirstCopy;
		if (IsSameFile(File, First))
		{
			++Stats.AlreadyLinked;
			return;
		}
		// Equal digests only make a match likely; a link is forever, so the bytes decide.
		if (!ZellvaneDedupe::AreFilesByteIdentical(File, First, &CompareBufferA, &CompareBufferB))
		{
			++Stats.DigestCollisions;
			UE_LOG(LogOxtarra, Warning, TEXT("[dedupe] same digest and size but different bytes, kept apart: %s vs %s"), *File, *First);
			return;
		}
		if (Stats.bDryRun)
		{
			++Stats.Linked;
			Stats.SavedBytes += Size;
			return;
		}
		LinkToFirstCopy(File, First, Size);
	}

	bool FDedupeRun::IsSameFile(const FString& A, const FString& B) const
	{
		uint64 IdentityA = 0;
		uint64 IdentityB = 0;
		return ZellvaneDedupe::GetFileIdentity(A, IdentityA) && ZellvaneDedupe::GetFileIdentity(B, IdentityB) && IdentityA == IdentityB;
	}

	void FDedupeRun::LinkToFirstCopy(const FString& File, const FString& FirstCopy, int64 Size)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		IFileManager& FileManager = IFileManager::Get();
		const FString Temp = File + TEXT(".dedupe_tmp");
		PlatformFile.SetReadOnly(*File, false);
		PlatformFile.SetReadOnly(*FirstCopy, false);
		if (PlatformFile.FileExists(*Temp))
		{
			FileManager.Delete(*Temp, false, true, true);
		}
		if (!CreateHardLinkW(*Temp, *FirstCopy, nullptr))
		{
			++Stats.Failed;
			UE_LOG(LogOxtarra, Warning, TEXT("[dedupe] hard link failed: %s -> %s"), *File, *FirstCopy);
			return;
		}
		if (!FileManager.Move(*File, *Temp, true, true, false, true))
		{
			FileManager.Delete(*Temp, false, true, true);
			++Stats.Failed;
			UE_LOG(LogOxtarra, Warning, TEXT("[dedupe] replace failed (kept original): %s"), *File);
			return;
		}
		++Stats.Linked;
		Stats.SavedBytes += Size;
		if (IsSameFile(File, FirstCopy))
		{
			++Stats.Verified;
		}
		if (Stats.Linked % 200 == 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[dedupe] progress: %d linked, saved %.0f MB"), Stats.Linked, (double)Stats.SavedBytes / BytesPerMegabyte);
		}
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
		const double SavedGigabytes = (double)Stats.SavedBytes / BytesPerGigabyte;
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
		AnnounceStart(bDryRun, Root);
		const double StartSeconds = FPlatformTime::Seconds();

		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *AssetsFolder, TEXT("*.*"), true, false);
		FDedupeRun Run(bDryRun);
		Run.Run(Files);

		AnnounceResult(Run.GetStats(), FPlatformTime::Seconds() - StartSeconds);
		if (!bDryRun)
		{
			FZellvaneManager::Get().RefreshLibrary();
		}
		return Run.GetStats();
	}
}

#undef LOCTEXT_NAMESPACE
