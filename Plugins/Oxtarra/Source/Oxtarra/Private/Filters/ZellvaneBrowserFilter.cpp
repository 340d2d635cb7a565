#include "ZellvaneBrowserFilter.h"

#include "ZellvaneCategoryModel.h"

#include "Misc/DateTime.h"

#include <algorithm>
#include <cstring>

namespace
{
	const TCHAR* const ImportedKey = TEXT("已导入");
	const TCHAR* const TagKey = TEXT("标签");
	const TCHAR* const UnknownVersion = TEXT("(unknown)");
	constexpr double RecentDays = 14.0;

	// ASCII digits only: every non-digit character then lies wholly below or above the digit runs, which keeps
	// the comparison of a digit run with a character consistent with the comparison of runs by value.
	bool IsAsciiDigit(TCHAR C)
	{
		return C >= TEXT('0') && C <= TEXT('9');
	}

	int32 DigitRunEnd(const TCHAR* Text, int32 Len, int32 Start)
	{
		int32 End = Start;
		while (End < Len && IsAsciiDigit(Text[End]))
		{
			++End;
		}
		return End;
	}

	int32 SkipLeadingZeros(const TCHAR* Text, int32 Start, int32 End)
	{
		while (Start + 1 < End && Text[Start] == TEXT('0'))
		{
			++Start;
		}
		return Start;
	}

	// -1, 0 or 1 for the runs [StartA, EndA) and [StartB, EndB) by value.
	int32 CompareDigitRuns(const TCHAR* A, int32 StartA, int32 EndA, const TCHAR* B, int32 StartB, int32 EndB)
	{
		StartA = SkipLeadingZeros(A, StartA, EndA);
		StartB = SkipLeadingZeros(B, StartB, EndB);
		if (EndA - StartA != EndB - StartB)
		{
			return EndA - StartA < EndB - StartB ? -1 : 1;
		}
		for (int32 Offset = 0; Offset < EndA - StartA; ++Offset)
		{
			if (A[StartA + Offset] != B[StartB + Offset])
			{
				return A[StartA + Offset] < B[StartB + Offset] ? -1 : 1;
			}
		}
		return 0;
	}

	ZellvanePaths::FZellvaneSearchFilter MakeTagFilter(const FString& Tag)
	{
		FString Key;
		FString Value;
		if (Tag.Split(TEXT(":"), &Key, &Value) && !Key.IsEmpty() && !Value.IsEmpty())
		{
			return {Key, Value};
		}
		return {TagKey, Tag};
	}

	bool AsksForProjectProbe(const TArray<ZellvanePaths::FZellvaneSearchFilter>& Filters)
	{
		return Filters.ContainsByPredicate([](const ZellvanePaths::FZellvaneSearchFilter& Filter) { return Filter.Key.Equals(ImportedKey, ESearchCase::IgnoreCase); });
	}

	bool AskProbe(const FZellvaneAvailabilityProbe& Probe, const FZellvaneEntry& Entry)
	{
		return Probe ? Probe(Entry) : false;
	}

	bool PassesCategoryStep(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, const FZellvaneFilterState& State)
	{
		return !Query.bByCategory
			|| ZellvaneCategoryModel::IsSameOrBelowCategory(ZellvaneCategoryModel::GetEntryCategoryKey(Entry.Category), State.SelectedCategory);
	}

	bool PassesRecentStep(const FZellvaneEntry& Entry, const FZellvaneFilterState& State)
	{
		if (!State.bRecentOnly)
		{
			return true;
		}
		FDateTime LastUsed;
		if (Entry.LastUsedUtc.IsEmpty() || !FDateTime::ParseIso8601(*Entry.LastUsedUtc, LastUsed))
		{
			return false;
		}
		return (FDateTime::UtcNow() - LastUsed).GetTotalDays() <= RecentDays;
	}

	bool PassesHideInProjectStep(const FZellvaneEntry& Entry, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe)
	{
		if (!State.bHideInProject)
		{
			return true;
		}
		if (const bool* Cached = State.AvailabilityCache.Find(Entry.Id))
		{
			return !*Cached;
		}
		const bool bAvailable = AskProbe(Probe, Entry);
		State.AvailabilityCache.Add(Entry.Id, bAvailable);
		return !bAvailable;
	}

	bool PassesSearchFilterStep(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, const FZellvaneAvailabilityProbe& Probe,
		EZellvaneFilterFacet Facet)
	{
		const bool bWithTags = Facet != EZellvaneFilterFacet::Tag;
		const TArray<ZellvanePaths::FZellvaneSearchFilter>& Filters = bWithTags ? Query.Filters : Query.SearchFiltersOnly;
		if (Filters.IsEmpty())
		{
			return true;
		}
		const bool bAsk = bWithTags ? Query.bProbeWithTags : Query.bProbeWithoutTags;
		return ZellvanePaths::EntryMatchesSearchFilters(Entry, Filters, bAsk && AskProbe(Probe, Entry));
	}

	bool PassesVersionStep(const FString& EngineVersion, const FString& Filter)
	{
		if (Filter.IsEmpty())
		{
			return true;
		}
		if (Filter.Equals(TEXT("__MISMATCH__"), ESearchCase::IgnoreCase))
		{
			return !ZellvanePaths::IsSameEngineMinorVersion(EngineVersion);
		}
		const FString Short = ZellvanePaths::ShortEngineVersion(EngineVersion);
		// The version options and counts list entries without a version as "(unknown)"; choosing it shows them.
		if (Short.IsEmpty())
		{
			return Filter.Equals(UnknownVersion, ESearchCase::IgnoreCase);
		}
		return Short.Equals(Filter, ESearchCase::IgnoreCase);
	}

	// Source, type and category: the steps a facet count can leave out before the fixed ones.
	bool PassesFacetSteps(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, const FZellvaneFilterState& State, EZellvaneFilterFacet Facet)
	{
		if (Facet != EZellvaneFilterFacet::Source && !State.SourceFilter.IsEmpty() && !ZellvaneBrowserFilter::MatchesSourceFilter(Entry, State.SourceFilter))
		{
			return false;
		}
		if (Facet != EZellvaneFilterFacet::Type && !State.TypeFilter.IsEmpty()
			&& (Entry.PrimaryClass.IsEmpty() || !State.TypeFilter.Contains(Entry.PrimaryClass)))
		{
			return false;
		}
		return Facet == EZellvaneFilterFacet::Category || PassesCategoryStep(Entry, Query, State);
	}
}

bool ZellvaneBrowserUtil::NaturalLess(const FString& A, const FString& B)
{
	return NaturalLess(*A, A.Len(), *B, B.Len());
}

bool ZellvaneBrowserUtil::NaturalLess(const TCHAR* A, int32 LenA, const TCHAR* B, int32 LenB)
{
	int32 IndexA = 0;
	int32 IndexB = 0;
	while (IndexA < LenA && IndexB < LenB)
	{
		const TCHAR CharA = A[IndexA];
		const TCHAR CharB = B[IndexB];
		if (IsAsciiDigit(CharA) && IsAsciiDigit(CharB))
		{
			const int32 EndA = DigitRunEnd(A, LenA, IndexA);
			const int32 EndB = DigitRunEnd(B, LenB, IndexB);
			if (const int32 Order = CompareDigitRuns(A, IndexA, EndA, B, IndexB, EndB))
			{
				return Order < 0;
			}
			IndexA = EndA;
			IndexB = EndB;
			continue;
		}
		// A digit run meets a character by its first digit; digits are never folded.
		const TCHAR FoldedA = FChar::ToLower(CharA);
		const TCHAR FoldedB = FChar::ToLower(CharB);
		if (FoldedA != FoldedB)
		{
			return FoldedA < FoldedB;
		}
		++IndexA;
		++IndexB;
	}
	const bool bEndedA = IndexA >= LenA;
	const bool bEndedB = IndexB >= LenB;
	if (bEndedA != bEndedB)
	{
		return bEndedA;
	}
	return LenA < LenB;
}

