#include "ZellvaneSubsystem.h"
#include "ZellvaneRecovery.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"
#include "OxtarraThumbRepair.h"
#include "ZellvaneUtils.h"

#include "Async/Async.h"
#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <atomic>

namespace
{
	// Ids a scan queued for a missing thumbnail: each entry at most once per editor run.
	TSet<FString>& QueuedMissingThumbnailIds()
	{
		static TSet<FString> Ids;
		return Ids;
	}

	class FStageTimer
	{
	public:
		FStageTimer() : Start(FPlatformTime::Seconds()), Last(Start) {}
		void Stage(const TCHAR* Name)
		{
			const double Now = FPlatformTime::Seconds();
			UE_LOG(LogOxtarra, Display, TEXT("[perf]   %-22s %6.2f ms"), Name, (Now - Last) * 1000.0);
			Last = Now;
		}
		double TotalMs() const { return (FPlatformTime::Seconds() - Start) * 1000.0; }
	private:
		double Start;
		double Last;
	};

	bool StampsMatch(const FZellvaneEntry& Entry, const FFileStatData& Stat)
	{
		return Entry.EntryJsonSize == Stat.FileSize && ZellvanePaths::IsSameFileTime(Entry.EntryJsonTimestamp, Stat.ModificationTime);
	}

