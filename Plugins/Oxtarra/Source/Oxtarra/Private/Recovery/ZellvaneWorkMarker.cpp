#include "ZellvaneWorkMarker.h"

#include "ZellvaneLog.h"
#include "ZellvaneLibraryLock.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	const TCHAR* const WorkMarkerPrefix = TEXT("_oxtarra_unfinished@");
	// Between what a marked name is for and whose it is.
	const TCHAR* const NameMarkPrefix = TEXT(".oxtarra@");

	// Host names go into a file name: anything but letters, digits, '-' and '.' becomes '_'.
	FString MarkerHostName(const FString& Host)
	{
		FString Clean = Host;
		for (TCHAR& Char : Clean)
		{
			const bool bPlain = (Char >= 'a' && Char <= 'z') || (Char >= 'A' && Char <= 'Z') || (Char >= '0' && Char <= '9') || Char == '-' || Char == '.';
			Char = bPlain ? Char : TEXT('_');
		}
		return Clean.IsEmpty() ? FString(TEXT("_")) : Clean;
	}

	// A marker keeps the start as FDateTime ticks, a process mark as a file time (100 ns since 1601).
	int64 FileTimeEpochTicks()
	{
		static const int64 Epoch = FDateTime(1601, 1, 1).GetTicks();
		return Epoch;
	}

	int64 OwnStartTicks()
	{
		const uint64 StartTime = FZellvaneProcessMark::Current().StartTime;
		return StartTime != 0 ? FileTimeEpochTicks() + (int64)StartTime : 0;
	}

	// "<host>@<pid>@<start ticks>".
	FString MarkFacts(const FString& Host, uint32 ProcessId, int64 StartTicks)
	{
		return FString::Printf(TEXT("%s@%u@%lld"), *MarkerHostName(Host), ProcessId, (long long)StartTicks);
	}

	bool IsPlainNumber(const FString& Text)
	{
		return !Text.IsEmpty() && Text.IsNumeric() && !Text.Contains(TEXT("-")) && !Text.Contains(TEXT(".")) && !Text.Contains(TEXT("+"));
	}

	bool ParseMarkFacts(const FString& Facts, ZellvaneWorkMarker::FMarker& OutMarker)
	{
		TArray<FString> Parts;
		Facts.ParseIntoArray(Parts, TEXT("@"), false);
		if (Parts.Num() != 3 || Parts[0].IsEmpty() || !IsPlainNumber(Parts[1]) || !IsPlainNumber(Parts[2]))
		{
			return false;
		}
		OutMarker.Host = Parts[0];
		OutMarker.ProcessId = (uint32)FCString::Strtoui64(*Parts[1], nullptr, 10);
		OutMarker.StartTicks = (int64)FCString::Strtoui64(*Parts[2], nullptr, 10);
		return OutMarker.ProcessId != 0;
	}
}

namespace ZellvaneWorkMarker
{
	bool IsMarkerName(const FString& Name)
	{
		return Name.StartsWith(WorkMarkerPrefix, ESearchCase::CaseSensitive);
	}

	bool ParseMarkerName(const FString& Name, FMarker& OutMarker)
	{
		return IsMarkerName(Name) && ParseMarkFacts(Name.RightChop(FCString::Strlen(WorkMarkerPrefix)), OutMarker);
	}

	FString MarkerName(const FString& Host, uint32 ProcessId, int64 StartTicks)
	{
		return WorkMarkerPrefix + MarkFacts(Host, ProcessId, StartTicks);
	}

	FString OwnMarkerName()
	{
		static const FString Name = MarkerName(FPlatformProcess::ComputerName(), FPlatformProcess::GetCurrentProcessId(), OwnStartTicks());
		return Name;
	}

	// A save marks hundreds of new folders before it copies: a folder whose parent is there is made in one step, and
	// the marker goes straight into it.
	bool MarkFolder(const FString& Folder)
	{
		if (!FPlatformFileManager::Get().GetPlatformFile().CreateDirectory(*Folder))
		{
			IFileManager::Get().MakeDirectory(*Folder, true);
		}
		return WriteMarker(Folder);
	}