const TArray<int32>& FZellvaneNameOrder::Get(const TArray<FZellvaneEntryPtr>& Entries)
{
	if (!bValid || !IsValidFor(Entries))
	{
		Rebuild(Entries);
	}
	return Order;
}

const TArray<int32>& FZellvaneNameOrder::GetWithNamesUnchanged(const TArray<FZellvaneEntryPtr>& Entries)
{
	if (!bValid || !IsValidFor(Entries, false))
	{
		Rebuild(Entries);
	}
	return Order;
}

const TArray<int32>& FZellvaneNameOrder::GetWithPrepared(const TArray<FZellvaneEntryPtr>& Entries, const FZellvanePreparedEntries& Prepared)
{
	const TArray<uint32>& CurrentNameHashes = Prepared.GetNameHashes();
	if (Prepared.Num() != Entries.Num() || CurrentNameHashes.Num() != Entries.Num() || Prepared.GetNameKeys().Num() != Entries.Num())
	{
		return Get(Entries);
	}
	if (!bValid || CurrentNameHashes.Num() != NameHashes.Num() || !IsValidFor(Entries, false)
		|| (NameHashes.Num() > 0 && std::memcmp(CurrentNameHashes.GetData(), NameHashes.GetData(), sizeof(uint32) * NameHashes.Num()) != 0))
	{
		Rebuild(Entries, &Prepared);
	}
	return Order;
}

const TArray<int32>& FZellvaneNameOrder::GetWithUpdate(const TArray<FZellvaneEntryPtr>& Entries, const FZellvanePreparedEntries& Prepared,
	const TArray<int32>& FromPrevious)
{
	// Past this many entries to put in, one sort of the keys costs less than the searches and moves.
	constexpr int32 MaxInsertions = 64;
	const int32 Num = Entries.Num();
	if (!bValid || FromPrevious.Num() != Num || Prepared.Num() != Num || Order.Num() != Source.Num())
	{
		return GetWithPrepared(Entries, Prepared);
	}
	TArray<int32> OldToNew;
	OldToNew.Init(INDEX_NONE, Source.Num());
	TArray<int32> Fresh;
	for (int32 Index = 0; Index < Num; ++Index)
	{
		const int32 Previous = FromPrevious[Index];
		if (Previous == INDEX_NONE)
		{
			Fresh.Add(Index);
			continue;
		}
		// The order must have been made for the list the entries were prepared from.
		if (!Source.IsValidIndex(Previous) || Source[Previous] != Entries[Index].Get() || Fresh.Num() > MaxInsertions)
		{
			Rebuild(Entries, &Prepared);
			return Order;
		}
		OldToNew[Previous] = Index;
	}
	if (Fresh.Num() > MaxInsertions)
	{
		Rebuild(Entries, &Prepared);
		return Order;
	}
	TArray<int32> Kept;
	Kept.Reserve(Num);
	for (const int32 Previous : Order)
	{
		if (OldToNew[Previous] != INDEX_NONE)
		{
			Kept.Add(OldToNew[Previous]);
		}
	}
	const TArray<FZellvaneNameSortKey>& Keys = Prepared.GetNameKeys();
	// The order Rebuild gives: natural name order, equal names in list order, null entries last.
	const auto Before = [&Entries, &Keys](int32 A, int32 B)
	{
		const FZellvaneEntry* EntryA = Entries[A].Get();
		const FZellvaneEntry* EntryB = Entries[B].Get();
		if (EntryA == nullptr || EntryB == nullptr)
		{
			return EntryA != nullptr || (EntryB == nullptr && A < B);
		}
		for (int32 Word = 0; Word < FZellvaneNameSortKey::NumWords; ++Word)
		{
			if (Keys[A].Words[Word] != Keys[B].Words[Word])
			{
				return Keys[A].Words[Word] < Keys[B].Words[Word];
			}
		}
		if (ZellvaneBrowserUtil::NaturalLess(EntryA->DisplayName, EntryB->DisplayName))
		{
			return true;
		}
		return !ZellvaneBrowserUtil::NaturalLess(EntryB->DisplayName, EntryA->DisplayName) && A < B;
	};
	for (const int32 Index : Fresh)
	{
		int32 Low = 0;
		int32 High = Kept.Num();
		while (Low < High)
		{
			const int32 Middle = Low + (High - Low) / 2;
			if (Before(Index, Kept[Middle]))
			{
				High = Middle;
			}
			else
			{
				Low = Middle + 1;
			}
		}
		Kept.Insert(Index, Low);
	}
	Order = MoveTemp(Kept);
	Source.Reset(Num);
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		Source.Add(Entry.Get());
	}
	NameHashes = Prepared.GetNameHashes();
	return Order;
}

// A rename in place keeps the entry object: the names are checked too (by hash), not only the objects.
bool FZellvaneNameOrder::IsValidFor(const TArray<FZellvaneEntryPtr>& Entries, bool bCheckNames) const
{
	if (Entries.Num() != Source.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		const FZellvaneEntry* Entry = Entries[Index].Get();
		if (Entry != Source[Index] || (bCheckNames && Entry != nullptr && GetTypeHash(Entry->DisplayName) != NameHashes[Index]))
		{
			return false;
		}
	}
	return true;
}

namespace
{
	// The first symbols of a name in natural order, packed so that comparing keys as numbers compares names:
	// a folded character is one symbol; a digit run is a mark between '/' and ':' (a run meets a character by its
	// first digit, and no other character lies between those two), its length without leading zeros, then its
	// digits four to a symbol. A name that ends pads with 0, below any symbol that follows. Keys that differ
	// order their names as NaturalLess does; equal keys say nothing, and the names are compared whole.
	constexpr int32 SortKeyWords = FZellvaneNameSortKey::NumWords;
	constexpr int32 SortKeySymbols = SortKeyWords * 4;
}

FZellvaneNameSortKey FZellvaneNameSortKey::Of(const TCHAR* Name, int32 Len)
{
	uint16 Symbols[SortKeySymbols] = {};
	int32 Count = 0;
	int32 Index = 0;
	while (Index < Len && Count < SortKeySymbols)
	{
		if (!IsAsciiDigit(Name[Index]))
		{
			Symbols[Count++] = (uint16)FChar::ToLower(Name[Index]);
			++Index;
			continue;
		}
		const int32 End = DigitRunEnd(Name, Len, Index);
		const int32 Start = SkipLeadingZeros(Name, Index, End);
		Symbols[Count++] = (uint16)TEXT('0');
		if (Count == SortKeySymbols)
		{
			break;
		}
		if (End - Start >= 0xFFFF)
		{
			// Only another run as long says the same here, and its key then ends in zeros as this one does.
			Symbols[Count++] = 0xFFFF;
			break;
		}
		Symbols[Count++] = (uint16)(End - Start);
		for (int32 Chunk = Start; Chunk < End && Count < SortKeySymbols; Chunk += 4)
		{
			uint16 Value = 0;
			for (int32 Digit = Chunk; Digit < FMath::Min(Chunk + 4, End); ++Digit)
			{
				Value = (uint16)(Value * 10 + (Name[Digit] - TEXT('0')));
			}
			Symbols[Count++] = Value;
		}
		Index = End;
	}
	FZellvaneNameSortKey Key;
	for (int32 Symbol = 0; Symbol < SortKeySymbols; ++Symbol)
	{
		Key.Words[Symbol / 4] |= (uint64)Symbols[Symbol] << (16 * (3 - Symbol % 4));
	}
	return Key;
}

