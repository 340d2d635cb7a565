#pragma once

#include "ZellvaneChangeNotes.h"
#include "ZellvaneWorkMarker.h"

#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Testing/FaultInjectingPlatformFile.h"

#include <atomic>

// While alive: how often this editor appended to its notes of its changes in a library (each append opens the
// notes file), and the notes of records it holds.
class FChangeNoteAppends : public FFaultInjectingPlatformFile
{
public:
	explicit FChangeNoteAppends(const FString& Library) : Folder(ZellvaneChangeNotes::FolderOf(Library) + TEXT("/")) {}

	IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
	{
		if (bAppend && FString(Filename).StartsWith(Folder))
		{
			++Appends;
		}
		return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
	}

	int32 GetAppends() const { return Appends.load(); }

	// This editor's notes in a library.
	static FString OwnNotes(const FString& Library)
	{
		return FPaths::Combine(ZellvaneChangeNotes::FolderOf(Library), ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log")));
	}

	// The notes of records ("e" lines) in a notes file.
	static int32 CountRecordNotes(const FString& NotesFile)
	{
		FString Text;
		FFileHelper::LoadFileToString(Text, *NotesFile);
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines);
		return Lines.FilterByPredicate([](const FString& Line) { return Line.StartsWith(TEXT("e\t")); }).Num();
	}

private:
	const FString Folder;
	std::atomic<int32> Appends{0};
};
