#include "ZellvaneEntryClaim.h"

#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneSavesInFlight.h"

#include "HAL/PlatformProcess.h"
#include "Misc/DateTime.h"
#include "Misc/Paths.h"

namespace
{
	// The claims of batches of this editor that are open, by which the claim of each of their entries writes nothing.
	TArray<const FZellvaneEntryClaim*>& OpenBatches()
	{
		static TArray<const FZellvaneEntryClaim*> Batches;
		return Batches;
	}

	// The one rule for a mark that does not name all its entries yet.
	bool UnnamedMarkCounts(EZellvaneEntryWork Work)
	{
		return Work != EZellvaneEntryWork::Save && Work != EZellvaneEntryWork::Edit;
	}

	bool IsMoveOfEntries(EZellvaneEntryWork Work)
	{
		return Work == EZellvaneEntryWork::Move || Work == EZellvaneEntryWork::Rename || Work == EZellvaneEntryWork::Delete;
	}

	bool IsSameItem(const FZellvaneEntryClaim::FItem& Named, const FZellvaneEntryClaim::FItem& Asked)
	{
		return Asked.Id.IsEmpty() ? FPaths::IsSamePath(Named.Folder, Asked.Folder) : Named.Id.Equals(Asked.Id, ESearchCase::IgnoreCase);
	}

	// A claim between its two writes comes back with its time within a write's while: looked at again this many times,
	// this far apart, before it counts as the earlier (as a claim of an older version, which writes no time, does).
	constexpr int32 PendingLooks = 5;
	constexpr float PendingLookSeconds = 0.02f;

	TArray<FString> LookAtMarks(const FString& Root, const TArray<FZellvaneLibraryLock::FEntryAsked>& Asked, bool bUnnamedCounts, const FString& Mine)
	{
		bool bPending = false;
		TArray<FString> Held = FZellvaneLibraryLock::FindEntriesSavedByAnother(Root, Asked, bUnnamedCounts, Mine, &bPending);
		for (int32 Look = 0; bPending && Look < PendingLooks; ++Look)
		{
			FPlatformProcess::Sleep(PendingLookSeconds);
			Held = FZellvaneLibraryLock::FindEntriesSavedByAnother(Root, Asked, bUnnamedCounts, Mine, &bPending);
		}
		return Held;
	}

	// This editor's saves in flight, for the items looked at: the game thread runs them, so no look races one.
	bool IsSavedHere(EZellvaneEntryWork Work, const TArray<FZellvaneEntryClaim::FItem>& Items, int32 ExceptTicket, FString& OutMessage, int32* OutHeldItem = nullptr)
	{
		if (Work == EZellvaneEntryWork::Edit)
		{
			return false;
		}
		for (int32 Index = 0; Index < Items.Num(); ++Index)
		{
			if (Items[Index].bLooked && FZellvaneSavesInFlight::IsSaving(Items[Index].Id, Items[Index].Folder, OutMessage, ExceptTicket))
			{
				if (OutHeldItem)
				{
					*OutHeldItem = Index;
				}
				return true;
			}
		}
		return false;
	}
}

namespace
{
	// Reasons: one per item asked, empty where nothing stands in the way. The first reason refuses the claim as Why,
	// naming its item (Items: the claim's index of each item asked).
	bool RefusesAtFirstReason(const TArray<FString>& Reasons, const TArray<int32>& Items, FZellvaneEntryClaim::ERefused Why, FString& OutRefusal,
		FZellvaneEntryClaim::ERefused& OutWhy, int32* OutHeldItem)
	{
		const int32 First = Reasons.IndexOfByPredicate([](const FString& Reason) { return !Reason.IsEmpty(); });
		if (First == INDEX_NONE)
		{
			return false;
		}
		OutRefusal = Reasons[First];
		OutWhy = Why;
		if (OutHeldItem)
		{
			*OutHeldItem = Items[First];
		}
		return true;
	}
}