namespace
{
	struct FSortName
	{
		FZellvaneNameSortKey Key;
		int32 Index;
	};

	// Byte Digit of a key, counted from its least significant byte (byte 0 of the last word) up.
	FORCEINLINE uint32 KeyByte(const FZellvaneNameSortKey& Key, int32 Digit)
	{
		return (uint32)(Key.Words[SortKeyWords - 1 - Digit / 8] >> (8 * (Digit % 8))) & 0xFFu;
	}

	// A stable least-significant-digit radix sort of the keys, a byte at a time. Every byte's counts are taken in
	// one pass first, and a byte that all keys share is not sorted by: the names of a library share many (their
	// prefixes, the upper bytes of plain letters), so a sort takes a handful of passes, each a straight walk.
	void RadixSortNames(TArray<FSortName>& Names)
	{
		constexpr int32 Digits = SortKeyWords * 8;
		const int32 Num = Names.Num();
		if (Num < 2)
		{
			return;
		}
		TArray<int32> Counts;
		Counts.SetNumZeroed(Digits * 256);
		for (const FSortName& Name : Names)
		{
			for (int32 Digit = 0; Digit < Digits; ++Digit)
			{
				++Counts[Digit * 256 + KeyByte(Name.Key, Digit)];
			}
		}
		TArray<FSortName> Other;
		Other.SetNumUninitialized(Num);
		FSortName* From = Names.GetData();
		FSortName* To = Other.GetData();
		for (int32 Digit = 0; Digit < Digits; ++Digit)
		{
			int32* Buckets = Counts.GetData() + Digit * 256;
			if (Buckets[KeyByte(From[0].Key, Digit)] == Num)
			{
				continue;
			}
			int32 Next = 0;
			for (int32 Bucket = 0; Bucket < 256; ++Bucket)
			{
				const int32 Count = Buckets[Bucket];
				Buckets[Bucket] = Next;
				Next += Count;
			}
			for (int32 Item = 0; Item < Num; ++Item)
			{
				To[Buckets[KeyByte(From[Item].Key, Digit)]++] = From[Item];
			}
			Swap(From, To);
		}
		if (From != Names.GetData())
		{
			FMemory::Memcpy(Names.GetData(), From, sizeof(FSortName) * Num);
		}
	}

	bool KeysEqual(const FZellvaneNameSortKey& A, const FZellvaneNameSortKey& B)
	{
		return std::memcmp(A.Words, B.Words, sizeof(A.Words)) == 0;
	}
}

// The names are sorted by their keys first, a radix sort whose passes are straight walks over the keys, so the
// cost per name stays level as a library grows. Names whose keys are equal (longer names with the same first
// symbols, or names that compare equal) are then put in order by NaturalLess among themselves. The sorts are
// stable: names that compare equal keep the order of the list.
void FZellvaneNameOrder::Rebuild(const TArray<FZellvaneEntryPtr>& Entries, const FZellvanePreparedEntries* Prepared)
{
	Source.Reset(Entries.Num());
	NameHashes.Reset(Entries.Num());
	TArray<FSortName> Names;
	Names.Reserve(Entries.Num());
	TArray<int32> Nulls;
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		const FZellvaneEntry* Entry = Entries[Index].Get();
		Source.Add(Entry);
		if (Entry == nullptr)
		{
			NameHashes.Add(0u);
			Nulls.Add(Index);
			continue;
		}
		if (Prepared != nullptr)
		{
			NameHashes.Add(Prepared->GetNameHashes()[Index]);
			Names.Add({Prepared->GetNameKeys()[Index], Index});
		}
		else
		{
			NameHashes.Add(GetTypeHash(Entry->DisplayName));
			Names.Add({FZellvaneNameSortKey::Of(*Entry->DisplayName, Entry->DisplayName.Len()), Index});
		}
	}
	RadixSortNames(Names);
	for (int32 Start = 0; Start < Names.Num();)
	{
		int32 End = Start + 1;
		while (End < Names.Num() && KeysEqual(Names[Start].Key, Names[End].Key))
		{
			++End;
		}
		if (End - Start > 1)
		{
			std::stable_sort(Names.GetData() + Start, Names.GetData() + End, [&Entries](const FSortName& A, const FSortName& B)
				{ return ZellvaneBrowserUtil::NaturalLess(Entries[A.Index]->DisplayName, Entries[B.Index]->DisplayName); });
		}
		Start = End;
	}
	Order.Reset(Entries.Num());
	for (const FSortName& Name : Names)
	{
		Order.Add(Name.Index);
	}
	Order.Append(Nulls);
	bValid = true;
}

FZellvaneFilterQuery ZellvaneBrowserFilter::BuildQuery(const FZellvaneFilterState& State)
{
	FZellvaneFilterQuery Query;
	Query.Search = State.SearchText.TrimStartAndEnd();
	Query.bByCategory = Query.Search.IsEmpty() && !State.SelectedCategory.IsEmpty()
		&& !State.SelectedCategory.Equals(TEXT("__ALL__"), ESearchCase::IgnoreCase);
	ZellvanePaths::ParseSearchFilters(Query.Search, Query.SearchFiltersOnly, Query.FreeTokens);
	Query.Filters = Query.SearchFiltersOnly;
	for (const FString& Tag : State.TagFilter)
	{
		Query.Filters.Add(MakeTagFilter(Tag));
	}
	Query.bProbeWithTags = AsksForProjectProbe(Query.Filters);
	Query.bProbeWithoutTags = AsksForProjectProbe(Query.SearchFiltersOnly);
	return Query;
}

namespace
{
	bool SourceNameMatches(const FString& SourceProjectName, const FString& Filter)
	{
		if (Filter.Equals(TEXT("__NONE__"), ESearchCase::IgnoreCase))
		{
			return SourceProjectName.IsEmpty();
		}
		return SourceProjectName.Equals(Filter, ESearchCase::IgnoreCase);
	}
}

bool ZellvaneBrowserFilter::MatchesSourceFilter(const FZellvaneEntry& Entry, const FString& Filter)
{
	return SourceNameMatches(Entry.SourceProjectName, Filter);
}

bool ZellvaneBrowserFilter::EntryPassesFiltersExcept(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
	const FZellvaneAvailabilityProbe& Probe, EZellvaneFilterFacet Facet)
{
	if (!PassesFacetSteps(Entry, Query, State, Facet))
	{
		return false;
	}
	if ((State.bFavoritesOnly && !Entry.bFavorite) || !PassesRecentStep(Entry, State) || !PassesHideInProjectStep(Entry, State, Probe))
	{
		return false;
	}
	if (!PassesSearchFilterStep(Entry, Query, Probe, Facet))
	{
		return false;
	}
	if (Facet != EZellvaneFilterFacet::EngineVersion && !PassesVersionStep(Entry.EngineVersion, State.EngineVersionFilter))
	{
		return false;
	}
	return Query.FreeTokens.IsEmpty() || ZellvanePaths::ScoreEntryForSearch(Entry, Query.FreeTokens) >= 1;
}

namespace
{
	// What one run works out once and shares between all entries: the default category's names and, per
	// distinct engine version text (a library holds a handful), its key, whether it is another minor than the
	// running engine's and whether it passes the version filter.
	struct FRunFacts
	{
		struct FVersionFacts
		{
			FString Key;
			bool bMismatch = false;
			bool bPasses = true;
		};

