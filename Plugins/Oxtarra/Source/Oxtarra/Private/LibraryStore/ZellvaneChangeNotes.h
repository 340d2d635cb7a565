#pragma once

#include "CoreMinimal.h"

// Several editors work on one library. Each notes what it changes there in a file of its own, so that the others
// take up exactly those entries rather than reading the whole library again:
//   "<library>/_library.changes/changes.oxtarra@<host>@<pid>@<start ticks>.log"
// UTF-8 lines, appended by that editor alone:
//   "e\t<entry id>\t<entry.json path relative to the library root>\n"   an entry's record was written or removed
//   "i\t<bytes>\n"                                                       this editor is writing the library's index
// A line says only where to look: the reader looks at the record as it is on disk then. A note read twice, or read
// after a scan already took up its change, costs one look at the file and changes nothing.
namespace ZellvaneChangeNotes
{
	// Any thread: the record at JsonPath ("entry.json" of the entry Id) was written or removed. Written to the active
	// library's notes on the game thread's next frame (or at the next Flush); notes of a path outside it are dropped.
	OXTARRA_API void NoteEntryRecord(const FString& Id, const FString& JsonPath);

	// Any thread: this editor is about to write the library's index at Root with that many bytes. Written at once,
	// before the index: an editor that sees the new index has the note to tell it from another tool's.
	OXTARRA_API void NoteIndexWrite(const FString& Root, int64 Bytes);

	// Game thread: appends the waiting notes of records below Root; the others are dropped.
	OXTARRA_API void Flush(const FString& Root);

	// Whether notes wait to be written (any thread).
	OXTARRA_API bool HasPending();

	// The folder of the notes of the library at Root.
	OXTARRA_API FString FolderOf(const FString& Root);
}

// What other editors noted since the last look: the records to look at again, and the index sizes they wrote.
struct FZellvaneOtherEditorsNotes
{
	// Entry id (empty when the note's was unusable) and the full path of its "entry.json", in the order noted.
	TArray<TPair<FString, FString>> Records;
	TArray<int64> IndexBytes;
};

// What this editor has read of the other editors' notes in one library. Game thread.
class OXTARRA_API FZellvaneChangeNotesReader
{
public:
	// From now on for the library at Root (a scan follows, which takes up what the notes said so far): the notes
	// this editor follows count as read up to where they end now, the index sizes they name kept. Notes it did not
	// follow yet (another library's reader, another editor's new file) are read whole at the next look. No folder is
	// listed: a start that finds the library unchanged lists none.
	void Start(const FString& InRoot);

	// The notes of other editors written since the last look. Removes the notes of editors of this machine that
	// ended long ago.
	FZellvaneOtherEditorsNotes ReadNew();

	const FString& GetRoot() const { return Root; }

	// Whether another editor noted an index of that many bytes.
	bool IsIndexWriteNoted(int64 Bytes) const { return NotedIndexBytes.Contains(Bytes); }

private:
	void KeepIndexBytes(int64 Bytes);

	FString Root;
	// Bytes taken so far of each other editor's notes, by file name.
	TMap<FString, int64> ReadUpTo;
	// The latest index sizes other editors noted.
	TArray<int64> NotedIndexBytes;
};
