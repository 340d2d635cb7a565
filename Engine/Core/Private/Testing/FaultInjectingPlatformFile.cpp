#include "Testing/FaultInjectingPlatformFile.h"

#include "Async/StandInThreadPool.h"

#include "CoreGlobals.h"
#include "HAL/PlatformFileManager.h"
#include "Logging/LogMacros.h"
#include "Templates/UniquePtr.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <signal.h>
#include <unistd.h>

struct FFaultInjectingPlatformFile::FState
{
	struct FPlan
	{
		bool bActive = false;
		bool bAndAfter = false;
		int32 FailAt = 0;
	};

	static bool IsMutation(EFileFault Kind)
	{
		switch (Kind)
		{
		case EFileFault::OpenWrite:
		case EFileFault::Write:
		case EFileFault::Move:
		case EFileFault::Copy:
		case EFileFault::Delete:
		case EFileFault::DeleteDirectory:
		case EFileFault::Link:
		case EFileFault::CreateDirectory:
			return true;
		default:
			return false;
		}
	}

	// A disk fault that struck a call: how, and at which change.
	struct FDiskFaultHit
	{
		bool bStruck = false;
		FFaultInjectingPlatformFile::EDiskFault How = FFaultInjectingPlatformFile::EDiskFault::DeviceError;
		int32 AtChange = 0;
	};

	// One call of the kind: counts it and says whether it is to fail. OutCall: its number among the calls of its kind.
	// OutDiskFault: whether the armed disk fault strikes
	// this call (the caller does what the fault does; with no space left, nothing more fits from now on).
	bool Next(EFileFault Kind, const TCHAR* Path = nullptr, int32* OutCall = nullptr, FDiskFaultHit* OutDiskFault = nullptr)
	{
		std::unique_lock<std::mutex> Lock(Mutex);
		const int32 Index = (int32)Kind;
		const int32 Call = ++Counts[Index];
		if (OutCall)
		{
			*OutCall = Call;
		}
		if (IsMutation(Kind) && ++Mutations == AbortAtMutation)
		{
			// Nothing of this process may run after the crash point: no other thread's write, no exit handler.
			::kill(::getpid(), SIGKILL);
			::_exit(137);
		}
		if (IsMutation(Kind) && DiskFaultAt > 0 && (DiskFaultPathPart.IsEmpty() || (Path && FString(Path).Contains(DiskFaultPathPart, ESearchCase::CaseSensitive)))
			&& ++DiskFaultMatched == DiskFaultAt)
		{
			DiskFaultAt = 0;
			++DiskFaults;
			if (DiskFault == FFaultInjectingPlatformFile::EDiskFault::NoSpaceLeft)
			{
				FreeSpace = 0;
			}
			if (OutDiskFault)
			{
				*OutDiskFault = {true, DiskFault, Mutations};
			}
		}
		if (IsMutation(Kind) && Mutations == RunAtMutation && RunAction)
		{
			// Runs unlocked, so that waiting threads do not hold it up; their changes wait for its end. The action
			// must not change files through this layer itself (it starts another process, which has its own).
			TFunction<void()> Action = MoveTemp(RunAction);
			RunAction = nullptr;
			bRunning = true;
			Lock.unlock();
			Action();
			Lock.lock();
			bRunning = false;
			Released.notify_all();
		}
		Released.wait(Lock, [this]() { return !bRunning; });
		const bool bHeldCall = HoldKind == Index
			&& (HoldPathPart.IsEmpty() ? HoldAt == Call : Path && FString(Path).Contains(HoldPathPart, ESearchCase::CaseSensitive) && ++HoldMatched == HoldAt);
		if (bHeldCall)
		{
			bHolding = true;
			Released.wait(Lock, [this]() { return HoldKind < 0; });
			bHolding = false;
		}
		const FPlan& Plan = Plans[Index];
		const bool bFail = Plan.bActive && (Call == Plan.FailAt || (Plan.bAndAfter && Call > Plan.FailAt));
		if (bFail)
		{
			++Failures[Index];
		}
		return bFail;
	}