		const FZellvaneFilterQuery& Query;
		const FZellvaneFilterState& State;
		FString ConfiguredDefault;
		FString DefaultName;
		TMap<FString, FVersionFacts> Versions;

		FRunFacts(const FZellvaneFilterQuery& InQuery, const FZellvaneFilterState& InState)
			: Query(InQuery), State(InState), ConfiguredDefault(ZellvaneCategoryModel::GetConfiguredDefaultCategory()),
			  DefaultName(ZellvaneCategoryModel::GetDefaultCategoryName())
		{
		}

		// The entry's category key without copying: its own category, or the default category's name.
		const FString& CategoryKey(const FString& Category) const
		{
			const FString& Name = Category.IsEmpty() ? ConfiguredDefault : Category;
			if (Name.IsEmpty() || Name.Equals(TEXT("Uncategorized"), ESearchCase::IgnoreCase) || Name.Equals(DefaultName, ESearchCase::IgnoreCase))
			{
				return DefaultName;
			}
			return Name;
		}

		const FVersionFacts& Version(const FString& EngineVersion)
		{
			if (const FVersionFacts* Found = Versions.Find(EngineVersion))
			{
				return *Found;
			}
			FVersionFacts Facts;
			Facts.Key = ZellvaneBrowserFilter::GetVersionKey(EngineVersion);
			Facts.bMismatch = !ZellvanePaths::IsSameEngineMinorVersion(EngineVersion);
			Facts.bPasses = PassesVersionStep(EngineVersion, State.EngineVersionFilter);
			return Versions.Add(EngineVersion, Facts);
		}
	};

	// Which tests an entry passes: every filter, and every filter but each facet's own.
	struct FEntryVerdict
	{
		bool bAll = false;
		bool bCategory = false;
		bool bVersion = false;
		bool bSource = false;
		bool bType = false;
		bool bTag = false;
	};

	// What the facet steps and the favourites flag say of an entry, however they were worked out.
	struct FEntrySteps
	{
		bool bSource = true;
		bool bType = true;
		bool bCategory = true;
		bool bVersion = true;
		bool bFavorite = false;
	};

	// The steps in the order of the entry test, each at most once; an entry failing two facet steps passes no
	// test at all, so nothing after that is asked of it (neither the availability probe nor the search).
	// HoldsFreeTokens answers the free words' test (a score of at least 1) when the query has free words.
	template <typename FreeTokensTest>
	FEntryVerdict JudgeSteps(const FZellvaneEntry* Entry, const FEntrySteps& Steps, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
		const FZellvaneAvailabilityProbe& Probe, FreeTokensTest&& HoldsFreeTokens)
	{
		FEntryVerdict Verdict;
		const int32 EarlyFails = (Steps.bSource ? 0 : 1) + (Steps.bType ? 0 : 1) + (Steps.bCategory ? 0 : 1);
		if (EarlyFails >= 2)
		{
			return Verdict;
		}
		if ((State.bFavoritesOnly && !Steps.bFavorite) || !PassesRecentStep(*Entry, State) || !PassesHideInProjectStep(*Entry, State, Probe))
		{
			return Verdict;
		}
		const int32 FacetFails = EarlyFails + (Steps.bVersion ? 0 : 1);
		if (FacetFails >= 2)
		{
			return Verdict;
		}
		const bool bSearch = Query.Filters.IsEmpty() || ZellvanePaths::EntryMatchesSearchFilters(*Entry, Query.Filters, Query.bProbeWithTags && AskProbe(Probe, *Entry));
		// The tag facet leaves the tag filters out of the search filters; it needs every other step.
		bool bSearchWithoutTags = bSearch;
		if (FacetFails == 0 && State.TagFilter.Num() > 0)
		{
			bSearchWithoutTags = Query.SearchFiltersOnly.IsEmpty()
				|| ZellvanePaths::EntryMatchesSearchFilters(*Entry, Query.SearchFiltersOnly, Query.bProbeWithoutTags && AskProbe(Probe, *Entry));
		}
		if (!bSearch && !(FacetFails == 0 && bSearchWithoutTags))
		{
			return Verdict;
		}
		if (!Query.FreeTokens.IsEmpty() && !HoldsFreeTokens())
		{
			return Verdict;
		}
		Verdict.bAll = FacetFails == 0 && bSearch;
		Verdict.bCategory = bSearch && Steps.bSource && Steps.bType && Steps.bVersion;
		Verdict.bVersion = bSearch && Steps.bSource && Steps.bType && Steps.bCategory;
		Verdict.bSource = bSearch && Steps.bType && Steps.bCategory && Steps.bVersion;
		Verdict.bType = bSearch && Steps.bSource && Steps.bCategory && Steps.bVersion;
		Verdict.bTag = FacetFails == 0 && bSearchWithoutTags;
		return Verdict;
	}

	bool PassesTypeStep(const FString& PrimaryClass, const FZellvaneFilterState& State)
	{
		return State.TypeFilter.IsEmpty() || (!PrimaryClass.IsEmpty() && State.TypeFilter.Contains(PrimaryClass));
	}

	FEntryVerdict JudgeEntry(const FZellvaneEntry& Entry, FRunFacts& Facts, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe,
		const FString& CategoryKey, bool bVersionPasses)
	{
		const FZellvaneFilterQuery& Query = Facts.Query;
		FEntrySteps Steps;
		Steps.bSource = State.SourceFilter.IsEmpty() || ZellvaneBrowserFilter::MatchesSourceFilter(Entry, State.SourceFilter);
		Steps.bType = PassesTypeStep(Entry.PrimaryClass, State);
		Steps.bCategory = !Query.bByCategory || ZellvaneCategoryModel::IsSameOrBelowCategory(CategoryKey, State.SelectedCategory);
		Steps.bVersion = bVersionPasses;
		Steps.bFavorite = Entry.bFavorite;
		return JudgeSteps(&Entry, Steps, Query, State, Probe, [&]() { return ZellvanePaths::ScoreEntryForSearch(Entry, Query.FreeTokens) >= 1; });
	}

	void CountVerdict(const FZellvaneEntry& Entry, const FEntryVerdict& Verdict, const FString& CategoryKey, const FRunFacts::FVersionFacts& Version,
		FZellvaneFilterState& State, int32& Mismatches)
	{
		if (Verdict.bCategory)
		{
			++State.CategoryTotal;
			++State.CategoryCounts.FindOrAdd(CategoryKey);
		}
		if (Verdict.bVersion)
		{
			++State.VersionTotal;
			++State.VersionCounts.FindOrAdd(Version.Key);
			Mismatches += Version.bMismatch ? 1 : 0;
		}
		if (Verdict.bSource)
		{
			++State.SourceTotal;
			++State.SourceCounts.FindOrAdd(Entry.SourceProjectName);
		}
		if (Verdict.bType && !Entry.PrimaryClass.IsEmpty())
		{
			++State.TypeCounts.FindOrAdd(Entry.PrimaryClass);
		}
		if (Verdict.bTag)
		{
			for (const FString& Tag : Entry.Tags)
			{
				++State.TagCounts.FindOrAdd(Tag);
			}
		}
	}
}

