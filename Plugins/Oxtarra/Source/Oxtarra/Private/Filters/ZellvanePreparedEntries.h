#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

// The first symbols of a display name in natural order, packed so that comparing keys as numbers (word 0 first)
// compares names as NaturalLess does wherever two keys differ; equal keys say nothing.
struct FZellvaneNameSortKey
{
	static constexpr int32 NumWords = 4;
	uint64 Words[NumWords] = {};

	OXTARRA_API static FZellvaneNameSortKey Of(const TCHAR* Name, int32 Len);
};

// What the filter, its facet counts and the option lists read of each entry, made once for an entry list rather
// than at every keystroke: the texts the facets count by (category, engine version, source project, class, each
// tag) as small ids into one table of distinct spellings, and the searched fields with ASCII letters lower-cased,
// side by side in one buffer. A keystroke then walks one buffer and counts into arrays instead of following a
// dozen strings per entry and hashing each of them.
//
// It is a snapshot: fields edited in place afterwards are not seen until it is made again. Its owner updates it
// whenever the library announces a change (or the list holds other entry objects); the update makes anew only the
// entries whose change count moved.
class OXTARRA_API FZellvanePreparedEntries
{
public:
	// The searched fields of an entry, in the scorer's order.
	static constexpr int32 NumSearchFields = 8;

	struct FEntryFacts
	{
		int32 Category = INDEX_NONE;
		int32 Version = INDEX_NONE;
		int32 Source = INDEX_NONE;
		int32 Class = INDEX_NONE;
		int32 FirstTag = 0;
		int32 NumTags = 0;
		// Where the entry's folded fields start in the buffer, and the index of its first field's end in
		// FieldEnds (each field starts where the one before it ended).
		int32 TextStart = 0;
		int32 FirstField = 0;
		bool bValid = false;
		bool bFavorite = false;
	};

	void Build(const TArray<FZellvaneEntryPtr>& Entries);
	// The same result as Build, making anew only the entries that are new in the list or changed since they were
	// prepared (FZellvaneEntry::MarkChanged); the others keep what was made of them. OutFromPrevious, when given,
	// receives for each entry its index in the list prepared before, or INDEX_NONE when it was made anew.
	void Update(const TArray<FZellvaneEntryPtr>& Entries, TArray<int32>* OutFromPrevious = nullptr);
	void Reset();
	// Counts what changes with each Build and Update: a view that kept what it made of one preparation can tell
	// whether an update started from that one (GetUpdatedFrom) and follow it rather than make everything anew.
	uint64 GetGeneration() const { return Generation; }
	// The generation the last Update went on from, or 0 when the entries were last made whole (Build).
	uint64 GetUpdatedFrom() const { return UpdatedFrom; }
	// After an Update that went on from an earlier preparation: the indices, in that preparation, of the entries
	// it did not keep (gone from the list, or made anew), and (by place in that list) what was made of them there.
	const TArray<int32>& GetDroppedByUpdate() const { return DroppedByUpdate; }
	const FEntryFacts& GetDroppedFacts(int32 Dropped) const { return DroppedFacts[Dropped]; }
	const FZellvaneEntry* GetDroppedSource(int32 Dropped) const { return DroppedSources[Dropped]; }
	// Where the last Update's lists differed: the entries before Begin and the last NumAfter entries are the same
	// objects in both, kept as they were (each list's middle lies between).
	int32 GetUpdatedBegin() const { return UpdatedBegin; }
	// The last Update learnt which entries changed in place from the change journal (else from each entry's count).
	bool WasUpdatedFromJournal() const { return bUpdatedFromJournal; }
	int32 GetUpdatedNumAfter() const { return UpdatedNumAfter; }

	// The whole list's count of each engine version, source project, class (not the empty one) or tag text
	// (each of an entry's tags), kept as entries are made and dropped, added to OutCounts as a walk would add each
	// entry's texts (keys ignore case; the order of the keys is not the walk's). False, and nothing added, when two
	// of the texts are one key in other spellings (for tags: once trimmed too): which spelling a walk keeps depends
	// on the list's order.
	enum class EKeptField : uint8
	{
		Version,
		Source,
		Class,
		Tags
	};
	bool AddKeptCounts(EKeptField Field, TMap<FString, int32>& OutCounts) const;
	// How many entries of the list have the text (by id) as their category, kept as AddKeptCounts' counts are.
	int32 GetKeptCategoryUses(int32 Id) const { return CategoryUses.IsValidIndex(Id) ? CategoryUses[Id] : 0; }
	// Made for exactly these entry objects, in this order.
	bool IsBuiltFor(const TArray<FZellvaneEntryPtr>& Entries) const;
	bool IsBuilt() const { return bBuilt; }
	int32 Num() const { return Facts.Num(); }