	FString JsonPathOf(const FZellvaneEntry& Entry) { return FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")); }

	// Below this many, a replaced list is let go where it is.
	constexpr int32 MinEntriesToLetGoOnPool = 256;

	// Letting go of a replaced list frees every entry only it held, texts and file records: at ten thousand
	// entries that took a quarter of a scan, which the caller need not wait for. An entry anyone else still holds
	// stays as it is.
	template <typename ContainerType>
	void LetGoOnPool(ContainerType&& List)
	{
		if (List.Num() < MinEntriesToLetGoOnPool)
		{
			List.Empty();
			return;
		}
		Async(EAsyncExecution::ThreadPool, [Held = MoveTemp(List)]() mutable { Held.Empty(); });
	}

	// Paths per task of the parallel scan: enough to outweigh handing out the work.
	constexpr int32 ScanBatchSize = 32;

	// What was taken of each listed "entry.json" while the listing was checked: its time and size, and the
	// hash its path has as a key of the map of known entries.
	struct FListedFiles
	{
		TArray<FFileStatData> Stats;
		TArray<uint32> Hashes;
	};

	// What the scan found at one "entry.json" path: the known entry when the file is unchanged, else the entry
	// read from it; none when it could not be read (the reader has said why).
	struct FScannedPath
	{
		FZellvaneEntryPtr Entry;
		bool bReused = false;
		// The path came from the remembered listing and is no file now: the listing is out of date.
		bool bVanished = false;
		// The entry's folder is the listed one letter for letter, and the listing saw no "thumbnail.png" in it.
		bool bListedWithoutThumbnail = false;
	};

	bool IsJsonPathOfFolder(const FString& Path, const FString& Folder)
	{
		static const FString Tail = TEXT("/entry.json");
		return Path.Len() == Folder.Len() + Tail.Len() && Path.StartsWith(Folder, ESearchCase::CaseSensitive) && Path.EndsWith(Tail, ESearchCase::CaseSensitive);
	}

	// Only for an entry whose folder is the listed one letter for letter: another spelling can name another folder.
	void NoteListedThumbnail(const FZellvaneLibraryListing& Listing, int32 Index, FScannedPath& Scanned)
	{
		const FZellvaneEntryPtr& Entry = Scanned.Entry;
		Scanned.bListedWithoutThumbnail = Entry.IsValid() && !Listing.FolderListedThumbnail(Index)
			&& IsJsonPathOfFolder(Listing.GetJsonPaths()[Index], Entry->EntryFolder);
	}

	// Runs on any thread: reads only the map of known entries and the file. Stat is the file's, when it was just taken;
	// Hash the path's map hash, when it is known.
	FScannedPath ScanOnePath(const FString& Path, const FFileStatData* Taken, const uint32* Hash, const TMap<FString, FZellvaneEntryPtr>& Known,
		bool bFromRememberedListing)
	{
		FScannedPath Out;
		// No known entries (a start without a usable index): the path need not be hashed to find none.
		const FZellvaneEntryPtr* Cached = Known.Num() == 0 ? nullptr : Hash ? Known.FindByHash(*Hash, Path) : Known.Find(Path);
		if (!Taken && !(Cached && Cached->IsValid()))
		{
			// Nothing to compare its stamps with, so the file is read whatever they are, and the stamps the read
			// looks up are recorded (a look of its own first would cost a cold scan a second one per path). Read
			// straight into the entry the list will hold: not into one on the stack, then moved.
			FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
			FFileStatData Opened;
			if (FZellvaneManager::ReadEntryJsonAsOpened(Path, *Entry, Opened))
			{
				Entry->RefreshRuntimeFields();
				Out.Entry = MoveTemp(Entry);
			}
			Out.bVanished = bFromRememberedListing && !Opened.bIsValid;
			return Out;
		}
		const FFileStatData Stat = Taken ? *Taken : IFileManager::Get().GetStatData(*Path);
		if (bFromRememberedListing && (!Stat.bIsValid || Stat.bIsDirectory))
		{
			Out.bVanished = true;
			return Out;
		}
		if (Cached && Cached->IsValid() && StampsMatch(**Cached, Stat))
		{
			Out.Entry = *Cached;
			Out.bReused = true;
			return Out;
		}
		FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		if (FZellvaneManager::ReadEntryJson(Path, Stat, *Entry))
		{
			Entry->RefreshRuntimeFields();
			Out.Entry = MoveTemp(Entry);
		}
		return Out;
	}

	// Each path is looked at on its own (its time and size, and its entry.json read when it changed), spread over
	// the thread pool with the game thread taking part; the results keep the order of the listing. Stats and
	// hashes, when given, are those just taken of each path. Handed out in small batches: a read may stall, and on a
	// loaded machine so may a thread, while the others take the rest.
	TArray<FScannedPath> ScanPaths(const FZellvaneLibraryListing& Listing, const FListedFiles& Listed, const TMap<FString, FZellvaneEntryPtr>& Known,
		bool bFromRememberedListing)
	{
		const TArray<FString>& JsonPaths = Listing.GetJsonPaths();
		const bool bTaken = Listed.Stats.Num() == JsonPaths.Num() && Listed.Hashes.Num() == JsonPaths.Num();
		TArray<FScannedPath> Scanned;
		Scanned.SetNum(JsonPaths.Num());
		ParallelFor(TEXT("ZellvaneLibraryScan"), JsonPaths.Num(), ScanBatchSize, [&](int32 Index) {
			Scanned[Index] = ScanOnePath(JsonPaths[Index], bTaken ? &Listed.Stats[Index] : nullptr, bTaken ? &Listed.Hashes[Index] : nullptr, Known,
				bFromRememberedListing);
			NoteListedThumbnail(Listing, Index, Scanned[Index]);
		}, EParallelForFlags::Unbalanced);
		return Scanned;
	}

	// The same as ScanPaths when KnownPerPath holds what the map of known entries gives for each path.
	TArray<FScannedPath> ScanRememberedPaths(const FZellvaneLibraryListing& Listing, const TArray<FZellvaneEntryPtr>& KnownPerPath)
	{
		const TArray<FString>& JsonPaths = Listing.GetJsonPaths();
		static const TMap<FString, FZellvaneEntryPtr> NoneKnown;
		TArray<FScannedPath> Scanned;
		Scanned.SetNum(JsonPaths.Num());
		ParallelFor(TEXT("ZellvaneLibraryScan"), JsonPaths.Num(), ScanBatchSize, [&](int32 Index) {
			const FZellvaneEntryPtr& Known = KnownPerPath[Index];
			const FFileStatData Stat = IFileManager::Get().GetStatData(*JsonPaths[Index]);
			if (Known.IsValid() && Stat.bIsValid && !Stat.bIsDirectory && StampsMatch(*Known, Stat))
			{
				Scanned[Index].Entry = Known;
				Scanned[Index].bReused = true;
			}
			else
			{
				// Changed, new or gone: nothing to reuse, so the path is looked at as it is now.
				Scanned[Index] = ScanOnePath(JsonPaths[Index], nullptr, nullptr, NoneKnown, true);
			}
			NoteListedThumbnail(Listing, Index, Scanned[Index]);
		}, EParallelForFlags::Unbalanced);
		return Scanned;
	}

	// What the map of known entries gives for each path (none where it has no entry).
	TArray<FZellvaneEntryPtr> KnownAtEachPath(const TArray<FString>& JsonPaths, const TMap<FString, FZellvaneEntryPtr>& Known)
	{
		TArray<FZellvaneEntryPtr> Found;
		Found.SetNum(JsonPaths.Num());
		ParallelFor(TEXT("ZellvaneKnownAtEachPath"), JsonPaths.Num(), ScanBatchSize, [&](int32 Index) {
			if (const FZellvaneEntryPtr* Each = Known.Find(JsonPaths[Index]))
			{
				Found[Index] = *Each;
			}
		}, EParallelForFlags::Unbalanced);
		return Found;
	}

	void AddKnownFromList(const TArray<FZellvaneEntryPtr>& List, TMap<FString, FZellvaneEntryPtr>& OutKnown)
	{
		OutKnown.Reserve(List.Num());
		for (const FZellvaneEntryPtr& Entry : List)
		{
			if (Entry.IsValid() && !Entry->EntryFolder.IsEmpty())
			{
				OutKnown.Add(JsonPathOf(*Entry), Entry);
			}
		}
	}

	// Scans the listing's paths. The known entry at each path is the memo's when the memo found it for this
	// listing in this same list; else the map's (made now when the memo was to stand in for it), which is then
	// remembered for the next refresh.
	TArray<FScannedPath> ScanListedPaths(const TArray<FZellvaneEntryPtr>& List, FZellvaneRefreshMemo& Memo, const FZellvaneLibraryListing& Listing,
		FZellvaneKnownEntries& Known, bool bListingReused, const FListedFiles& Listed = FListedFiles())
	{
		const TArray<FString>& Paths = Listing.GetJsonPaths();
		if (Known.bMapLeftToMemo)
		{
			const TArray<FZellvaneEntryPtr>* Remembered = bListingReused ? Memo.FoundFor(Listing.GetGeneration()) : nullptr;
			if (Remembered && Remembered->Num() == Paths.Num())
			{
				return ScanRememberedPaths(Listing, *Remembered);
			}
			AddKnownFromList(List, Known.Map);
			Known.bMapLeftToMemo = false;
		}
		if (Known.bFromList)
		{
			Memo.RememberKnown(List, Known.Map.Num(), Listing.GetGeneration(), KnownAtEachPath(Paths, Known.Map));
		}
		return ScanPaths(Listing, Listed, Known.Map, bListingReused);
	}

	// The "entry.json" paths below the walk base: the last walk's when none of its folders changed since (true),
	// else those of a new walk (false). With OutListed, the last walk's files are looked at during
	// the check (given when it is true).
	// A walk of the entry folders sees each of their files, so it hands on the temporary files and the marks of work
	// that a write cut short left there; an unchanged listing vouches that none appeared since the last walk. The
	// thumbnail folder is looked at only when it changed after the index was written: a thumbnail written since may
	// have been cut.
	void RemoveLeftoversOfInterruptedWrites(const FString& Root, const FFileStatData& IndexStat, const TArray<FString>& FoundInEntryFolders,
		const TArray<FString>& EntryFoldersWithoutRecord, const TArray<FString>& WorkMarkers, TArray<FString>& OutNotEntries)
	{
		ZellvaneRecovery::SettleEntryFoldersWithoutRecord(Root, EntryFoldersWithoutRecord, OutNotEntries);
		ZellvaneRecovery::RemoveAbandonedMarkers(Root, WorkMarkers);
		const FFileStatData Thumbnails = IFileManager::Get().GetStatData(*FPaths::Combine(Root, TEXT("Thumbnails")));
		const bool bThumbnailsChanged = Thumbnails.bIsValid
			&& (!IndexStat.bIsValid || Thumbnails.ModificationTime >= IndexStat.ModificationTime - FTimespan::FromSeconds(3.0));
		ZellvaneRecovery::RemoveLeftoverFiles(Root, FoundInEntryFolders, bThumbnailsChanged);
	}

	// True when the listing kept from the last walk still holds; otherwise the folders are walked (bOutWalked), unless
	// there are none.
	bool ListEntryJsonFiles(FZellvaneLibraryListing& Listing, const FString& WalkBase, bool& bOutWalked, FListedFiles* OutListed = nullptr)
	{
		if (!FPaths::DirectoryExists(WalkBase))
		{
			Listing.Forget();
			return false;
		}
		if (OutListed ? Listing.IsUnchanged(WalkBase, OutListed->Stats, OutListed->Hashes) : Listing.IsUnchanged(WalkBase))
		{
			return true;
		}
		Listing.Walk(WalkBase, FDateTime::UtcNow());
		bOutWalked = true;
		return false;
	}

	// The entries' addresses, in their order.
	TArray<const FZellvaneEntry*> InAddressOrder(const TArray<FZellvaneEntryPtr>& List)
	{
		TArray<const FZellvaneEntry*> Pointers;
		Pointers.Reserve(List.Num());
		for (const FZellvaneEntryPtr& Entry : List)
		{
			Pointers.Add(Entry.Get());
		}
		std::sort(Pointers.GetData(), Pointers.GetData() + Pointers.Num());
		return Pointers;
	}

	// Whether two lists of addresses, each in address order, name the same entries, each once: no set of every entry
	// is made.
	bool AreTheSameEntriesOnce(const TArray<const FZellvaneEntry*>& InA, const TArray<const FZellvaneEntry*>& InB)
	{
		if (InA.Num() != InB.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < InA.Num(); ++Index)
		{
			if (InA[Index] != InB[Index] || (Index > 0 && InA[Index] == InA[Index - 1]))
			{
				return false;
			}
		}
		return true;
	}

	// Entries whose folder the listing saw without a "thumbnail.png" (as the scan noted them), to be put in the order of
	// their addresses: a set of a hundred thousand of them took longer to fill than sorting them does.
	TArray<const FZellvaneEntry*> EntriesListedWithoutThumbnail(const TArray<FScannedPath>& Scanned)
	{
		TArray<const FZellvaneEntry*> Without;
		Without.Reserve(Scanned.Num());
		for (const FScannedPath& Each : Scanned)
		{
			if (Each.bListedWithoutThumbnail)
			{
				Without.Add(Each.Entry.Get());
			}
		}
		return Without;
	}
}

namespace ZellvaneSubsystem
{
	bool IsSkippedLibraryPath(const FString& WalkBase, const FString& JsonPath)
	{
		FString Relative = JsonPath;
		FPaths::MakePathRelativeTo(Relative, *(WalkBase / TEXT("")));
		TArray<FString> Segments;
		Relative.Replace(TEXT("\\"), TEXT("/")).ParseIntoArray(Segments, TEXT("/"), true);
		return Segments.ContainsByPredicate([](const FString& Segment) {
			return Segment.StartsWith(TEXT("_"), ESearchCase::CaseSensitive) || Segment.Contains(TEXT("_replaced_"), ESearchCase::IgnoreCase);
		});
	}
}

namespace
{
	// The first units of a sort text as the order folds them (ASCII letters to lower case), a byte each, in words
	// that compare as the units do: most compares are settled by the words alone, kept beside the other keys,
	// without reading the text where it lies in its entry. Packed only when each of those units fits in a byte.
	template <int32 Words>
	struct TFoldedPrefix
	{
		uint64 Word[Words] = {};
		bool bPacked = false;
		// The text ends within the words: they hold all of it.
		bool bWhole = false;