	mutable std::mutex Mutex;
	std::condition_variable Released;
	// The call that waits for ReleaseHeld: its kind (-1 = none) and number.
	int32 HoldKind = -1;
	int32 HoldAt = 0;
	// When set, HoldAt counts only the calls of the kind whose path holds this text.
	FString HoldPathPart;
	int32 HoldMatched = 0;
	bool bHolding = false;
	int32 Mutations = 0;
	int32 AbortAtMutation = 0;
	// Bytes that may still be written; negative = no limit.
	int64 FreeSpace = -1;
	// The Write call (by its count) that CutNthWrite cuts short, how many of its bytes it keeps, and how it fails.
	int32 CutWriteAt = 0;
	int64 CutKeptBytes = 0;
	FFaultInjectingPlatformFile::EWriteCut CutHow = FFaultInjectingPlatformFile::EWriteCut::DeviceError;
	int32 CutWrites = 0;
	// The armed disk fault: which of the matching changes it strikes (0 = none), how, and the changes it counts (all,
	// or those whose path holds the part); the faults that struck and the change of the last.
	int32 DiskFaultAt = 0;
	int32 DiskFaultMatched = 0;
	FString DiskFaultPathPart;
	FFaultInjectingPlatformFile::EDiskFault DiskFault = FFaultInjectingPlatformFile::EDiskFault::DeviceError;
	int32 DiskFaults = 0;
	// Flushes of handles to the storage device, in their order.
	TArray<FFaultInjectingPlatformFile::FFullFlush> FullyFlushed;

	void NoteFullFlush(const FString& Path)
	{
		const bool bOnGameThread = IsInGameThread();
		std::lock_guard<std::mutex> Lock(Mutex);
		FullyFlushed.Add({Path, bOnGameThread, Counts[(int32)EFileFault::Copy], Counts[(int32)EFileFault::Move]});
	}

	// Takes up to Bytes of the free space; returns how many may be written.
	int64 TakeSpace(int64 Bytes)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (FreeSpace < 0)
		{
			return Bytes;
		}
		const int64 Granted = Bytes < FreeSpace ? Bytes : FreeSpace;
		FreeSpace -= Granted;
		return Granted;
	}
	// Whether the Write call just counted (Call, from Next) is the one to cut: then how many of its bytes go in,
	// and the disk fills after them when the cut says so.
	bool TakeCut(int32 Call, int64 BytesToWrite, int64& OutKept, FFaultInjectingPlatformFile::EWriteCut& OutHow)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (CutWriteAt <= 0 || Call != CutWriteAt)
		{
			return false;
		}
		CutWriteAt = 0;
		++CutWrites;
		const int64 Wanted = CutKeptBytes < 0 ? BytesToWrite / 2 : CutKeptBytes;
		OutKept = Wanted < BytesToWrite ? Wanted : 0;
		if (FreeSpace >= 0)
		{
			// A disk already short of space keeps no more than fits.
			OutKept = OutKept < FreeSpace ? OutKept : FreeSpace;
			FreeSpace -= OutKept;
		}
		OutHow = CutHow;
		if (CutHow == FFaultInjectingPlatformFile::EWriteCut::NoSpaceLeft)
		{
			FreeSpace = 0;
		}
		return true;
	}
	bool IsCutPlanned() const
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		return CutWriteAt > 0;
	}
	int32 RunAtMutation = 0;
	TFunction<void()> RunAction;
	bool bRunning = false;
	int32 Counts[(int32)EFileFault::Num] = {};
	int32 Failures[(int32)EFileFault::Num] = {};
	FPlan Plans[(int32)EFileFault::Num];
};

namespace
{
	void LogFault(EFileFault Kind, const TCHAR* Path)
	{
		UE_LOG(LogStandIn, Log, TEXT("[fault] injected %s failure: %s"), LexToString(Kind), Path ? Path : TEXT(""));
	}

	// Counts and fails writes and flushes of one handle; keeps the layer's state alive on its own.
	class FFaultInjectingFileHandle final : public IFileHandle
	{
	public:
		FFaultInjectingFileHandle(IFileHandle* InInner, std::shared_ptr<FFaultInjectingPlatformFile::FState> InState, const TCHAR* InPath)
			: Inner(InInner), State(MoveTemp(InState)), Path(InPath)
		{
		}

