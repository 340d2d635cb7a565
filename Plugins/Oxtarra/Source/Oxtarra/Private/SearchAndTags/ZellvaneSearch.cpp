#include "ZellvaneUtils.h"

#include "ZellvaneTypes.h"

#include <cstring>
#include <string_view>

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

	constexpr int32 NumScoredFields = FZellvaneEntrySearchText::NumFields;

	// Calls Visit with each scored field of the entry in order; the tags make one text, joined by spaces.
	template <typename VisitorType>
	void ForEachScoredSource(const FZellvaneEntry& Entry, VisitorType&& Visit)
	{
		for (const FString* Field : {&Entry.DisplayName, &Entry.PrimaryPackage, &Entry.PrimaryClass, &Entry.Category, &Entry.Description,
				 &Entry.SourceProjectName, &Entry.EngineVersion})
		{
			Visit(*Field, true);
		}
		for (int32 Index = 0; Index < Entry.Tags.Num(); ++Index)
		{
			Visit(Entry.Tags[Index], Index == Entry.Tags.Num() - 1);
		}
		if (Entry.Tags.IsEmpty())
		{
			Visit(FString(), true);
		}
	}

	// True when the search text was made from the entry's fields as they are now: one pass of plain comparisons,
	// much cheaper than lower-casing them again.
	bool IsSearchTextCurrent(const FZellvaneEntry& Entry, const FZellvaneEntrySearchText& Text)
	{
		const TCHAR* Source = *Text.Source;
		int32 Position = 0;
		int32 Field = 0;
		bool bSame = true;
		ForEachScoredSource(Entry, [&](const FString& Part, bool bEndsField)
		{
			const int32 End = Field < NumScoredFields ? Text.Ends[Field] : -1;
			bSame = bSame && Position + Part.Len() <= End && std::memcmp(Source + Position, *Part, sizeof(TCHAR) * (size_t)Part.Len()) == 0;
			Position += Part.Len();
			if (!bEndsField)
			{
				bSame = bSame && Position < End && Source[Position] == TCHAR(' ');
				++Position;
			}
			else
			{
				bSame = bSame && Position == End;
				++Field;
			}
		});
		return bSame && Field == NumScoredFields;
	}

	TSharedPtr<const FZellvaneEntrySearchText, ESPMode::ThreadSafe> MakeSearchText(const FZellvaneEntry& Entry)
	{
		const TSharedPtr<FZellvaneEntrySearchText, ESPMode::ThreadSafe> Text = MakeShared<FZellvaneEntrySearchText, ESPMode::ThreadSafe>();
		int32 Field = 0;
		ForEachScoredSource(Entry, [&](const FString& Part, bool bEndsField)
		{
			Text->Source.Append(Part);
			if (!bEndsField)
			{
				Text->Source.AppendChar(TCHAR(' '));
			}
			else
			{
				Text->Ends[Field++] = Text->Source.Len();
			}
		});
		Text->Lower = Text->Source.ToLower();
		return Text;
	}

	bool HasAsciiUpperCase(const FString& Text)
	{
		for (const TCHAR C : Text)
		{
			if (C >= 'A' && C <= 'Z')
			{
				return true;
			}
		}
		return false;
	}

	FFieldView FieldOf(const FZellvaneEntrySearchText& Text, int32 Field)
	{
		const int32 Start = Field == 0 ? 0 : Text.Ends[Field - 1];
		return {*Text.Lower + Start, Text.Ends[Field] - Start};
	}

	// The best score of a token over the eight fields, field by field.
	int32 BestScoreFieldByField(const FZellvaneEntrySearchText& Text, const FString& Token)
	{
		int32 Best = 0;
		for (int32 Field = 0; Field < NumScoredFields && Best < 100; ++Field)
		{
			Best = FMath::Max(Best, ScoreTokenInView(FieldOf(Text, Field), ViewOf(Token)));
		}
		return Best;
	}

	// The same best score from one search of the whole text: an occurrence inside a field scores 100, 80 or 50 by
	// where it lies in it; only when there is none are the fields tried for the characters in order (20). A token
	// with capitals keeps the field-by-field rule, whose first two rows ignore case.
	int32 BestScore(const FZellvaneEntrySearchText& Text, const FString& Token)
	{
		if (Token.IsEmpty() || HasAsciiUpperCase(Token))
		{
			return Token.IsEmpty() ? 0 : BestScoreFieldByField(Text, Token);
		}
		const std::u16string_view Whole(*Text.Lower, (size_t)Text.Lower.Len());
		const std::u16string_view Needle(*Token, (size_t)Token.Len());
		int32 Best = 0;
		int32 Field = 0;
		for (size_t At = Whole.find(Needle); At != std::u16string_view::npos && Best < 100; At = Whole.find(Needle, At + 1))
		{
			while ((int32)At >= Text.Ends[Field])
			{
				++Field;
			}
			const int32 Start = Field == 0 ? 0 : Text.Ends[Field - 1];
			const int32 End = (int32)At + Token.Len();
			if (End <= Text.Ends[Field])
			{
				Best = FMath::Max(Best, (int32)At == Start ? (End == Text.Ends[Field] ? 100 : 80) : 50);
			}
		}
		if (Best > 0 || !IsOrderedSubsequence({*Text.Lower, Text.Lower.Len()}, ViewOf(Token)))
		{
			return Best;
		}
		for (Field = 0; Field < NumScoredFields; ++Field)
		{
			if (IsOrderedSubsequence(FieldOf(Text, Field), ViewOf(Token)))
			{
				return 20;
			}
		}
		return 0;
	}

	// The entry's lower-case search text, made again only when the entry changed since it was last made.
	const FZellvaneEntrySearchText& SearchTextOf(const FZellvaneEntry& Entry)
	{
		if (!Entry.SearchText.IsValid() || !IsSearchTextCurrent(Entry, *Entry.SearchText))
		{
			Entry.SearchText = MakeSearchText(Entry);
		}
		return *Entry.SearchText;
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
		const FZellvaneEntrySearchText& Text = SearchTextOf(Entry);
		int32 Total = 0;
		for (const FString& Token : Tokens)
		{
			const int32 Best = BestScore(Text, Token);
			if (Best == 0)
			{
				return 0;
			}
			Total += Best;
		}
		return Total;
	}
}