TUniquePtr<FZellvaneEntryClaim> FZellvaneEntryClaim::Claim(const FString& Root, EZellvaneEntryWork Work, TArray<FItem> Items, FString& OutRefusal, ERefused* OutWhy,
	int32 Ticket, int32* OutHeldItem)
{
	OutRefusal.Reset();
	ERefused Why = ERefused::None;
	const auto Refuse = [&OutWhy, &Why]() -> TUniquePtr<FZellvaneEntryClaim> {
		if (OutWhy)
		{
			*OutWhy = Why;
		}
		return nullptr;
	};
	if (OutWhy)
	{
		*OutWhy = ERefused::None;
	}
	TUniquePtr<FZellvaneEntryClaim> Claimed(new FZellvaneEntryClaim(Root.IsEmpty() ? Root : FZellvaneLibraryLock::LibraryKey(Root), Work));
	Claimed->Items = MoveTemp(Items);
	Claimed->Ticket = Ticket;
	if (IsSavedHere(Work, Claimed->Items, Ticket, OutRefusal, OutHeldItem))
	{
		Why = ERefused::SavedHere;
		return Refuse();
	}
	if (Claimed->Root.IsEmpty())
	{
		return Claimed;
	}
	if (FZellvaneLibraryLock::IsHeldHere(Claimed->Root))
	{
		// Under a reorganisation of this editor its lock keeps other editors' work off instead; it has to be its own still.
		const FString Folder = Claimed->Items.IsEmpty() ? Claimed->Root : Claimed->Items[0].Folder;
		if (!FZellvaneLibraryLock::StillHeldBefore(Claimed->Root, FString::Printf(TEXT("changing %s"), *Folder)))
		{
			Why = ERefused::LockLost;
			return Refuse();
		}
		if (!Claimed->SettleLeftUpdates(Claimed->Items, OutRefusal, Why, OutHeldItem))
		{
			return Refuse();
		}
		return Claimed;
	}
	if ((IsMoveOfEntries(Work) || Work == EZellvaneEntryWork::Edit) && Ticket == 0)
	{
		for (const FZellvaneEntryClaim* Batch : OpenBatches())
		{
			const bool bNamesAll = Batch->Root == Claimed->Root && !Claimed->Items.ContainsByPredicate([Batch](const FItem& Asked) {
				return !Batch->Items.ContainsByPredicate([&Asked](const FItem& Named) { return IsSameItem(Named, Asked); });
			});
			if (bNamesAll)
			{
				// The batch named the entry and looked for other work on it; work that named it since sees the batch.
				Claimed->bWithinBatch = true;
				Claimed->Ticket = Batch->Ticket;
				Claimed->ClaimedAt = Batch->ClaimedAt;
				return Claimed;
			}
		}
	}
	if (!Claimed->Name(OutRefusal, Why) || !Claimed->LookForOtherWork(Claimed->Items, Claimed->ClaimedAt, OutRefusal, Why, OutHeldItem)
		|| !Claimed->SettleLeftUpdates(Claimed->Items, OutRefusal, Why, OutHeldItem))
	{
		return Refuse();
	}
	return Claimed;
}

TUniquePtr<FZellvaneEntryClaim> FZellvaneEntryClaim::ClaimBatch(const FString& Root, EZellvaneEntryWork Work, TArray<FItem> Items, FString& OutRefusal)
{
	OutRefusal.Reset();
	TUniquePtr<FZellvaneEntryClaim> Batch(new FZellvaneEntryClaim(Root.IsEmpty() ? Root : FZellvaneLibraryLock::LibraryKey(Root), Work));
	Batch->Items = MoveTemp(Items);
	Batch->bBatch = true;
	if (!Batch->Root.IsEmpty())
	{
		Batch->LockSource = MakeUnique<FZellvaneRecordLock::FLinkFromOneFile>(Batch->Root);
	}
	// This editor's own saves are looked at by each entry's claim; under its own lock nothing is named.
	if (Batch->Root.IsEmpty() || FZellvaneLibraryLock::IsHeldHere(Batch->Root) || Batch->Items.IsEmpty())
	{
		return Batch;
	}
	ERefused Why = ERefused::None;
	if (!Batch->Name(OutRefusal, Why))
	{
		return nullptr;
	}
	TArray<FZellvaneLibraryLock::FEntryAsked> Asked;
	for (const FItem& Item : Batch->Items)
	{
		Asked.Add(FZellvaneLibraryLock::FEntryAsked{Item.Id, Item.Folder});
	}
	const TArray<FString> Held = LookAtMarks(Batch->Root, Asked, UnnamedMarkCounts(Work), Batch->ClaimedAt);
	TArray<FItem> Free;
	TArray<ZellvaneRecovery::FEntryPlace> Places;
	for (int32 Index = 0; Index < Batch->Items.Num(); ++Index)
	{
		if (Held[Index].IsEmpty())
		{
			Free.Add(Batch->Items[Index]);
			Places.Add(ZellvaneRecovery::FEntryPlace{Batch->Items[Index].Id, Batch->Items[Index].Folder});
		}
	}
	// Those with an update left cut short that could not be settled are left out too: their own claims try again, and
	// refuse them saying why.
	const TArray<FString> Unsettled = ZellvaneRecovery::SettleLeftUpdatesBeforeWork(Batch->Root, Places);
	for (int32 Index = Unsettled.Num() - 1; Index >= 0; --Index)
	{
		if (!Unsettled[Index].IsEmpty())
		{
			Free.RemoveAt(Index);
		}
	}
	if (Free.Num() < Batch->Items.Num())
	{
		// The entries another work holds are left to their own claims, which refuse them naming that work.
		Batch->Items = MoveTemp(Free);
		if (!FZellvaneLibraryLock::NoteWorkItems(Batch->Root, Batch->NamesOf()))
		{
			// The mark may still name them: the batch's entries are then claimed each on its own.
			Batch->Items.Reset();
		}
	}
	OpenBatches().Add(Batch.Get());
	return Batch;
}