	const FEntryFacts& GetFacts(int32 Index) const { return Facts[Index]; }
	const FString& GetText(int32 Id) const { return Texts[Id]; }
	int32 NumTexts() const { return Texts.Num(); }
	const int32* GetTagIds(const FEntryFacts& Entry) const { return TagIds.GetData() + Entry.FirstTag; }
	// GetTypeHash of each entry's display name (0 for a null entry), taken while the name was read anyway.
	const TArray<uint32>& GetNameHashes() const { return NameHashes; }
	// Each entry's name sort key (zero for a null entry), made in the same walk.
	const TArray<FZellvaneNameSortKey>& GetNameKeys() const { return NameKeys; }
	// GetTypeHash of each entry's folder (0 for a null entry).
	const TArray<uint32>& GetFolderHashes() const { return FolderHashes; }

	// Every token (lower-case, non-empty, without ASCII capitals) follows in order, gaps allowed, in some one
	// field of the entry, ignoring ASCII letter case: the entry scores at least 1 for these tokens.
	bool HoldsAllTokens(int32 Index, const TArray<FString>& Tokens) const;
	// The tokens are ones HoldsAllTokens can answer for: each non-empty and without ASCII capitals (the query's
	// free words always are).
	static bool CanMatchTokens(const TArray<FString>& Tokens);

	// The entries (in list order) that hold every token, found from a list of earlier answers where one of
	// them must contain the answer (its tokens each follow in order inside some new token: typing on), or reused
	// whole (the same tokens: deleting back to an earlier text). Null entries are never listed.
	const TArray<int32>& EntriesHoldingTokens(const TArray<FString>& Tokens);

	// Whether the last call to EntriesHoldingTokens started from an earlier answer rather than every entry.
	bool LastLookupNarrowed() const { return bLastNarrowed; }

private:
	int32 Intern(const FString& Text);
	void AddPrepared(const FZellvaneEntry* Entry);
	void AppendKept(int32 PreviousIndex, int32 Count);
	void DropPrevious(int32 PreviousIndex);
	// Adds Delta to the kept counts of each text the entry counts under.
	void CountUses(const FEntryFacts& Fact, int32 Delta);
	// Calls Op(Kept, Middle, Spare) for each per-entry array with its Middle and Spare counterparts: what an update
	// does to one of them it does to all of them.
	template <typename FColumnOp>
	void ForEachEntryColumn(FColumnOp&& Op);
	bool FieldHolds(int32 Begin, int32 End, const TCHAR* Token, int32 TokenLen) const;

	struct FTokenAnswer
	{
		TArray<FString> Tokens;
		TArray<int32> Entries;
	};

	TArray<const FZellvaneEntry*> Sources;
	// Each entry's change count when it was prepared.
	TArray<uint32> SourceChanges;
	TArray<FEntryFacts> Facts;
	TArray<int32> TagIds;
	TArray<uint32> NameHashes;
	TArray<FZellvaneNameSortKey> NameKeys;
	TArray<uint32> FolderHashes;
	TArray<int32> FieldEnds;
	TArray<TCHAR> Folded;
	TArray<FString> Texts;
	TArray<uint32> TextHashes;
	// Open addressing over Texts: slot -> text id, INDEX_NONE when empty.
	TArray<int32> Slots;
	TArray<FTokenAnswer> Answers;
	bool bBuilt = false;
	bool bLastNarrowed = false;
	// Entries made anew by updates since the last whole build; their old texts stay in the buffers until then.
	int32 PreparedSinceBuild = 0;
	// Per text id: how many entries of the list have it as their engine version, source project, class and
	// category, and how many times it stands among the entries' tags.
	TArray<int32> VersionUses;
	TArray<int32> SourceUses;
	TArray<int32> ClassUses;
	TArray<int32> TagUses;
	TArray<int32> CategoryUses;
	uint64 Generation = 0;
	uint64 UpdatedFrom = 0;
	TArray<int32> DroppedByUpdate;
	TArray<FEntryFacts> DroppedFacts;
	TArray<const FZellvaneEntry*> DroppedSources;
	int32 UpdatedBegin = 0;
	int32 UpdatedNumAfter = 0;
	bool bUpdatedFromJournal = false;
	// Where the entry change journal stood when the entries were last read.
	uint64 JournalPosition = 0;
	// An update makes anew only the middle where the lists differ: the old middle is copied here, the new one
	// made in the Middle arrays and put in the place of the old one.
	TArray<const FZellvaneEntry*> MiddleSources;
	TArray<uint32> MiddleSourceChanges;
	TArray<FEntryFacts> MiddleFacts;
	TArray<uint32> MiddleNameHashes;
	TArray<FZellvaneNameSortKey> MiddleNameKeys;
	TArray<uint32> MiddleFolderHashes;
	TArray<const FZellvaneEntry*> SpareSources;
	TArray<uint32> SpareSourceChanges;
	TArray<FEntryFacts> SpareFacts;
	TArray<uint32> SpareNameHashes;
	TArray<FZellvaneNameSortKey> SpareNameKeys;
	TArray<uint32> SpareFolderHashes;
};
