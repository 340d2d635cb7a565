#include "ZellvaneUtils.h"

#include "ZellvaneTypes.h"

#include <cstring>

// The query language of the panel's search box, its facet counts and "Oxtarra.TestSearch". Filters read the
// automatic tags, so a filter can only find what those tags describe. Runs over every entry on every
// keystroke: the per-entry functions avoid allocating where they can.
namespace
{
	enum class EFilterRule : uint8
	{
		TagOrPrimaryClass,
		TagOrSourceProject,
		TagPrefix,
		Category,
		AnyTag,
		InProject,
		Favorite,
		DisplayName,
	};

	struct FFilterKey
	{
		EFilterRule Rule;
		// The tag prefix (without the colon) the value is looked for in; empty for rules that read fields.
		const TCHAR* TagPrefix;
	};

	// Keys are compared without regard to case by the map's string hash.
	const TMap<FString, FFilterKey>& FilterKeys()
	{
		static const TMap<FString, FFilterKey> Keys = []
		{
			TMap<FString, FFilterKey> Made;
			Made.Add(TEXT("类型"), {EFilterRule::TagOrPrimaryClass, TEXT("类型")});
			Made.Add(TEXT("源"), {EFilterRule::TagOrSourceProject, TEXT("源")});
			Made.Add(TEXT("分类"), {EFilterRule::Category, TEXT("")});
			Made.Add(TEXT("标签"), {EFilterRule::AnyTag, TEXT("")});
			Made.Add(TEXT("已导入"), {EFilterRule::InProject, TEXT("")});
			Made.Add(TEXT("收藏"), {EFilterRule::Favorite, TEXT("")});
			Made.Add(TEXT("名称"), {EFilterRule::DisplayName, TEXT("")});
			// "大小" is a second name of the size class: its values are looked for in the "体积:" tags.
			Made.Add(TEXT("大小"), {EFilterRule::TagPrefix, TEXT("体积")});
			for (const TCHAR* Prefix : {TEXT("路径"), TEXT("体积"), TEXT("版本"), TEXT("面数"), TEXT("材质数"), TEXT("碰撞"), TEXT("碰撞体"),
					 TEXT("尺寸"), TEXT("UV"), TEXT("Nanite"), TEXT("LOD"), TEXT("贴图尺寸"), TEXT("贴图格式"), TEXT("含透明通道")})
			{
				Made.Add(Prefix, {EFilterRule::TagPrefix, Prefix});
			}
			return Made;
		}();
		return Keys;
	}

	bool ReadSearchBool(const FString& Value)
	{
		return Value.IsEmpty() || Value.Equals(TEXT("是"), ESearchCase::IgnoreCase) || Value.Equals(TEXT("1"), ESearchCase::IgnoreCase)
			|| Value.Equals(TEXT("true"), ESearchCase::IgnoreCase);
	}

