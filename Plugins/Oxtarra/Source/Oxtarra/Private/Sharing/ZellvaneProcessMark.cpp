#include "ZellvaneProcessMark.h"

#include "ZellvaneKeptFreshFiles.h"
#include "ZellvaneMarkRefresher.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/ScopeLock.h"
#include "Misc/Paths.h"
#include "Windows/WindowsHWrapper.h"

#include <string>

namespace
{
	// In file time units (100 ns).
	constexpr uint64 SameStartTolerance = 30ull * 10000000ull;

	uint64 LockFileTimeValue(const FILETIME& Time)
	{
		return ((uint64)Time.dwHighDateTime << 32) | Time.dwLowDateTime;
	}

	// 0 when the process cannot be asked.
	uint64 LockProcessStartTime(uint32 ProcessId)
	{
		HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId);
		if (!Process)
		{
			return 0;
		}
		FILETIME Created{}, Exited{}, Kernel{}, User{};
		const bool bRead = GetProcessTimes(Process, &Created, &Exited, &Kernel, &User) != FALSE;
		CloseHandle(Process);
		return bRead ? LockFileTimeValue(Created) : 0;
	}
	// A name keeps the start as FDateTime ticks, a mark's text as a file time (100 ns since 1601).
	int64 FileTimeEpochTicks()
	{
		static const int64 Epoch = FDateTime(1601, 1, 1).GetTicks();
		return Epoch;
	}

	bool IsHostNameByte(uint8 Byte)
	{
		return (Byte >= 'a' && Byte <= 'z') || (Byte >= 'A' && Byte <= 'Z') || (Byte >= '0' && Byte <= '9') || Byte == '-' || Byte == '.';
	}

	// How older versions wrote a host into a name: anything but letters, digits, '-' and '.' became '_'.
	FString FoldedHost(const FString& Host)
	{
		FString Folded = Host;
		for (TCHAR& Char : Folded)
		{
			Char = Char < 128 && IsHostNameByte((uint8)Char) ? Char : TEXT('_');
		}
		return Folded.IsEmpty() ? FString(TEXT("_")) : Folded;
	}

	bool IsPlainNumber(const FString& Text)
	{
		for (const TCHAR Char : Text)
		{
			if (Char < '0' || Char > '9')
			{
				return false;
			}
		}
		return !Text.IsEmpty() && Text.Len() <= 20;
	}

	int32 HexValue(TCHAR Char)
	{
		return Char >= '0' && Char <= '9' ? Char - '0' : Char >= 'A' && Char <= 'F' ? Char - 'A' + 10 : Char >= 'a' && Char <= 'f' ? Char - 'a' + 10 : -1;
	}

	// The present by the clock of the file system that holds Folder: the time it gives a probe written there.
	bool FileSystemNow(const FString& Folder, FDateTime& OutNow)
	{
		// Named as a write probe of this process, so that one a kill leaves is known for this process's.
		const FString Probe = ZellvaneWorkMarker::TemporaryPathFor(FPaths::Combine(Folder, TEXT("__zellvane_write_probe_clock")));
		const bool bProbed = FFileHelper::SaveStringToFile(FString(), *Probe);
		OutNow = bProbed ? IFileManager::Get().GetStatData(*Probe).ModificationTime : FDateTime::MinValue();
		IFileManager::Get().Delete(*Probe, false, true, true);
		return OutNow != FDateTime::MinValue() && OutNow.GetTicks() != 0;
	}

	// A file time ahead of the file system's present (stamped by a machine whose clock runs ahead) counts as written
	// when this process first saw it so, and ages from then like any other: a clock set ahead never holds work off
	// for ever. The seconds since that first look, 0 at it.
	double SecondsSinceSeenAhead(const FString& File, const FDateTime& Written)
	{
		static FCriticalSection Guard;
		static TMap<FString, TPair<int64, double>> Seen;
		const double Now = FPlatformTime::Seconds();
		FScopeLock Lock(&Guard);
		TPair<int64, double>& First = Seen.FindOrAdd(File, TPair<int64, double>(Written.GetTicks(), Now));
		if (First.Key != Written.GetTicks())
		{
			First = TPair<int64, double>(Written.GetTicks(), Now);
		}
		return Now - First.Value;
	}

	double SecondsQuiet(const FString& File, const FDateTime& Written, const FDateTime& Now)
	{
		const double Seconds = (Now - Written).GetTotalSeconds();
		return Seconds >= 0.0 ? Seconds : SecondsSinceSeenAhead(File, Written);
	}

	// When File (or folder) was last written; false when it is not there.
	bool LastWritten(const FString& File, FDateTime& OutWritten)
	{
		FFileStatData Stat = IFileManager::Get().GetStatData(*File);
		if (!Stat.bIsValid && FPlatformFileManager::Get().GetPlatformFile().IsSymlink(*File) == ESymlinkResult::Symlink)
		{
			// A link that leads nowhere: its own time, as its folder's listing gives it.
			const FString Name = FPaths::GetCleanFilename(File);
			IFileManager::Get().IterateDirectoryStat(*FPaths::GetPath(File), [&Stat, &Name](const TCHAR* Path, const FFileStatData& Data) {
				if (FPaths::GetCleanFilename(FString(Path)) != Name)
				{
					return true;
				}
				Stat = Data;
				return false;
			});
		}
		OutWritten = Stat.ModificationTime;
		return Stat.bIsValid && Stat.ModificationTime.GetTicks() != 0;
	}
}

