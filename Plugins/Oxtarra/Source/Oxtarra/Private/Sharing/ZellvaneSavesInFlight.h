#pragma once

#include "CoreMinimal.h"

// The saves of this editor between their marks and their records, with the entry folder of each of their items and
// the entries they update. The library's lock and busy marks keep other editors off them; inside this editor a save
// copies in the background while the game thread goes on, so what would move, rename or remove an entry folder (a
// reorganisation, an entry's delete, rename or move) asks here first. Game thread.
class OXTARRA_API FZellvaneSavesInFlight
{
public:
	struct FItem
	{
		// The entry folder the item writes into, as a full path.
		FString Folder;
		FString Id;
		FString DisplayName;
		// The item updates the listed entry of that id (a new entry is listed only once its record is written).
		bool bUpdate = false;
	};

	// Notes the items of a save whose folders are marked; the ticket given back ends it.
	static int32 Begin(TArray<FItem> Items);
	static void End(int32 Ticket);

	// An item of a save in flight that updates the entry of that id; null when none does. ExceptTicket: a work whose
	// own items do not count (the one asking).
	static const FItem* FindUpdateOf(const FString& Id, int32 ExceptTicket = 0);
	// An item of a save in flight whose entry folder is Folder or lies below it; null when none does.
	static const FItem* FindWithin(const FString& Folder, int32 ExceptTicket = 0);

	// What stands in the way, for a message: "This editor is still saving "<name>" into the library (<folder>)".
	static FString Describe(const FItem& Item);
	// Whether a save in flight updates the entry Id or writes into Folder (or below it); OutMessage then says so, with
	// what to do: Describe, then ": try again when that save has finished.".
	static bool IsSaving(const FString& Id, const FString& Folder, FString& OutMessage, int32 ExceptTicket = 0);
};
