#include "ZellvanePreparedEntries.h"

#include "HAL/PlatformMisc.h"

#include <cstring>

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

void FZellvanePreparedEntries::Reset()
{
	Sources.Reset();
	Facts.Reset();
	TagIds.Reset();
	NameHashes.Reset();
	NameKeys.Reset();
	FieldEnds.Reset();
	Folded.Reset();
	Texts.Reset();
	TextHashes.Reset();
	Slots.Reset();
	Answers.Reset();
	bBuilt = false;
	bLastNarrowed = false;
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
	const int32 Num = Entries.Num();
	Sources.Reserve(Num);
	Facts.Reserve(Num);
	FieldEnds.Reserve(Num * NumSearchFields);
	NameHashes.Reserve(Num);
	NameKeys.Reserve(Num);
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
	TagIds.Reserve((int32)FMath::Min<int64>(NumTags, MAX_int32));
	Folded.Reserve((int32)FMath::Min<int64>(NumChars, MAX_int32));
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
		const FZellvaneEntry* Entry = Entries[Index].Get();
		Sources.Add(Entry);
		NameHashes.Add(Entry != nullptr ? GetTypeHash(Entry->DisplayName) : 0u);
		NameKeys.Add(Entry != nullptr ? FZellvaneNameSortKey::Of(*Entry->DisplayName, Entry->DisplayName.Len()) : FZellvaneNameSortKey());
		FEntryFacts& Fact = Facts.AddDefaulted_GetRef();
		if (Entry == nullptr)
		{
			continue;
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
	bBuilt = true;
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
