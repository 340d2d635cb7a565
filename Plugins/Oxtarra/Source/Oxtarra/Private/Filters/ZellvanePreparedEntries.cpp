#include "ZellvanePreparedEntries.h"

#include "HAL/PlatformMisc.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
	// Earlier free-word answers kept for narrowing: a word typed and taken back again is about this many keys.
	constexpr int32 MaxTokenAnswers = 16;

	uint32 HashExact(const TCHAR* Chars, int32 Len)
	{
		uint32 Hash = 2166136261u;
		for (int32 Index = 0; Index < Len; ++Index)
		{
			Hash = (Hash ^ (uint32)Chars[Index]) * 16777619u;
		}
		return Hash ^ (uint32)Len;
	}

	// A big library's entries lie all over the heap, each string in a block of its own: past what the caches hold,
	// a walk over them waits on memory rather than works. The walks ask for an entry some steps ahead, then, once
	// its fields have come, for their texts, then for its tags' texts.
	constexpr int32 EntryLookAhead = 12;
	constexpr int32 TextLookAhead = 6;
	constexpr int32 TagLookAhead = 3;
	// How far ahead in the old list an update looks for the entry it meets before taking it as new.
	constexpr int32 ResyncLookAhead = 16;

	// How many entries updates make anew before the next update builds the whole list again.
	int32 NumMadeAnewBeforeBuild(int32 NumEntries)
	{
		return FMath::Max(64, NumEntries / 4);
	}

	void PrefetchEntryFields(const FZellvaneEntry* Entry)
	{
		if (Entry)
		{
			for (const void* Field : {(const void*)&Entry->DisplayName, (const void*)&Entry->Category, (const void*)&Entry->Tags,
					 (const void*)&Entry->Description, (const void*)&Entry->PrimaryPackage, (const void*)&Entry->PrimaryClass,
					 (const void*)&Entry->SourceProjectName, (const void*)&Entry->EngineVersion})
			{
				FPlatformMisc::Prefetch(Field);
			}
		}
	}

	void PrefetchEntryTexts(const FZellvaneEntry* Entry)
	{
		if (Entry)
		{
			for (const FString* Field : {&Entry->DisplayName, &Entry->Category, &Entry->Description, &Entry->PrimaryPackage, &Entry->PrimaryClass,
					 &Entry->SourceProjectName, &Entry->EngineVersion})
			{
				FPlatformMisc::Prefetch(**Field);
			}
			FPlatformMisc::Prefetch(Entry->Tags.GetData());
		}
	}

	void PrefetchTagTexts(const FZellvaneEntry* Entry)
	{
		if (Entry)
		{
			for (const FString& Tag : Entry->Tags)
			{
				FPlatformMisc::Prefetch(*Tag);
			}
		}
	}

	bool IsListedSoon(const TArray<FZellvaneEntryPtr>& Entries, int32 From, const FZellvaneEntry* Entry)
	{
		for (int32 Index = From; Index < Entries.Num() && Index <= From + ResyncLookAhead; ++Index)
		{
			if (Entries[Index].Get() == Entry)
			{
				return true;
			}
		}
		return false;
	}

	bool SameExact(const FString& Text, const TCHAR* Chars, int32 Len)
	{
		return Text.Len() == Len && (Len == 0 || std::memcmp(*Text, Chars, sizeof(TCHAR) * Len) == 0);
	}

	void AppendFolded(TArray<TCHAR>& Out, const FString& Text)
	{
		const int32 Start = Out.Num();
		const int32 Len = Text.Len();
		if (Len == 0)
		{
			return;
		}
		Out.AddUninitialized(Len);
		const TCHAR* Chars = *Text;
		TCHAR* Write = Out.GetData() + Start;
		for (int32 Index = 0; Index < Len; ++Index)
		{
			Write[Index] = FChar::ToLower(Chars[Index]);
		}
	}

	// Every character of Small occurs in Large in the same order: whatever holds Large then holds Small.
	bool IsSubsequence(const FString& Small, const FString& Large)
	{
		int32 Next = 0;
		for (int32 Index = 0; Index < Large.Len() && Next < Small.Len(); ++Index)
		{
			Next += Large[Index] == Small[Next] ? 1 : 0;
		}
		return Next == Small.Len();
	}

	// Every old token follows in order inside some new one: an entry holding the new tokens holds the old.
	bool NewTokensNarrowOld(const TArray<FString>& NewTokens, const TArray<FString>& OldTokens)
	{
		for (const FString& Old : OldTokens)
		{
			if (!NewTokens.ContainsByPredicate([&Old](const FString& New) { return IsSubsequence(Old, New); }))
			{
				return false;
			}
		}
		return true;
	}

	bool SameTokens(const TArray<FString>& A, const TArray<FString>& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < A.Num(); ++Index)
		{
			if (!A[Index].Equals(B[Index], ESearchCase::CaseSensitive))
			{
				return false;
			}
		}
		return true;
	}
}