		int64 Tell() override { return Inner->Tell(); }
		bool Seek(int64 NewPosition) override { return Inner->Seek(NewPosition); }
		bool SeekFromEnd(int64 NewPositionRelativeToEnd) override { return Inner->SeekFromEnd(NewPositionRelativeToEnd); }
		bool Read(uint8* Destination, int64 BytesToRead) override { return Inner->Read(Destination, BytesToRead); }
		bool Write(const uint8* Source, int64 BytesToWrite) override
		{
			int32 Call = 0;
			FFaultInjectingPlatformFile::FState::FDiskFaultHit DiskFault;
			if (State->Next(EFileFault::Write, *Path, &Call, &DiskFault))
			{
				LogFault(EFileFault::Write, *Path);
				return false;
			}
			int64 Kept = 0;
			FFaultInjectingPlatformFile::EWriteCut How = FFaultInjectingPlatformFile::EWriteCut::DeviceError;
			if (State->TakeCut(Call, BytesToWrite, Kept, How))
			{
				UE_LOG(LogStandIn, Log, TEXT("[fault] write cut short after %lld of %lld byte(s) (%s): %s"), (long long)Kept, (long long)BytesToWrite,
					How == FFaultInjectingPlatformFile::EWriteCut::NoSpaceLeft ? TEXT("no space left on the device") : TEXT("device error"), *Path);
				if (Kept > 0)
				{
					Inner->Write(Source, Kept);
				}
				return false;
			}
			if (DiskFault.bStruck)
			{
				// Cut part way: the first half of the bytes go in (the full disk's limit was set as the fault struck).
				const int64 Kept = BytesToWrite / 2;
				UE_LOG(LogStandIn, Log, TEXT("[fault] disk fault (%s) at change %d: a write of %lld byte(s) put in %lld and failed: %s"),
					DiskFault.How == FFaultInjectingPlatformFile::EDiskFault::NoSpaceLeft ? TEXT("no space left on the device") : TEXT("device error"),
					DiskFault.AtChange, (long long)BytesToWrite, (long long)Kept, *Path);
				if (Kept > 0)
				{
					Inner->Write(Source, Kept);
				}
				return false;
			}
			const int64 Granted = State->TakeSpace(BytesToWrite);
			if (Granted < BytesToWrite)
			{
				UE_LOG(LogStandIn, Log, TEXT("[fault] no space left on the device after %lld of %lld byte(s): %s"), (long long)Granted, (long long)BytesToWrite, *Path);
				if (Granted > 0)
				{
					Inner->Write(Source, Granted);
				}
				return false;
			}
			return Inner->Write(Source, BytesToWrite);
		}
		bool Flush(const bool bFullFlush) override
		{
			if (State->Next(EFileFault::Flush))
			{
				LogFault(EFileFault::Flush, *Path);
				return false;
			}
			const bool bFlushed = Inner->Flush(bFullFlush);
			if (bFlushed && bFullFlush)
			{
				State->NoteFullFlush(Path);
			}
			return bFlushed;
		}
		bool Truncate(int64 NewSize) override { return Inner->Truncate(NewSize); }
		int64 Size() override { return Inner->Size(); }

	private:
		TUniquePtr<IFileHandle> Inner;
		std::shared_ptr<FFaultInjectingPlatformFile::FState> State;
		FString Path;
	};
}

const TCHAR* LexToString(EFileFault Kind)
{
	static const TCHAR* const Names[] = {TEXT("OpenRead"), TEXT("OpenWrite"), TEXT("Write"), TEXT("Flush"), TEXT("Move"), TEXT("Copy"),
		TEXT("Delete"), TEXT("DeleteDirectory"), TEXT("Link"), TEXT("CreateDirectory"), TEXT("SetReadOnly"), TEXT("SetTimeStamp"),
		TEXT("ListDirectory")};
	static_assert(UE_ARRAY_COUNT(Names) == (int32)EFileFault::Num, "a name for every kind");
	return Kind < EFileFault::Num ? Names[(int32)Kind] : TEXT("?");
}

