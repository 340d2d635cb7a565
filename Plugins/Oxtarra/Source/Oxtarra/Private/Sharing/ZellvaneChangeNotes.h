#pragma once

#include "CoreMinimal.h"

struct FFileStatData;
struct FZellvaneProcessMark;

// Several editors work on one library. Each notes what it changes there in a file of its own, so that the others
// take up exactly those entries rather than reading the whole library again:
//   "<library>/_library.changes/changes.oxtarra@<host>@<pid>@<start ticks>.log"
// UTF-8 lines, appended by that editor alone:
//   "e\t<entry id>\t<entry.json path relative to the library root>\n"   an entry's record was written or removed
//   "i\t<bytes>\t<file time ticks>\n"                                  this editor is writing the library's index
// A line says only where to look: the reader looks at the record as it is on disk then. A note read twice, or read
// after a scan already took up its change, costs one look at the file and changes nothing. Any editor removes the
// notes of one that no longer writes once they are old (of this machine: its process is gone; of another machine:
// its file has not been written for ten minutes).
namespace ZellvaneChangeNotes
{
	// Game thread: this editor works in the library at Root from now on. Records below any library it worked in
	// are noted there.
	OXTARRA_API void WorkIn(const FString& Root);

	// Any thread: the record at JsonPath ("entry.json" of the entry Id) was written or removed. Written at once into
	// the notes of the library that holds it, or with the batch open at the time (FBatch); notes of a path in no
	// library this editor works in are dropped.
	OXTARRA_API void NoteEntryRecord(const FString& Id, const FString& JsonPath);

	// Any thread: this editor is about to write the library's index at Root with that many bytes. Written at once,
	// before the index: an editor that sees the new index has the note to tell it from another tool's. The file time
	// the index is to be given (whole seconds); the note names it too.
	OXTARRA_API FDateTime NoteIndexWrite(const FString& Root, int64 Bytes);

	// While one is open, the records noted (on any thread) wait, and go together into their libraries when the last
	// one closes: many records written side by side cost one append per library.
	class OXTARRA_API FBatch
	{
	public:
		FBatch();
		~FBatch();
		FBatch(const FBatch&) = delete;
		FBatch& operator=(const FBatch&) = delete;
	};

	// Whether notes wait for a batch to close (any thread).
	OXTARRA_API bool HasPending();

	// The folder of the notes of the library at Root.
	OXTARRA_API FString FolderOf(const FString& Root);
}

// What other editors noted since the last look: the records to look at again, and the indexes they wrote.
struct FZellvaneOtherEditorsNotes
{
	// Entry id (empty when the note's was unusable) and the full path of its "entry.json", in the order noted.
	TArray<TPair<FString, FString>> Records;
	// Size and file time of each index noted.
	TArray<TPair<int64, FDateTime>> IndexWrites;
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

	// The notes of other editors written since the last look. Removes the notes of editors that no longer write
	// once they are old.
	FZellvaneOtherEditorsNotes ReadNew();

	const FString& GetRoot() const { return Root; }

	// Whether another editor noted an index of this size and file time.
	bool IsIndexWriteNoted(const FFileStatData& Index) const;

	// How far this editor has read of another editor's notes: the bytes taken, what they left of a line not yet
	// ended (kept, so that such a line is never read again), and the last bytes taken, by which a file removed and
	// begun anew under the same name is told from the one read.
	struct FFollowed
	{
		int64 ReadUpTo = 0;
		TArray<uint8> Partial;
		bool bSkippingLine = false;
		TArray<uint8> Tail;
	};

private:
	void KeepIndexWrite(const TPair<int64, FDateTime>& Write);
	bool IsNotesFileLeftBehind(const FString& Name, const FString& Path, const FFileStatData& Stat, const FZellvaneProcessMark& Writer);

	FString Root;
	// Each other editor's notes followed, by file name.
	TMap<FString, FFollowed> Followed;
	// The latest indexes other editors noted.
	TArray<TPair<int64, FDateTime>> NotedIndexWrites;
	// When another machine's old notes, found still written to by the clock of their file system, are looked at next.
	TMap<FString, double> NextLeftBehindLook;
};