		static TFoldedPrefix Of(const TCHAR* Text)
		{
			TFoldedPrefix Out;
			for (int32 Unit = 0; Text && Unit < Words * 8; ++Unit)
			{
				const uint32 Char = (uint32)Text[Unit];
				if (Char == 0)
				{
					Out.bWhole = true;
					break;
				}
				if (Char > 0xFF)
				{
					return TFoldedPrefix();
				}
				const uint32 Folded = Char >= 'A' && Char <= 'Z' ? Char + ('a' - 'A') : Char;
				Out.Word[Unit / 8] |= (uint64)Folded << (56 - 8 * (Unit % 8));
			}
			Out.bPacked = Text != nullptr;
			return Out;
		}
	};

	// As FCString::Stricmp(A, B) orders the two texts (below zero, zero, above zero), from their prefixes where
	// those decide.
	template <int32 Words>
	int32 CompareFolded(const TCHAR* A, const TFoldedPrefix<Words>& PrefixA, const TCHAR* B, const TFoldedPrefix<Words>& PrefixB)
	{
		if (PrefixA.bPacked && PrefixB.bPacked)
		{
			for (int32 Word = 0; Word < Words; ++Word)
			{
				if (PrefixA.Word[Word] != PrefixB.Word[Word])
				{
					return PrefixA.Word[Word] < PrefixB.Word[Word] ? -1 : 1;
				}
			}
			// Equal words with an end in them: both texts end at the same place.
			if (PrefixA.bWhole || PrefixB.bWhole)
			{
				return 0;
			}
		}
		return FCString::Stricmp(A, B);
	}

	// What the list is sorted by: newest update time first, then display name; entries missing last. An update
	// time ("2026-01-31T10:00:00Z") fits in three words, most names in two.
	struct FSortKey
	{
		const TCHAR* Time = nullptr;
		const TCHAR* Name = nullptr;
		int32 Index = 0;
		TFoldedPrefix<3> TimePrefix;
		TFoldedPrefix<2> NamePrefix;

		static FSortKey Of(const FZellvaneEntryPtr& Entry, int32 Index)
		{
			FSortKey Key;
			Key.Index = Index;
			if (Entry.IsValid())
			{
				Key.Time = *Entry->UpdatedUtc;
				Key.Name = *Entry->DisplayName;
				Key.TimePrefix = TFoldedPrefix<3>::Of(Key.Time);
				Key.NamePrefix = TFoldedPrefix<2>::Of(Key.Name);
			}
			return Key;
		}
	};

	uint64 GEntryOrderCompares = 0;

	// The order itself, uncounted (the sort of a whole list counts its compares per thread): below zero when A
	// sorts before B, zero when they are equal in both keys.
	int32 CompareKeys(const FSortKey& A, const FSortKey& B)
	{
		if (!A.Time || !B.Time)
		{
			return (A.Time ? -1 : 0) + (B.Time ? 1 : 0);
		}
		const int32 ByTime = CompareFolded(A.Time, A.TimePrefix, B.Time, B.TimePrefix);
		if (ByTime != 0)
		{
			return -ByTime;
		}
		return CompareFolded(A.Name, A.NamePrefix, B.Name, B.NamePrefix);
	}

	bool SortsBefore(const FSortKey& A, const FSortKey& B)
	{
		++GEntryOrderCompares;
		return CompareKeys(A, B) < 0;
	}

	// Entries equal in both keys keep their places in the list among themselves: the order is then one, however
	// the keys were split between threads.
	bool KeyOrPlaceSortsBefore(const FSortKey& A, const FSortKey& B)
	{
		const int32 Order = CompareKeys(A, B);
		return Order < 0 || (Order == 0 && A.Index < B.Index);
	}

	// Fewer keys than this per run are sorted on the calling thread: handing them out would cost more.
	constexpr int32 MinKeysPerSortRun = 2048;