FFaultInjectingPlatformFile::FFaultInjectingPlatformFile()
	: State(std::make_shared<FState>())
{
	FPlatformFileManager::Get().InsertPlatformFile(this);
}

FFaultInjectingPlatformFile::~FFaultInjectingPlatformFile()
{
	ReleaseHeld();
	// Work the pool started while the faults were in place (a file written in the background, say) finishes
	// with them: once this is gone, nothing may still call into it.
	if (!UE::StandIn::IsInPoolThread())
	{
		UE::StandIn::WaitForThreadPoolToDrain(120.0);
	}
	FPlatformFileManager::Get().RemovePlatformFile(this);
}

void FFaultInjectingPlatformFile::FailNth(EFileFault Kind, int32 N, bool bAndAfter)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	FState::FPlan& Plan = State->Plans[(int32)Kind];
	Plan.bActive = N > 0;
	Plan.bAndAfter = bAndAfter;
	Plan.FailAt = State->Counts[(int32)Kind] + N;
}

void FFaultInjectingPlatformFile::HoldNth(EFileFault Kind, int32 N)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->HoldKind = N > 0 ? (int32)Kind : -1;
	State->HoldAt = State->Counts[(int32)Kind] + N;
	State->HoldPathPart.Reset();
}

void FFaultInjectingPlatformFile::HoldNthOn(EFileFault Kind, int32 N, const FString& PathPart)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->HoldKind = N > 0 ? (int32)Kind : -1;
	State->HoldAt = N;
	State->HoldMatched = 0;
	State->HoldPathPart = PathPart;
}

bool FFaultInjectingPlatformFile::IsHolding() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->bHolding;
}

void FFaultInjectingPlatformFile::ReleaseHeld()
{
	{
		std::lock_guard<std::mutex> Lock(State->Mutex);
		State->HoldKind = -1;
	}
	State->Released.notify_all();
}

void FFaultInjectingPlatformFile::ClearFaults()
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	for (FState::FPlan& Plan : State->Plans)
	{
		Plan = FState::FPlan();
	}
	State->CutWriteAt = 0;
	State->DiskFaultAt = 0;
}

int32 FFaultInjectingPlatformFile::GetCount(EFileFault Kind) const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->Counts[(int32)Kind];
}

int32 FFaultInjectingPlatformFile::GetFailureCount(EFileFault Kind) const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->Failures[(int32)Kind];
}

void FFaultInjectingPlatformFile::ResetCounts()
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	if (State->CutWriteAt > 0)
	{
		State->CutWriteAt -= State->Counts[(int32)EFileFault::Write];
	}
	for (int32 Index = 0; Index < (int32)EFileFault::Num; ++Index)
	{
		// Plans keep pointing at the same future call.
		if (State->Plans[Index].bActive)
		{
			State->Plans[Index].FailAt -= State->Counts[Index];
		}
		State->Counts[Index] = 0;
		State->Failures[Index] = 0;
	}
}

void FFaultInjectingPlatformFile::AbortAtNthMutation(int32 N)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->AbortAtMutation = N > 0 ? State->Mutations + N : 0;
}

void FFaultInjectingPlatformFile::SetFreeSpace(int64 Bytes)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->FreeSpace = Bytes < 0 ? -1 : Bytes;
}

int64 FFaultInjectingPlatformFile::GetFreeSpace() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->FreeSpace;
}

void FFaultInjectingPlatformFile::CutNthWrite(int32 N, int64 KeptBytes, EWriteCut How)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->CutWriteAt = N > 0 ? State->Counts[(int32)EFileFault::Write] + N : 0;
	State->CutKeptBytes = KeptBytes;
	State->CutHow = How;
}

int32 FFaultInjectingPlatformFile::GetCutWriteCount() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->CutWrites;
}

TArray<FString> FFaultInjectingPlatformFile::GetFullyFlushedFiles() const
{
	TArray<FString> Files;
	for (const FFullFlush& Flush : GetFullFlushes())
	{
		Files.Add(Flush.Path);
	}
	return Files;
}

TArray<FFaultInjectingPlatformFile::FFullFlush> FFaultInjectingPlatformFile::GetFullFlushes() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->FullyFlushed;
}

