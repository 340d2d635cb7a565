#include "ZellvaneChangeNotes.h"

#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Templates/UniquePtr.h"

namespace
{
	const TCHAR* const ChangeNotesBase = TEXT("changes");
	const TCHAR* const ChangeNotesSuffix = TEXT(".log");
	// The notes of an editor that no longer writes are kept a while for the editors that have not read them yet.
	constexpr double LeftBehindNotesKeptSeconds = 600.0;
	// Another machine's old notes that their file system's clock calls fresh are looked at again after this long.
	constexpr double LeftBehindLookAgainSeconds = 60.0;
	// Taken of one editor's notes per look; the rest at the next look.
	constexpr int64 MaxNotesBytesPerLook = 16 * 1024 * 1024;
	// No note is longer: a line that grows past it is passed over up to its end.
	constexpr int32 MaxNoteLineBytes = 64 * 1024;
	// The last bytes taken of a file, kept to tell it from one begun anew under its name.
	constexpr int32 FollowedTailBytes = 32;
	// The tail of each editor's notes looked at for index writes when reading starts.
	constexpr int64 IndexNoteTailBytes = 512;
	constexpr int32 IndexWritesKept = 16;

	struct FPendingChangeNote
	{
		FString Root;
		FString Line;
	};

	// The libraries this editor worked in, the batches open and the notes they hold: any thread.
	struct FChangeNotesState
	{
		FCriticalSection Lock;
		TArray<FString> Roots;
		int32 OpenBatches = 0;
		TArray<FPendingChangeNote> Pending;
	};

	FChangeNotesState& ChangeNotesState()
	{
		static FChangeNotesState State;
		return State;
	}

	FString ChangeNotesRootOf(const FString& Root)
	{
		FString Out = Root;
		FPaths::NormalizeDirectoryName(Out);
		return Out;
	}

	bool IsOwnChangeNotesFile(const ZellvaneWorkMarker::FMarker& Marker) { return ZellvaneWorkMarker::IsThisProcess(Marker); }

	bool ParseChangeNotesName(const FString& Name, ZellvaneWorkMarker::FMarker& OutMarker)
	{
		FString Base;
		return ZellvaneWorkMarker::ParseMarkedName(Name, ChangeNotesSuffix, Base, OutMarker) && Base.Equals(ChangeNotesBase, ESearchCase::CaseSensitive);
	}

	// Ids are letters, digits, "-" and "_": what a note says is outside input, and an id never names a path here.
	bool IsNotedIdUsable(const FString& Id)
	{
		if (Id.Len() > 64)
		{
			return false;
		}
		for (const TCHAR C : Id)
		{
			if (!(FChar::IsAlnum(C) || C == '-' || C == '_'))
			{
				return false;
			}
		}
		return true;
	}

	// A record below the library's "Assets", named by a path that cannot leave the library. A record is named
	// "entry.json" exactly, as the editors write it: on a file system that tells letter cases apart another spelling
	// names no record at all.
	bool IsNotedRecordPathSafe(const FString& Relative)
	{
		if (!Relative.StartsWith(TEXT("Assets/"), ESearchCase::CaseSensitive) || !Relative.EndsWith(TEXT("/entry.json"), ESearchCase::CaseSensitive)
			|| Relative.Contains(TEXT("\\")) || Relative.Contains(TEXT(":")))
		{
			return false;
		}
		TArray<FString> Segments;
		Relative.ParseIntoArray(Segments, TEXT("/"), false);
		return !Segments.ContainsByPredicate([](const FString& Segment) { return Segment.IsEmpty() || Segment == TEXT(".") || Segment == TEXT(".."); });
	}

	bool IsNotedFieldPlain(const FString& Field) { return !Field.Contains(TEXT("\t")) && !Field.Contains(TEXT("\n")) && !Field.Contains(TEXT("\r")); }

	// The notes folder of the library is the library's own: a link that leads out of it (to another library, to a
	// user's folder) is neither written through nor read or cleaned up, as no other folder of the library is
	// followed out of it. Says so once per folder.
	bool IsNotesFolderInLibrary(const FString& Root, const FString& Folder)
	{
		if (FPlatformFileManager::Get().GetPlatformFile().IsSymlink(*Folder) != ESymlinkResult::Symlink)
		{
			return true;
		}
		const FString RealRoot = ZellvanePaths::ResolveLinks(Root);
		if (!RealRoot.IsEmpty() && !ZellvanePaths::LeadsOutOf(Folder, RealRoot))
		{
			return true;
		}
		static FCriticalSection ToldLock;
		static TSet<FString> Told;
		bool bTold = false;
		{
			FScopeLock Lock(&ToldLock);
			Told.Add(Folder, &bTold);
		}
		UE_CLOG(!bTold, LogOxtarra, Warning, TEXT("[watch] %s is a link that leads out of the library: editors' notes of their changes are neither written nor read there; move it away so that they are"),
			*Folder);
		return false;
	}