	// Sorts runs of the keys side by side, then merges neighbouring runs, pair by pair, until one is left. A
	// compare the keys' prefixes do not settle reads the entries' texts all over the heap: on one thread, sorting ten
	// thousand entries that way took as long as reading a few thousand of them. Each run and merge counts its
	// compares apart; they are added to the count of the order's compares at the end.
	void SortKeys(TArray<FSortKey>& Keys)
	{
		const int32 Num = Keys.Num();
		const int32 Runs = FMath::Clamp(Num / MinKeysPerSortRun, 1, FPlatformMisc::NumberOfWorkerThreadsToSpawn() + 1);
		TArray<uint64> Compares;
		Compares.SetNumZeroed(Runs);
		const auto CountedBefore = [&Compares](int32 Slot) {
			return [Count = &Compares[Slot]](const FSortKey& A, const FSortKey& B) {
				++*Count;
				return KeyOrPlaceSortsBefore(A, B);
			};
		};
		TArray<int32> Bounds;
		for (int32 Run = 0; Run <= Runs; ++Run)
		{
			Bounds.Add((int32)((int64)Num * Run / Runs));
		}
		FSortKey* From = Keys.GetData();
		ParallelFor(TEXT("ZellvaneEntrySort"), Runs, 1, [&](int32 Run) { std::sort(From + Bounds[Run], From + Bounds[Run + 1], CountedBefore(Run)); });
		TArray<FSortKey> Spare;
		if (Runs > 1)
		{
			Spare.SetNumUninitialized(Num);
		}
		FSortKey* To = Spare.GetData();
		while (Bounds.Num() > 2)
		{
			const int32 Pairs = (Bounds.Num() - 1) / 2;
			ParallelFor(TEXT("ZellvaneEntryMerge"), Pairs, 1, [&](int32 Pair) {
				const int32 First = Bounds[2 * Pair];
				const int32 Middle = Bounds[2 * Pair + 1];
				const int32 Last = Bounds[2 * Pair + 2];
				std::merge(From + First, From + Middle, From + Middle, From + Last, To + First, CountedBefore(Pair));
			});
			TArray<int32> Merged;
			for (int32 Bound = 0; Bound < Bounds.Num(); Bound += 2)
			{
				Merged.Add(Bounds[Bound]);
			}
			if (Merged.Last() != Num)
			{
				// An odd run out: it is carried over as it is.
				const int32 Start = Bounds[Bounds.Num() - 2];
				std::copy(From + Start, From + Num, To + Start);
				Merged.Add(Num);
			}
			Bounds = MoveTemp(Merged);
			std::swap(From, To);
		}
		if (From != Keys.GetData())
		{
			Keys = MoveTemp(Spare);
		}
		for (const uint64 Count : Compares)
		{
			GEntryOrderCompares += Count;
		}
	}

	// Puts the entry at From at To, the ones between moving by one place: a change that moves an entry a few places
	// moves a few pointers, not every one after it (twice over, as a removal and then an insertion would). One that
	// moves it far takes the removal and insertion, whose shifts of the list's tail are each one memory move.
	void MoveWithinList(TArray<FZellvaneEntryPtr>& List, int32 From, int32 To)
	{
		if (From == To)
		{
			return;
		}
		if (FMath::Abs(From - To) > 256 && FMath::Abs(From - To) * 4 > List.Num() - FMath::Min(From, To))
		{
			FZellvaneEntryPtr Far = MoveTemp(List[From]);
			List.RemoveAt(From);
			List.Insert(MoveTemp(Far), To);
			return;
		}
		FZellvaneEntryPtr Moved = MoveTemp(List[From]);
		for (int32 Index = From; Index > To; --Index)
		{
			List[Index] = MoveTemp(List[Index - 1]);
		}
		for (int32 Index = From; Index < To; ++Index)
		{
			List[Index] = MoveTemp(List[Index + 1]);
		}
		List[To] = MoveTemp(Moved);
	}