void FFaultInjectingPlatformFile::RunAtNthMutation(int32 N, TFunction<void()> Action)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->RunAtMutation = N > 0 ? State->Mutations + N : 0;
	State->RunAction = N > 0 ? MoveTemp(Action) : nullptr;
}

int32 FFaultInjectingPlatformFile::GetMutationCount() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->Mutations;
}

FFaultInjectingPlatformFile* FFaultInjectingPlatformFile::InstallAbortFromEnvironment()
{
	const char* Value = std::getenv("OXTARRA_ABORT_AT_FILE_OP");
	if (!Value || !*Value)
	{
		return nullptr;
	}
	const int32 N = std::atoi(Value);
	// Lives as long as the process: the crash point may be reached by any later call.
	FFaultInjectingPlatformFile* Layer = new FFaultInjectingPlatformFile();
	Layer->AbortAtNthMutation(N);
	UE_LOG(LogStandIn, Log, TEXT("[fault] crash point armed: the process ends at its change %d of the file system"), N);
	return Layer;
}

void FFaultInjectingPlatformFile::FailAtNthMutation(int32 N, EDiskFault How, const FString& PathPart)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	// Counted from now: the changes made so far do not count towards N.
	State->DiskFaultAt = N > 0 ? N : 0;
	State->DiskFaultMatched = 0;
	State->DiskFault = How;
	State->DiskFaultPathPart = PathPart;
}

int32 FFaultInjectingPlatformFile::GetDiskFaultCount() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->DiskFaults;
}


FFaultInjectingPlatformFile* FFaultInjectingPlatformFile::ArmDiskFaultFromEnvironment(FFaultInjectingPlatformFile* Layer)
{
	const char* Value = std::getenv("OXTARRA_DISK_FAULT_AT_FILE_OP");
	if (!Value || !*Value)
	{
		return Layer;
	}
	TArray<FString> Words;
	UE::StandIn::Utf8ToFString(Value).ParseIntoArrayWS(Words);
	const int32 N = Words.IsEmpty() ? 0 : FCString::Atoi(*Words[0]);
	const bool bNoSpace = Words.Num() >= 2 && Words[1] == TEXT("no-space");
	if (N <= 0 || Words.Num() < 2 || (!bNoSpace && Words[1] != TEXT("device-error")))
	{
		UE_LOG(LogStandIn, Warning, TEXT("[fault] OXTARRA_DISK_FAULT_AT_FILE_OP names no disk fault (\"<N> <device-error|no-space> [path part]\"): %s"),
			*UE::StandIn::Utf8ToFString(Value));
		return Layer;
	}
	const FString PathPart = Words.Num() >= 3 ? Words[2] : FString();
	// Lives as long as the process: the fault may strike any later call.
	FFaultInjectingPlatformFile* Armed = Layer ? Layer : new FFaultInjectingPlatformFile();
	Armed->FailAtNthMutation(N, bNoSpace ? EDiskFault::NoSpaceLeft : EDiskFault::DeviceError, PathPart);
	UE_LOG(LogStandIn, Log, TEXT("[fault] disk fault armed: %s at change %d of the file system%s"), bNoSpace ? TEXT("no space left") : TEXT("a device error"), N,
		PathPart.IsEmpty() ? TEXT("") : *FString::Printf(TEXT(" whose path holds \"%s\""), *PathPart));
	return Armed;
}

bool FFaultInjectingPlatformFile::ShouldFail(EFileFault Kind, const TCHAR* Path)
{
	FState::FDiskFaultHit DiskFault;
	const bool bFail = State->Next(Kind, Path, nullptr, &DiskFault);
	const bool bNoSpace = DiskFault.How == EDiskFault::NoSpaceLeft;
	if (DiskFault.bStruck)
	{
		UE_LOG(LogStandIn, Log, TEXT("[fault] disk fault (%s) at change %d: %s %s: %s"), bNoSpace ? TEXT("no space left on the device") : TEXT("device error"),
			DiskFault.AtChange, LexToString(Kind), bNoSpace ? TEXT("goes through, and nothing more fits from now on") : TEXT("failed"), Path ? Path : TEXT(""));
	}
	if (bFail)
	{
		LogFault(Kind, Path);
	}
	return bFail || (DiskFault.bStruck && !bNoSpace);
}

