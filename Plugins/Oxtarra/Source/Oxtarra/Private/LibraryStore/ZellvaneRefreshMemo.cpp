/*
 * Keeps two remembered answers, each stored with the entries and copied strings it depended on,
 * and hands them back only while a later input still matches. RememberKnown has to run before
 * IsKnownFrom or FoundFor can succeed, and RememberOrder before ReplayOrder. The found entries
 * need two separate checks: IsKnownFrom covers the entries and their folders, FoundFor covers the
 * listing generation.
 */
#include "ZellvaneRefreshMemo.h"

#include "Async/ParallelFor.h"

namespace
{
	// Whether Matches(Index) holds for every index. On the calling thread: each check is a few reads, and handing
	// them to a loaded pool costs more than it saves.
	template <typename FMatches>
	bool AllMatch(int32 Num, const FMatches& Matches)
	{
		for (int32 Index = 0; Index < Num; ++Index)
		{
			if (!Matches(Index))
			{
				return false;
			}
		}
		return true;
	}

	// A null entry yields a reference to a static string, so lists may hold empty slots. Otherwise
	// the reference points into the entry and lives no longer than it does.
	const FString& FieldOr(const FZellvaneEntryPtr& Entry, const FString FZellvaneEntry::*Field)
	{
		static const FString None;
		return Entry.IsValid() ? (*Entry).*Field : None;
	}

	// Fewer values than this are copied on the calling thread.
	constexpr int32 MinValuesToCopyOnPool = 4096;

	// Each copy is an allocation: a list of a hundred thousand entries is copied in parts side by side.
	TArray<FString> FieldOfEach(const TArray<FZellvaneEntryPtr>& List, const FString FZellvaneEntry::*Field)
	{
		TArray<FString> Values;
		// Sized before the loop so that each index assigns only its own slot, which needs no lock.
		Values.SetNum(List.Num());
		ParallelFor(TEXT("ZellvaneRefreshMemoCopy"), List.Num(), 512, [&](int32 Index) { Values[Index] = FieldOr(List[Index], Field); },
			List.Num() < MinValuesToCopyOnPool ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None);
		return Values;
	}

	bool SameEntryAndField(const FZellvaneEntryPtr& Entry, const FZellvaneEntryPtr& Was, const FString FZellvaneEntry::*Field, const FString& WasValue)
	{
		// Identity is tested first, then the text: an edit from "Foo" to "foo" counts as a change.
		return Entry == Was && FieldOr(Entry, Field).Equals(WasValue, ESearchCase::CaseSensitive);
	}
}

void FZellvaneRefreshMemo::RememberKnown(const TArray<FZellvaneEntryPtr>& From, int32 InKnownCount, uint64 ListingGeneration, TArray<FZellvaneEntryPtr>&& FoundPerPath)
{
	KnownFrom = From;
	KnownFolders = FieldOfEach(From, &FZellvaneEntry::EntryFolder);
	Found = MoveTemp(FoundPerPath);
	FoundGeneration = ListingGeneration;
	KnownCount = InKnownCount;
	bHasKnown = true;
}

bool FZellvaneRefreshMemo::IsKnownFrom(const TArray<FZellvaneEntryPtr>& Entries) const
{
	if (!bHasKnown || Entries.Num() != KnownFrom.Num())
	{
		return false;
	}
	// Equal lengths were checked above, so each index is valid in both remembered arrays.
	return AllMatch(Entries.Num(), [&](int32 Index) {
		return SameEntryAndField(Entries[Index], KnownFrom[Index], &FZellvaneEntry::EntryFolder, KnownFolders[Index]);
	});
}

const TArray<FZellvaneEntryPtr>* FZellvaneRefreshMemo::FoundFor(uint64 ListingGeneration) const
{
	return bHasKnown && FoundGeneration == ListingGeneration ? &Found : nullptr;
}

void FZellvaneRefreshMemo::RememberOrder(TArray<FZellvaneEntryPtr>&& Unsorted, const TArray<FZellvaneEntryPtr>& Sorted)
{
	// Both fields are copied before Unsorted is moved from below.
	OrderTimes = FieldOfEach(Unsorted, &FZellvaneEntry::UpdatedUtc);
	OrderNames = FieldOfEach(Unsorted, &FZellvaneEntry::DisplayName);
	OrderInput = MoveTemp(Unsorted);
	OrderOutput = Sorted;
	bHasOrder = true;
}

bool FZellvaneRefreshMemo::ReplayOrder(TArray<FZellvaneEntryPtr>& List) const
{
	if (!bHasOrder || List.Num() != OrderInput.Num())
	{
		return false;
	}
	const bool bSame = AllMatch(List.Num(), [&](int32 Index) {
		return SameEntryAndField(List[Index], OrderInput[Index], &FZellvaneEntry::UpdatedUtc, OrderTimes[Index])
			&& FieldOr(List[Index], &FZellvaneEntry::DisplayName).Equals(OrderNames[Index], ESearchCase::CaseSensitive);
	});
	if (bSame)
	{
		// Replaced only on a full match; on false the caller's List is untouched and still has to
		// be sorted.
		List = OrderOutput;
	}
	return bSame;
}

void FZellvaneRefreshMemo::Forget()
{
	*this = FZellvaneRefreshMemo();
}