void ZellvaneBrowserFilter::FilterAndCount(const TArray<FZellvaneEntryPtr>& All, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
	const FZellvaneAvailabilityProbe& Probe, const TArray<FZellvaneCategoryItemPtr>& CategoryRoots, bool bCount, TArray<bool>* OutPassing)
{
	FRunFacts Facts(Query, State);
	if (bCount)
	{
		ClearFacetCounts(State);
	}
	if (OutPassing != nullptr)
	{
		OutPassing->Reset(All.Num());
		// Not AddZeroed: with no entries it would clear memory through a null pointer.
		OutPassing->Init(false, All.Num());
	}
	int32 Mismatches = 0;
	for (int32 Index = 0; Index < All.Num(); ++Index)
	{
		const FZellvaneEntry* Entry = All[Index].Get();
		if (Entry == nullptr)
		{
			continue;
		}
		const FString& CategoryKey = Facts.CategoryKey(Entry->Category);
		const FRunFacts::FVersionFacts& Version = Facts.Version(Entry->EngineVersion);
		const FEntryVerdict Verdict = JudgeEntry(*Entry, Facts, State, Probe, CategoryKey, Version.bPasses);
		if (OutPassing != nullptr)
		{
			(*OutPassing)[Index] = Verdict.bAll;
		}
		if (bCount)
		{
			CountVerdict(*Entry, Verdict, CategoryKey, Version, State, Mismatches);
		}
	}
	if (bCount)
	{
		State.VersionCounts.Add(TEXT("__MISMATCH__"), Mismatches);
		// Entries without a source project have no bucket of their own: the empty key is the all-sources row.
		State.SourceCounts.Add(FString(), State.SourceTotal);
		WriteCategoryTreeCounts(CategoryRoots, State);
	}
}

namespace
{
	// Counts by text id, and the ids in the order their first count came: the order a map adding each value as it
	// is met would hold its keys in.
	struct FIdTally
	{
		TArray<int32> Counts;
		TArray<int32> Order;

		explicit FIdTally(int32 NumIds) { Counts.Init(0, NumIds); }

		void Add(int32 Id)
		{
			if (Counts[Id]++ == 0)
			{
				Order.Add(Id);
			}
		}

		template <typename KeyOf>
		void AddTo(TMap<FString, int32>& Map, KeyOf&& Key) const
		{
			for (const int32 Id : Order)
			{
				Map.FindOrAdd(Key(Id)) += Counts[Id];
			}
		}
	};

	// What one run works out per distinct text of the prepared entries, on first use (-1: not yet, else 0 or 1).
	struct FPreparedRunFacts
	{
		const FZellvanePreparedEntries& Prepared;
		FRunFacts& Facts;
		TArray<int8> CategoryCache;
		TArray<const FString*> CategoryKeys;
		TArray<int8> SourceCache;
		TArray<int8> TypeCache;
		TArray<int32> VersionSlots;
		TArray<FRunFacts::FVersionFacts> Versions;

		FPreparedRunFacts(const FZellvanePreparedEntries& InPrepared, FRunFacts& InFacts) : Prepared(InPrepared), Facts(InFacts)
		{
			const int32 NumTexts = Prepared.NumTexts();
			CategoryCache.Init(-1, NumTexts);
			CategoryKeys.Init(nullptr, NumTexts);
			SourceCache.Init(-1, NumTexts);
			TypeCache.Init(-1, NumTexts);
			VersionSlots.Init(INDEX_NONE, NumTexts);
		}

		const FString& CategoryKey(int32 Id)
		{
			if (CategoryKeys[Id] == nullptr)
			{
				CategoryKeys[Id] = &Facts.CategoryKey(Prepared.GetText(Id));
			}
			return *CategoryKeys[Id];
		}

		bool CategoryPasses(int32 Id)
		{
			if (CategoryCache[Id] < 0)
			{
				const bool bPasses = !Facts.Query.bByCategory || ZellvaneCategoryModel::IsSameOrBelowCategory(CategoryKey(Id), Facts.State.SelectedCategory);
				CategoryCache[Id] = bPasses ? 1 : 0;
			}
			return CategoryCache[Id] != 0;
		}

		bool SourcePasses(int32 Id)
		{
			if (SourceCache[Id] < 0)
			{
				const bool bPasses = Facts.State.SourceFilter.IsEmpty() || SourceNameMatches(Prepared.GetText(Id), Facts.State.SourceFilter);
				SourceCache[Id] = bPasses ? 1 : 0;
			}
			return SourceCache[Id] != 0;
		}

		bool TypePasses(int32 Id)
		{
			if (TypeCache[Id] < 0)
			{
				TypeCache[Id] = PassesTypeStep(Prepared.GetText(Id), Facts.State) ? 1 : 0;
			}
			return TypeCache[Id] != 0;
		}

		const FRunFacts::FVersionFacts& Version(int32 Id)
		{
			if (VersionSlots[Id] == INDEX_NONE)
			{
				VersionSlots[Id] = Versions.Add(Facts.Version(Prepared.GetText(Id)));
			}
			return Versions[VersionSlots[Id]];
		}
	};
}

namespace
{
	// Which tests a prepared entry passed, as the kept run holds it.
	enum EKeptVerdictBit : uint8
	{
		KeptPassesAll = 1 << 0,
		KeptCountsCategory = 1 << 1,
		KeptCountsVersion = 1 << 2,
		KeptCountsSource = 1 << 3,
		KeptCountsType = 1 << 4,
		KeptCountsTags = 1 << 5
	};

	uint8 KeptVerdictBits(const FEntryVerdict& Verdict)
	{
		return (Verdict.bAll ? KeptPassesAll : 0) | (Verdict.bCategory ? KeptCountsCategory : 0) | (Verdict.bVersion ? KeptCountsVersion : 0)
			| (Verdict.bSource ? KeptCountsSource : 0) | (Verdict.bType ? KeptCountsType : 0) | (Verdict.bTag ? KeptCountsTags : 0);
	}

	// Lengths ahead of the texts, so that no two different queries read the same.
	FString DescribeKeptQuery(const FZellvaneFilterQuery& Query, const FZellvaneFilterState& State, const FRunFacts& Facts)
	{
		FString Out;
		const auto AppendText = [&Out](const FString& Value)
		{
			Out.Append(FString::FromInt(Value.Len()));
			Out.AppendChar(TEXT(':'));
			Out.Append(Value);
		};
		AppendText(Query.Search);
		AppendText(State.SelectedCategory);
		Out.AppendChar(Query.bByCategory ? TEXT('C') : TEXT('-'));
		Out.Append(FString::FromInt(State.TagFilter.Num()));
		for (const FString& Tag : State.TagFilter)
		{
			AppendText(Tag);
		}
		Out.Append(FString::FromInt(State.TypeFilter.Num()));
		for (const FString& Type : State.TypeFilter)
		{
			AppendText(Type);
		}
		AppendText(State.SourceFilter);
		AppendText(State.EngineVersionFilter);
		AppendText(Facts.ConfiguredDefault);
		AppendText(Facts.DefaultName);
		Out.AppendChar(State.bFavoritesOnly ? TEXT('F') : TEXT('-'));
		Out.AppendChar(State.bRecentOnly ? TEXT('R') : TEXT('-'));
		Out.AppendChar(State.bHideInProject ? TEXT('H') : TEXT('-'));
		return Out;
	}

	// The entry test over an entry's prepared facts; bHoldsTokens when the entry is known to hold the free words.
	FEntryVerdict JudgePreparedEntry(const FZellvanePreparedEntries& Prepared, FPreparedRunFacts& Texts, const FZellvaneEntry* Entry, int32 Index,
		const FZellvaneFilterQuery& Query, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe, bool bHoldsTokens, bool bOnBuffer)
	{
		const FZellvanePreparedEntries::FEntryFacts& Fact = Prepared.GetFacts(Index);
		FEntrySteps Steps;
		Steps.bSource = Texts.SourcePasses(Fact.Source);
		Steps.bType = Texts.TypePasses(Fact.Class);
		Steps.bCategory = Texts.CategoryPasses(Fact.Category);
		Steps.bVersion = Texts.Version(Fact.Version).bPasses;
		Steps.bFavorite = Fact.bFavorite;
		return JudgeSteps(Entry, Steps, Query, State, Probe, [&]()
			{
				return bHoldsTokens || (bOnBuffer ? Prepared.HoldsAllTokens(Index, Query.FreeTokens) : ZellvanePaths::ScoreEntryForSearch(*Entry, Query.FreeTokens) >= 1);
			});
	}

