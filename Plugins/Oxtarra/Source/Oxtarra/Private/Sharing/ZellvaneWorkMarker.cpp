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

	// A mark given its start as FDateTime ticks, as names hold it.
	FZellvaneProcessMark MarkOf(const FString& Host, uint32 ProcessId, int64 StartTicks)
	{
		FZellvaneProcessMark Mark;
		Mark.Host = Host;
		Mark.ProcessId = ProcessId;
		FZellvaneProcessMark Read;
		// Through the name's own reading, so that a start is converted one way only.
		return FZellvaneProcessMark::FromName(FString::Printf(TEXT("%s@%u@%lld"), *FZellvaneProcessMark::EncodeHost(Host), ProcessId, (long long)StartTicks), Read)
			? Read
			: Mark;
	}

	bool ParseMarkFacts(const FString& Facts, ZellvaneWorkMarker::FMarker& OutMarker)
	{
		return FZellvaneProcessMark::FromName(Facts, OutMarker.Process);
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

	FString MarkerName(const FZellvaneProcessMark& Process)
	{
		return WorkMarkerPrefix + Process.ToName();
	}

	FString MarkerName(const FString& Host, uint32 ProcessId, int64 StartTicks)
	{
		return MarkerName(MarkOf(Host, ProcessId, StartTicks));
	}

	// Not kept from one call to the next: a test plays another machine by changing this one's name.
	FString OwnMarkerName()
	{
		return MarkerName(FZellvaneProcessMark::Current());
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
		const FString Text = FString::Printf(TEXT("Oxtarra is writing this folder (host %s, process %u). Once that editor has finished or is gone, ")
													TEXT("this file goes; the next start of an editor removes what such a process left unfinished.\n"),
			FPlatformProcess::ComputerName(), FPlatformProcess::GetCurrentProcessId());
		const FTCHARToUTF8 Utf8(*Text);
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

	bool IsAbandoned(const FMarker& Marker, const FString& LibraryRoot, double* OutQuietSeconds)
	{
		return Marker.Process.IsAbandonedWork(LibraryRoot, Marker.File, OutQuietSeconds);
	}

	bool IsFolderWorkAbandoned(const FMarker& Marker, const FString& Folder, const FString& LibraryRoot, double* OutQuietSeconds)
	{
		if (!IsAbandoned(Marker, LibraryRoot, OutQuietSeconds))
		{
			return false;
		}
		// This machine's work is judged by its process alone.
		if (Marker.Process.IsOfThisHost() || Folder.IsEmpty())
		{
			return true;
		}
		FMarker Newest = Marker;
		FDateTime NewestTime = FDateTime::MinValue();
		IFileManager::Get().IterateDirectoryStatRecursively(*Folder, [&Newest, &NewestTime](const TCHAR* Path, const FFileStatData& Stat) {
			if (!Stat.bIsDirectory && Stat.ModificationTime > NewestTime)
			{
				NewestTime = Stat.ModificationTime;
				Newest.File = Path;
			}
			return true;
		});
		return Newest.File.Equals(Marker.File, ESearchCase::CaseSensitive) || NewestTime == FDateTime::MinValue() || IsAbandoned(Newest, LibraryRoot, OutQuietSeconds);
	}

	bool IsThisProcess(const FMarker& Marker)
	{
		return Marker.Process.IsCurrentProcess();
	}

	bool HoldsLiveMarker(const FString& Folder, const FString& LibraryRoot)
	{
		return FindMarkers(Folder).ContainsByPredicate([&Folder, &LibraryRoot](const FMarker& Marker) { return !IsFolderWorkAbandoned(Marker, Folder, LibraryRoot); });
	}

	FString MarkedName(const FString& Base, const FString& Suffix)
	{
		return MarkedName(Base, Suffix, FZellvaneProcessMark::Current());
	}

	FString MarkedName(const FString& Base, const FString& Suffix, const FZellvaneProcessMark& Process)
	{
		return Base + NameMarkPrefix + Process.ToName() + Suffix;
	}

	FString MarkedName(const FString& Base, const FString& Suffix, const FString& Host, uint32 ProcessId, int64 StartTicks)
	{
		return MarkedName(Base, Suffix, MarkOf(Host, ProcessId, StartTicks));
	}

	bool ParseMarkedName(const FString& Name, const FString& Suffix, FString& OutBase, FMarker& OutMarker)
	{
		if (!Name.EndsWith(Suffix, ESearchCase::CaseSensitive))
		{
			return false;
		}
		// An encoded host holds no "@", so the facts are the last three "@" parts; what comes before them ends in the prefix.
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