template <typename FColumnOp>
void FZellvanePreparedEntries::ForEachEntryColumn(FColumnOp&& Op)
{
	Op(Sources, MiddleSources, SpareSources);
	Op(SourceChanges, MiddleSourceChanges, SpareSourceChanges);
	Op(Facts, MiddleFacts, SpareFacts);
	Op(NameHashes, MiddleNameHashes, SpareNameHashes);
	Op(NameKeys, MiddleNameKeys, SpareNameKeys);
	Op(FolderHashes, MiddleFolderHashes, SpareFolderHashes);
}

void FZellvanePreparedEntries::Reset()
{
	Sources.Reset();
	SourceChanges.Reset();
	Facts.Reset();
	TagIds.Reset();
	NameHashes.Reset();
	NameKeys.Reset();
	FolderHashes.Reset();
	FieldEnds.Reset();
	Folded.Reset();
	Texts.Reset();
	TextHashes.Reset();
	Slots.Reset();
	Answers.Reset();
	VersionUses.Reset();
	SourceUses.Reset();
	ClassUses.Reset();
	TagUses.Reset();
	CategoryUses.Reset();
	DroppedByUpdate.Reset();
	DroppedFacts.Reset();
	DroppedSources.Reset();
	UpdatedBegin = 0;
	UpdatedNumAfter = 0;
	bUpdatedFromJournal = false;
	UpdatedFrom = 0;
	++Generation;
	bBuilt = false;
	bLastNarrowed = false;
	PreparedSinceBuild = 0;
}

int32 FZellvanePreparedEntries::Intern(const FString& Text)
{
	const TCHAR* Chars = *Text;
	const int32 Len = Text.Len();
	const uint32 Hash = HashExact(Chars, Len);
	if (Texts.Num() * 2 >= Slots.Num())
	{
		// Grown before it is half full, so a probe always meets an empty slot.
		const int32 NewSize = FMath::Max(1024, Slots.Num() * 2);
		Slots.Init(INDEX_NONE, NewSize);
		for (int32 Id = 0; Id < Texts.Num(); ++Id)
		{
			int32 Slot = (int32)(TextHashes[Id] & (uint32)(NewSize - 1));
			while (Slots[Slot] != INDEX_NONE)
			{
				Slot = (Slot + 1) & (NewSize - 1);
			}
			Slots[Slot] = Id;
		}
	}
	const int32 Mask = Slots.Num() - 1;
	int32 Slot = (int32)(Hash & (uint32)Mask);
	while (Slots[Slot] != INDEX_NONE)
	{
		const int32 Id = Slots[Slot];
		if (TextHashes[Id] == Hash && SameExact(Texts[Id], Chars, Len))
		{
			return Id;
		}
		Slot = (Slot + 1) & Mask;
	}
	const int32 Id = Texts.Add(Text);
	TextHashes.Add(Hash);
	Slots[Slot] = Id;
	return Id;
}