	// Adds (Sign 1) or takes off (Sign -1) an entry's verdict in the kept counts.
	void CountKeptVerdict(const FZellvanePreparedEntries& Prepared, FPreparedRunFacts& Texts, const FZellvanePreparedEntries::FEntryFacts& Fact, uint8 Bits,
		int32 Sign, FZellvaneKeptFilterRun& Kept)
	{
		if (Bits & KeptCountsCategory)
		{
			Kept.CategoryTotal += Sign;
			Kept.CategoryCounts[Fact.Category] += Sign;
		}
		if (Bits & KeptCountsVersion)
		{
			Kept.VersionTotal += Sign;
			Kept.VersionCounts[Fact.Version] += Sign;
			Kept.Mismatches += Texts.Version(Fact.Version).bMismatch ? Sign : 0;
		}
		if (Bits & KeptCountsSource)
		{
			Kept.SourceTotal += Sign;
			Kept.SourceCounts[Fact.Source] += Sign;
		}
		if ((Bits & KeptCountsType) && !Prepared.GetText(Fact.Class).IsEmpty())
		{
			Kept.TypeCounts[Fact.Class] += Sign;
		}
		if (Bits & KeptCountsTags)
		{
			const int32* TagIds = Prepared.GetTagIds(Fact);
			for (int32 Tag = 0; Tag < Fact.NumTags; ++Tag)
			{
				Kept.TagCounts[TagIds[Tag]] += Sign;
			}
		}
	}

	// The kept counts into a map by key, in text id order; false when two texts with counts are one key in other
	// spellings (the spelling a whole run keeps is the one its walk meets first).
	template <typename KeyOf>
	bool WriteKeptCounts(const TArray<int32>& Counts, TMap<FString, int32>& Map, KeyOf&& Key)
	{
		TSet<FString> Spellings;
		for (int32 Id = 0; Id < Counts.Num(); ++Id)
		{
			if (Counts[Id] <= 0)
			{
				continue;
			}
			const FString& Text = Key(Id);
			if (const FString* Held = Spellings.Find(Text))
			{
				if (!Held->Equals(Text, ESearchCase::CaseSensitive))
				{
					return false;
				}
			}
			else
			{
				Spellings.Add(Text);
			}
			Map.FindOrAdd(Text) += Counts[Id];
		}
		return true;
	}
}

void ZellvaneBrowserFilter::FilterAndCountPrepared(const TArray<FZellvaneEntryPtr>& All, FZellvanePreparedEntries& Prepared, const FZellvaneFilterQuery& Query,
	FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe, const TArray<FZellvaneCategoryItemPtr>& CategoryRoots, TArray<bool>& OutPassing,
	FZellvaneKeptFilterRun* Kept)
{
	if (!Prepared.IsBuiltFor(All))
	{
		Prepared.Build(All);
	}
	FRunFacts Facts(Query, State);
	FPreparedRunFacts Texts(Prepared, Facts);
	ClearFacetCounts(State);
	OutPassing.Reset(All.Num());
	OutPassing.Init(false, All.Num());
	if (Kept != nullptr)
	{
		Kept->Verdicts.Reset(All.Num());
		Kept->Verdicts.SetNumZeroed(All.Num());
	}

	// Entries without the free words pass no test and count nowhere, so only those holding them are walked,
	// unless every entry must be asked whether it is in the project (the answers are remembered per entry).
	const bool bFreeTokens = !Query.FreeTokens.IsEmpty();
	const bool bOnBuffer = FZellvanePreparedEntries::CanMatchTokens(Query.FreeTokens);
	const TArray<int32>* Candidates = bFreeTokens && bOnBuffer && !State.bHideInProject ? &Prepared.EntriesHoldingTokens(Query.FreeTokens) : nullptr;

	const int32 NumTexts = Prepared.NumTexts();
	FIdTally Categories(NumTexts);
	FIdTally Versions(NumTexts);
	FIdTally Sources(NumTexts);
	FIdTally Types(NumTexts);
	FIdTally Tags(NumTexts);
	int32 Mismatches = 0;
	const int32 NumWalked = Candidates != nullptr ? Candidates->Num() : All.Num();
	for (int32 Walked = 0; Walked < NumWalked; ++Walked)
	{
		const int32 Index = Candidates != nullptr ? (*Candidates)[Walked] : Walked;
		const FZellvanePreparedEntries::FEntryFacts& Fact = Prepared.GetFacts(Index);
		if (!Fact.bValid)
		{
			continue;
		}
		const FEntryVerdict Verdict = JudgePreparedEntry(Prepared, Texts, All[Index].Get(), Index, Query, State, Probe, Candidates != nullptr, bOnBuffer);
		OutPassing[Index] = Verdict.bAll;
		if (Kept != nullptr)
		{
			Kept->Verdicts[Index] = KeptVerdictBits(Verdict);
		}
		if (Verdict.bCategory)
		{
			++State.CategoryTotal;
			Categories.Add(Fact.Category);
		}
		if (Verdict.bVersion)
		{
			++State.VersionTotal;
			Versions.Add(Fact.Version);
			Mismatches += Texts.Version(Fact.Version).bMismatch ? 1 : 0;
		}
		if (Verdict.bSource)
		{
			++State.SourceTotal;
			Sources.Add(Fact.Source);
		}
		if (Verdict.bType && !Prepared.GetText(Fact.Class).IsEmpty())
		{
			Types.Add(Fact.Class);
		}
		if (Verdict.bTag)
		{
			const int32* TagIds = Prepared.GetTagIds(Fact);
			for (int32 Tag = 0; Tag < Fact.NumTags; ++Tag)
			{
				Tags.Add(TagIds[Tag]);
			}
		}
	}
	Categories.AddTo(State.CategoryCounts, [&](int32 Id) -> const FString& { return Texts.CategoryKey(Id); });
	Versions.AddTo(State.VersionCounts, [&](int32 Id) -> const FString& { return Texts.Version(Id).Key; });
	Sources.AddTo(State.SourceCounts, [&](int32 Id) -> const FString& { return Prepared.GetText(Id); });
	Types.AddTo(State.TypeCounts, [&](int32 Id) -> const FString& { return Prepared.GetText(Id); });
	Tags.AddTo(State.TagCounts, [&](int32 Id) -> const FString& { return Prepared.GetText(Id); });
	State.VersionCounts.Add(TEXT("__MISMATCH__"), Mismatches);
	State.SourceCounts.Add(FString(), State.SourceTotal);
	WriteCategoryTreeCounts(CategoryRoots, State);
	if (Kept != nullptr)
	{
		Kept->Generation = Prepared.GetGeneration();
		Kept->QueryKey = DescribeKeptQuery(Query, State, Facts);
		Kept->CategoryCounts = MoveTemp(Categories.Counts);
		Kept->VersionCounts = MoveTemp(Versions.Counts);
		Kept->SourceCounts = MoveTemp(Sources.Counts);
		Kept->TypeCounts = MoveTemp(Types.Counts);
		Kept->TagCounts = MoveTemp(Tags.Counts);
		Kept->CategoryTotal = State.CategoryTotal;
		Kept->VersionTotal = State.VersionTotal;
		Kept->SourceTotal = State.SourceTotal;
		Kept->Mismatches = Mismatches;
	}
}