bool FZellvaneEntryClaim::Name(FString& OutRefusal, ERefused& OutWhy)
{
	// The first write names the entries with no time; Stamp gives it once that write has reached the file.
	for (FItem& Item : Items)
	{
		Item.ClaimedAt.Reset();
	}
	ClaimedAt.Reset();
	if (Ticket != 0)
	{
		if (!FZellvaneLibraryLock::NoteWorkItems(Root, NamesOf()))
		{
			OutRefusal = NotNamedMessage();
			OutWhy = ERefused::NotNamed;
			return false;
		}
		return Stamp(OutRefusal, OutWhy, ClaimedAt);
	}
	FZellvaneLibraryLock::FWorkNames Names = NamesOf();
	Names.Ticket = FZellvaneSavesInFlight::Begin({});
	FString Message;
	bool bNotMarked = false;
	if (!FZellvaneLibraryLock::BeginWork(Root, Message, &bNotMarked, &Names))
	{
		FZellvaneSavesInFlight::End(Names.Ticket);
		// An edit's words, not a save's, where its mark could not be written.
		OutRefusal = bNotMarked && Work == EZellvaneEntryWork::Edit ? NotNamedMessage() : Message;
		OutWhy = ERefused::NotNamed;
		return false;
	}
	Ticket = Names.Ticket;
	bBegunHere = true;
	return Stamp(OutRefusal, OutWhy, ClaimedAt);
}

bool FZellvaneEntryClaim::Stamp(FString& OutRefusal, ERefused& OutWhy, FString& OutTime)
{
	// Taken after the first write: never earlier than when others could read that this claim is under way.
	OutTime = FDateTime::UtcNow().ToIso8601();
	for (FItem& Item : Items)
	{
		if (Item.ClaimedAt.IsEmpty())
		{
			Item.ClaimedAt = OutTime;
		}
	}
	if (FZellvaneLibraryLock::NoteWorkItems(Root, NamesOf()))
	{
		return true;
	}
	OutRefusal = NotNamedMessage();
	OutWhy = ERefused::NotNamed;
	return false;
}

FZellvaneLibraryLock::FWorkNames FZellvaneEntryClaim::NamesOf() const
{
	FZellvaneLibraryLock::FWorkNames Names{Ticket, {}, {}, ClaimedAt};
	for (const FItem& Item : Items)
	{
		Names.Ids.Add(Item.Id);
		Names.Folders.Add(Item.Folder);
		Names.ClaimedAtOf.Add(Item.ClaimedAt);
	}
	return Names;
}

bool FZellvaneEntryClaim::LookForOtherWork(const TArray<FItem>& Looked, const FString& Mine, FString& OutRefusal, ERefused& OutWhy, int32* OutHeldItem) const
{
	TArray<FZellvaneLibraryLock::FEntryAsked> Asked;
	TArray<int32> AskedItems;
	for (int32 Index = 0; Index < Looked.Num(); ++Index)
	{
		if (Looked[Index].bLooked)
		{
			Asked.Add(FZellvaneLibraryLock::FEntryAsked{Looked[Index].Id, Looked[Index].Folder});
			AskedItems.Add(Index);
		}
	}
	return !RefusesAtFirstReason(LookAtMarks(Root, Asked, UnnamedMarkCounts(Work), Mine), AskedItems, ERefused::Elsewhere, OutRefusal, OutWhy, OutHeldItem);
}