FZellvaneProcessMark FZellvaneProcessMark::Current()
{
	static const uint64 OwnStart = LockProcessStartTime(FPlatformProcess::GetCurrentProcessId());
	FZellvaneProcessMark Mark;
	Mark.Host = FPlatformProcess::ComputerName();
	Mark.ProcessId = FPlatformProcess::GetCurrentProcessId();
	Mark.StartTime = OwnStart;
	return Mark;
}

bool FZellvaneProcessMark::IsCurrentProcess() const
{
	const FZellvaneProcessMark Own = Current();
	return ProcessId == Own.ProcessId && IsOfThisHost() && (StartTime == 0 || Own.StartTime == 0 || StartTime == Own.StartTime);
}

bool FZellvaneProcessMark::IsOfThisHost() const
{
	return !bHostFolded && Host.Equals(FPlatformProcess::ComputerName(), ESearchCase::IgnoreCase);
}

bool FZellvaneProcessMark::IsSameProcess(const FZellvaneProcessMark& Other) const
{
	if (ProcessId != Other.ProcessId || (StartTime != 0 && Other.StartTime != 0 && StartTime != Other.StartTime))
	{
		return false;
	}
	if (bHostFolded == Other.bHostFolded)
	{
		return Host.Equals(Other.Host, ESearchCase::IgnoreCase);
	}
	const FZellvaneProcessMark& Folded = bHostFolded ? *this : Other;
	const FZellvaneProcessMark& Whole = bHostFolded ? Other : *this;
	return Folded.Host.Equals(FoldedHost(Whole.Host), ESearchCase::IgnoreCase);
}

bool FZellvaneProcessMark::IsRunning() const
{
	if (!IsOfThisHost() || IsCurrentProcess())
	{
		return true;
	}
	HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId);
	if (!Process)
	{
		// A process that may not be asked still exists.
		return GetLastError() == ERROR_ACCESS_DENIED;
	}
	DWORD Code = 0;
	bool bRunning = GetExitCodeProcess(Process, &Code) == FALSE || Code == STILL_ACTIVE;
	FILETIME Created{}, Exited{}, Kernel{}, User{};
	if (bRunning && StartTime != 0 && GetProcessTimes(Process, &Created, &Exited, &Kernel, &User))
	{
		// The id was given to a later process. Start times read twice for one process agree, but where the system
		// derives them from its clock, a step of that clock between the mark and the look moves them: only a start
		// this far apart is taken for another process. A wrong "another" would take work under way for abandoned,
		// a wrong "the same" only keeps a leftover a while longer.
		const uint64 Running = LockFileTimeValue(Created);
		const uint64 Apart = Running > StartTime ? Running - StartTime : StartTime - Running;
		bRunning = Apart <= SameStartTolerance;
	}
	CloseHandle(Process);
	return bRunning;
}