	// Any thread: the game thread's notes of records and an index save's note on its worker go one after the other.
	void AppendChangeNotes(const FString& Root, const FString& Lines)
	{
		static FCriticalSection AppendLock;
		FScopeLock Lock(&AppendLock);
		static TSet<FString> ToldFailed;
		// Notes files whose last write may have stopped part way through a line (a full disk, a share gone).
		static TSet<FString> MayEndInsideALine;
		const FString Folder = ZellvaneChangeNotes::FolderOf(Root);
		IFileManager::Get().MakeDirectory(*Folder, true);
		if (!IsNotesFolderInLibrary(Root, Folder))
		{
			return;
		}
		const FString Path = FPaths::Combine(Folder, ZellvaneWorkMarker::MarkedName(ChangeNotesBase, ChangeNotesSuffix));
		// After such a write the next one begins with a line end of its own: the piece left behind stays a line
		// that the readers pass over, and the first note written now is not joined to it and lost with it. (An
		// empty line is passed over too, where the write that failed left nothing.)
		const bool bEndLineFirst = MayEndInsideALine.Contains(Path);
		const FTCHARToUTF8 Utf8(*(bEndLineFirst ? TEXT("\n") + Lines : Lines));
		const TUniquePtr<IFileHandle> File(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*Path, true));
		const bool bWritten = File && File->Write((const uint8*)Utf8.Get(), Utf8.Length());
		if (File && !bWritten)
		{
			MayEndInsideALine.Add(Path);
		}
		else if (bWritten && bEndLineFirst)
		{
			MayEndInsideALine.Remove(Path);
		}
		if (!bWritten)
		{
			bool bTold = false;
			ToldFailed.Add(Root, &bTold);
			UE_CLOG(!bTold, LogOxtarra, Display, TEXT("[watch] could not note this editor's changes for other editors in %s; they see them when they open the panel again"), *Folder);
		}
	}

	// The library that holds the record (the deepest one this editor worked in), and the note's line; false when
	// it lies in none, or names no record a note can carry.
	bool DescribeRecordNote(const TArray<FString>& Roots, const FString& Id, const FString& JsonPath, FString& OutRoot, FString& OutLine)
	{
		FString Path = JsonPath;
		FPaths::NormalizeFilename(Path);
		for (const FString& Root : Roots)
		{
			const FString Prefix = Root + TEXT("/");
			if (Path.StartsWith(Prefix, ESearchCase::CaseSensitive) && Root.Len() > OutRoot.Len())
			{
				OutRoot = Root;
			}
		}
		if (OutRoot.IsEmpty())
		{
			return false;
		}
		// Records written elsewhere in the library (a bundle unpacked beside it) are none of the entries'.
		const FString Relative = Path.RightChop(OutRoot.Len() + 1);
		if (!IsNotedFieldPlain(Id) || !IsNotedFieldPlain(Relative) || !IsNotedRecordPathSafe(Relative))
		{
			return false;
		}
		OutLine = FString::Printf(TEXT("e\t%s\t%s\n"), *Id, *Relative);
		return true;
	}

	void ParseChangeNoteLine(const uint8* Bytes, int32 Num, const FString& Root, FZellvaneOtherEditorsNotes& Out)
	{
		const FString Line(FUTF8ToTCHAR((const ANSICHAR*)Bytes, Num).Get());
		TArray<FString> Fields;
		Line.ParseIntoArray(Fields, TEXT("\t"), false);
		const auto IsCount = [](const FString& Field) {
			for (const TCHAR C : Field)
			{
				if (C < '0' || C > '9')
				{
					return false;
				}
			}
			return !Field.IsEmpty() && Field.Len() <= 18;
		};
		if (Fields.Num() == 3 && Fields[0] == TEXT("e") && IsNotedRecordPathSafe(Fields[2]))
		{
			Out.Records.Emplace(IsNotedIdUsable(Fields[1]) ? Fields[1] : FString(), FPaths::Combine(Root, Fields[2]));
		}
		// An index is told by its size and its time: a size alone (as older editors noted) explains nothing.
		else if (Fields.Num() == 3 && Fields[0] == TEXT("i") && IsCount(Fields[1]) && IsCount(Fields[2]))
		{
			Out.IndexWrites.Emplace(FCString::Atoi64(*Fields[1]), FDateTime(FCString::Atoi64(*Fields[2])));
		}
	}

	// The notes in Bytes, the continuation of what an earlier look took of the file: its line not yet ended
	// (InOutState.Partial) is completed by them, and what follows their last line end waits in it for the next
	// look. A line longer than any note is passed over up to its end.
	void ParseChangeNotes(const uint8* Bytes, int32 Num, const FString& Root, FZellvaneOtherEditorsNotes& Out, FZellvaneChangeNotesReader::FFollowed& InOutState)
	{
		int32 LineStart = 0;
		for (int32 At = 0; At < Num; ++At)
		{
			if (Bytes[At] != '\n')
			{
				continue;
			}
			if (!InOutState.bSkippingLine && InOutState.Partial.Num() + (At - LineStart) <= MaxNoteLineBytes)
			{
				if (InOutState.Partial.IsEmpty())
				{
					ParseChangeNoteLine(Bytes + LineStart, At - LineStart, Root, Out);
				}
				else
				{
					InOutState.Partial.Append(Bytes + LineStart, At - LineStart);
					ParseChangeNoteLine(InOutState.Partial.GetData(), InOutState.Partial.Num(), Root, Out);
				}
			}
			InOutState.Partial.Reset();
			InOutState.bSkippingLine = false;
			LineStart = At + 1;
		}
		if (!InOutState.bSkippingLine && LineStart < Num)
		{
			InOutState.Partial.Append(Bytes + LineStart, Num - LineStart);
			if (InOutState.Partial.Num() > MaxNoteLineBytes)
			{
				InOutState.Partial.Empty();
				InOutState.bSkippingLine = true;
			}
		}
	}

	void KeepFollowedTail(const TArray<uint8>& Read, FZellvaneChangeNotesReader::FFollowed& InOutState)
	{
		const int32 Kept = FMath::Min(Read.Num(), FollowedTailBytes);
		InOutState.Tail.Reset();
		InOutState.Tail.Append(Read.GetData() + Read.Num() - Kept, Kept);
	}

	bool ReadChangeNotesBytes(const FString& Path, int64 From, int64 Bytes, TArray<uint8>& Out)
	{
		const TUniquePtr<IFileHandle> File(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Path));
		Out.SetNumUninitialized((int32)Bytes);
		return File && File->Seek(From) && File->Read(Out.GetData(), Bytes);
	}

	struct FChangeNotesFile
	{
		FString Name;
		FString Path;
		FFileStatData Stat;
		ZellvaneWorkMarker::FMarker Marker;
	};

	// The notes files of editors other than this one, directly in the folder.
	TArray<FChangeNotesFile> ListOtherEditorsNotes(const FString& Root)
	{
		TArray<FChangeNotesFile> Found;
		const FString Folder = ZellvaneChangeNotes::FolderOf(Root);
		if (!IsNotesFolderInLibrary(Root, Folder))
		{
			return Found;
		}
		IFileManager::Get().IterateDirectoryStat(*Folder, [&Found](const TCHAR* Path, const FFileStatData& Stat) {
			FChangeNotesFile File;
			File.Path = Path;
			File.Name = FPaths::GetCleanFilename(File.Path);
			File.Stat = Stat;
			if (!Stat.bIsDirectory && ParseChangeNotesName(File.Name, File.Marker) && !IsOwnChangeNotesFile(File.Marker))
			{
				Found.Add(MoveTemp(File));
			}
			return true;
		});
		return Found;
	}
}