bool FZellvaneEntryClaim::SettleLeftUpdates(const TArray<FItem>& Looked, FString& OutRefusal, ERefused& OutWhy, int32* OutHeldItem) const
{
	// Named and looked at already: no other running editor's work on these entries begins now, and this one has not
	// copied or written anything yet.
	TArray<ZellvaneRecovery::FEntryPlace> Places;
	TArray<int32> PlacedItems;
	for (int32 Index = 0; Index < Looked.Num(); ++Index)
	{
		if (Looked[Index].bLooked && !Looked[Index].Id.IsEmpty())
		{
			Places.Add(ZellvaneRecovery::FEntryPlace{Looked[Index].Id, Looked[Index].Folder});
			PlacedItems.Add(Index);
		}
	}
	if (Places.IsEmpty())
	{
		return true;
	}
	return !RefusesAtFirstReason(ZellvaneRecovery::SettleLeftUpdatesBeforeWork(Root, Places), PlacedItems, ERefused::Unsettled, OutRefusal, OutWhy, OutHeldItem);
}

FString FZellvaneEntryClaim::NotNamedMessage() const
{
	const bool bSave = Work == EZellvaneEntryWork::Save;
	const TCHAR* What = bSave ? TEXT("the entries it writes into")
		: Work == EZellvaneEntryWork::BundleCommit ? TEXT("the entry it replaces")
		: Work == EZellvaneEntryWork::Edit        ? TEXT("the entry the edit writes into")
												  : TEXT("the entry it moves");
	return FString::Printf(TEXT("the mark of this editor's work in the library (%s) could not be written%s to name %s, so other editors would not know to ")
						   TEXT("leave %s alone. Try again in a moment."),
		*FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Root), FZellvaneProcessMark::Current().ToName()), Ticket == 0 ? TEXT("") : TEXT(" again"), What,
		bSave ? TEXT("them") : TEXT("that entry"));
}

bool FZellvaneEntryClaim::IsBeingWorkedOn(const FString& Root, EZellvaneEntryWork For, const FString& Id, const FString& Folder, FString& OutMessage)
{
	OutMessage.Reset();
	if (IsSavedHere(For, {FItem{Id, Folder, true}}, 0, OutMessage))
	{
		return true;
	}
	// Under this editor's lock no other editor's work runs: the lock is taken only once theirs have ended.
	return !Root.IsEmpty() && !FZellvaneLibraryLock::IsHeldHere(Root)
		&& FZellvaneLibraryLock::IsEntrySavedByAnother(Root, Folder, Id, OutMessage, UnnamedMarkCounts(For));
}

bool FZellvaneEntryClaim::IsWorkedOnElsewhere(const FString& Id, const FString& Folder, FString& OutMessage) const
{
	OutMessage.Reset();
	if (IsSavedHere(Work, {FItem{Id, Folder, true}}, Ticket, OutMessage))
	{
		return true;
	}
	return !Root.IsEmpty() && !FZellvaneLibraryLock::IsHeldHere(Root)
		&& FZellvaneLibraryLock::IsEntrySavedByAnother(Root, Folder, Id, OutMessage, UnnamedMarkCounts(Work), ClaimedAt);
}

bool FZellvaneEntryClaim::Widen(TArray<FItem> More, FString& OutRefusal, ERefused* OutWhy)
{
	ERefused Why = ERefused::None;
	const auto Refuse = [&OutWhy, &Why]() {
		if (OutWhy)
		{
			*OutWhy = Why;
		}
		return false;
	};
	if (IsSavedHere(Work, More, Ticket, OutRefusal))
	{
		Why = ERefused::SavedHere;
		return Refuse();
	}
	for (FItem& Item : More)
	{
		Item.ClaimedAt.Reset();
	}
	Items.Append(More);
	if (Root.IsEmpty())
	{
		return true;
	}
	if (FZellvaneLibraryLock::IsHeldHere(Root) || bWithinBatch)
	{
		return SettleLeftUpdates(More, OutRefusal, Why) || Refuse();
	}
	// Named as the first entries were, in two writes; the entries named before keep their time.
	FString Time;
	if (!FZellvaneLibraryLock::NoteWorkItems(Root, NamesOf()))
	{
		OutRefusal = NotNamedMessage();
		Why = ERefused::NotNamed;
		return Refuse();
	}
	if (!Stamp(OutRefusal, Why, Time) || !LookForOtherWork(More, Time, OutRefusal, Why) || !SettleLeftUpdates(More, OutRefusal, Why))
	{
		return Refuse();
	}
	return true;
}

FZellvaneEntryClaim::~FZellvaneEntryClaim()
{
	if (bBatch)
	{
		OpenBatches().Remove(this);
	}
	if (bBegunHere)
	{
		FZellvaneSavesInFlight::End(Ticket);
		FZellvaneLibraryLock::ForgetWorkItems(Root, Ticket);
		FZellvaneLibraryLock::EndWork(Root);
	}
}