void FZellvanePreparedEntries::Build(const TArray<FZellvaneEntryPtr>& Entries)
{
	Reset();
	// Taken before any entry is read: a change while they are read is among those the next update hears of.
	JournalPosition = FZellvaneEntryChangeJournal::Now();
	const int32 Num = Entries.Num();
	// Room for what the updates until the next whole build add (each entry made anew appends its texts, each
	// entry added grows the per-entry arrays): grown on the first change instead, the buffers of a big library
	// would be copied into fresh memory, whose first touch costs more than the change (90 ms at 100,000 entries).
	const int32 NumRoom = Num + NumMadeAnewBeforeBuild(Num) + 1;
	ForEachEntryColumn([NumRoom](auto& Kept, auto&, auto&) { Kept.Reserve(NumRoom); });
	FieldEnds.Reserve(NumRoom * NumSearchFields);
	// The buffers are sized before they are filled: grown as they fill, each would be copied and its new memory
	// first touched several times over (the first preparation, into memory never used, cost five times a later one).
	int64 NumTags = 0;
	int64 NumChars = 0;
	for (int32 Index = 0; Index < Num; ++Index)
	{
		if (Index + EntryLookAhead < Num)
		{
			PrefetchEntryFields(Entries[Index + EntryLookAhead].Get());
		}
		if (Index + TextLookAhead < Num)
		{
			if (const FZellvaneEntry* Ahead = Entries[Index + TextLookAhead].Get())
			{
				FPlatformMisc::Prefetch(Ahead->Tags.GetData());
			}
		}
		if (const FZellvaneEntry* Entry = Entries[Index].Get())
		{
			NumTags += Entry->Tags.Num();
			NumChars += Entry->DisplayName.Len() + Entry->PrimaryPackage.Len() + Entry->PrimaryClass.Len() + Entry->Category.Len()
				+ Entry->Description.Len() + Entry->SourceProjectName.Len() + Entry->EngineVersion.Len();
			for (const FString& Tag : Entry->Tags)
			{
				NumChars += Tag.Len();
			}
		}
	}
	// The room for entries made anew, at the list's average per entry.
	const int64 NumRoomEntries = NumRoom - Num;
	const int64 Divisor = FMath::Max(1, Num);
	TagIds.Reserve((int32)FMath::Min<int64>(NumTags + (NumTags + Divisor - 1) / Divisor * NumRoomEntries, MAX_int32));
	Folded.Reserve((int32)FMath::Min<int64>(NumChars + (NumChars + Divisor - 1) / Divisor * NumRoomEntries, MAX_int32));
	for (int32 Index = 0; Index < Num; ++Index)
	{
		if (Index + EntryLookAhead < Num)
		{
			PrefetchEntryFields(Entries[Index + EntryLookAhead].Get());
		}
		if (Index + TextLookAhead < Num)
		{
			PrefetchEntryTexts(Entries[Index + TextLookAhead].Get());
		}
		if (Index + TagLookAhead < Num)
		{
			PrefetchTagTexts(Entries[Index + TagLookAhead].Get());
		}
		AddPrepared(Entries[Index].Get());
	}
	PreparedSinceBuild = 0;
	bBuilt = true;
}

void FZellvanePreparedEntries::AddPrepared(const FZellvaneEntry* Entry)
{
	Sources.Add(Entry);
	SourceChanges.Add(Entry != nullptr ? Entry->KeptIndexRecord.Changes.load(std::memory_order_acquire) : 0u);
	NameHashes.Add(Entry != nullptr ? GetTypeHash(Entry->DisplayName) : 0u);
	NameKeys.Add(Entry != nullptr ? FZellvaneNameSortKey::Of(*Entry->DisplayName, Entry->DisplayName.Len()) : FZellvaneNameSortKey());
	FolderHashes.Add(Entry != nullptr ? GetTypeHash(Entry->EntryFolder) : 0u);
	FEntryFacts& Fact = Facts.AddDefaulted_GetRef();
	if (Entry == nullptr)
	{
		return;
	}
	Fact.bValid = true;
	Fact.bFavorite = Entry->bFavorite;
	Fact.Category = Intern(Entry->Category);
	Fact.Version = Intern(Entry->EngineVersion);
	Fact.Source = Intern(Entry->SourceProjectName);
	Fact.Class = Intern(Entry->PrimaryClass);
	Fact.FirstTag = TagIds.Num();
	Fact.NumTags = Entry->Tags.Num();
	for (const FString& Tag : Entry->Tags)
	{
		TagIds.Add(Intern(Tag));
	}
	CountUses(Fact, 1);
	// The scorer's fields in its order; the tags read as one field, one after the other.
	Fact.TextStart = Folded.Num();
	Fact.FirstField = FieldEnds.Num();
	for (const FString* Field : {&Entry->DisplayName, &Entry->PrimaryPackage, &Entry->PrimaryClass, &Entry->Category, &Entry->Description,
			 &Entry->SourceProjectName, &Entry->EngineVersion})
	{
		AppendFolded(Folded, *Field);
		FieldEnds.Add(Folded.Num());
	}
	for (const FString& Tag : Entry->Tags)
	{
		AppendFolded(Folded, Tag);
	}
	FieldEnds.Add(Folded.Num());
}

