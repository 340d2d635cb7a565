#pragma once

#include "CoreMinimal.h"

// Which process of which machine wrote something, and whether the work it marks may still be under way. Every mark
// of work carries this one identity: the library's lock and the marks of saves in flight ("_library.busy") as text
// ("host=", "pid=" and "started=" lines, ToText), and a folder's marker, a marked temporary, a folder set aside or
// made under a marked name, a save's mark in "_library.busy" and an import journal in their names
// ("<host>@<pid>@<start>", ToName).
//
// In a name the host is kept without loss: letters A-Z and a-z, digits, '-' and '.' stand as they are, every other
// byte of its UTF-8 form is written "%XX" (two upper-case hexadecimal digits), so "李四" and "张三", or "设计-PC" and
// "开发-PC", stay apart and the name is valid on every file system. Older versions folded every other character to
// '_', which this encoding never writes: a host read with a '_' is such a folded one (bHostFolded), whose machine
// cannot be told; it is never taken for this machine's.
//
// The rules, which every "is the process that left this still at work" of the plugin asks here:
// - Running (IsRunning). A process of this machine (its host is this machine's name, ignoring case) is judged by the
//   process table alone: it runs while a process of its id runs that started at its start (half a minute apart at
//   most; a start not known matches any). A process of another machine is never judged by this machine's process
//   table: it is taken to be running.
// - Left behind (IsLeftBehind): a file the process keeps fresh while it works (its library lock, the mark of its save
//   in flight; FZellvaneMarkRefresher) was left by work that stopped. Of this machine: once its process no longer
//   runs. Of another machine: once nothing has written to the file for FZellvaneMarkRefresher::AbandonedAfterSeconds
//   (ten minutes), by the clock of the file system that holds it.
// - Abandoned (IsAbandonedWork): work the process marked in a library (a folder being written, an update's backup, an
//   unpacked bundle, a folder set aside, a temporary file) was cut short and is for any editor to settle. Of this
//   machine: once its process no longer runs. Of another machine: once neither the file that marks the work nor any
//   file the process keeps fresh in that library (its lock, its mark in "_library.busy") has been written for that
//   time, by the clock of the file system that holds the library.
// A file time ahead of the file system's present counts as written when this process first saw it so, and ages from
// then: a clock set ahead never holds work off for ever. A file whose age cannot be told is fresh.
struct OXTARRA_API FZellvaneProcessMark
{
	FString Host;
	uint32 ProcessId = 0;
	// The process's creation time as a file time (100 ns since 1601); 0 when it could not be read.
	uint64 StartTime = 0;
	// Read from a name an older version wrote, whose host it folded: which machine that was cannot be told.
	bool bHostFolded = false;

	static FZellvaneProcessMark Current();
	// Whether the mark names this very process: this machine, its id, and its start where both starts are known.
	// The one test of "this process's own" that every mark of work, lock and temporary is put to.
	bool IsCurrentProcess() const;
	bool IsOfThisHost() const;
	// Whether two marks name the same process: the same host (a folded host matches a host that folds to it), the
	// same id, and the same start where both are known.
	bool IsSameProcess(const FZellvaneProcessMark& Other) const;

	bool IsRunning() const;
	// OutQuietSeconds receives how long the file has not been written, when that was asked of it.
	bool IsLeftBehind(const FString& MarkFile, double* OutQuietSeconds = nullptr) const;
	// WorkFile: the file or folder that marks the work (a marker, a temporary, a folder made under a marked name).
	// OutQuietSeconds receives how long nothing of the process was written, when that was asked (another machine's).
	bool IsAbandonedWork(const FString& LibraryRoot, const FString& WorkFile, double* OutQuietSeconds = nullptr) const;

	// "process 1234 on host-a".
	FString Describe() const;

	// "host=", "pid=" and "started=" lines, and any further "key=value" lines the caller adds.
	FString ToText() const;
	// False when the text lacks a host or a process id.
	static bool FromText(const FString& Text, FZellvaneProcessMark& Out);
	// The value of a "key=value" line of such a text; empty when there is none.
	static FString ReadField(const FString& Text, const FString& Key);

	// "<encoded host>@<pid>@<start as FDateTime ticks, 0 when not known>".
	FString ToName() const;
	// Reads such a name, or one an older version wrote; false for any other text.
	static bool FromName(const FString& Name, FZellvaneProcessMark& Out);
	// The host as a name holds it, and back; DecodeHost is false for text that is no encoded host.
	static FString EncodeHost(const FString& Host);
	static bool DecodeHost(const FString& Encoded, FString& OutHost, bool& bOutFolded);

	// How long ago File (or folder) was last written, by the clock of the file system that holds it, read through a
	// probe written into ProbeFolder on that file system (a time ahead of it as above): the one look at a file system's
	// clock. The probe is a temporary of this process's ("__zellvane_write_probe_clock.oxtarra@...tmp"), removed at
	// once; one a kill leaves is removed by a later start. False when it cannot be told (the file is gone, or the probe
	// cannot be written).
	static bool QuietSeconds(const FString& File, const FString& ProbeFolder, double& OutSeconds);
};
