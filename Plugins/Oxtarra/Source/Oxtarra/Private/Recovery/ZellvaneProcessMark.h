#pragma once

#include "CoreMinimal.h"

// A process of a host, told apart from a later process that was given the same id by the time it started.
struct OXTARRA_API FZellvaneProcessMark
{
	FString Host;
	uint32 ProcessId = 0;
	// The process's creation time as a file time; 0 when it could not be read.
	uint64 StartTime = 0;

	static FZellvaneProcessMark Current();
	bool IsCurrentProcess() const;
	bool IsOfThisHost() const;
	// False only when the process is known to have ended: it is of this host and no process has its id, or the
	// one that has it has ended or started at another time (more than half a minute apart). A process of another
	// host is taken to be running: nothing here can tell. Every "is the process that left this still at work"
	// of the plugin asks here, or, for a file that process keeps fresh, IsLeftBehind.
	bool IsRunning() const;
	// Whether MarkFile, a file this mark was written into and that its process keeps fresh while it works (a library
	// lock, the mark of a save in flight; FZellvaneMarkRefresher), was left behind by work that stopped. Of this
	// host: when the process has ended (IsRunning). Of another host, whose processes nothing here can ask about: when
	// nothing has written to the file for FZellvaneMarkRefresher::AbandonedAfterSeconds, by the clock of the file
	// system that holds it; OutQuietSeconds then receives that time. A file whose age cannot be told is not left
	// behind.
	bool IsLeftBehind(const FString& MarkFile, double* OutQuietSeconds = nullptr) const;
	// "editor 1234 on host-a".
	FString Describe() const;

	// "host=", "pid=" and "started=" lines, and any further "key=value" lines the caller adds.
	FString ToText() const;
	// False when the text lacks a host or a process id.
	static bool FromText(const FString& Text, FZellvaneProcessMark& Out);
	// The value of a "key=value" line of such a text; empty when there is none.
	static FString ReadField(const FString& Text, const FString& Key);
};