	// Where the entry belongs in the list ordered without it (the list may hold it at Skip, INDEX_NONE: nowhere): a
	// binary search, as the rest is in order.
	int32 PlaceInOrder(const TArray<FZellvaneEntryPtr>& List, const FZellvaneEntryPtr& Entry, int32 Skip)
	{
		// The first listed entry the new one sorts before; entries equal in both keys keep no particular order.
		const FSortKey Key = FSortKey::Of(Entry, 0);
		int32 Low = 0;
		int32 High = Skip == INDEX_NONE ? List.Num() : List.Num() - 1;
		// A saved or edited entry is the newest as a rule: one compare with the first finds its place, where the
		// search would read a dozen entries spread over the heap.
		const int32 First = Skip == 0 ? 1 : 0;
		if (High > 0 && SortsBefore(Key, FSortKey::Of(List[First], First)))
		{
			return 0;
		}
		while (Low < High)
		{
			const int32 Middle = Low + (High - Low) / 2;
			const int32 Listed = Skip != INDEX_NONE && Middle >= Skip ? Middle + 1 : Middle;
			if (SortsBefore(Key, FSortKey::Of(List[Listed], Listed)))
			{
				High = Middle;
			}
			else
			{
				Low = Middle + 1;
			}
		}
		return Low;
	}
}

void FZellvaneManager::SortEntries()
{
	// The keys are gathered side by side and sorted in place of the entries: the comparisons, and so the order
	// the sort gives, are those of comparing the entries themselves, without reaching into every entry each time.
	TArray<FSortKey> Keys;
	Keys.SetNum(Entries.Num());
	// Gathering reads two texts of every entry, wherever each lies: side by side for a large list.
	ParallelFor(TEXT("ZellvaneEntrySortKeys"), Entries.Num(), MinKeysPerSortRun, [this, &Keys](int32 Index) { Keys[Index] = FSortKey::Of(Entries[Index], Index); });
	SortKeys(Keys);
	TArray<FZellvaneEntryPtr> Sorted;
	Sorted.Reserve(Entries.Num());
	for (const FSortKey& Key : Keys)
	{
		Sorted.Add(MoveTemp(Entries[Key.Index]));
	}
	Entries = MoveTemp(Sorted);
	UnplacedEntries.Reset();
	NoteLibraryChanged();
}

uint64 FZellvaneManager::GetEntryOrderCompareCount()
{
	return GEntryOrderCompares;
}

void FZellvaneManager::InsertEntryInOrder(const FZellvaneEntryPtr& Entry) const
{
	Entries.Insert(Entry, PlaceInOrder(Entries, Entry, INDEX_NONE));
	if (Entry.IsValid() && Entry->bThumbnailIsPlaceholder)
	{
		OxtarraThumbRepair::NotePlaceholderMayBeListed();
	}
	if (Entry.IsValid())
	{
		EntriesById.Add(Entry);
		EntriesByPackage.Add(Entry);
	}
}

void FZellvaneManager::ForgetListedEntry(const FZellvaneEntryPtr& Removed) const
{
	UnplacedEntries.Remove(Removed);
	if (Removed.IsValid())
	{
		// Another entry of the same id or package may be listed further on: it becomes the one found.
		EntriesById.Remove(Removed, Entries);
		EntriesByPackage.Remove(Removed, Entries);
	}
}

bool FZellvaneManager::UnlistEntry(const FZellvaneEntry* Entry) const
{
	// A walk over the pointers alone: it reads no entry, so it costs little next to one compare of texts.
	const int32 Index = Entries.IndexOfByPredicate([Entry](const FZellvaneEntryPtr& Listed) { return Listed.Get() == Entry; });
	if (Index == INDEX_NONE)
	{
		return false;
	}
	const FZellvaneEntryPtr Removed = MoveTemp(Entries[Index]);
	Entries.RemoveAt(Index);
	ForgetListedEntry(Removed);
	NoteLibraryChanged();
	return true;
}

int32 FZellvaneManager::UnlistEntriesWithId(const FString& Id)
{
	if (Id.IsEmpty())
	{
		return 0;
	}
	if (EntriesById.HasRepeats())
	{
		TArray<FZellvaneEntryPtr> Removed;
		Entries.RemoveAll([&Id, &Removed](const FZellvaneEntryPtr& Listed) {
			const bool bRemoved = Listed.IsValid() && Listed->Id.Equals(Id, ESearchCase::IgnoreCase);
			if (bRemoved)
			{
				Removed.Add(Listed);
			}
			return bRemoved;
		});
		for (const FZellvaneEntryPtr& Each : Removed)
		{
			ForgetListedEntry(Each);
		}
		NoteLibraryChanged();
		return Removed.Num();
	}
	const FZellvaneEntryPtr* Listed = EntriesById.Find(Id);
	return Listed && UnlistEntry(Listed->Get()) ? 1 : 0;
}

void FZellvaneManager::NoteEntryOrderChanged(const FZellvaneEntry& Entry)
{
	const FZellvaneEntryPtr Listed = FindEntryById(Entry.Id);
	if (Listed.Get() != &Entry)
	{
		return;
	}
	UnplacedEntries.AddUnique(Listed);
	// A conversion of the entry may have given it another primary package: the lookup gives it by that one too, and
	// no longer by the one it had (a key is compared with the entry's own text).
	EntriesByPackage.AddUnlessTaken(Listed);
}

void FZellvaneManager::SettleUnplacedEntries() const
{
	// Settled at the next read, not at the save: a caller walking the list while it saves entries one by one
	// must not see them move under it. The saves already moved the change count.
	while (UnplacedEntries.Num() > 0)
	{
		const FZellvaneEntryPtr Entry = UnplacedEntries.Pop();
		const int32 Index = Entries.Find(Entry);
		if (Index == INDEX_NONE)
		{
			continue;
		}
		const bool bAfterPrevious = Index == 0 || !SortsBefore(FSortKey::Of(Entry, Index), FSortKey::Of(Entries[Index - 1], Index - 1));
		const bool bBeforeNext = Index + 1 == Entries.Num() || !SortsBefore(FSortKey::Of(Entries[Index + 1], Index + 1), FSortKey::Of(Entry, Index));
		if (bAfterPrevious && bBeforeNext)
		{
			continue;
		}
		MoveWithinList(Entries, Index, PlaceInOrder(Entries, Entry, Index));
	}
}

namespace
{
	uint64 GEntryLookupBuilds = 0;
}

void FZellvaneManager::MakeEntryLookups(const TArray<uint32>* IdHashes, const TArray<uint32>* PackageHashes) const
{
	++GEntryLookupBuilds;
	EntriesById.Build(Entries, IdHashes);
	EntriesByPackage.Build(Entries, PackageHashes);
}

uint64 FZellvaneManager::GetEntryLookupBuildCount()
{
	return GEntryLookupBuilds;
}

namespace ZellvaneSubsystem
{
	bool SortsStrictlyBefore(const FZellvaneEntryPtr& A, const FZellvaneEntryPtr& B)
	{
		return CompareKeys(FSortKey::Of(A, 0), FSortKey::Of(B, 1)) < 0;
	}
}

void FZellvaneManager::SortScannedEntries()
{
	if (RefreshMemo.ReplayOrder(Entries))
	{
		return;
	}
	TArray<FZellvaneEntryPtr> Unsorted = Entries;
	SortEntries();
	RefreshMemo.RememberOrder(MoveTemp(Unsorted), Entries);
}

FZellvaneEntryPtr FZellvaneManager::FindEntryById(const FString& Id) const
{
	const FZellvaneEntryPtr* Found = EntriesById.Find(Id);
	return Found ? *Found : FZellvaneEntryPtr();
}

bool FZellvaneManager::TakeKnownEntriesFromList(const FFileStatData& IndexStat, FZellvaneKnownEntries& Out)
{
	const FDateTime IndexTime = IndexStat.bIsValid ? IndexStat.ModificationTime : FDateTime(0);
	const int64 IndexSize = IndexStat.bIsValid ? IndexStat.FileSize : -1;
	// The index on disk is the one this process last wrote or read: the list in memory stands in for it.
	if (Entries.Num() > 0 && IndexTime == IndexFileTimestamp && IndexSize == IndexFileSize)
	{
		Out.bFromList = true;
		// The map is made only when the memo of the last refresh cannot answer for it.
		Out.bMapLeftToMemo = RefreshMemo.IsKnownFrom(Entries);
		if (!Out.bMapLeftToMemo)
		{
			AddKnownFromList(Entries, Out.Map);
		}
		Out.Count = Out.bMapLeftToMemo ? RefreshMemo.GetKnownCount() : Out.Map.Num();
		UE_LOG(LogOxtarra, Verbose, TEXT("[perf] index: reused in-memory cache (%d entries, no parse)"), Out.Count);
		Out.bLoaded = Out.Count > 0;
		return true;
	}
	return false;
}

void FZellvaneManager::LoadKnownEntriesFromIndex(const FFileStatData& IndexStat, FZellvaneKnownEntries& Out)
{
	// Each entry sorting before the next leaves no ties: any sort of these entries gives exactly this order.
	FZellvaneIndexOrder Order;
	Out.bLoaded = LoadLibraryIndex(GetLibraryRoot(), Out.Map, Out.InIndexOrder, &Order);
	Out.bInIndexOrderSorted = Out.bLoaded && Order.bStrictlyInOrder;
	if (Out.bLoaded)
	{
		Out.InIndexOrderIdHashes = MoveTemp(Order.IdHashes);
		Out.InIndexOrderPackageHashes = MoveTemp(Order.PackageHashes);
	}
	GEntryOrderCompares += Order.Compares;
	Out.Count = Out.Map.Num();
	IndexFileTimestamp = IndexStat.bIsValid ? IndexStat.ModificationTime : FDateTime(0);
	IndexFileSize = IndexStat.bIsValid ? IndexStat.FileSize : -1;
}

void FZellvaneManager::TakeKeptListing(const FString& WalkBase)
{
	// A listing this process walked for the same folder is as good and no older: it stays.
	if (LibraryListing.IsSettledWalkOf(WalkBase))
	{
		return;
	}
	FZellvaneLibraryListing Kept;
	if (Kept.LoadFromFile(WalkBase, GetLibraryFoldersFilePath()))
	{
		LibraryListing = MoveTemp(Kept);
		KeptListingGeneration = LibraryListing.GetGeneration();
	}
}

void FZellvaneManager::KeepListingIfNew(const FString& WalkBase)
{
	if (!bLibraryWritable || LibraryListing.GetGeneration() == KeptListingGeneration || !LibraryListing.IsSettledWalkOf(WalkBase))
	{
		return;
	}
	// Tried once per walk: a library that cannot take the file is walked at each start, as before.
	KeptListingGeneration = LibraryListing.GetGeneration();
	if (!LibraryListing.SaveToFile(WalkBase, GetLibraryFoldersFilePath()))
	{
		UE_LOG(LogOxtarra, Display, TEXT("could not keep the library's folder listing: %s"), *GetLibraryFoldersFilePath());
	}
}

void FZellvaneManager::RefreshLibrary()
{
	// The scan compares the index on disk with the one this process wrote: a save in flight lands first.
	WaitForLibraryIndexSave();
	// Entries with an edit held unsaved keep, when they are read again, what that edit was made on.
	const TArray<FZellvaneEntryPtr> HeldEditEntries = ListHeldEditEntries();
	InvalidateIntegrityCache();
	FStageTimer Timer;
	const FString Root = GetLibraryRoot();
	// Before anything is read: what other editors note from now on is taken up after the scan, what they noted
	// before is on the disk the scan reads.
	OtherEditorsNotes.Start(Root);
	ZellvaneChangeNotes::WorkIn(Root);
	const FString WalkBase = FPaths::Combine(Root, TEXT("Assets"));

	FZellvaneKnownEntries Known;
	FListedFiles Listed;
	bool bListingReused = false;
	bool bWalked = false;
	const FFileStatData IndexStat = IFileManager::Get().GetStatData(*GetLibraryIndexFilePath());
	if (TakeKnownEntriesFromList(IndexStat, Known))
	{
		Timer.Stage(TEXT("load library index"));
		bListingReused = ListEntryJsonFiles(LibraryListing, WalkBase, bWalked);
	}
	else
	{
		// The index file and the folders are independent until they are matched: the folders are looked at (the
		// listing kept from the last walk checked against their times, or walked) while the index is read, and when
		// they are unchanged the files they list are looked at meanwhile too.
		TFuture<bool> Listing = Async(EAsyncExecution::ThreadPool, [this, &WalkBase, &Listed, &bWalked] {
			TakeKeptListing(WalkBase);
			return ListEntryJsonFiles(LibraryListing, WalkBase, bWalked, &Listed);
		});
		LoadKnownEntriesFromIndex(IndexStat, Known);
		Timer.Stage(TEXT("load library index"));
		// What needs only the root is done while the folders may still be looked at.
		if (ProbeLibraryWritability(Root, true))
		{
			Timer.Stage(TEXT("probe writability"));
		}
		// The index's entries are put in address order, for their match with the list, while this thread would
		// otherwise wait for the folders.
		if (Known.bInIndexOrderSorted)
		{
			Known.InIndexOrderByAddress = InAddressOrder(Known.InIndexOrder);
		}
		bListingReused = Listing.Get();
	}
	const bool bIndexLoaded = Known.bLoaded;
	Timer.Stage(TEXT("walk library folder"));

	TArray<FScannedPath> Scanned = ScanListedPaths(Entries, RefreshMemo, LibraryListing, Known, bListingReused, Listed);
	if (bListingReused && Scanned.ContainsByPredicate([](const FScannedPath& Each) { return Each.bVanished; }))
	{
		// A file went away after its folder was checked: take the tree as it is now.
		LibraryListing.Walk(WalkBase, FDateTime::UtcNow());
		bListingReused = false;
		bWalked = true;
		Scanned = ScanListedPaths(Entries, RefreshMemo, LibraryListing, Known, bListingReused);
	}
	// Only the start clears up: later in the session a file of that kind may belong to a write still under way.
	const TArray<FString> TemporaryFiles = LibraryListing.TakeTemporaryFiles();
	const TArray<FString> FoldersWithoutRecord = LibraryListing.TakeEntryFoldersWithoutRecord();
	const TArray<FString> WorkMarkers = LibraryListing.TakeWorkMarkers();
	TArray<FString> NotEntries;
	if (bRecoverInterruptedWrites)
	{
		bRecoverInterruptedWrites = false;
		RemoveLeftoversOfInterruptedWrites(Root, IndexStat, TemporaryFiles, FoldersWithoutRecord, WorkMarkers, NotEntries);
	}
	else
	{
		NotEntries = FoldersWithoutRecord.FilterByPredicate([](const FString& Folder) { return ZellvaneRecovery::IsNotAnEntry(Folder); });
	}
	ReportFoldersThatAreNotEntries(NotEntries);
	TArray<const FZellvaneEntry*> WithoutLocalThumbnail = EntriesListedWithoutThumbnail(Scanned);
	TArray<FZellvaneEntryPtr> NewList;
	NewList.Reserve(Scanned.Num());
	int32 Reused = 0;
	int32 Reread = 0;
	for (FScannedPath& Each : Scanned)
	{
		if (Each.Entry.IsValid())
		{
			Reused += Each.bReused ? 1 : 0;
			Reread += Each.bReused ? 0 : 1;
			NewList.Add(MoveTemp(Each.Entry));
		}
	}
	Timer.Stage(TEXT("stat + read changed json"));

	const bool bDirty = !(bIndexLoaded && Reread == 0 && NewList.Num() == Known.Count);
	// Every entry of the index file was found unchanged: the list holds exactly the file's entries, which it
	// keeps in the order of the list it was written from. The list's addresses are put in order beside those of the
	// entries listed without a picture.
	const bool bMayBeTheIndex = !bDirty && Reused == NewList.Num() && Known.bInIndexOrderSorted && Known.InIndexOrderByAddress.Num() == NewList.Num();
	TArray<const FZellvaneEntry*> NewListByAddress;
	ParallelFor(TEXT("ZellvaneScanAddressOrders"), bMayBeTheIndex ? 2 : 1, 1, [&](int32 Which) {
		if (Which == 0)
		{
			std::sort(WithoutLocalThumbnail.GetData(), WithoutLocalThumbnail.GetData() + WithoutLocalThumbnail.Num());
		}
		else
		{
			NewListByAddress = InAddressOrder(NewList);
		}
	});
	const bool bListIsTheIndex = bMayBeTheIndex && AreTheSameEntriesOnce(NewListByAddress, Known.InIndexOrderByAddress);
	// Lookups that gave the list before still give it when the scan lists the same entries in the same order (an
	// unchanged library): they are put aside until that is known.
	FZellvaneEntryLookup KeptById(MoveTemp(EntriesById));
	FZellvaneEntryLookup KeptByPackage(MoveTemp(EntriesByPackage));
	TArray<FZellvaneEntryPtr> Replaced = MoveTemp(Entries);
	Entries = MoveTemp(NewList);
	OxtarraThumbRepair::NotePlaceholderMayBeListed();
	UnplacedEntries.Reset();
	NoteLibraryChanged();
	bAvailabilityDirty = true;
	RevalidateThumbnailCacheAfterScan(Root);
	if (bListIsTheIndex)
	{
		Entries = MoveTemp(Known.InIndexOrder);
	}
	else
	{
		SortScannedEntries();
	}
	// Otherwise they are made here, from the hashes the index's reader worked out when the list is the index's: a
	// lookup right after the scan neither walks the list nor waits for anything, and nothing reads the listed entries
	// on another thread while this one may change them.
	if (Entries == Replaced)
	{
		EntriesById = MoveTemp(KeptById);
		EntriesByPackage = MoveTemp(KeptByPackage);
	}
	else
	{
		LetGoOnPool(MoveTemp(KeptById));
		LetGoOnPool(MoveTemp(KeptByPackage));
		const bool bHashesOfTheList = bListIsTheIndex && Known.InIndexOrderIdHashes.Num() == Entries.Num();
		MakeEntryLookups(bHashesOfTheList ? &Known.InIndexOrderIdHashes : nullptr, bHashesOfTheList ? &Known.InIndexOrderPackageHashes : nullptr);
	}
	// After the sort: the memo of the last one let go of the entries it held too.
	LetGoOnPool(MoveTemp(Replaced));
	// The map of known entries holds a path text per entry, needed no more.
	LetGoOnPool(MoveTemp(Known.Map));
	LetGoOnPool(MoveTemp(Known.InIndexOrder));
	Timer.Stage(TEXT("sort"));
	if (bDirty)
	{
		ArmDeferredIndexSave();
		Timer.Stage(TEXT("index dirty (deferred save)"));
	}

	UE_LOG(LogOxtarra, Log, TEXT("Library refreshed: %d asset(s) (index: %s, reused %d, re-read %d)"), Entries.Num(),
		bIndexLoaded ? TEXT("hit") : TEXT("miss"), Reused, Reread);

	if (ProbeLibraryWritability(Root, true))
	{
		Timer.Stage(TEXT("probe writability"));
	}
	KeepListingIfNew(WalkBase);
	UE_LOG(LogOxtarra, Display, TEXT("[perf] RefreshLibrary TOTAL: %.2f ms (%d entries)"), Timer.TotalMs(), Entries.Num());

	AdoptEntryLocalThumbnails(Entries, false, &WithoutLocalThumbnail);
	Timer.Stage(TEXT("adopt local thumbnails"));
	QueueMissingThumbnails();
	Timer.Stage(TEXT("queue missing thumbnails"));
	KeepHeldEditBases(HeldEditEntries);
	// A walk can miss a record another editor moved while it ran (out of a category it had not listed yet, into one it
	// had): the note of that record, written after the move, is taken up before anything goes by the list. A listing
	// whose folders were found unchanged took no walk; that is left to the watch.
	if (bWalked)
	{
		ApplyOtherEditorsChanges();
	}
	OnLibraryChanged.Broadcast();
	Timer.Stage(TEXT("library changed listeners"));
}

void FZellvaneManager::ReportFoldersThatAreNotEntries(const TArray<FString>& Folders)
{
	for (const FString& Folder : Folders)
	{
		bool bReported = false;
		FoldersReportedAsNotEntries.Add(Folder, &bReported);
		UE_CLOG(!bReported, LogOxtarra, Warning, TEXT("not an entry: %s holds files but no entry.json; it is left as it is (Oxtarra.VerifyLibrary lists it)"), *Folder);
	}
}

TArray<FString> FZellvaneManager::FindFoldersThatAreNotEntries(TArray<FString>* OutUnreadableRecords) const
{
	FZellvaneLibraryListing Walked;
	const FString WalkBase = FPaths::Combine(GetLibraryRoot(), TEXT("Assets"));
	if (GetLibraryRoot().IsEmpty() || !FPaths::DirectoryExists(WalkBase))
	{
		return {};
	}
	Walked.Walk(WalkBase, FDateTime::UtcNow());
	if (OutUnreadableRecords)
	{
		TSet<FString> Listed;
		for (const FZellvaneEntryPtr& Entry : GetEntries())
		{
			if (Entry.IsValid())
			{
				Listed.Add(Entry->EntryFolder);
			}
		}
		for (const FString& JsonPath : Walked.GetJsonPaths())
		{
			FZellvaneEntry Entry;
			if (!Listed.Contains(FPaths::GetPath(JsonPath)) && !ReadEntryJson(JsonPath, Entry))
			{
				OutUnreadableRecords->Add(JsonPath);
			}
		}
	}
	return Walked.TakeEntryFoldersWithoutRecord().FilterByPredicate([](const FString& Folder) { return ZellvaneRecovery::IsNotAnEntry(Folder); });
}

void FZellvaneManager::RevalidateThumbnailCacheAfterScan(const FString& Root)
{
	// The cache holds some hundred records; the library may hold a hundred thousand entries to look each up by.
	if (!FZellvaneThumbnailCache::Get().HasFailedFiles())
	{
		return;
	}
	int32 Dropped = 0;
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (Entry.IsValid() && !Entry->ThumbnailFile.IsEmpty() && FZellvaneThumbnailCache::Get().RevalidateMissingFile(*Entry, Root))
		{
			++Dropped;
		}
	}
	if (Dropped > 0)
	{
		FZellvaneThumbnailCache::Get().GetThumbnailDecodedEvent().Broadcast();
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] revalidated %d stale cache record(s) after library refresh"), Dropped);
	}
}

