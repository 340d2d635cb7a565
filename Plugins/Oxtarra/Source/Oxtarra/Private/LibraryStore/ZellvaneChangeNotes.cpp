#include "ZellvaneChangeNotes.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneWorkMarker.h"

#include "Async/Async.h"
#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Templates/UniquePtr.h"

#include <atomic>

namespace
{
	const TCHAR* const ChangeNotesBase = TEXT("changes");
	const TCHAR* const ChangeNotesSuffix = TEXT(".log");
	// The notes of an editor of this machine that ended are kept a while for the editors that have not read them yet.
	constexpr double EndedEditorNotesKeptSeconds = 600.0;
	// Taken of one editor's notes per look; the rest at the next look.
	constexpr int64 MaxNotesBytesPerLook = 16 * 1024 * 1024;
	// The tail of each editor's notes looked at for index writes when reading starts.
	constexpr int64 IndexNoteTailBytes = 512;
	constexpr int32 IndexSizesKept = 16;

	struct FPendingChangeNote
	{
		FString Id;
		FString JsonPath;
	};

	FCriticalSection& PendingChangeNotesLock()
	{
		static FCriticalSection Lock;
		return Lock;
	}

	TArray<FPendingChangeNote>& PendingChangeNotes()
	{
		static TArray<FPendingChangeNote> Notes;
		return Notes;
	}

	std::atomic<bool> GChangeNotesFlushQueued{false};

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

	// A record below the library's "Assets", named by a path that cannot leave the library.
	bool IsNotedRecordPathSafe(const FString& Relative)
	{
		if (!Relative.StartsWith(TEXT("Assets/"), ESearchCase::CaseSensitive) || !Relative.EndsWith(TEXT("/entry.json"), ESearchCase::IgnoreCase)
			|| Relative.Contains(TEXT("\\")) || Relative.Contains(TEXT(":")))
		{
			return false;
		}
		TArray<FString> Segments;
		Relative.ParseIntoArray(Segments, TEXT("/"), false);
		return !Segments.ContainsByPredicate([](const FString& Segment) { return Segment.IsEmpty() || Segment == TEXT(".") || Segment == TEXT(".."); });
	}

	bool IsNotedFieldPlain(const FString& Field) { return !Field.Contains(TEXT("\t")) && !Field.Contains(TEXT("\n")) && !Field.Contains(TEXT("\r")); }