bool FZellvaneProcessMark::IsLeftBehind(const FString& MarkFile, double* OutQuietSeconds) const
{
	if (IsOfThisHost())
	{
		return !IsRunning();
	}
	double Quiet = 0.0;
	if (!QuietSeconds(MarkFile, FPaths::GetPath(MarkFile), Quiet))
	{
		return false;
	}
	if (OutQuietSeconds)
	{
		*OutQuietSeconds = Quiet;
	}
	return Quiet > FZellvaneMarkRefresher::AbandonedAfterSeconds;
}

bool FZellvaneProcessMark::IsAbandonedWork(const FString& LibraryRoot, const FString& WorkFile, double* OutQuietSeconds) const
{
	if (IsOfThisHost())
	{
		return !IsRunning();
	}
	FDateTime Newest = FDateTime::MinValue();
	FString NewestFile;
	FDateTime Written;
	if (LastWritten(WorkFile, Written))
	{
		Newest = Written;
		NewestFile = WorkFile;
	}
	// The files the process keeps fresh while it works in the library: a save's mark, a reorganisation's lock.
	const auto NoteIfItsMark = [this, &Newest, &NewestFile](const FString& File, const FZellvaneProcessMark& Writer) {
		FDateTime MarkWritten;
		if (IsSameProcess(Writer) && LastWritten(File, MarkWritten) && MarkWritten > Newest)
		{
			Newest = MarkWritten;
			NewestFile = File;
		}
	};
	if (!LibraryRoot.IsEmpty())
	{
		ZellvaneKeptFreshFiles::ForEach(LibraryRoot, NoteIfItsMark);
	}
	FDateTime Now;
	if (Newest == FDateTime::MinValue() || !FileSystemNow(LibraryRoot.IsEmpty() ? FPaths::GetPath(WorkFile) : LibraryRoot, Now))
	{
		return false;
	}
	const double Quiet = SecondsQuiet(NewestFile, Newest, Now);
	if (OutQuietSeconds)
	{
		*OutQuietSeconds = Quiet;
	}
	return Quiet > FZellvaneMarkRefresher::AbandonedAfterSeconds;
}

bool FZellvaneProcessMark::QuietSeconds(const FString& File, const FString& ProbeFolder, double& OutSeconds)
{
	FDateTime Written;
	FDateTime Now;
	if (!LastWritten(File, Written) || !FileSystemNow(ProbeFolder, Now))
	{
		return false;
	}
	OutSeconds = SecondsQuiet(File, Written, Now);
	return true;
}

FString FZellvaneProcessMark::Describe() const
{
	return FString::Printf(TEXT("process %u on %s"), ProcessId, *Host);
}

FString FZellvaneProcessMark::EncodeHost(const FString& Host)
{
	const FTCHARToUTF8 Utf8(*Host);
	FString Encoded;
	for (int32 Index = 0; Index < Utf8.Length(); ++Index)
	{
		const uint8 Byte = (uint8)Utf8.Get()[Index];
		Encoded += IsHostNameByte(Byte) ? FString::Chr((TCHAR)Byte) : FString::Printf(TEXT("%%%02X"), Byte);
	}
	return Encoded;
}