bool ZellvaneBrowserFilter::RefilterUpdatedPrepared(const TArray<FZellvaneEntryPtr>& All, const FZellvanePreparedEntries& Prepared, const TArray<int32>& FromPrevious,
	const FZellvaneFilterQuery& Query, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe,
	const TArray<FZellvaneCategoryItemPtr>& CategoryRoots, FZellvaneKeptFilterRun& Kept, TArray<const FZellvaneEntry*>& OutLeft, TArray<int32>& OutJoined)
{
	OutLeft.Reset();
	OutJoined.Reset();
	// Whether an entry is in the project, or was used lately, changes without the library changing: such a
	// query's kept answers are not to be trusted after the run that made them.
	// An update that could not learn from the journal which entries changed is not followed either.
	if (Kept.Generation == 0 || Prepared.GetUpdatedFrom() != Kept.Generation || !Prepared.WasUpdatedFromJournal() || State.bHideInProject || State.bRecentOnly || Query.bProbeWithTags
		|| Query.bProbeWithoutTags || FromPrevious.Num() != All.Num() || Prepared.Num() != All.Num())
	{
		return false;
	}
	// Past this many entries dropped or made anew, a whole run costs less than putting each in its place.
	constexpr int32 MaxFollowed = 64;
	const TArray<int32>& Dropped = Prepared.GetDroppedByUpdate();
	if (Dropped.Num() > MaxFollowed)
	{
		return false;
	}
	// Only the middle where the update found the lists to differ holds entries made anew.
	const int32 Begin = Prepared.GetUpdatedBegin();
	const int32 End = All.Num() - Prepared.GetUpdatedNumAfter();
	const int32 NumOldMiddle = Kept.Verdicts.Num() - Begin - Prepared.GetUpdatedNumAfter();
	if (Begin > End || NumOldMiddle < 0 || End - Begin > MaxFollowed + NumOldMiddle)
	{
		return false;
	}
	int32 NumFresh = 0;
	for (int32 Index = Begin; Index < End; ++Index)
	{
		NumFresh += FromPrevious[Index] == INDEX_NONE ? 1 : 0;
	}
	if (NumFresh > MaxFollowed)
	{
		return false;
	}
	FRunFacts Facts(Query, State);
	if (!Kept.QueryKey.Equals(DescribeKeptQuery(Query, State, Facts), ESearchCase::CaseSensitive))
	{
		return false;
	}
	FPreparedRunFacts Texts(Prepared, Facts);
	const int32 NumTexts = Prepared.NumTexts();
	for (TArray<int32>* Counts : {&Kept.CategoryCounts, &Kept.VersionCounts, &Kept.SourceCounts, &Kept.TypeCounts, &Kept.TagCounts})
	{
		if (Counts->Num() < NumTexts)
		{
			Counts->SetNumZeroed(NumTexts);
		}
	}
	for (int32 Each = 0; Each < Dropped.Num(); ++Each)
	{
		const int32 Previous = Dropped[Each];
		const uint8 Bits = Kept.Verdicts.IsValidIndex(Previous) ? Kept.Verdicts[Previous] : 0;
		const FZellvanePreparedEntries::FEntryFacts& Fact = Prepared.GetDroppedFacts(Each);
		if (!Fact.bValid || Bits == 0)
		{
			continue;
		}
		CountKeptVerdict(Prepared, Texts, Fact, Bits, -1, Kept);
		if (Bits & KeptPassesAll)
		{
			OutLeft.Add(Prepared.GetDroppedSource(Each));
		}
	}
	const bool bOnBuffer = FZellvanePreparedEntries::CanMatchTokens(Query.FreeTokens);
	// The verdicts of the middle: kept ones from their old places, the others made now.
	TArray<uint8> Middle;
	Middle.Reserve(End - Begin);
	for (int32 Index = Begin; Index < End; ++Index)
	{
		const int32 Previous = FromPrevious[Index];
		if (Previous != INDEX_NONE)
		{
			Middle.Add(Kept.Verdicts[Previous]);
			continue;
		}
		const FZellvanePreparedEntries::FEntryFacts& Fact = Prepared.GetFacts(Index);
		if (!Fact.bValid)
		{
			Middle.Add(0);
			continue;
		}
		const uint8 Bits = KeptVerdictBits(JudgePreparedEntry(Prepared, Texts, All[Index].Get(), Index, Query, State, Probe, false, bOnBuffer));
		Middle.Add(Bits);
		CountKeptVerdict(Prepared, Texts, Fact, Bits, 1, Kept);
		if (Bits & KeptPassesAll)
		{
			OutJoined.Add(Index);
		}
	}
	if (Middle.Num() == NumOldMiddle)
	{
		if (Middle.Num() > 0)
		{
			FMemory::Memcpy(Kept.Verdicts.GetData() + Begin, Middle.GetData(), Middle.Num());
		}
	}
	else
	{
		TArray<uint8> Verdicts;
		Verdicts.Reserve(All.Num());
		Verdicts.Append(Kept.Verdicts.GetData(), Begin);
		Verdicts.Append(Middle);
		Verdicts.Append(Kept.Verdicts.GetData() + Begin + NumOldMiddle, All.Num() - End);
		Kept.Verdicts = MoveTemp(Verdicts);
	}
	Kept.Generation = Prepared.GetGeneration();

	ClearFacetCounts(State);
	const bool bOneSpelling = WriteKeptCounts(Kept.CategoryCounts, State.CategoryCounts, [&](int32 Id) -> const FString& { return Texts.CategoryKey(Id); })
		&& WriteKeptCounts(Kept.VersionCounts, State.VersionCounts, [&](int32 Id) -> const FString& { return Texts.Version(Id).Key; })
		&& WriteKeptCounts(Kept.SourceCounts, State.SourceCounts, [&](int32 Id) -> const FString& { return Prepared.GetText(Id); })
		&& WriteKeptCounts(Kept.TypeCounts, State.TypeCounts, [&](int32 Id) -> const FString& { return Prepared.GetText(Id); })
		&& WriteKeptCounts(Kept.TagCounts, State.TagCounts, [&](int32 Id) -> const FString& { return Prepared.GetText(Id); });
	if (!bOneSpelling)
	{
		Kept.Invalidate();
		return false;
	}
	State.CategoryTotal = Kept.CategoryTotal;
	State.VersionTotal = Kept.VersionTotal;
	State.SourceTotal = Kept.SourceTotal;
	State.VersionCounts.Add(TEXT("__MISMATCH__"), Kept.Mismatches);
	State.SourceCounts.Add(FString(), State.SourceTotal);
	WriteCategoryTreeCounts(CategoryRoots, State);
	return true;
}

void ZellvaneBrowserFilter::CountPreparedField(const FZellvanePreparedEntries& Prepared, EPreparedField Field, TMap<FString, int32>& OutCounts)
{
	FIdTally Tally(Prepared.NumTexts());
	for (int32 Index = 0; Index < Prepared.Num(); ++Index)
	{
		const FZellvanePreparedEntries::FEntryFacts& Fact = Prepared.GetFacts(Index);
		if (!Fact.bValid)
		{
			continue;
		}
		switch (Field)
		{
		case EPreparedField::Version:
			Tally.Add(Fact.Version);
			break;
		case EPreparedField::Source:
			Tally.Add(Fact.Source);
			break;
		case EPreparedField::Class:
			if (!Prepared.GetText(Fact.Class).IsEmpty())
			{
				Tally.Add(Fact.Class);
			}
			break;
		case EPreparedField::Tags:
			for (int32 Tag = 0; Tag < Fact.NumTags; ++Tag)
			{
				Tally.Add(Prepared.GetTagIds(Fact)[Tag]);
			}
			break;
		}
	}
	Tally.AddTo(OutCounts, [&](int32 Id) -> const FString& { return Prepared.GetText(Id); });
}

