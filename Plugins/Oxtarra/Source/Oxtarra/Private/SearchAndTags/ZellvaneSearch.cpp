#include "ZellvaneUtils.h"

#include "ZellvaneTypes.h"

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

	// Every character of Token occurs in Field in the same order, gaps allowed; letter case must match.
	bool IsOrderedSubsequence(const FString& Field, const FString& Token)
	{
		const TCHAR* FieldChars = *Field;
		const int32 FieldLength = Field.Len();
		int32 Position = 0;
		for (const TCHAR C : Token)
		{
			while (Position < FieldLength && FieldChars[Position] != C)
			{
				++Position;
			}
			if (Position == FieldLength)
			{
				return false;
			}
			++Position;
		}
		return true;
	}

	// Case-sensitive containment of a non-empty token: the search box scores every field of every entry, so
	// this skips positions by the first character instead of comparing a range at each one.
	bool ContainsExact(const FString& Field, const FString& Token)
	{
		const TCHAR* FieldChars = *Field;
		const TCHAR* TokenChars = *Token;
		const int32 FieldLength = Field.Len();
		const int32 TokenLength = Token.Len();
		for (int32 Start = 0; Start + TokenLength <= FieldLength; ++Start)
		{
			if (FieldChars[Start] != TokenChars[0])
			{
				continue;
			}
			int32 Matched = 1;
			while (Matched < TokenLength && FieldChars[Start + Matched] == TokenChars[Matched])
			{
				++Matched;
			}
			if (Matched == TokenLength)
			{
				return true;
			}
		}
		return false;
	}

	constexpr int32 NumScoredFields = 8;

	// The lower-cased fields of the entry being scored. Reused between calls so that a pass over the
	// library allocates only when a field is longer than any seen before (game thread only).
	void CollectLowerFields(const FZellvaneEntry& Entry, FString (&OutFields)[NumScoredFields])
	{
		const FString* Sources[] = {&Entry.DisplayName, &Entry.PrimaryPackage, &Entry.PrimaryClass, &Entry.Category,
			&Entry.Description, &Entry.SourceProjectName, &Entry.EngineVersion};
		for (int32 Index = 0; Index < NumScoredFields - 1; ++Index)
		{
			OutFields[Index] = *Sources[Index];
			OutFields[Index].ToLowerInline();
		}
		FString& Joined = OutFields[NumScoredFields - 1];
		Joined.Reset();
		for (int32 Index = 0; Index < Entry.Tags.Num(); ++Index)
		{
			if (Index > 0)
			{
				Joined.AppendChar(TCHAR(' '));
			}
			Joined.Append(Entry.Tags[Index]);
		}
		Joined.ToLowerInline();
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
		if (Token.IsEmpty() || Field.IsEmpty())
		{
			return 0;
		}
		if (Field.Equals(Token, ESearchCase::IgnoreCase))
		{
			return 100;
		}
		if (Field.StartsWith(Token, ESearchCase::IgnoreCase))
		{
			return 80;
		}
		if (ContainsExact(Field, Token))
		{
			return 50;
		}
		return IsOrderedSubsequence(Field, Token) ? 20 : 0;
	}

	int32 ScoreEntryForSearch(const FZellvaneEntry& Entry, const TArray<FString>& Tokens)
	{
		if (Tokens.Num() == 0)
		{
			return 0;
		}
		static FString Fields[NumScoredFields];
		CollectLowerFields(Entry, Fields);
		int32 Total = 0;
		for (const FString& Token : Tokens)
		{
			int32 Best = 0;
			for (int32 Index = 0; Index < NumScoredFields && Best < 100; ++Index)
			{
				Best = FMath::Max(Best, ScoreSearchTokenInField(Fields[Index], Token));
			}
			if (Best == 0)
			{
				return 0;
			}
			Total += Best;
		}
		return Total;
	}
}