bool FZellvaneManager::ProbeLibraryWritability(const FString& Root, bool bLogWhenReadOnly)
{
	if (Root.Equals(LastProbedLibraryRoot, ESearchCase::IgnoreCase))
	{
		return false;
	}
	FString Reason;
	bLibraryWritable = !Root.IsEmpty() && ZellvanePaths::IsDirectoryWritable(Root, Reason);
	LibraryReadOnlyReason = bLibraryWritable ? FString() : Reason;
	LastProbedLibraryRoot = Root;
	if (!bLibraryWritable && bLogWhenReadOnly)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("Library is not writable (%s): %s"), *Root, *LibraryReadOnlyReason);
	}
	return true;
}

FString FZellvaneManager::AdoptableLocalThumbnail(const FZellvaneEntryPtr& Entry, bool bOnlyWhenEmpty, bool bKnownWithoutLocal) const
{
	if (!Entry.IsValid() || Entry->EntryFolder.IsEmpty())
	{
		return FString();
	}
	if (bKnownWithoutLocal)
	{
		// No local picture to adopt, whatever the value names: its file need not be looked at (a stat per entry of
		// the library at every scan). A value that leaves the library is still reported, as that look reports it.
		ZellvanePaths::RefuseUnsafeThumbnailFile(GetLibraryRoot(), *Entry);
		return FString();
	}
	if (!Entry->ThumbnailFile.IsEmpty())
	{
		// A value that may not be joined to the root names no file (empty here), so the local picture replaces it
		// as it replaces a missing one.
		const FString Current = GetEntryThumbnailAbsolutePath(*Entry);
		if (bOnlyWhenEmpty || (!Current.IsEmpty() && FPaths::FileExists(Current)))
		{
			return FString();
		}
	}
	const FString Local = FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png"));
	return FPaths::FileExists(Local) ? Local : FString();
}