	// Any thread: the game thread's notes of records and an index save's note on its worker go one after the other.
	void AppendChangeNotes(const FString& Root, const FString& Lines)
	{
		static FCriticalSection AppendLock;
		FScopeLock Lock(&AppendLock);
		static TSet<FString> ToldFailed;
		const FString Folder = ZellvaneChangeNotes::FolderOf(Root);
		IFileManager::Get().MakeDirectory(*Folder, true);
		const FString Path = FPaths::Combine(Folder, ZellvaneWorkMarker::MarkedName(ChangeNotesBase, ChangeNotesSuffix));
		const FTCHARToUTF8 Utf8(*Lines);
		const TUniquePtr<IFileHandle> File(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*Path, true));
		if (!File || !File->Write((const uint8*)Utf8.Get(), Utf8.Length()))
		{
			bool bTold = false;
			ToldFailed.Add(Root, &bTold);
			UE_CLOG(!bTold, LogOxtarra, Display, TEXT("[watch] could not note this editor's changes for other editors in %s; they see them when they open the panel again"), *Folder);
		}
	}

	void FlushActiveLibraryChangeNotes()
	{
		GChangeNotesFlushQueued = false;
		if (FZellvaneManager* Manager = FZellvaneManager::GetIfCreated())
		{
			ZellvaneChangeNotes::Flush(Manager->GetLibraryRoot());
		}
	}

	// Whole lines of Bytes (up to the last line end) as notes; OutConsumed is the bytes they took.
	void ParseChangeNotes(const TArray<uint8>& Bytes, const FString& Root, FZellvaneOtherEditorsNotes& Out, int64& OutConsumed)
	{
		int32 LineStart = 0;
		OutConsumed = 0;
		for (int32 At = 0; At < Bytes.Num(); ++At)
		{
			if (Bytes[At] != '\n')
			{
				continue;
			}
			const FString Line(FUTF8ToTCHAR((const ANSICHAR*)Bytes.GetData() + LineStart, At - LineStart).Get());
			LineStart = At + 1;
			OutConsumed = LineStart;
			TArray<FString> Fields;
			Line.ParseIntoArray(Fields, TEXT("\t"), false);
			if (Fields.Num() == 3 && Fields[0] == TEXT("e") && IsNotedRecordPathSafe(Fields[2]))
			{
				Out.Records.Emplace(IsNotedIdUsable(Fields[1]) ? Fields[1] : FString(), FPaths::Combine(Root, Fields[2]));
			}
			else if (Fields.Num() == 2 && Fields[0] == TEXT("i") && !Fields[1].IsEmpty() && Fields[1].IsNumeric())
			{
				Out.IndexBytes.Add(FCString::Atoi64(*Fields[1]));
			}
		}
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
	void NoteEntryRecord(const FString& Id, const FString& JsonPath)
	{
		{
			FScopeLock Lock(&PendingChangeNotesLock());
			PendingChangeNotes().Add({Id, JsonPath});
		}
		if (!GChangeNotesFlushQueued.exchange(true))
		{
			AsyncTask(ENamedThreads::GameThread, []() { FlushActiveLibraryChangeNotes(); });
		}
	}

	void NoteIndexWrite(const FString& Root, int64 Bytes)
	{
		if (!Root.IsEmpty())
		{
			AppendChangeNotes(ChangeNotesRootOf(Root), FString::Printf(TEXT("i\t%lld\n"), (long long)Bytes));
		}
	}

	void Flush(const FString& Root)
	{
		TArray<FPendingChangeNote> Notes;
		{
			FScopeLock Lock(&PendingChangeNotesLock());
			Notes = MoveTemp(PendingChangeNotes());
			PendingChangeNotes().Reset();
		}
		const FString Normalized = ChangeNotesRootOf(Root);
		if (Notes.IsEmpty() || Normalized.IsEmpty())
		{
			return;
		}
		const FString Prefix = Normalized + TEXT("/");
		FString Lines;
		for (const FPendingChangeNote& Note : Notes)
		{
			FString Path = Note.JsonPath;
			FPaths::NormalizeFilename(Path);
			if (!Path.StartsWith(Prefix, ESearchCase::CaseSensitive))
			{
				continue;
			}
			// Records written elsewhere in the library (a bundle unpacked beside it) are none of the entries'.
			const FString Relative = Path.RightChop(Prefix.Len());
			if (IsNotedFieldPlain(Note.Id) && IsNotedFieldPlain(Relative) && IsNotedRecordPathSafe(Relative))
			{
				Lines += FString::Printf(TEXT("e\t%s\t%s\n"), *Note.Id, *Relative);
			}
		}
		if (!Lines.IsEmpty())
		{
			AppendChangeNotes(Normalized, Lines);
		}
	}

	bool HasPending()
	{
		FScopeLock Lock(&PendingChangeNotesLock());
		return PendingChangeNotes().Num() > 0;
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
		ReadUpTo.Reset();
		NotedIndexBytes.Reset();
		return;
	}
	// The notes this editor follows are taken as read up to where they end now, each looked at alone: the start
	// lists no folder. The index another editor writes may land after this, its note before it.
	for (auto It = ReadUpTo.CreateIterator(); It; ++It)
	{
		const FString Path = FPaths::Combine(ZellvaneChangeNotes::FolderOf(Root), It.Key());
		const FFileStatData Stat = IFileManager::Get().GetStatData(*Path);
		if (!Stat.bIsValid || Stat.bIsDirectory)
		{
			It.RemoveCurrent();
			continue;
		}
		const int64 Tail = FMath::Min(Stat.FileSize, IndexNoteTailBytes);
		TArray<uint8> Bytes;
		if (Tail > 0 && Stat.FileSize > It.Value() && ReadChangeNotesBytes(Path, Stat.FileSize - Tail, Tail, Bytes))
		{
			FZellvaneOtherEditorsNotes Notes;
			int64 Consumed = 0;
			ParseChangeNotes(Bytes, Root, Notes, Consumed);
			for (const int64 Size : Notes.IndexBytes)
			{
				KeepIndexBytes(Size);
			}
		}
		It.Value() = Stat.FileSize;
	}
}

FZellvaneOtherEditorsNotes FZellvaneChangeNotesReader::ReadNew()
{
	FZellvaneOtherEditorsNotes Out;
	if (Root.IsEmpty())
	{
		return Out;
	}
	const FDateTime Now = FDateTime::UtcNow();
	TSet<FString> Present;
	for (const FChangeNotesFile& File : ListOtherEditorsNotes(Root))
	{
		const int64* Known = ReadUpTo.Find(File.Name);
		// An editor of this machine that ended long ago: every editor open since has read its notes, and the scan of
		// any later start takes up what they say. Another machine's notes are that machine's to remove.
		if (!Known && File.Marker.Process.IsOfThisHost() && !File.Marker.Process.IsRunning() && (Now - File.Stat.ModificationTime).GetTotalSeconds() > EndedEditorNotesKeptSeconds)
		{
			IFileManager::Get().Delete(*File.Path, false, true, true);
			continue;
		}
		Present.Add(File.Name);
		// A file this editor has not followed is read from its start; one shorter than what was read began anew.
		int64 From = Known ? *Known : 0;
		if (File.Stat.FileSize < From)
		{
			From = 0;
		}
		const int64 Bytes = FMath::Min(File.Stat.FileSize - From, MaxNotesBytesPerLook);
		TArray<uint8> Read;
		int64 Consumed = 0;
		if (Bytes > 0 && ReadChangeNotesBytes(File.Path, From, Bytes, Read))
		{
			ParseChangeNotes(Read, Root, Out, Consumed);
		}
		ReadUpTo.Add(File.Name, From + Consumed);
	}
	for (auto It = ReadUpTo.CreateIterator(); It; ++It)
	{
		if (!Present.Contains(It.Key()))
		{
			It.RemoveCurrent();
		}
	}
	for (const int64 Size : Out.IndexBytes)
	{
		KeepIndexBytes(Size);
	}
	return Out;
}

void FZellvaneChangeNotesReader::KeepIndexBytes(int64 Bytes)
{
	NotedIndexBytes.Remove(Bytes);
	NotedIndexBytes.Add(Bytes);
	if (NotedIndexBytes.Num() > IndexSizesKept)
	{
		NotedIndexBytes.RemoveAt(0);
	}
}
