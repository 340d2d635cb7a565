#pragma once

#include "CoreMinimal.h"
#include "Templates/UniquePtr.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneRecordLock.h"

// The work that claims entries, or asks whether one is being worked on.
enum class EZellvaneEntryWork : uint8
{
	Save,
	// A user's edit written over a listed entry's record (notes, tags, name, category, favourite). A record the editor
	// writes by itself (a thumbnail, a health refresh) only looks (IsBeingWorkedOn), and gives way.
	Edit,
	Move,
	Rename,
	Delete,
	BundleCommit,
	// A bundle packed from an entry: it reads the entry whole, and names nothing.
	Pack
};

// How every work that changes entries in a shared library keeps off the others' entries: it names them in this
// editor's mark in "_library.busy" (FZellvaneLibraryLock), then looks for other work on them, and stops before it
// copies or writes anything when the naming did not reach the file or another work holds one of them. Of two works
// of one entry that look at once, one always sees the other; where both see each other, the one that named the entry
// first goes on (the "claimed=" time in the marks, then the marks' names: both sides order them alike) and the other
// is refused naming it. Game thread.
//
// The naming takes two writes. The first names the entries with no time ("claimed=" alone); the second gives the
// time, taken once the first has reached the file. A work that looked before the first write, and so went on without
// seeing this one, took its own time before that: this one, seeing it earlier, stops. A work that looks after the
// first write sees this one; finding it without a time yet, it looks again a few times over a tenth of a second, and
// then counts it as the earlier. (Times from machines whose clocks differ by more than the time between two writes
// can still order two claims wrongly.)
//
// An update of a claimed entry that another editor left cut short (its backup in "_save_backups", its editor gone by
// the rule the start settles it by) is settled by the claim, before the work copies or writes anything, so no work
// builds on an update half done; where it cannot be settled, the claim is refused saying why.
//
// One rule for a mark that does not name all its entries yet (a save still planning): it holds off work that moves,
// removes or reads an entry's folder whole (a move, rename, delete, bundle over it, pack), and not work that writes
// into an entry (a save, an edit), which that save meets when it names its entries and looks.
class OXTARRA_API FZellvaneEntryClaim
{
public:
	struct FItem
	{
		FItem() = default;
		FItem(FString InId, FString InFolder, bool bInLooked = true) : Id(MoveTemp(InId)), Folder(MoveTemp(InFolder)), bLooked(bInLooked) {}

		FString Id;
		// The entry's folder, as a full path.
		FString Folder;
		// Whether other work on it is looked for: not for a new entry whose folder this work made.
		bool bLooked = true;
		// When the claim named it, as its mark says (set by the claim).
		FString ClaimedAt;
	};

	enum class ERefused : uint8
	{
		None,
		// The mark could not be begun or written to name the entries (or another editor holds the library's lock).
		NotNamed,
		// A save of this editor writes into one of them.
		SavedHere,
		// Another editor's work names one of them (or its mark cannot be read).
		Elsewhere,
		// Under this editor's reorganisation, whose lock is no longer its own (said to the user already).
		LockLost,
		// An update of one of them that another editor left cut short could not be settled first (its backup stays).
		Unsettled
	};

	// Claims Items for Work. Ticket: the work's ticket (FZellvaneSavesInFlight) when its mark is begun already (a
	// save's plan, a bundle import's unpack; the caller ends that work, the claim only names into it); 0 begins the
	// work's mark here, naming the items in its first write, and ends it with the claim. Null when refused: OutRefusal
	// says why, for the user, and the mark names none of them any more. Inside a batch of this editor that claimed the
	// entries already, a claim writes nothing.
	// OutHeldItem: the index of the item that other work holds, when that is why.
	static TUniquePtr<FZellvaneEntryClaim> Claim(const FString& Root, EZellvaneEntryWork Work, TArray<FItem> Items, FString& OutRefusal,
		ERefused* OutWhy = nullptr, int32 Ticket = 0, int32* OutHeldItem = nullptr);

	// The entries of a move, rename or delete of many, or of an edit of many (a tag renamed or deleted across the
	// library), named in one mark write and looked at in one look at the marks.
	// Those another work holds are left out of the mark (one more write, only then): each one's own claim refuses it,
	// naming that work. Null only when the mark could not be written (OutRefusal says why).
	static TUniquePtr<FZellvaneEntryClaim> ClaimBatch(const FString& Root, EZellvaneEntryWork Work, TArray<FItem> Items, FString& OutRefusal);

	// Whether the entry (by id, or its folder or one below it) is being worked on: a save of this editor (not for an
	// edit, which this editor's saves take into their records), or another editor's work by its mark, under the rule
	// above for For. OutMessage then names that work, for the user. Others' marks are not looked at while this editor
	// holds the library's lock (none of theirs runs then). The one answer to that question.
	static bool IsBeingWorkedOn(const FString& Root, EZellvaneEntryWork For, const FString& Id, const FString& Folder, FString& OutMessage);

	// The same look for a place of a claimed entry found later (where another editor moved it), in this claim's order.
	bool IsWorkedOnElsewhere(const FString& Id, const FString& Folder, FString& OutMessage) const;

	// Names more entries into the claim (found once it was made) and looks for other work on them; false, with the
	// claim's other entries still named, when the mark could not say them or another work holds one.
	bool Widen(TArray<FItem> More, FString& OutRefusal, ERefused* OutWhy = nullptr);

	~FZellvaneEntryClaim();
	FZellvaneEntryClaim(const FZellvaneEntryClaim&) = delete;
	FZellvaneEntryClaim& operator=(const FZellvaneEntryClaim&) = delete;

private:
	FZellvaneEntryClaim(const FString& InRoot, EZellvaneEntryWork InWork) : Root(InRoot), Work(InWork) {}

	bool Name(FString& OutRefusal, ERefused& OutWhy);
	// The second write of a naming: the items without a time get one, taken now (OutTime).
	bool Stamp(FString& OutRefusal, ERefused& OutWhy, FString& OutTime);
	FZellvaneLibraryLock::FWorkNames NamesOf() const;
	// Mine: the time the looked items were named at.
	bool LookForOtherWork(const TArray<FItem>& Looked, const FString& Mine, FString& OutRefusal, ERefused& OutWhy, int32* OutHeldItem = nullptr) const;
	bool SettleLeftUpdates(const TArray<FItem>& Looked, FString& OutRefusal, ERefused& OutWhy, int32* OutHeldItem = nullptr) const;
	FString NotNamedMessage() const;

	FString Root;
	EZellvaneEntryWork Work;
	TArray<FItem> Items;
	// When the claim named its first entries (UTC, to the millisecond), as its mark says.
	FString ClaimedAt;
	int32 Ticket = 0;
	// A batch's record locks are linked in from one file while it lives (made on the claim's thread).
	TUniquePtr<FZellvaneRecordLock::FLinkFromOneFile> LockSource;
	// The mark was begun for this claim (and ends with it).
	bool bBegunHere = false;
	// Made for a batch: the claims of its entries inside it write nothing.
	bool bBatch = false;
	// Inside a batch that named its entries: writes nothing, ends nothing.
	bool bWithinBatch = false;
};
