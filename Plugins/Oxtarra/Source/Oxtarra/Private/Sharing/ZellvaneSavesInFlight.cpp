/*
 * Keeps a process-wide list of running saves, one record per ticket, that lives only in memory.
 * Begin adds a save's items and End drops them, so a ticket that is never ended keeps blocking its
 * folders. The lookups scan that list, and IsSaving joins them into one answer with a message.
 */
#include "ZellvaneSavesInFlight.h"

#include "Misc/Paths.h"

namespace
{
	struct FSaveInFlight
	{
		int32 Ticket = 0;
		TArray<FZellvaneSavesInFlight::FItem> Items;
	};

	TArray<FSaveInFlight>& SavesInFlightHere()
	{
		static TArray<FSaveInFlight> Saves;
		return Saves;
	}

	FString FullFolderOf(const FString& Folder)
	{
		FString Full = FPaths::ConvertRelativePathToFull(Folder);
		FPaths::NormalizeDirectoryName(Full);
		return Full;
	}

	// The pointer leads into the matching save's own Items, so it is good only until End drops
	// that save.
	template <typename PredicateType>
	const FZellvaneSavesInFlight::FItem* FindSavedItem(PredicateType Predicate, int32 ExceptTicket)
	{
		for (const FSaveInFlight& Save : SavesInFlightHere())
		{
			if (Save.Ticket == ExceptTicket)
			{
				continue;
			}
			if (const FZellvaneSavesInFlight::FItem* Item = Save.Items.FindByPredicate(Predicate))
			{
				return Item;
			}
		}
		return nullptr;
	}
}

int32 FZellvaneSavesInFlight::Begin(TArray<FItem> Items)
{
	static int32 LastTicket = 0;
	for (FItem& Item : Items)
	{
		Item.Folder = FullFolderOf(Item.Folder);
	}
	FSaveInFlight& Save = SavesInFlightHere().AddDefaulted_GetRef();
	// Tickets start at 1, so the default ExceptTicket of 0 leaves no save out.
	Save.Ticket = ++LastTicket;
	Save.Items = MoveTemp(Items);
	return Save.Ticket;
}

void FZellvaneSavesInFlight::End(int32 Ticket)
{
	// An unknown or already ended ticket matches nothing, so ending twice is harmless.
	SavesInFlightHere().RemoveAll([Ticket](const FSaveInFlight& Save) { return Save.Ticket == Ticket; });
}

const FZellvaneSavesInFlight::FItem* FZellvaneSavesInFlight::FindUpdateOf(const FString& Id, int32 ExceptTicket)
{
	if (Id.IsEmpty())
	{
		return nullptr;
	}
	return FindSavedItem([&Id](const FItem& Item) { return Item.bUpdate && Item.Id.Equals(Id, ESearchCase::IgnoreCase); }, ExceptTicket);
}

const FZellvaneSavesInFlight::FItem* FZellvaneSavesInFlight::FindWithin(const FString& Folder, int32 ExceptTicket)
{
	if (Folder.IsEmpty() || SavesInFlightHere().IsEmpty())
	{
		return nullptr;
	}
	const FString Within = FullFolderOf(Folder);
	return FindSavedItem([&Within](const FItem& Item) {
		// The added slash keeps siblings apart: for "C:/Lib/Foo", "C:/Lib/Foo/Sub" matches but
		// "C:/Lib/Foobar" does not.
		return !Item.Folder.IsEmpty()
			&& (Item.Folder.Equals(Within, ESearchCase::IgnoreCase) || Item.Folder.StartsWith(Within + TEXT("/"), ESearchCase::IgnoreCase));
	}, ExceptTicket);
}

FString FZellvaneSavesInFlight::Describe(const FItem& Item)
{
	return FString::Printf(TEXT("This editor is still saving \"%s\" into the library (%s)"), *Item.DisplayName, *Item.Folder);
}

bool FZellvaneSavesInFlight::IsSaving(const FString& Id, const FString& Folder, FString& OutMessage, int32 ExceptTicket)
{
	const FItem* Saving = FindUpdateOf(Id, ExceptTicket);
	// The folder is looked at only when no update of the id was found.
	Saving = Saving ? Saving : FindWithin(Folder, ExceptTicket);
	OutMessage = Saving ? Describe(*Saving) + TEXT(": try again when that save has finished.") : FString();
	return Saving != nullptr;
}