int32 FZellvaneManager::AdoptEntryLocalThumbnails(const TArray<FZellvaneEntryPtr>& Candidates, bool bOnlyWhenEmpty, const TArray<const FZellvaneEntry*>* KnownWithoutLocal)
{
	// The files are looked at for all entries first (reads only, spread over the thread pool); the adopting
	// entries are then written one after the other in list order.
	TArray<FString> LocalFiles;
	LocalFiles.SetNum(Candidates.Num());
	ParallelFor(TEXT("ZellvaneThumbnailAdoption"), Candidates.Num(), ScanBatchSize,
		[&](int32 Index) {
			const bool bKnownWithoutLocal = KnownWithoutLocal
				&& std::binary_search(KnownWithoutLocal->GetData(), KnownWithoutLocal->GetData() + KnownWithoutLocal->Num(), Candidates[Index].Get());
			LocalFiles[Index] = AdoptableLocalThumbnail(Candidates[Index], bOnlyWhenEmpty, bKnownWithoutLocal);
		});
	const FString Root = GetLibraryRoot();
	int32 Adopted = 0;
	for (int32 Index = 0; Index < Candidates.Num(); ++Index)
	{
		if (LocalFiles[Index].IsEmpty())
		{
			continue;
		}
		const FZellvaneEntryPtr& Entry = Candidates[Index];
		// A record written now would carry the refused edit the entry holds: the picture waits until the entry is
		// read again or the user's next write of it goes in.
		if (Entry->bHoldsRefusedEdit)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[save-left] \"%s\": its folder's thumbnail.png is not recorded now - the entry holds an edit that was not saved"),
				*Entry->DisplayName);
			continue;
		}
		FString Relative = LocalFiles[Index];
		FPaths::MakePathRelativeTo(Relative, *(Root / TEXT("")));
		Entry->ThumbnailFile = Relative;
		// Over the record the entry was read from only: another editor's record written since (notes it edited right
		// after this editor read the entry) is not written over; the entry is read again with it.
		FString Changed;
		if (WriteEntryJsonIfUnchanged(*Entry, Changed))
		{
			const FFileStatData Stat = IFileManager::Get().GetStatData(*JsonPathOf(*Entry));
			Entry->EntryJsonTimestamp = Stat.ModificationTime;
			Entry->EntryJsonSize = Stat.FileSize;
		}
		else if (!Changed.IsEmpty())
		{
			UE_LOG(LogOxtarra, Display, TEXT("[save-left] \"%s\": its folder's thumbnail.png is not recorded now - the entry.json on disk differs from what we loaded (%s)"),
				*Entry->DisplayName, *Changed);
		}
		++Adopted;
	}
	if (Adopted > 0)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] adopted %d entry-local thumbnail.png file(s)"), Adopted);
	}
	return Adopted;
}