bool FZellvaneProcessMark::DecodeHost(const FString& Encoded, FString& OutHost, bool& bOutFolded)
{
	OutHost.Reset();
	bOutFolded = false;
	std::string Bytes;
	bool bPercent = false;
	for (int32 Index = 0; Index < Encoded.Len(); ++Index)
	{
		const TCHAR Char = Encoded[Index];
		if (Char == TEXT('%'))
		{
			const int32 High = Index + 2 < Encoded.Len() ? HexValue(Encoded[Index + 1]) : -1;
			const int32 Low = High >= 0 ? HexValue(Encoded[Index + 2]) : -1;
			if (Low < 0)
			{
				return false;
			}
			Bytes.push_back((char)(High * 16 + Low));
			bPercent = true;
			Index += 2;
			continue;
		}
		if (Char == TEXT('_'))
		{
			bOutFolded = true;
		}
		else if (Char >= 128 || !IsHostNameByte((uint8)Char))
		{
			return false;
		}
		Bytes.push_back((char)Char);
	}
	// Either form alone: an older version wrote no '%', this one writes no '_'.
	if (Bytes.empty() || (bPercent && bOutFolded))
	{
		return false;
	}
	OutHost = FString(FUTF8ToTCHAR(Bytes.data(), (int32)Bytes.size()).Get());
	// Bytes that are no UTF-8 do not come back as they were written.
	return bOutFolded || EncodeHost(OutHost).Equals(Encoded, ESearchCase::IgnoreCase);
}

FString FZellvaneProcessMark::ToName() const
{
	const int64 Ticks = StartTime == 0 ? 0 : FileTimeEpochTicks() + (int64)StartTime;
	return FString::Printf(TEXT("%s@%u@%lld"), bHostFolded ? *Host : *EncodeHost(Host), ProcessId, (long long)Ticks);
}

bool FZellvaneProcessMark::FromName(const FString& Name, FZellvaneProcessMark& Out)
{
	Out = FZellvaneProcessMark();
	TArray<FString> Parts;
	Name.ParseIntoArray(Parts, TEXT("@"), false);
	if (Parts.Num() != 3 || !IsPlainNumber(Parts[1]) || !IsPlainNumber(Parts[2]) || !DecodeHost(Parts[0], Out.Host, Out.bHostFolded))
	{
		return false;
	}
	Out.ProcessId = (uint32)FCString::Strtoui64(*Parts[1], nullptr, 10);
	const int64 Ticks = (int64)FCString::Strtoui64(*Parts[2], nullptr, 10);
	// 0 says the start was not known; a start before the file times begin is still one no process has.
	Out.StartTime = Ticks == 0 ? 0 : Ticks > FileTimeEpochTicks() ? (uint64)(Ticks - FileTimeEpochTicks()) : 1;
	return Out.ProcessId != 0;
}

FString FZellvaneProcessMark::ToText() const
{
	return FString::Printf(TEXT("host=%s\npid=%u\nstarted=%llu\n"), *Host, ProcessId, (unsigned long long)StartTime);
}

FString FZellvaneProcessMark::ReadField(const FString& Text, const FString& Key)
{
	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines);
	const FString Prefix = Key + TEXT("=");
	for (const FString& Line : Lines)
	{
		if (Line.StartsWith(Prefix, ESearchCase::CaseSensitive))
		{
			return Line.RightChop(Prefix.Len()).TrimStartAndEnd();
		}
	}
	return FString();
}

bool FZellvaneProcessMark::FromText(const FString& Text, FZellvaneProcessMark& Out)
{
	Out = FZellvaneProcessMark();
	Out.Host = ReadField(Text, TEXT("host"));
	const FString Pid = ReadField(Text, TEXT("pid"));
	const FString Started = ReadField(Text, TEXT("started"));
	if (Out.Host.IsEmpty() || Pid.IsEmpty() || !Pid.IsNumeric() || Pid.Contains(TEXT("-")) || Pid.Contains(TEXT(".")))
	{
		return false;
	}
	Out.ProcessId = (uint32)FCString::Strtoui64(*Pid, nullptr, 10);
	Out.StartTime = Started.IsNumeric() ? FCString::Strtoui64(*Started, nullptr, 10) : 0;
	return Out.ProcessId != 0;
}