void FZellvanePreparedEntries::AppendKept(int32 PreviousIndex, int32 Count)
{
	ForEachEntryColumn([PreviousIndex, Count](auto& Kept, auto&, auto& Spare) { Kept.Append(Spare.GetData() + PreviousIndex, Count); });
}

void FZellvanePreparedEntries::DropPrevious(int32 PreviousIndex)
{
	// PreviousIndex is a place in the old middle, copied to the spares.
	DroppedByUpdate.Add(UpdatedBegin + PreviousIndex);
	const FEntryFacts& Fact = SpareFacts[PreviousIndex];
	DroppedFacts.Add(Fact);
	DroppedSources.Add(SpareSources[PreviousIndex]);
	CountUses(Fact, -1);
}

void FZellvanePreparedEntries::CountUses(const FEntryFacts& Fact, int32 Delta)
{
	if (!Fact.bValid)
	{
		return;
	}
	if (VersionUses.Num() < Texts.Num())
	{
		VersionUses.SetNumZeroed(Texts.Num());
		SourceUses.SetNumZeroed(Texts.Num());
		ClassUses.SetNumZeroed(Texts.Num());
		TagUses.SetNumZeroed(Texts.Num());
		CategoryUses.SetNumZeroed(Texts.Num());
	}
	CategoryUses[Fact.Category] += Delta;
	VersionUses[Fact.Version] += Delta;
	SourceUses[Fact.Source] += Delta;
	ClassUses[Fact.Class] += Delta;
	const int32* Tags = GetTagIds(Fact);
	for (int32 Tag = 0; Tag < Fact.NumTags; ++Tag)
	{
		TagUses[Tags[Tag]] += Delta;
	}
}

bool FZellvanePreparedEntries::AddKeptCounts(EKeptField Field, TMap<FString, int32>& OutCounts) const
{
	const TArray<int32>& Uses = Field == EKeptField::Version ? VersionUses
		: Field == EKeptField::Source							 ? SourceUses
		: Field == EKeptField::Class							 ? ClassUses
																 : TagUses;
	// Straight into OutCounts when it starts empty (the usual call), else through a map of their own.
	TMap<FString, int32> Own;
	TMap<FString, int32>& Counts = OutCounts.IsEmpty() ? OutCounts : Own;
	// The tag lists trim each tag and keep the first spelling met of those that are one then: a text with white
	// space at an end is looked up trimmed among the others.
	TArray<int32> Padded;
	int32 NumUsed = 0;
	for (int32 Id = 0; Id < Uses.Num(); ++Id)
	{
		// A walk over the classes passes by entries without one.
		const FString& Text = Texts[Id];
		if (Uses[Id] > 0 && !(Field == EKeptField::Class && Text.IsEmpty()))
		{
			++NumUsed;
			Counts.Add(Text, Uses[Id]);
			if (Field == EKeptField::Tags && !Text.IsEmpty() && (FChar::IsWhitespace(Text[0]) || FChar::IsWhitespace(Text[Text.Len() - 1])))
			{
				Padded.Add(Id);
			}
		}
	}
	bool bOneSpelling = Counts.Num() == NumUsed;
	TSet<FString> Trimmed;
	for (int32 Each = 0; bOneSpelling && Each < Padded.Num(); ++Each)
	{
		const FString Text = Texts[Padded[Each]].TrimStartAndEnd();
		bool bAlready = false;
		Trimmed.Add(Text, &bAlready);
		bOneSpelling = !bAlready && !Counts.Contains(Text);
	}
	if (!bOneSpelling)
	{
		if (&Counts == &OutCounts)
		{
			OutCounts.Empty();
		}
		return false;
	}
	for (const TPair<FString, int32>& Count : Own)
	{
		OutCounts.FindOrAdd(Count.Key) += Count.Value;
	}
	return true;
}