namespace ZellvaneChangeNotes
{
	void WorkIn(const FString& Root)
	{
		const FString Normalized = ChangeNotesRootOf(Root);
		if (Normalized.IsEmpty())
		{
			return;
		}
		FChangeNotesState& State = ChangeNotesState();
		FScopeLock Lock(&State.Lock);
		State.Roots.AddUnique(Normalized);
	}

	void NoteEntryRecord(const FString& Id, const FString& JsonPath)
	{
		FChangeNotesState& State = ChangeNotesState();
		FString Root;
		FString Line;
		{
			FScopeLock Lock(&State.Lock);
			if (!DescribeRecordNote(State.Roots, Id, JsonPath, Root, Line))
			{
				return;
			}
			if (State.OpenBatches > 0)
			{
				State.Pending.Add({MoveTemp(Root), MoveTemp(Line)});
				return;
			}
		}
		AppendChangeNotes(Root, Line);
	}

	FDateTime NoteIndexWrite(const FString& Root, int64 Bytes)
	{
		const FDateTime Now = FDateTime::UtcNow();
		const FDateTime Time(Now.GetTicks() - Now.GetTicks() % ETimespan::TicksPerSecond);
		if (!Root.IsEmpty())
		{
			AppendChangeNotes(ChangeNotesRootOf(Root), FString::Printf(TEXT("i\t%lld\t%lld\n"), (long long)Bytes, (long long)Time.GetTicks()));
		}
		return Time;
	}