bool FFaultInjectingPlatformFile::DeleteFile(const TCHAR* Filename)
{
	return !ShouldFail(EFileFault::Delete, Filename) && Lower->DeleteFile(Filename);
}

bool FFaultInjectingPlatformFile::ReplaceFile(const TCHAR* To, const TCHAR* From)
{
	return !ShouldFail(EFileFault::Move, From) && Lower->ReplaceFile(To, From);
}

bool FFaultInjectingPlatformFile::MoveFile(const TCHAR* To, const TCHAR* From)
{
	return !ShouldFail(EFileFault::Move, From) && Lower->MoveFile(To, From);
}

bool FFaultInjectingPlatformFile::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue)
{
	return !ShouldFail(EFileFault::SetReadOnly, Filename) && Lower->SetReadOnly(Filename, bNewReadOnlyValue);
}

void FFaultInjectingPlatformFile::SetTimeStamp(const TCHAR* Filename, FDateTime DateTime)
{
	if (!ShouldFail(EFileFault::SetTimeStamp, Filename))
	{
		Lower->SetTimeStamp(Filename, DateTime);
	}
}

IFileHandle* FFaultInjectingPlatformFile::OpenRead(const TCHAR* Filename, bool bAllowWrite)
{
	if (ShouldFail(EFileFault::OpenRead, Filename))
	{
		return nullptr;
	}
	IFileHandle* Inner = Lower->OpenRead(Filename, bAllowWrite);
	return Inner ? new FFaultInjectingFileHandle(Inner, State, Filename) : nullptr;
}

// A mapping is an open for reading: counted and failed as one.
IMappedFileHandle* FFaultInjectingPlatformFile::OpenMapped(const TCHAR* Filename)
{
	if (ShouldFail(EFileFault::OpenRead, Filename))
	{
		return nullptr;
	}
	return Lower->OpenMapped(Filename);
}

IFileHandle* FFaultInjectingPlatformFile::OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead)
{
	if (ShouldFail(EFileFault::OpenWrite, Filename))
	{
		return nullptr;
	}
	IFileHandle* Inner = Lower->OpenWrite(Filename, bAppend, bAllowRead);
	return Inner ? new FFaultInjectingFileHandle(Inner, State, Filename) : nullptr;
}

bool FFaultInjectingPlatformFile::CreateDirectory(const TCHAR* Directory)
{
	return !ShouldFail(EFileFault::CreateDirectory, Directory) && Lower->CreateDirectory(Directory);
}

bool FFaultInjectingPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	return !ShouldFail(EFileFault::ListDirectory, Directory) && Lower->IterateDirectory(Directory, Visitor);
}

bool FFaultInjectingPlatformFile::IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor)
{
	return !ShouldFail(EFileFault::ListDirectory, Directory) && Lower->IterateDirectoryStat(Directory, Visitor);
}

bool FFaultInjectingPlatformFile::DeleteDirectory(const TCHAR* Directory)
{
	return !ShouldFail(EFileFault::DeleteDirectory, Directory) && Lower->DeleteDirectory(Directory);
}

bool FFaultInjectingPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags, EPlatformFileWrite WriteFlags)
{
	if (ShouldFail(EFileFault::Copy, From))
	{
		return false;
	}
	// A copy that space or a crash point may cut part-way is made through this layer's own handles, chunk by
	// chunk; any other goes down whole.
	if (GetFreeSpace() >= 0 || State->IsCutPlanned() || Lower->FileSize(From) > 1024 * 1024)
	{
		return IPlatformFile::CopyFile(To, From, ReadFlags, WriteFlags);
	}
	return Lower->CopyFile(To, From, ReadFlags, WriteFlags);
}

bool FFaultInjectingPlatformFile::CreateHardLink(const TCHAR* To, const TCHAR* From)
{
	return !ShouldFail(EFileFault::Link, To) && Lower->CreateHardLink(To, From);
}