namespace
{
	// Whole[At, At + NumOld) replaced by Middle, the rest moved up or down in one block.
	template <typename ElementType>
	void SplicePreparedMiddle(TArray<ElementType>& Whole, int32 At, int32 NumOld, const TArray<ElementType>& Middle)
	{
		static_assert(std::is_trivially_copyable_v<ElementType>, "the prepared arrays are moved as bytes");
		const int32 NumNew = Middle.Num();
		const int32 NumTail = Whole.Num() - At - NumOld;
		if (NumNew > NumOld)
		{
			Whole.AddZeroed(NumNew - NumOld);
		}
		if (NumNew != NumOld && NumTail > 0)
		{
			FMemory::Memmove(Whole.GetData() + At + NumNew, Whole.GetData() + At + NumOld, sizeof(ElementType) * NumTail);
		}
		if (NumNew < NumOld)
		{
			Whole.RemoveAt(Whole.Num() - (NumOld - NumNew), NumOld - NumNew, false);
		}
		if (NumNew > 0)
		{
			FMemory::Memcpy(Whole.GetData() + At, Middle.GetData(), sizeof(ElementType) * NumNew);
		}
	}

	template <typename ElementType>
	void CopyPreparedMiddle(TArray<ElementType>& To, const TArray<ElementType>& Whole, int32 At, int32 Num)
	{
		To.Reset(Num);
		To.Append(Whole.GetData() + At, Num);
	}
}