namespace
{
	template <typename WantedType>
	void MakeListOfWanted(TArray<FZellvaneEntryPtr>& InOutList, int32 NumWanted, const WantedType& Wanted)
	{
		// How far ahead either list is searched for the other's entry before a pointer is taken as new.
		constexpr int32 LookAhead = 16;
		TArray<FZellvaneEntryPtr> Held = MoveTemp(InOutList);
		// With room for the entries the next changes add in place (FollowInNameOrder): grown at the first of them,
		// a whole library's list would be copied into fresh memory, whose first touch costs more than the change.
		InOutList.Reset(NumWanted + FMath::Max(64, NumWanted / 8));
		const auto WantedSoon = [&](int32 From, const FZellvaneEntry* Entry)
		{
			for (int32 At = From; At < NumWanted && At <= From + LookAhead; ++At)
			{
				if (Wanted(At).Get() == Entry)
				{
					return true;
				}
			}
			return false;
		};
		int32 Next = 0;
		for (int32 At = 0; At < NumWanted; ++At)
		{
			const FZellvaneEntryPtr& Entry = Wanted(At);
			int32 Found = INDEX_NONE;
			for (int32 Ahead = Next; Ahead < Held.Num() && Ahead <= Next + LookAhead; ++Ahead)
			{
				if (Held[Ahead].Get() == Entry.Get())
				{
					Found = Ahead;
					break;
				}
			}
			// The held entry at the cursor is wanted a little later: this one was moved here from further on.
			if (Found > Next && WantedSoon(At + 1, Held[Next].Get()))
			{
				Found = INDEX_NONE;
			}
			if (Found == INDEX_NONE)
			{
				InOutList.Add(Entry);
				continue;
			}
			InOutList.Add(MoveTemp(Held[Found]));
			Next = Found + 1;
		}
	}
}

void ZellvaneBrowserFilter::PickInOrder(const TArray<FZellvaneEntryPtr>& All, const TArray<bool>& Passing, const TArray<int32>& Order,
	TArray<FZellvaneEntryPtr>& OutEntries)
{
	TArray<int32> Picked;
	Picked.Reserve(Order.Num());
	for (int32 Index : Order)
	{
		if (Passing.IsValidIndex(Index) && Passing[Index])
		{
			Picked.Add(Index);
		}
	}
	MakeListOfWanted(OutEntries, Picked.Num(), [&All, &Picked](int32 At) -> const FZellvaneEntryPtr& { return All[Picked[At]]; });
}

void ZellvaneBrowserFilter::FollowInNameOrder(TArray<FZellvaneEntryPtr>& InOutList, const TArray<const FZellvaneEntry*>& Left, const TArray<FZellvaneEntryPtr>& All,
	const TArray<int32>& Joined)
{
	if (Left.Num() > 0)
	{
		// Sorted for a binary search per listed entry: a list of a whole library against a few that left.
		TArray<const FZellvaneEntry*> Leaving = Left;
		std::sort(Leaving.GetData(), Leaving.GetData() + Leaving.Num());
		InOutList.RemoveAll([&Leaving](const FZellvaneEntryPtr& Listed)
			{ return std::binary_search(Leaving.GetData(), Leaving.GetData() + Leaving.Num(), Listed.Get()); });
	}
	// Equal names keep All's order: only then is an entry's place in All looked up.
	const auto IndexInAll = [&All](const FZellvaneEntry* Entry)
	{
		return All.IndexOfByPredicate([Entry](const FZellvaneEntryPtr& Listed) { return Listed.Get() == Entry; });
	};
	for (const int32 Index : Joined)
	{
		const FZellvaneEntryPtr& Entry = All[Index];
		const FString& Name = Entry->DisplayName;
		int32 Low = 0;
		int32 High = InOutList.Num();
		while (Low < High)
		{
			const int32 Middle = Low + (High - Low) / 2;
			const FZellvaneEntry* Other = InOutList[Middle].Get();
			bool bBefore = Other == nullptr || ZellvaneBrowserUtil::NaturalLess(Name, Other->DisplayName);
			if (!bBefore && !ZellvaneBrowserUtil::NaturalLess(Other->DisplayName, Name))
			{
				bBefore = Index < IndexInAll(Other);
			}
			if (bBefore)
			{
				High = Middle;
			}
			else
			{
				Low = Middle + 1;
			}
		}
		InOutList.Insert(Entry, Low);
	}
}

void ZellvaneBrowserFilter::MakeListOf(TArray<FZellvaneEntryPtr>& InOutList, const TArray<FZellvaneEntryPtr>& Wanted)
{
	MakeListOfWanted(InOutList, Wanted.Num(), [&Wanted](int32 At) -> const FZellvaneEntryPtr& { return Wanted[At]; });
}

void ZellvaneBrowserFilter::CollectPassingEntries(const TArray<FZellvaneEntryPtr>& All, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
	const FZellvaneAvailabilityProbe& Probe, TArray<FZellvaneEntryPtr>& OutEntries)
{
	TArray<bool> Passing;
	FilterAndCount(All, Query, State, Probe, {}, false, &Passing);
	OutEntries.Reset();
	for (int32 Index = 0; Index < All.Num(); ++Index)
	{
		if (Passing[Index])
		{
			OutEntries.Add(All[Index]);
		}
	}
}

void ZellvaneBrowserFilter::SortByName(TArray<FZellvaneEntryPtr>& Entries)
{
	Entries.StableSort([](const FZellvaneEntryPtr& A, const FZellvaneEntryPtr& B)
		{ return A.IsValid() && (!B.IsValid() || ZellvaneBrowserUtil::NaturalLess(A->DisplayName, B->DisplayName)); });
}

void ZellvaneBrowserFilter::FilterEntries(const TArray<FZellvaneEntryPtr>& All, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe,
	TArray<FZellvaneEntryPtr>& OutEntries)
{
	CollectPassingEntries(All, BuildQuery(State), State, Probe, OutEntries);
	SortByName(OutEntries);
}

bool ZellvaneBrowserFilter::PassesCategoryFilter(const FZellvaneEntry& Entry, const FString& Category)
{
	if (Category.IsEmpty())
	{
		return true;
	}
	// The panel's category key, so that every spelling of the default category is the one the panel counts.
	return ZellvaneCategoryModel::IsSameOrBelowCategory(ZellvaneCategoryModel::GetEntryCategoryKey(Entry.Category), Category);
}

// The same version rule as the panel's entry test: a reference that keyed versions otherwise would report a
// correct panel wrong for every version with a patch number.
bool ZellvaneBrowserFilter::PassesEngineVersionFilter(const FZellvaneEntry& Entry, const FZellvaneFacetSelection& Selection)
{
	return PassesVersionStep(Entry.EngineVersion, Selection.EngineVersion);
}

FString ZellvaneBrowserFilter::GetVersionKey(const FString& EngineVersion)
{
	const FString Short = ZellvanePaths::ShortEngineVersion(EngineVersion);
	return Short.IsEmpty() ? FString(UnknownVersion) : Short;
}

int32 ZellvaneBrowserFilter::GetActiveFilterCount(const FZellvaneFilterState& State)
{
	return (State.EngineVersionFilter.IsEmpty() ? 0 : 1) + (State.SourceFilter.IsEmpty() ? 0 : 1) + State.TagFilter.Num() + State.TypeFilter.Num()
		+ (State.bFavoritesOnly ? 1 : 0);
}