	bool WriteMarker(const FString& Folder)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		static const FString Text = FString::Printf(TEXT("Oxtarra is writing this folder (host %s, process %u). Once that editor has finished or is gone, ")
															TEXT("this file goes; the next start of an editor removes what such a process left unfinished.\n"),
			FPlatformProcess::ComputerName(), FPlatformProcess::GetCurrentProcessId());
		static const FTCHARToUTF8 Utf8(*Text);
		const FString Path = FPaths::Combine(Folder, OwnMarkerName());
		const TUniquePtr<IFileHandle> File(PlatformFile.OpenWrite(*Path));
		if (!File || !File->Write((const uint8*)Utf8.Get(), Utf8.Length()))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("could not mark the folder as work in progress: %s"), *Path);
			return false;
		}
		return true;
	}

	void UnmarkFolder(const FString& Folder)
	{
		const FString Path = FPaths::Combine(Folder, OwnMarkerName());
		// The marker is this process's own file, so the plain delete is the one that works; only a marker made
		// read-only meanwhile takes the file manager's delete.
		if (!FPlatformFileManager::Get().GetPlatformFile().DeleteFile(*Path) && IFileManager::Get().FileExists(*Path))
		{
			IFileManager::Get().Delete(*Path, false, true, true);
		}
	}

	TArray<FMarker> FindMarkers(const FString& Folder)
	{
		TArray<FMarker> Found;
		IFileManager::Get().IterateDirectory(*Folder, [&Found, &Folder](const TCHAR* Path, bool bIsDirectory) {
			FMarker Marker;
			if (!bIsDirectory && ParseMarkerName(FPaths::GetCleanFilename(Path), Marker))
			{
				Marker.File = FPaths::Combine(Folder, FPaths::GetCleanFilename(Path));
				Found.Add(MoveTemp(Marker));
			}
			return true;
		});
		return Found;
	}

	bool IsAbandoned(const FMarker& Marker)
	{
		// The name holds the host as cleaned for a file name; a marker of another host is never abandoned.
		if (!Marker.Host.Equals(MarkerHostName(FPlatformProcess::ComputerName()), ESearchCase::IgnoreCase))
		{
			return false;
		}
		FZellvaneProcessMark Maker;
		Maker.Host = FPlatformProcess::ComputerName();
		Maker.ProcessId = Marker.ProcessId;
		// 0 says the start was not known; a start before the file times begin is still one no process has.
		Maker.StartTime = Marker.StartTicks == 0 ? 0 : Marker.StartTicks > FileTimeEpochTicks() ? (uint64)(Marker.StartTicks - FileTimeEpochTicks()) : 1;
		return !Maker.IsRunning();
	}

	bool IsThisProcess(const FMarker& Marker)
	{
		return Marker.ProcessId == FPlatformProcess::GetCurrentProcessId() && Marker.StartTicks == OwnStartTicks()
			&& Marker.Host.Equals(MarkerHostName(FPlatformProcess::ComputerName()), ESearchCase::IgnoreCase);
	}

	bool HoldsLiveMarker(const FString& Folder)
	{
		return FindMarkers(Folder).ContainsByPredicate([](const FMarker& Marker) { return !IsAbandoned(Marker); });
	}

	FString MarkedName(const FString& Base, const FString& Suffix)
	{
		static const FString OwnFacts = MarkFacts(FPlatformProcess::ComputerName(), FPlatformProcess::GetCurrentProcessId(), OwnStartTicks());
		return Base + NameMarkPrefix + OwnFacts + Suffix;
	}

	FString MarkedName(const FString& Base, const FString& Suffix, const FString& Host, uint32 ProcessId, int64 StartTicks)
	{
		return Base + NameMarkPrefix + MarkFacts(Host, ProcessId, StartTicks) + Suffix;
	}

	bool ParseMarkedName(const FString& Name, const FString& Suffix, FString& OutBase, FMarker& OutMarker)
	{
		if (!Name.EndsWith(Suffix, ESearchCase::CaseSensitive))
		{
			return false;
		}
		// A host holds no "@", so the facts are the last three "@" parts; what comes before them ends in the prefix.
		const FString Stem = Name.LeftChop(Suffix.Len());
		int32 At = Stem.Len();
		for (int32 Found = 0; Found < 3; ++Found)
		{
			At = Stem.Find(TEXT("@"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, At);
			if (At == INDEX_NONE)
			{
				return false;
			}
		}
		const int32 PrefixLen = FCString::Strlen(NameMarkPrefix);
		const int32 BaseLen = At + 1 - PrefixLen;
		if (BaseLen <= 0 || !Stem.Mid(BaseLen, PrefixLen).Equals(NameMarkPrefix, ESearchCase::CaseSensitive)
			|| !ParseMarkFacts(Stem.RightChop(At + 1), OutMarker))
		{
			return false;
		}
		OutBase = Stem.Left(BaseLen);
		return true;
	}

	FString TemporaryPathFor(const FString& Target, const FString& Suffix)
	{
		return MarkedName(Target, Suffix);
	}

	bool MakeMarkedFolder(const FString& Folder)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		const FString Staging = MarkedName(Folder, FString());
		if (!PlatformFile.CreateDirectory(*Staging))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("could not make the folder: %s"), *Staging);
			return false;
		}
		if (WriteMarker(Staging) && PlatformFile.MoveFile(*Folder, *Staging))
		{
			return true;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("could not make the marked folder %s"), *Folder);
		PlatformFile.DeleteDirectoryRecursively(*Staging);
		return false;
	}
}