void FZellvanePreparedEntries::Update(const TArray<FZellvaneEntryPtr>& Entries, TArray<int32>* OutFromPrevious)
{
	// Past a quarter of the list made anew, the buffers hold more of what was replaced than is worth keeping.
	if (!bBuilt || PreparedSinceBuild > NumMadeAnewBeforeBuild(Sources.Num()))
	{
		Build(Entries);
		if (OutFromPrevious)
		{
			OutFromPrevious->Init(INDEX_NONE, Entries.Num());
		}
		return;
	}
	const uint64 PreviousGeneration = Generation;
	// The entries changed in place since the last preparation, from the journal: the others are not looked into.
	// When the journal no longer holds them all, each entry's own count tells.
	const uint64 Until = FZellvaneEntryChangeJournal::Now();
	TArray<const FZellvaneKeptIndexRecord*> ChangedRecords;
	const bool bJournal = FZellvaneEntryChangeJournal::CollectSince(JournalPosition, Until, ChangedRecords);
	// Sorted, for a binary search per entry: a handful of changes against a whole library.
	std::sort(ChangedRecords.GetData(), ChangedRecords.GetData() + ChangedRecords.Num());
	JournalPosition = Until;
	bUpdatedFromJournal = bJournal;
	const FZellvaneKeptIndexRecord* const* Changed = ChangedRecords.GetData();
	const int32 NumChanged = ChangedRecords.Num();
	const auto IsUnchanged = [&](const FZellvaneEntry* Entry, uint32 OldChanges)
	{
		if (Entry == nullptr)
		{
			return true;
		}
		if (bJournal)
		{
			// Only the record's address is taken: the entry itself is not read.
			const FZellvaneKeptIndexRecord* Record = &Entry->KeptIndexRecord;
			if (NumChanged <= 8)
			{
				for (int32 At = 0; At < NumChanged; ++At)
				{
					if (Changed[At] == Record)
					{
						return false;
					}
				}
				return true;
			}
			return !std::binary_search(Changed, Changed + NumChanged, Record);
		}
		return Entry->KeptIndexRecord.Changes.load(std::memory_order_acquire) == OldChanges;
	};
	const int32 Num = Entries.Num();
	const int32 NumOld = Sources.Num();
	DroppedByUpdate.Reset();
	DroppedFacts.Reset();
	DroppedSources.Reset();
	// A change inserts, removes, moves or changes a few entries: the lists agree, unchanged, at both ends, which
	// stay where they are. Only the middle between is walked and made again.
	int32 Begin = 0;
	while (Begin < Num && Begin < NumOld && Entries[Begin].Get() == Sources[Begin] && IsUnchanged(Sources[Begin], SourceChanges[Begin]))
	{
		++Begin;
	}
	int32 NumAfter = 0;
	while (NumAfter < Num - Begin && NumAfter < NumOld - Begin)
	{
		const int32 OldAt = NumOld - 1 - NumAfter;
		if (Entries[Num - 1 - NumAfter].Get() != Sources[OldAt] || !IsUnchanged(Sources[OldAt], SourceChanges[OldAt]))
		{
			break;
		}
		++NumAfter;
	}
	UpdatedBegin = Begin;
	UpdatedNumAfter = NumAfter;
	const int32 NumOldMiddle = NumOld - Begin - NumAfter;
	const int32 End = Num - NumAfter;
	// The old middle goes to the spares; the whole arrays are held in the middle ones while the new middle is
	// made in their place, and it is then put into them.
	ForEachEntryColumn([Begin, NumOldMiddle](auto& Kept, auto& Middle, auto& Spare) {
		CopyPreparedMiddle(Spare, Kept, Begin, NumOldMiddle);
		Swap(Kept, Middle);
		Kept.Reset();
	});
	if (OutFromPrevious)
	{
		OutFromPrevious->Reset(Num);
		for (int32 Index = 0; Index < Begin; ++Index)
		{
			OutFromPrevious->Add(Index);
		}
	}
	const TArray<const FZellvaneEntry*>& OldSources = SpareSources;
	// The middles are walked side by side: a change inserts, removes or moves a few entries, so the two meet again
	// within a few places. An entry not found near its old place is made anew, as is one changed since.
	int32 Old = 0;
	int32 Index = Begin;
	while (Index < End)
	{
		// The stretch where the lists agree and nothing changed is copied over whole.
		int32 Run = 0;
		while (Index + Run < End && Old + Run < NumOldMiddle)
		{
			const FZellvaneEntry* Listed = Entries[Index + Run].Get();
			if (Listed != OldSources[Old + Run])
			{
				break;
			}
			if (!bJournal && Index + Run + EntryLookAhead < End && Entries[Index + Run + EntryLookAhead].IsValid())
			{
				FPlatformMisc::Prefetch(&Entries[Index + Run + EntryLookAhead]->KeptIndexRecord);
			}
			if (!IsUnchanged(Listed, SpareSourceChanges[Old + Run]))
			{
				break;
			}
			++Run;
		}
		if (Run > 0)
		{
			AppendKept(Old, Run);
			if (OutFromPrevious)
			{
				for (int32 Kept = 0; Kept < Run; ++Kept)
				{
					OutFromPrevious->Add(Begin + Old + Kept);
				}
			}
			Index += Run;
			Old += Run;
			continue;
		}
		const FZellvaneEntry* Entry = Entries[Index].Get();
		int32 Match = INDEX_NONE;
		for (int32 Ahead = Old; Ahead < NumOldMiddle && Ahead <= Old + ResyncLookAhead; ++Ahead)
		{
			if (OldSources[Ahead] == Entry)
			{
				Match = Ahead;
				break;
			}
		}
		if (Match > Old && IsListedSoon(Entries, Index + 1, OldSources[Old]))
		{
			// The entry at the cursor comes a little later: this one was moved here from further on (an edit puts
			// an entry first), and the entries between stay where they were.
			Match = INDEX_NONE;
		}
		const bool bKept = Match != INDEX_NONE && IsUnchanged(Entry, SpareSourceChanges[Match]);
		if (OutFromPrevious)
		{
			OutFromPrevious->Add(bKept ? Begin + Match : INDEX_NONE);
		}
		if (Match != INDEX_NONE)
		{
			// The old entries passed over are in the new list nowhere near here: made anew wherever they are.
			for (int32 Skipped = Old; Skipped < Match; ++Skipped)
			{
				DropPrevious(Skipped);
			}
			Old = Match + 1;
		}
		++Index;
		if (!bKept)
		{
			if (Match != INDEX_NONE)
			{
				DropPrevious(Match);
			}
			AddPrepared(Entry);
			++PreparedSinceBuild;
			continue;
		}
		AppendKept(Match, 1);
	}
	for (int32 Skipped = Old; Skipped < NumOldMiddle; ++Skipped)
	{
		DropPrevious(Skipped);
	}
	if (OutFromPrevious)
	{
		for (int32 After = End; After < Num; ++After)
		{
			OutFromPrevious->Add(After - Num + NumOld);
		}
	}
	ForEachEntryColumn([Begin, NumOldMiddle](auto& Kept, auto& Middle, auto&) {
		SplicePreparedMiddle(Middle, Begin, NumOldMiddle, Kept);
		Swap(Kept, Middle);
	});
	// The kept answers name places in the old list.
	Answers.Reset();
	++Generation;
	UpdatedFrom = PreviousGeneration;
}

