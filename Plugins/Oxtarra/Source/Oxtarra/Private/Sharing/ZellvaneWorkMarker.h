#pragma once

#include "CoreMinimal.h"
#include "ZellvaneProcessMark.h"

// Work in flight is marked, so that a clean-up can tell it from what a user, a sync tool or an older version left.
// A folder the system is still filling (a new entry, an update's backup, an unpacked bundle) holds a marker file
// whose name carries the process that writes it (FZellvaneProcessMark::ToName: host, process id, start):
//   "_oxtarra_unfinished@<host>@<pid>@<start ticks>"
// The name is the whole fact (one create makes it, nothing can leave it half written); the file's text only says
// what it is, for a user who finds one. Whether the work a marker marks is abandoned is FZellvaneProcessMark's
// rule: of this machine once its process is gone, of another machine once nothing of that process in the library
// has been written for the stale limit.
// The same facts mark the names of what the system keeps only while it works: a file written beside its target
// before it is moved over it, a folder set aside to be deleted, a folder on its way to its name:
//   "<what it is for>.oxtarra@<host>@<pid>@<start ticks><suffix>"
// so a clean-up can tell which process made one and what for, and leaves alone whatever is not so named.
namespace ZellvaneWorkMarker
{
	struct FMarker
	{
		FZellvaneProcessMark Process;
		// Full path of the marker file, or of the file or folder whose name carries the mark.
		FString File;
	};

	// Whether a file name is a marker's.
	OXTARRA_API bool IsMarkerName(const FString& Name);

	// Reads the facts from a marker's file name; false for any other name.
	OXTARRA_API bool ParseMarkerName(const FString& Name, FMarker& OutMarker);

	// The marker name for a process (StartTicks: its start as FDateTime ticks, 0 when not known).
	OXTARRA_API FString MarkerName(const FZellvaneProcessMark& Process);
	OXTARRA_API FString MarkerName(const FString& Host, uint32 ProcessId, int64 StartTicks);

	// The marker name of this process.
	OXTARRA_API FString OwnMarkerName();

	// Makes the folder (with its parents) when needed and puts this process's marker in it. False, with a log line,
	// when the marker could not be written.
	OXTARRA_API bool MarkFolder(const FString& Folder);

	// Puts this process's marker into a folder that is there (one the caller has just made). False, with a log line,
	// when the marker could not be written.
	OXTARRA_API bool WriteMarker(const FString& Folder);

	// Removes this process's marker from the folder (nothing when there is none).
	OXTARRA_API void UnmarkFolder(const FString& Folder);

	// The markers directly in a folder.
	OXTARRA_API TArray<FMarker> FindMarkers(const FString& Folder);

	// Whether the work the marker (Marker.File) marks in the library was cut short and is to be settled
	// (FZellvaneProcessMark::IsAbandonedWork). OutQuietSeconds as there.
	OXTARRA_API bool IsAbandoned(const FMarker& Marker, const FString& LibraryRoot, double* OutQuietSeconds = nullptr);

	// The same for work that fills a folder (an unpacked bundle, a new entry folder, a folder set aside): for another
	// machine's work, the newest file at or below Folder counts as written by it too, so a big file still being
	// written over a slow share keeps the work alive while its marker and folder are old. The folder is walked only
	// when the marker alone would say abandoned.
	OXTARRA_API bool IsFolderWorkAbandoned(const FMarker& Marker, const FString& Folder, const FString& LibraryRoot, double* OutQuietSeconds = nullptr);

	// Whether the marker is this process's own (FZellvaneProcessMark::IsCurrentProcess).
	OXTARRA_API bool IsThisProcess(const FMarker& Marker);

	// Whether the folder holds a marker whose work may still be under way (not abandoned, IsFolderWorkAbandoned).
	OXTARRA_API bool HoldsLiveMarker(const FString& Folder, const FString& LibraryRoot);

	// "<Base>.oxtarra@<host>@<pid>@<start ticks><Suffix>" for this process, or for the process given.
	OXTARRA_API FString MarkedName(const FString& Base, const FString& Suffix);
	OXTARRA_API FString MarkedName(const FString& Base, const FString& Suffix, const FZellvaneProcessMark& Process);
	OXTARRA_API FString MarkedName(const FString& Base, const FString& Suffix, const FString& Host, uint32 ProcessId, int64 StartTicks);

	// Takes such a name apart: what it is for (OutBase, never empty) and whose it is (OutMarker.File is left empty).
	// False for any other name, and for one that does not end in Suffix (compared in this case).
	OXTARRA_API bool ParseMarkedName(const FString& Name, const FString& Suffix, FString& OutBase, FMarker& OutMarker);

	// Where this process writes a file before it moves it over Target: "<Target>.oxtarra@...<Suffix>" beside it.
	OXTARRA_API FString TemporaryPathFor(const FString& Target, const FString& Suffix = TEXT(".tmp"));

	// Makes a folder (its parent must be there) that carries this process's marker from the moment it exists: it is
	// made under a marked name, the marker is put in, and it takes its own name in one rename. A process killed on
	// the way leaves a folder whose name or marker says whose it was. False, with a log line, when a step fails;
	// what was made is then removed.
	OXTARRA_API bool MakeMarkedFolder(const FString& Folder);
}