	// Some tag starts with Prefix followed by ":" and the whole tag text contains Value.
	bool PrefixedTagContains(const FZellvaneEntry& Entry, const TCHAR* Prefix, const FString& Value)
	{
		const int32 PrefixLength = FCString::Strlen(Prefix);
		for (const FString& Tag : Entry.Tags)
		{
			if (Tag.Len() > PrefixLength && Tag[PrefixLength] == TCHAR(':') && Tag.StartsWith(Prefix, ESearchCase::IgnoreCase)
				&& Tag.Contains(Value, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	bool AnyTagContains(const FZellvaneEntry& Entry, const FString& Value)
	{
		for (const FString& Tag : Entry.Tags)
		{
			if (Tag.Contains(Value, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	bool ValueMatches(const FZellvaneEntry& Entry, const FFilterKey& Key, const FString& Value, bool bEntryInProject)
	{
		switch (Key.Rule)
		{
		case EFilterRule::TagOrPrimaryClass:
			return PrefixedTagContains(Entry, Key.TagPrefix, Value) || Entry.PrimaryClass.Contains(Value, ESearchCase::IgnoreCase);
		case EFilterRule::TagOrSourceProject:
			return PrefixedTagContains(Entry, Key.TagPrefix, Value) || Entry.SourceProjectName.Contains(Value, ESearchCase::IgnoreCase);
		case EFilterRule::TagPrefix:
			return PrefixedTagContains(Entry, Key.TagPrefix, Value);
		case EFilterRule::Category:
			return Entry.Category.Contains(Value, ESearchCase::IgnoreCase);
		case EFilterRule::AnyTag:
			return AnyTagContains(Entry, Value);
		case EFilterRule::InProject:
			return bEntryInProject == ReadSearchBool(Value);
		case EFilterRule::Favorite:
			return Entry.bFavorite == ReadSearchBool(Value);
		case EFilterRule::DisplayName:
			return Entry.DisplayName.Contains(Value, ESearchCase::IgnoreCase);
		}
		return false;
	}

	// Values of one key are alternatives: the key passes when any of its values (from Filters[First] on) matches.
	bool KeyPasses(const FZellvaneEntry& Entry, const TArray<ZellvanePaths::FZellvaneSearchFilter>& Filters, int32 First, bool bEntryInProject)
	{
		const FFilterKey* Key = FilterKeys().Find(Filters[First].Key);
		if (!Key)
		{
			// Only the caller's own records can carry an unknown key; such a key matches nothing.
			return false;
		}
		for (int32 Index = First; Index < Filters.Num(); ++Index)
		{
			if (Filters[Index].Key.Equals(Filters[First].Key, ESearchCase::IgnoreCase) && ValueMatches(Entry, *Key, Filters[Index].Value, bEntryInProject))
			{
				return true;
			}
		}
		return false;
	}

	bool KeySeenBefore(const TArray<ZellvanePaths::FZellvaneSearchFilter>& Filters, int32 Index)
	{
		for (int32 Earlier = 0; Earlier < Index; ++Earlier)
		{
			if (Filters[Earlier].Key.Equals(Filters[Index].Key, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}

	// A field of an entry's search text: a range of characters, not a string of its own.
	struct FFieldView
	{
		const TCHAR* Chars;
		int32 Len;
	};

	FFieldView ViewOf(const FString& Text) { return {*Text, Text.Len()}; }

	// Every character of Token occurs in Field in the same order, gaps allowed; letter case must match.
	bool IsOrderedSubsequence(FFieldView Field, FFieldView Token)
	{
		int32 Position = 0;
		for (int32 Index = 0; Index < Token.Len; ++Index)
		{
			while (Position < Field.Len && Field.Chars[Position] != Token.Chars[Index])
			{
				++Position;
			}
			if (Position == Field.Len)
			{
				return false;
			}
			++Position;
		}
		return true;
	}

	// Case-sensitive containment of a non-empty token: the search box scores every field of every entry, so
	// this skips positions by the first character instead of comparing a range at each one.
	bool ContainsExact(FFieldView Field, FFieldView Token)
	{
		for (int32 Start = 0; Start + Token.Len <= Field.Len; ++Start)
		{
			if (Field.Chars[Start] != Token.Chars[0])
			{
				continue;
			}
			int32 Matched = 1;
			while (Matched < Token.Len && Field.Chars[Start + Matched] == Token.Chars[Matched])
			{
				++Matched;
			}
			if (Matched == Token.Len)
			{
				return true;
			}
		}
		return false;
	}

	bool RangeEqualsIgnoringCase(const TCHAR* A, const TCHAR* B, int32 Len)
	{
		for (int32 Index = 0; Index < Len; ++Index)
		{
			if (A[Index] != B[Index] && FChar::ToLower(A[Index]) != FChar::ToLower(B[Index]))
			{
				return false;
			}
		}
		return true;
	}

	// The score table, on a field and a token given as ranges.
	int32 ScoreTokenInView(FFieldView Field, FFieldView Token)
	{
		if (Token.Len == 0 || Field.Len == 0)
		{
			return 0;
		}
		if (Token.Len <= Field.Len && RangeEqualsIgnoringCase(Field.Chars, Token.Chars, Token.Len))
		{
			return Field.Len == Token.Len ? 100 : 80;
		}
		if (ContainsExact(Field, Token))
		{
			return 50;
		}
		return IsOrderedSubsequence(Field, Token) ? 20 : 0;
	}


	// An entry's score reads its fields where they are, folding letter case while it compares: a copy of the
	// fields, lower-cased or kept from an earlier search, would cost an allocation per keystroke or a check per
	// entry that the copy still matches the fields, which code anywhere may change.
	constexpr int32 NumScoredFields = 8;

	// One scored field: a single string, or the tags, read as if joined by single spaces without being joined.
	struct FScoredField
	{
		const FString* Pieces;
		int32 NumPieces;
	};

	// The fields in scoring order. JoinedTags, when given, stands for the tags (a token holding a space can match
	// across two of them).
	void GetScoredFields(const FZellvaneEntry& Entry, const FString* JoinedTags, FScoredField (&OutFields)[NumScoredFields])
	{
		const FString* const Singles[] = {&Entry.DisplayName, &Entry.PrimaryPackage, &Entry.PrimaryClass, &Entry.Category, &Entry.Description,
			&Entry.SourceProjectName, &Entry.EngineVersion};
		for (int32 Field = 0; Field < NumScoredFields - 1; ++Field)
		{
			OutFields[Field] = {Singles[Field], 1};
		}
		OutFields[NumScoredFields - 1] = JoinedTags ? FScoredField{JoinedTags, 1} : FScoredField{Entry.Tags.GetData(), Entry.Tags.Num()};
	}

	// Where a character was found in a field of several pieces; Piece -1 when nowhere.
	struct FPlaceInField
	{
		int32 Piece = -1;
		int32 At = -1;
	};

	constexpr uint64 Lanes = 0x0001000100010001ull;
	constexpr uint64 LaneTops = Lanes * 0x8000;

	// The top bit of the first of the four characters of Word that is zero, maybe with bits of later ones (a
	// zero's borrow can mark the lane above it), and nothing when none is zero.
	uint64 ZeroLanes(uint64 Word) { return (Word - Lanes) & ~Word & LaneTops; }

	// The lowest lane holds the first of the four characters (the engine's platforms are little-endian).
	int32 FirstLaneOf(uint64 Met) { return (int32)(FMath::CountTrailingZeros64(Met) / 16); }

	uint64 ReadFourChars(const TCHAR* Chars)
	{
		uint64 Word;
		std::memcpy(&Word, Chars, sizeof(Word));
		return Word;
	}

	// A character of a token without capitals, to look for in lower-cased text, as four lanes to compare with:
	// setting the case bit of a small letter and comparing with the pattern leaves a zero exactly where it is met in
	// either case (lower case is ASCII-only).
	struct FFoldedChar
	{
		TCHAR Char;
		uint64 CaseBit;
		uint64 Pattern;
	};

	FFoldedChar FoldedChar(TCHAR Wanted) { return {Wanted, FChar::IsLower(Wanted) ? Lanes * 0x20 : 0, Lanes * (uint64)Wanted}; }

	// Lanes before the Skip-th (0 to 3) are passed over: all their bits are set, so they are not zero and borrow
	// nothing.
	uint64 MetLanes(const TCHAR* Chars, const FFoldedChar& Wanted, int32 Skip = 0)
	{
		return ZeroLanes(((ReadFourChars(Chars) | Wanted.CaseBit) ^ Wanted.Pattern) | ~(~0ull << (16 * Skip)));
	}

	// The first position at or after From whose character, lower-cased, is Wanted; -1 when there is none. Looks at
	// eight characters at a time; the last window ends at the field's end and overlaps characters already looked
	// at, so that the few characters left cost no loop of their own.
	FORCEINLINE int32 FindFolded(FFieldView Field, int32 From, const FFoldedChar& Wanted)
	{
		const int32 LastStart = Field.Len - 8;
		if (From <= LastStart)
		{
			int32 Start = From;
			for (; Start < LastStart; Start += 8)
			{
				const uint64 Low = MetLanes(Field.Chars + Start, Wanted);
				const uint64 High = MetLanes(Field.Chars + Start + 4, Wanted);
				if ((Low | High) != 0)
				{
					return Start + (Low != 0 ? FirstLaneOf(Low) : 4 + FirstLaneOf(High));
				}
			}
			const uint64 Low = MetLanes(Field.Chars + LastStart, Wanted);
			const uint64 High = MetLanes(Field.Chars + LastStart + 4, Wanted);
			return Low != 0 ? LastStart + FirstLaneOf(Low) : High != 0 ? LastStart + 4 + FirstLaneOf(High) : -1;
		}
		if (Field.Len >= 4)
		{
			// Characters before From may be met in the window that ends at the field's end; they do not count.
			for (int32 At = From; At < Field.Len; At += 4)
			{
				const int32 Start = FMath::Min(At, Field.Len - 4);
				const uint64 Met = MetLanes(Field.Chars + Start, Wanted, At - Start);
				if (Met != 0)
				{
					return Start + FirstLaneOf(Met);
				}
			}
			return -1;
		}
		for (int32 At = From; At < Field.Len; ++At)
		{
			if (FChar::ToLower(Field.Chars[At]) == Wanted.Char)
			{
				return At;
			}
		}
		return -1;
	}

	// The rest of the token follows At, whose character matches its first, in the lower-cased field.
	bool OccursAt(FFieldView Field, FFieldView Token, int32 At)
	{
		if (At + Token.Len > Field.Len)
		{
			return false;
		}
		int32 Matched = 1;
		while (Matched < Token.Len && FChar::ToLower(Field.Chars[At + Matched]) == Token.Chars[Matched])
		{
			++Matched;
		}
		return Matched == Token.Len;
	}

	// Rows 100 and 80 of the score table: the lower-cased field equals or starts with the token, ignoring case.
	// With several tags, a token without spaces can only start the first one.
	int32 ScoreAtStart(const FScoredField& Field, FFieldView Token)
	{
		if (Field.NumPieces == 0)
		{
			return 0;
		}
		const FFieldView Head = ViewOf(Field.Pieces[0]);
		if (Token.Len > Head.Len || !RangeEqualsIgnoringCase(Head.Chars, Token.Chars, Token.Len))
		{
			return 0;
		}
		return Field.NumPieces == 1 && Head.Len == Token.Len ? 100 : 80;
	}

	// Row 20 and every row above it for a token without capitals: its characters occur in order in the lower-cased
	// field, gaps allowed. Notes where the first of them was met, the first place the token can occur.
	bool FollowsInOrder(const FScoredField& Field, FFieldView Token, const FFoldedChar& TokenStart, FPlaceInField& OutFirst)
	{
		int32 Next = 0;
		int32 From = 0;
		FFoldedChar Wanted = TokenStart;
		for (int32 Piece = 0; Piece < Field.NumPieces;)
		{
			const int32 At = FindFolded(ViewOf(Field.Pieces[Piece]), From, Wanted);
			if (At < 0)
			{
				++Piece;
				From = 0;
				continue;
			}
			OutFirst = Next == 0 ? FPlaceInField{Piece, At} : OutFirst;
			if (++Next == Token.Len)
			{
				return true;
			}
			Wanted = FoldedChar(Token.Chars[Next]);
			From = At + 1;
		}
		return false;
	}

	// Row 50: the token occurs in the lower-cased field, at or after the first place of its first character.
	bool OccursInField(const FScoredField& Field, FFieldView Token, const FFoldedChar& TokenStart, FPlaceInField First)
	{
		for (int32 Piece = First.Piece; Piece < Field.NumPieces; ++Piece)
		{
			const FFieldView View = ViewOf(Field.Pieces[Piece]);
			for (int32 At = Piece == First.Piece ? First.At : FindFolded(View, 0, TokenStart); At >= 0; At = FindFolded(View, At + 1, TokenStart))
			{
				if (OccursAt(View, Token, At))
				{
					return true;
				}
			}
		}
		return false;
	}

	bool HoldsCapital(FFieldView Token)
	{
		for (int32 Index = 0; Index < Token.Len; ++Index)
		{
			if (FChar::IsUpper(Token.Chars[Index]))
			{
				return true;
			}
		}
		return false;
	}

	// A lower-cased field holds no capital, so a token with one can only equal or start a field.
	int32 BestScoreAtStart(const FScoredField (&Fields)[NumScoredFields], FFieldView Token)
	{
		int32 Best = 0;
		for (const FScoredField& Field : Fields)
		{
			Best = FMath::Max(Best, ScoreAtStart(Field, Token));
		}
		return Best;
	}

	// The best score of a non-empty token over the fields, taken in order. A token without capitals scores in a
	// field exactly when its characters occur there in order, so one pass for that comes first and the higher rows
	// are tried only where it holds. Once a field holds the token only a field that starts with it can score more.
	int32 BestScore(const FScoredField (&Fields)[NumScoredFields], FFieldView Token)
	{
		if (HoldsCapital(Token))
		{
			return BestScoreAtStart(Fields, Token);
		}
		const FFoldedChar TokenStart = FoldedChar(Token.Chars[0]);
		int32 Best = 0;
		for (int32 Field = 0; Field < NumScoredFields && Best < 100; ++Field)
		{
			FPlaceInField First;
			if (Best >= 50)
			{
				Best = FMath::Max(Best, ScoreAtStart(Fields[Field], Token));
			}
			else if (FollowsInOrder(Fields[Field], Token, TokenStart, First))
			{
				const int32 AtStart = ScoreAtStart(Fields[Field], Token);
				Best = FMath::Max(Best, AtStart > 0 ? AtStart : OccursInField(Fields[Field], Token, TokenStart, First) ? 50 : 20);
			}
		}
		return Best;
	}

	bool AnyHoldsSpace(const TArray<FString>& Tokens)
	{
		for (const FString& Token : Tokens)
		{
			for (const TCHAR C : Token)
			{
				if (C == TCHAR(' '))
				{
					return true;
				}
			}
		}
		return false;
	}
}

namespace ZellvanePaths
{
	void TokenizeSearchQuery(const FString& Query, TArray<FString>& OutTokens)
	{
		OutTokens.Reset();
		FString Spaced = Query;
		for (const TCHAR Separator : {TCHAR('_'), TCHAR('-'), TCHAR('/'), TCHAR('\\'), TCHAR('.')})
		{
			Spaced.ReplaceCharInline(Separator, TCHAR(' '), ESearchCase::CaseSensitive);
		}
		Spaced.ParseIntoArrayWS(OutTokens);
		for (FString& Token : OutTokens)
		{
			Token.ToLowerInline();
		}
	}

	int32 ParseSearchFilters(const FString& Query, TArray<FZellvaneSearchFilter>& OutFilters, TArray<FString>& OutFreeTokens)
	{
		OutFilters.Reset();
		OutFreeTokens.Reset();
		TArray<FString> Tokens;
		TokenizeSearchQuery(Query, Tokens);
		for (const FString& Token : Tokens)
		{
			FString Key;
			FString Value;
			if (Token.Split(TEXT(":"), &Key, &Value, ESearchCase::CaseSensitive))
			{
				Key.TrimStartAndEndInline();
				if (FilterKeys().Contains(Key))
				{
					OutFilters.Add({Key, Value.TrimStartAndEnd()});
					continue;
				}
			}
			OutFreeTokens.Add(Token);
		}
		return OutFilters.Num();
	}

	bool EntryMatchesSearchFilters(const FZellvaneEntry& Entry, const TArray<FZellvaneSearchFilter>& Filters, bool bEntryInProject)
	{
		for (int32 Index = 0; Index < Filters.Num(); ++Index)
		{
			if (!KeySeenBefore(Filters, Index) && !KeyPasses(Entry, Filters, Index, bEntryInProject))
			{
				return false;
			}
		}
		return true;
	}

	int32 ScoreSearchTokenInField(const FString& Field, const FString& Token)
	{
		return ScoreTokenInView(ViewOf(Field), ViewOf(Token));
	}

	int32 ScoreEntryForSearch(const FZellvaneEntry& Entry, const TArray<FString>& Tokens)
	{
		if (Tokens.Num() == 0)
		{
			return 0;
		}
		// Tokens come without spaces from the query; only a caller's own token can span two tags.
		const bool bJoinTags = AnyHoldsSpace(Tokens);
		const FString JoinedTags = bJoinTags ? FString::Join(Entry.Tags, TEXT(" ")) : FString();
		FScoredField Fields[NumScoredFields];
		GetScoredFields(Entry, bJoinTags ? &JoinedTags : nullptr, Fields);
		int32 Total = 0;
		for (const FString& Token : Tokens)
		{
			const int32 Best = Token.IsEmpty() ? 0 : BestScore(Fields, ViewOf(Token));
			if (Best == 0)
			{
				return 0;
			}
			Total += Best;
		}
		return Total;
	}
}