bool FZellvanePreparedEntries::IsBuiltFor(const TArray<FZellvaneEntryPtr>& Entries) const
{
	if (!bBuilt || Entries.Num() != Sources.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		if (Entries[Index].Get() != Sources[Index])
		{
			return false;
		}
	}
	return true;
}

bool FZellvanePreparedEntries::CanMatchTokens(const TArray<FString>& Tokens)
{
	for (const FString& Token : Tokens)
	{
		if (Token.IsEmpty())
		{
			return false;
		}
		for (const TCHAR C : Token)
		{
			if (FChar::IsUpper(C))
			{
				return false;
			}
		}
	}
	return true;
}

// Greedy: each character of the token taken at its first place after the one before.
bool FZellvanePreparedEntries::FieldHolds(int32 Begin, int32 End, const TCHAR* Token, int32 TokenLen) const
{
	if (End - Begin < TokenLen)
	{
		return false;
	}
	const TCHAR* Chars = Folded.GetData();
	int32 Next = 0;
	TCHAR Wanted = Token[0];
	for (int32 At = Begin; At < End; ++At)
	{
		if (Chars[At] == Wanted)
		{
			if (++Next == TokenLen)
			{
				return true;
			}
			Wanted = Token[Next];
		}
	}
	return false;
}

bool FZellvanePreparedEntries::HoldsAllTokens(int32 Index, const TArray<FString>& Tokens) const
{
	const FEntryFacts& Fact = Facts[Index];
	if (!Fact.bValid)
	{
		return false;
	}
	for (const FString& Token : Tokens)
	{
		bool bHeld = false;
		int32 Begin = Fact.TextStart;
		for (int32 Field = 0; Field < NumSearchFields && !bHeld; ++Field)
		{
			const int32 End = FieldEnds[Fact.FirstField + Field];
			bHeld = FieldHolds(Begin, End, *Token, Token.Len());
			Begin = End;
		}
		if (!bHeld)
		{
			return false;
		}
	}
	return true;
}

const TArray<int32>& FZellvanePreparedEntries::EntriesHoldingTokens(const TArray<FString>& Tokens)
{
	for (int32 Index = 0; Index < Answers.Num(); ++Index)
	{
		if (SameTokens(Answers[Index].Tokens, Tokens))
		{
			// The most recent answer last, so that the oldest is the one to go.
			if (Index != Answers.Num() - 1)
			{
				FTokenAnswer Kept = MoveTemp(Answers[Index]);
				Answers.RemoveAt(Index);
				Answers.Add(MoveTemp(Kept));
			}
			bLastNarrowed = true;
			return Answers.Last().Entries;
		}
	}
	const FTokenAnswer* Base = nullptr;
	for (const FTokenAnswer& Answer : Answers)
	{
		if (NewTokensNarrowOld(Tokens, Answer.Tokens) && (Base == nullptr || Answer.Entries.Num() < Base->Entries.Num()))
		{
			Base = &Answer;
		}
	}
	FTokenAnswer Made;
	Made.Tokens = Tokens;
	bLastNarrowed = Base != nullptr;
	if (Base != nullptr)
	{
		for (const int32 Index : Base->Entries)
		{
			if (HoldsAllTokens(Index, Tokens))
			{
				Made.Entries.Add(Index);
			}
		}
	}
	else
	{
		for (int32 Index = 0; Index < Facts.Num(); ++Index)
		{
			if (HoldsAllTokens(Index, Tokens))
			{
				Made.Entries.Add(Index);
			}
		}
	}
	if (Answers.Num() >= MaxTokenAnswers)
	{
		Answers.RemoveAt(0);
	}
	Answers.Add(MoveTemp(Made));
	return Answers.Last().Entries;
}
