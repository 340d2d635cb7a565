#pragma once

#include "Templates/Function.h"

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformFile.h"

#include <memory>

// The kinds of file calls the fault-injecting layer counts and can fail.
enum class EFileFault : uint8
{
	// OpenRead, and OpenMapped too.
	OpenRead,
	OpenWrite,
	// IFileHandle::Write on a handle opened through the layer.
	Write,
	// IFileHandle::Flush on such a handle (file writers flush when they close).
	Flush,
	Move,
	Copy,
	// DeleteFile.
	Delete,
	DeleteDirectory,
	// CreateHardLink, which the stand-in's CreateHardLinkW uses.
	Link,
	CreateDirectory,
	SetReadOnly,
	SetTimeStamp,
	// IterateDirectory and IterateDirectoryStat: a failed listing visits nothing and returns false.
	ListDirectory,
	Num
};

const TCHAR* LexToString(EFileFault Kind);

// Test hook: a file layer that a test puts on top of the chain for its own lifetime (the constructor
// installs it, the destructor takes it off again). It counts every call of each kind and fails the ones
// it is told to, without touching the file system, so a test can prove what a failure at any step
// leaves behind. The tree operations (directory trees, recursive deletes and copies) run through this
// layer's own primitives, so every step inside them is counted and can fail.
//
// Handles opened through the layer stay valid after it is removed (they then just pass calls on).
class FFaultInjectingPlatformFile : public IPlatformFile
{
public:
	FFaultInjectingPlatformFile();
	~FFaultInjectingPlatformFile() override;
	FFaultInjectingPlatformFile(const FFaultInjectingPlatformFile&) = delete;
	FFaultInjectingPlatformFile& operator=(const FFaultInjectingPlatformFile&) = delete;

	// Fails the N-th call of the kind counted from now (N = 1 is the next one); with bAndAfter, every
	// later one too. Replaces an earlier plan for the kind.
	void FailNth(EFileFault Kind, int32 N, bool bAndAfter = false);
	void FailAll(EFileFault Kind) { FailNth(Kind, 1, true); }
	void ClearFaults();
	// Makes the N-th call of the kind counted from now wait, on whatever thread makes it, until ReleaseHeld
	// (the destructor releases it too), so a test can act while an operation is known to be half-way.
	void HoldNth(EFileFault Kind, int32 N);
	// The same, counting only the calls of the kind whose path holds PathPart (compared in case): for a move or a
	// copy, the path it moves or copies from.
	void HoldNthOn(EFileFault Kind, int32 N, const FString& PathPart);
	bool IsHolding() const;
	void ReleaseHeld();
	// Calls of the kind since the layer was installed (or counts were reset), failed ones included.
	int32 GetCount(EFileFault Kind) const;
	int32 GetFailureCount(EFileFault Kind) const;
	void ResetCounts();

	// A full disk: from now on only this many bytes may still be written through the layer (by file writers and
	// copies); the write that needs more writes what fits and fails, as on a file system with no space left, and a
	// copy then removes what it wrote. A negative count lifts the limit (the default).
	void SetFreeSpace(int64 Bytes);
	int64 GetFreeSpace() const;

	// How a write that CutNthWrite cuts short fails.
	enum class EWriteCut : uint8
	{
		// The device or a network share failed in the middle of that write: later writes go through again.
		DeviceError,
		// No space is left on the device: from that write on, nothing more fits until SetFreeSpace lifts the
		// limit (as SetFreeSpace(0) set just after the bytes the cut write kept).
		NoSpaceLeft
	};
	// Passed as KeptBytes: the cut write keeps the first half of its bytes (rounded down).
	static constexpr int64 KeepHalfOfTheWrite = -1;
	// A write that fails part way: the N-th IFileHandle::Write from now on a handle opened through the layer (the
	// chunks of copies made through the layer count, and copies go through it chunk by chunk while a cut is
	// planned) puts only its first KeptBytes bytes into the file, at its position, and returns false; a write of no
	// more bytes than that puts none of them in and fails all the same, so a cut write never lands whole. Counts
	// with the layer's Write calls (FailNth(EFileFault::Write) and the cut name the same calls). Replaces an earlier
	// cut; N <= 0 disarms, and so does ClearFaults. The layer logs each cut as "[fault] write cut short after K of B byte(s) (...)".
	void CutNthWrite(int32 N, int64 KeptBytes = KeepHalfOfTheWrite, EWriteCut How = EWriteCut::DeviceError);
	// Writes cut short so far.
	int32 GetCutWriteCount() const;