	FBatch::FBatch()
	{
		FChangeNotesState& State = ChangeNotesState();
		FScopeLock Lock(&State.Lock);
		++State.OpenBatches;
	}

	FBatch::~FBatch()
	{
		FChangeNotesState& State = ChangeNotesState();
		TArray<FPendingChangeNote> Notes;
		{
			FScopeLock Lock(&State.Lock);
			if (--State.OpenBatches > 0)
			{
				return;
			}
			Notes = MoveTemp(State.Pending);
			State.Pending.Reset();
		}
		TMap<FString, FString> LinesByRoot;
		for (const FPendingChangeNote& Note : Notes)
		{
			LinesByRoot.FindOrAdd(Note.Root) += Note.Line;
		}
		for (const TPair<FString, FString>& Lines : LinesByRoot)
		{
			AppendChangeNotes(Lines.Key, Lines.Value);
		}
	}

	bool HasPending()
	{
		FChangeNotesState& State = ChangeNotesState();
		FScopeLock Lock(&State.Lock);
		return State.Pending.Num() > 0;
	}

	FString FolderOf(const FString& Root)
	{
		return FPaths::Combine(ChangeNotesRootOf(Root), TEXT("_library.changes"));
	}
}

void FZellvaneChangeNotesReader::Start(const FString& InRoot)
{
	const FString NewRoot = ChangeNotesRootOf(InRoot);
	if (!NewRoot.Equals(Root, ESearchCase::CaseSensitive))
	{
		// Another library: every editor's notes are new to this one, and are read whole at the next look (a note
		// taken up twice changes nothing).
		Root = NewRoot;
		Followed.Reset();
		NotedIndexWrites.Reset();
		NextLeftBehindLook.Reset();
		return;
	}
	// The notes this editor follows are taken as read up to where they end now, each looked at alone: the start
	// lists no folder. The index another editor writes may land after this, its note before it.
	for (auto It = Followed.CreateIterator(); It; ++It)
	{
		const FString Path = FPaths::Combine(ZellvaneChangeNotes::FolderOf(Root), It.Key());
		const FFileStatData Stat = IFileManager::Get().GetStatData(*Path);
		if (!Stat.bIsValid || Stat.bIsDirectory)
		{
			It.RemoveCurrent();
			continue;
		}
		if (Stat.FileSize == It.Value().ReadUpTo)
		{
			continue;
		}
		// From a line end on: the tail read is taken as a continuation whose first (maybe cut) line is passed over.
		FFollowed State;
		State.ReadUpTo = Stat.FileSize;
		const int64 Tail = FMath::Min(Stat.FileSize, IndexNoteTailBytes);
		State.bSkippingLine = Tail < Stat.FileSize;
		TArray<uint8> Bytes;
		if (Tail > 0 && ReadChangeNotesBytes(Path, Stat.FileSize - Tail, Tail, Bytes))
		{
			FZellvaneOtherEditorsNotes Notes;
			ParseChangeNotes(Bytes.GetData(), Bytes.Num(), Root, Notes, State);
			KeepFollowedTail(Bytes, State);
			for (const TPair<int64, FDateTime>& Write : Notes.IndexWrites)
			{
				KeepIndexWrite(Write);
			}
		}
		else
		{
			State.bSkippingLine = true;
		}
		It.Value() = MoveTemp(State);
	}
}