void FZellvaneManager::QueueMissingThumbnails()
{
	// Which entries still need one is read on the thread pool (queueing changes no entry); then they are queued in
	// list order, each id once.
	TArray<bool> Needed;
	Needed.SetNumZeroed(Entries.Num());
	ParallelFor(TEXT("ZellvaneMissingThumbnails"), Entries.Num(), ScanBatchSize, [this, &Needed](int32 Index) {
		const FZellvaneEntryPtr& Entry = Entries[Index];
		Needed[Index] = Entry.IsValid() && Entry->ThumbnailFile.IsEmpty() && !Entry->PrimaryObjectPath.IsEmpty() && !QueuedMissingThumbnailIds().Contains(Entry->Id);
	}, EParallelForFlags::Unbalanced);
	int32 Queued = 0;
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		const FZellvaneEntryPtr& Entry = Entries[Index];
		if (Needed[Index] && !QueuedMissingThumbnailIds().Contains(Entry->Id))
		{
			QueuedMissingThumbnailIds().Add(Entry->Id);
			QueueThumbnailGeneration(Entry, false);
			++Queued;
		}
	}
	if (Queued > 0)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] auto-queued %d entry(ies) that have no thumbnail yet"), Queued);
	}
}

bool FZellvaneManager::AddEntryIncremental(const FZellvaneEntry& Written)
{
	const double Start = FPlatformTime::Seconds();
	if (Entries.Num() == 0)
	{
		RefreshLibrary();
		UE_LOG(LogOxtarra, Display, TEXT("[perf] incremental add: empty in-memory list -> full refresh (%.2f ms)"), (FPlatformTime::Seconds() - Start) * 1000.0);
		return false;
	}
	FZellvaneEntry Fresh;
	if (Written.EntryFolder.IsEmpty() || !ReadEntryJson(JsonPathOf(Written), Fresh))
	{
		RefreshLibrary();
		UE_LOG(LogOxtarra, Warning, TEXT("[perf] incremental add: cannot re-read entry.json, fell back to a full refresh"));
		return false;
	}
	Fresh.RefreshRuntimeFields();
	FZellvaneEntryPtr NewEntry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(MoveTemp(Fresh));
	if (NewEntry->ThumbnailFile.IsEmpty())
	{
		AdoptEntryLocalThumbnails({NewEntry}, true);
	}

	const FString Folder = FPaths::ConvertRelativePathToFull(NewEntry->EntryFolder);
	int32 ReplacedById = 0;
	int32 ReplacedByFolder = 0;
	TArray<FZellvaneEntryPtr> Replaced;
	Entries.RemoveAll([&](const FZellvaneEntryPtr& Entry) {
		if (!Entry.IsValid())
		{
			return true;
		}
		if (!NewEntry->Id.IsEmpty() && Entry->Id.Equals(NewEntry->Id, ESearchCase::IgnoreCase))
		{
			++ReplacedById;
			Replaced.Add(Entry);
			return true;
		}
		if (!Entry->EntryFolder.IsEmpty() && FPaths::ConvertRelativePathToFull(Entry->EntryFolder).Equals(Folder, ESearchCase::IgnoreCase))
		{
			++ReplacedByFolder;
			Replaced.Add(Entry);
			return true;
		}
		return false;
	});
	// The lookups lose the replaced entries one by one: they are not made again from the whole list.
	for (const FZellvaneEntryPtr& Each : Replaced)
	{
		ForgetListedEntry(Each);
	}
	const int32 AfterRemoval = Entries.Num();
	InsertEntryInOrder(NewEntry);
	NoteLibraryChanged();
	bAvailabilityDirty = true;
	InvalidateIntegrityCache();
	ArmDeferredIndexSave();
	// Other editors take the entry up from its record (a bundle's was written before its folder took its place).
	ZellvaneChangeNotes::NoteEntryRecord(NewEntry->Id, JsonPathOf(*NewEntry));
	ProbeLibraryWritability(GetLibraryRoot(), false);
	UE_LOG(LogOxtarra, Display, TEXT("[perf] incremental library add: %.2f ms (entries %d -> %d, replaced by id=%d folder=%d)"),
		(FPlatformTime::Seconds() - Start) * 1000.0, AfterRemoval, Entries.Num(), ReplacedById, ReplacedByFolder);
	return true;
}