	// A failing disk at a chosen change of the file system (the N-th call from now that changes it, as the crash
	// points count them; with PathPart, the N-th of those whose path holds it, compared in case), where FailNth picks a
	// call of one kind: what the device does there.
	enum class EDiskFault : uint8
	{
		// The device (or a network share) fails that change alone: a write puts only the first half of its bytes
		// (rounded down) into the file, at its position, and fails; any other change is not made. Later calls go
		// through again.
		DeviceError,
		// No space is left from that change on: a write there puts in the first half of its bytes and fails, and from
		// then on nothing more fits (as SetFreeSpace(0)) until SetFreeSpace lifts the limit; changes that write no
		// bytes (moves, deletes, folders, opening a file) still go through.
		NoSpaceLeft
	};
	// Arms one disk fault (replacing an earlier one); N <= 0 disarms, and so does ClearFaults. The layer logs it as
	// "[fault] disk fault (...) at change ...".
	void FailAtNthMutation(int32 N, EDiskFault How, const FString& PathPart = FString());
	// Disk faults that struck so far.
	int32 GetDiskFaultCount() const;
	// The child side of a run with a failing disk (the soak's): when OXTARRA_DISK_FAULT_AT_FILE_OP holds
	// "<N> <device-error|no-space> [path part]", arms that fault on Layer, or on a new layer for the rest of the
	// process when Layer is null, counted from this call. Returns the layer armed, or Layer when the variable is unset
	// (or names no fault, said as a warning).
	static FFaultInjectingPlatformFile* ArmDiskFaultFromEnvironment(FFaultInjectingPlatformFile* Layer);

	// Crash points: the N-th call from now that changes the file system (open for writing, write, move, copy,
	// delete, folder make or delete, hard link) ends the process at once with SIGKILL, before the call is made,
	// as a kill or a power cut would (no destructor, no flush of the process's own buffers). 0 disarms. A copy of
	// a file larger than one copy chunk (1 MiB) counts its opening of the target and each chunk written besides
	// the copy itself, so a crash point can fall in the middle of it and leave the part written so far.
	void AbortAtNthMutation(int32 N);
	// The same point, for something to happen there instead (another process started on the same folders, say):
	// just before the N-th change from now, Action runs on the thread that makes it, and then the change is made.
	// Other threads' changes wait meanwhile, so the action must not change files through this layer. 0 disarms.
	void RunAtNthMutation(int32 N, TFunction<void()> Action);
	// Calls that change the file system since the layer was installed.
	int32 GetMutationCount() const;
	// The files that handles opened through the layer flushed to the storage device (a full flush), in the order of
	// those flushes; a file flushed twice is named twice.
	TArray<FString> GetFullyFlushedFiles() const;
	// One flush of a handle to the storage device: the file, whether the game thread made it, and how many copies
	// (calls counted as Copy) had been made through the layer before it.
	struct FFullFlush
	{
		FString Path;
		bool bOnGameThread = false;
		// The copies and the moves (renames) this layer passed on before the flush.
		int32 CopiesBefore = 0;
		int32 MovesBefore = 0;
	};
	TArray<FFullFlush> GetFullFlushes() const;
	// The child side of a crash-point run: when OXTARRA_ABORT_AT_FILE_OP holds a number N > 0, puts a layer for
	// the rest of the process on the chain that ends the process at its N-th change of the file system, counted
	// from this call. When the variable holds 0 the layer only counts. Returns the layer, or null when unset.
	static FFaultInjectingPlatformFile* InstallAbortFromEnvironment();

	using IPlatformFile::IterateDirectory;
	using IPlatformFile::IterateDirectoryStat;

	IPlatformFile* GetLowerLevel() override { return Lower; }
	void SetLowerLevel(IPlatformFile* NewLowerLevel) override { Lower = NewLowerLevel; }
	const TCHAR* GetName() const override { return TEXT("FaultInjectingFile"); }

	bool FileExists(const TCHAR* Filename) override { return Lower->FileExists(Filename); }
	int64 FileSize(const TCHAR* Filename) override { return Lower->FileSize(Filename); }
	bool DeleteFile(const TCHAR* Filename) override;
	bool IsReadOnly(const TCHAR* Filename) override { return Lower->IsReadOnly(Filename); }
	bool MoveFile(const TCHAR* To, const TCHAR* From) override;
	// Counted and failed as a Move.
	bool ReplaceFile(const TCHAR* To, const TCHAR* From) override;
	bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
	FDateTime GetTimeStamp(const TCHAR* Filename) override { return Lower->GetTimeStamp(Filename); }
	void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override;
	FDateTime GetAccessTimeStamp(const TCHAR* Filename) override { return Lower->GetAccessTimeStamp(Filename); }
	FString GetFilenameOnDisk(const TCHAR* Filename) override { return Lower->GetFilenameOnDisk(Filename); }
	FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override { return Lower->GetStatData(FilenameOrDirectory); }
	IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override;
	IMappedFileHandle* OpenMapped(const TCHAR* Filename) override;
	IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;
	bool DirectoryExists(const TCHAR* Directory) override { return Lower->DirectoryExists(Directory); }
	bool CreateDirectory(const TCHAR* Directory) override;
	bool DeleteDirectory(const TCHAR* Directory) override;
	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
	bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) override;
	bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags = EPlatformFileRead::None,
		EPlatformFileWrite WriteFlags = EPlatformFileWrite::None) override;
	bool CreateHardLink(const TCHAR* To, const TCHAR* From) override;

	struct FState;

private:
	bool ShouldFail(EFileFault Kind, const TCHAR* Path);

	IPlatformFile* Lower = nullptr;
	std::shared_ptr<FState> State;
};