bool FZellvaneChangeNotesReader::IsNotesFileLeftBehind(const FString& Name, const FString& Path, const FFileStatData& Stat, const FZellvaneProcessMark& Writer)
{
	// Young notes stay, for the editors that have not read them yet. (A time far ahead of this machine's clock is
	// judged below, by the clock of the file's own file system.)
	const double Age = (FDateTime::UtcNow() - Stat.ModificationTime).GetTotalSeconds();
	if (FMath::Abs(Age) <= LeftBehindNotesKeptSeconds)
	{
		return false;
	}
	// An editor of this machine by the process table; another machine's by how long its file has not been written,
	// by the clock of the file system that holds it (a probe, so asked again only once in a while).
	if (Writer.IsOfThisHost())
	{
		return !Writer.IsRunning();
	}
	const double Now = FPlatformTime::Seconds();
	const double* Next = NextLeftBehindLook.Find(Name);
	if (Next && Now < *Next)
	{
		return false;
	}
	if (Writer.IsLeftBehind(Path))
	{
		return true;
	}
	NextLeftBehindLook.Add(Name, Now + LeftBehindLookAgainSeconds);
	return false;
}

FZellvaneOtherEditorsNotes FZellvaneChangeNotesReader::ReadNew()
{
	FZellvaneOtherEditorsNotes Out;
	if (Root.IsEmpty())
	{
		return Out;
	}
	TSet<FString> Present;
	for (const FChangeNotesFile& File : ListOtherEditorsNotes(Root))
	{
		// Notes of an editor that no longer writes: every editor open since has read them, and the scan of any later
		// start takes up what they say.
		if (IsNotesFileLeftBehind(File.Name, File.Path, File.Stat, File.Marker.Process))
		{
			IFileManager::Get().Delete(*File.Path, false, true, true);
			continue;
		}
		Present.Add(File.Name);
		const FFollowed* Known = Followed.Find(File.Name);
		// A file this editor has not followed is read from its start; one shorter than what was read began anew.
		FFollowed State = Known && File.Stat.FileSize >= Known->ReadUpTo ? *Known : FFollowed();
		const int64 Bytes = FMath::Min(File.Stat.FileSize - State.ReadUpTo, MaxNotesBytesPerLook);
		if (Bytes > 0)
		{
			// Read with the last bytes taken before: when they differ, the file was removed and begun anew since.
			const int32 Back = State.Tail.Num();
			TArray<uint8> Read;
			bool bRead = ReadChangeNotesBytes(File.Path, State.ReadUpTo - Back, Back + Bytes, Read);
			if (bRead && Back > 0 && FMemory::Memcmp(Read.GetData(), State.Tail.GetData(), Back) != 0)
			{
				State = FFollowed();
				bRead = ReadChangeNotesBytes(File.Path, 0, FMath::Min(File.Stat.FileSize, MaxNotesBytesPerLook), Read);
			}
			else if (bRead)
			{
				Read.RemoveAt(0, Back);
			}
			if (bRead)
			{
				ParseChangeNotes(Read.GetData(), Read.Num(), Root, Out, State);
				State.ReadUpTo += Read.Num();
				KeepFollowedTail(Read, State);
			}
		}
		Followed.Add(File.Name, MoveTemp(State));
	}
	for (auto It = Followed.CreateIterator(); It; ++It)
	{
		if (!Present.Contains(It.Key()))
		{
			It.RemoveCurrent();
		}
	}
	for (auto It = NextLeftBehindLook.CreateIterator(); It; ++It)
	{
		if (!Present.Contains(It.Key()))
		{
			It.RemoveCurrent();
		}
	}
	for (const TPair<int64, FDateTime>& Write : Out.IndexWrites)
	{
		KeepIndexWrite(Write);
	}
	return Out;
}

bool FZellvaneChangeNotesReader::IsIndexWriteNoted(const FFileStatData& Index) const
{
	return Index.bIsValid && NotedIndexWrites.ContainsByPredicate([&Index](const TPair<int64, FDateTime>& Write) {
		return Write.Key == Index.FileSize && ZellvanePaths::IsSameFileTime(Write.Value, Index.ModificationTime);
	});
}

void FZellvaneChangeNotesReader::KeepIndexWrite(const TPair<int64, FDateTime>& Write)
{
	NotedIndexWrites.Remove(Write);
	NotedIndexWrites.Add(Write);
	if (NotedIndexWrites.Num() > IndexWritesKept)
	{
		NotedIndexWrites.RemoveAt(0);
	}
}
