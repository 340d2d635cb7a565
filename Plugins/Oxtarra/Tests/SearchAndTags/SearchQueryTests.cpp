/*
 * Checks the search language from the typed text to the result. A query is cut into lower-case
 * tokens, tokens with a known key become filters, and the rest is free text; filters decide
 * whether an entry matches, free tokens how high it scores. Tables pin the rules with chosen
 * examples. Random entries then compare the entry score with a plain reference that applies the
 * same rules one field at a time. Nothing here needs the plugin's environment, as the functions
 * work on their arguments alone.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneTypes.h"
#include "ZellvaneUtils.h"

#include <random>

using ZellvanePaths::FZellvaneSearchFilter;

namespace
{
	// Puts filters into one text such as "nanite=是;lod=3", so a single comparison covers keys,
	// values and order.
	FString JoinFilters(const TArray<FZellvaneSearchFilter>& Filters)
	{
		TArray<FString> Parts;
		for (const FZellvaneSearchFilter& Filter : Filters)
		{
			Parts.Add(Filter.Key + TEXT("=") + Filter.Value);
		}
		return FString::Join(Parts, TEXT(";"));
	}

	// The category, source project and engine version are the same for each entry made here, so a
	// query such as "源:city" matches all of them. The description stays empty.
	FZellvaneEntry MakeEntry(const FString& Name, const FString& Class, TArray<FString> Tags, bool bFavorite = false)
	{
		FZellvaneEntry Entry;
		Entry.Id = TEXT("0123456789ABCDEF0123456789ABCDEF");
		Entry.DisplayName = Name;
		Entry.PrimaryClass = Class;
		Entry.PrimaryPackage = TEXT("/Game/Props/") + Name;
		Entry.Category = TEXT("道具/家具");
		Entry.SourceProjectName = TEXT("CityKit");
		Entry.EngineVersion = TEXT("5.3.2-29314046+++UE5+Release-5.3");
		Entry.Tags = MoveTemp(Tags);
		Entry.bFavorite = bFavorite;
		return Entry;
	}

	// Looks at the filters alone; free tokens of the query are parsed and then ignored.
	bool Matches(const FZellvaneEntry& Entry, const FString& Query, bool bInProject = false)
	{
		TArray<FZellvaneSearchFilter> Filters;
		TArray<FString> Tokens;
		ZellvanePaths::ParseSearchFilters(Query, Filters, Tokens);
		return ZellvanePaths::EntryMatchesSearchFilters(Entry, Filters, bInProject);
	}

	// The counterpart of Matches: only the free tokens are scored. A query made of filters alone
	// leaves no token and scores 0.
	int32 Score(const FZellvaneEntry& Entry, const FString& Query)
	{
		TArray<FZellvaneSearchFilter> Filters;
		TArray<FString> Tokens;
		ZellvanePaths::ParseSearchFilters(Query, Filters, Tokens);
		return ZellvanePaths::ScoreEntryForSearch(Entry, Tokens);
	}
}

TEST(SearchQuery, TokenizerSplitsAtSeparatorsAndLowerCases)
{
	struct FCase
	{
		const TCHAR* Query;
		const TCHAR* Tokens;
	};
	// The dot is a separator and the colon is not, so "版本:5.3" falls apart into "版本:5" and "3".
	// Runs of separators leave no empty tokens.
	const FCase Cases[] = {
		{TEXT("SM_Chair-Wood"), TEXT("sm|chair|wood")},
		{TEXT("  Props/Chairs\\Old  "), TEXT("props|chairs|old")},
		{TEXT("版本:5.3"), TEXT("版本:5|3")},
		{TEXT("椅子 木头\t红色"), TEXT("椅子|木头|红色")},
		{TEXT("_-./\\ ._"), TEXT("")},
		{TEXT("Nanite:是"), TEXT("nanite:是")},
	};
	for (const FCase& Case : Cases)
	{
		// The old content must be gone afterwards: the function replaces the array and does not
		// append to it.
		TArray<FString> Tokens{TEXT("stale")};
		ZellvanePaths::TokenizeSearchQuery(Case.Query, Tokens);
		EXPECT_TRUE(FString::Join(Tokens, TEXT("|")).Equals(Case.Tokens, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(Case.Query);
	}
}

TEST(SearchQuery, ParseSortsTokensIntoFiltersAndFreeText)
{
	struct FCase
	{
		const TCHAR* Query;
		const TCHAR* Filters;
		const TCHAR* Free;
	};
	// The first ASCII colon ends the key, so "类型:a:b" has the value "a:b". A token stays free text
	// as a whole if its key is unknown or empty, or if its colon is the fullwidth one. A known key
	// with nothing after it is still a filter, with an empty value.
	const FCase Cases[] = {
		{TEXT("椅子 类型:mesh"), TEXT("类型=mesh"), TEXT("椅子")},
		{TEXT("版本:5.3"), TEXT("版本=5"), TEXT("3")},
		{TEXT("作者:x chair"), TEXT(""), TEXT("作者:x|chair")},
		{TEXT("Nanite:是 LOD:3 uv:2"), TEXT("nanite=是;lod=3;uv=2"), TEXT("")},
		{TEXT("收藏: 类型:a:b"), TEXT("收藏=;类型=a:b"), TEXT("")},
		{TEXT("类型：mesh"), TEXT(""), TEXT("类型：mesh")},
		{TEXT(":x 大小:大"), TEXT("大小=大"), TEXT(":x")},
	};
	for (const FCase& Case : Cases)
	{
		// Both outputs start with old content, which has to be replaced.
		TArray<FZellvaneSearchFilter> Filters{{TEXT("stale"), TEXT("x")}};
		TArray<FString> Free{TEXT("stale")};
		const int32 Count = ZellvanePaths::ParseSearchFilters(Case.Query, Filters, Free);
		EXPECT_EQ(Count, Filters.Num()) << TCHAR_TO_UTF8(Case.Query);
		EXPECT_TRUE(JoinFilters(Filters).Equals(Case.Filters, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(Case.Query) << " -> " << TCHAR_TO_UTF8(*JoinFilters(Filters));
		EXPECT_TRUE(FString::Join(Free, TEXT("|")).Equals(Case.Free, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(Case.Query);
	}
}

TEST(SearchQuery, ScoreOfOneTokenInOneField)
{
	struct FCase
	{
		const TCHAR* Field;
		const TCHAR* Token;
		int32 Score;
	};
	// The scale is 100 for the whole field, 80 for its start, 50 for a place inside it, 20 for the
	// characters in order with gaps, and 0 otherwise. "cr" scores 20 in "chair", while "rc" scores
	// 0. "CHAIR" with "air" gives 0 because the field is not lower-cased here: callers have to do
	// that first.
	const FCase Cases[] = {
		{TEXT("Chair"), TEXT("chair"), 100},
		{TEXT("Chair"), TEXT("cha"), 80},
		{TEXT("chair"), TEXT("air"), 50},
		{TEXT("Chair"), TEXT("air"), 50},
		{TEXT("chair"), TEXT("cr"), 20},
		{TEXT("chair"), TEXT("xyz"), 0},
		{TEXT("chair"), TEXT("rc"), 0},
		{TEXT("CHAIR"), TEXT("air"), 0},
		{TEXT(""), TEXT("a"), 0},
		{TEXT("a"), TEXT(""), 0},
		{TEXT("木头椅子"), TEXT("椅子"), 50},
		{TEXT("木头椅子"), TEXT("木椅"), 20},
		{TEXT("木头椅子"), TEXT("木头"), 80},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZellvanePaths::ScoreSearchTokenInField(Case.Field, Case.Token), Case.Score) << TCHAR_TO_UTF8(Case.Field) << " / " << TCHAR_TO_UTF8(Case.Token);
	}
}

TEST(SearchQuery, EntryScoreSumsBestFieldScoresAndDropsOnAnyMiss)
{
	// The tags are searched as one text, "木头 类型:静态网格体". That is why "木头" scores 80 as its start
	// and not 100 as a whole tag, and "网格" scores 50.
	const FZellvaneEntry Chair = MakeEntry(TEXT("Chair"), TEXT("StaticMesh"), {TEXT("木头"), TEXT("类型:静态网格体")});
	struct FCase
	{
		const TCHAR* Query;
		int32 Score;
	};
	// Tokens add up, 100 + 100 for "chair staticmesh", but one that fits no field brings the whole
	// entry to 0, as in "chair xyz". "5" scores 80 as the start of the engine version.
	const FCase Cases[] = {
		{TEXT("chair"), 100},
		{TEXT("cha"), 80},
		{TEXT("air"), 50},
		{TEXT("cr"), 20},
		{TEXT("xyz"), 0},
		{TEXT("chair staticmesh"), 200},
		{TEXT("chair xyz"), 0},
		{TEXT("citykit"), 100},
		{TEXT("木头"), 80},
		{TEXT("网格"), 50},
		{TEXT("道具"), 80},
		{TEXT("5"), 80},
		{TEXT(""), 0},
		{TEXT("类型:mesh"), 0},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Score(Chair, Case.Query), Case.Score) << TCHAR_TO_UTF8(Case.Query);
	}
}

// Guards against a score taken from an outdated text of the entry, whichever way the entry was
// changed since the last search.
TEST(SearchQuery, ScoreFollowsEveryChangeOfTheEntry)
{
	FZellvaneEntry Entry = MakeEntry(TEXT("Chair"), TEXT("StaticMesh"), {TEXT("木头")});
	// Searched before the copy is taken, so that anything an entry may keep from a search would be
	// carried along with it.
	ASSERT_EQ(Score(Entry, TEXT("chair")), 100);
	ASSERT_EQ(Score(Entry, TEXT("lamp")), 0);
	const FZellvaneEntry Before = Entry;

	// Each change, of one field or of the tags, is seen by the next search, even at the same total length.
	struct FCase
	{
		const char* What;
		TFunction<void(FZellvaneEntry&)> Change;
		const TCHAR* Query;
		int32 Score;
	};
	// Expected scores follow from the joined tags. Adding "Outdoor" gives "木头 outdoor", where the
	// new tag lies inside the text and scores 50; splitting the tag gives "木 头", where "木头" occurs
	// only in order and scores 20. The in-place edits change single characters without assigning
	// the field anew.
	const FCase Cases[] = {
		{"renamed", [](FZellvaneEntry& E) { E.DisplayName = TEXT("Lamp"); }, TEXT("lamp"), 100},
		{"renamed at the same length", [](FZellvaneEntry& E) { E.DisplayName = TEXT("Chain"); }, TEXT("chain"), 100},
		{"description", [](FZellvaneEntry& E) { E.Description = TEXT("Oak"); }, TEXT("oak"), 100},
		{"tag added", [](FZellvaneEntry& E) { E.Tags.Add(TEXT("Outdoor")); }, TEXT("outdoor"), 50},
		{"tags split differently", [](FZellvaneEntry& E) { E.Tags = {TEXT("木"), TEXT("头")}; }, TEXT("木头"), 20},
		{"tags emptied", [](FZellvaneEntry& E) { E.Tags.Reset(); }, TEXT("木头"), 0},
		{"source project", [](FZellvaneEntry& E) { E.SourceProjectName = TEXT("Forest"); }, TEXT("forest"), 100},
		{"class", [](FZellvaneEntry& E) { E.PrimaryClass = TEXT("Texture2D"); }, TEXT("texture2d"), 100},
		{"a letter changed in place", [](FZellvaneEntry& E) { E.DisplayName[4] = TCHAR('n'); }, TEXT("chain"), 100},
		{"a tag changed in place", [](FZellvaneEntry& E) { E.Tags[0][1] = TCHAR(u'材'); }, TEXT("木材"), 100},
		{"a field lower-cased in place", [](FZellvaneEntry& E) { E.SourceProjectName.ToLowerInline(); }, TEXT("citykit"), 100},
	};
	for (const FCase& Case : Cases)
	{
		// Each case starts from the searched original, so changes do not pile up.
		FZellvaneEntry Changed = Before;
		Case.Change(Changed);
		EXPECT_EQ(Score(Changed, Case.Query), Case.Score) << Case.What;
		EXPECT_EQ(Score(Before, TEXT("chair")), 100) << Case.What << ": a copy's change leaves the original's search as it was";
	}
}

namespace
{
	// The score as the query language defines it: each field lower-cased, the tags joined by single spaces, the
	// best field score per token, a token that scores nothing drops the entry.
	int32 ScoreFieldByField(const FZellvaneEntry& Entry, const TArray<FString>& Tokens)
	{
		// The same eight fields that the search covers. A field missing here would show as a
		// difference in the random tests.
		const FString Fields[] = {Entry.DisplayName.ToLower(), Entry.PrimaryPackage.ToLower(), Entry.PrimaryClass.ToLower(), Entry.Category.ToLower(),
			Entry.Description.ToLower(), Entry.SourceProjectName.ToLower(), Entry.EngineVersion.ToLower(), FString::Join(Entry.Tags, TEXT(" ")).ToLower()};
		int32 Total = 0;
		for (const FString& Token : Tokens)
		{
			int32 Best = 0;
			for (const FString& Field : Fields)
			{
				Best = FMath::Max(Best, ZellvanePaths::ScoreSearchTokenInField(Field, Token));
			}
			// Ends the whole entry, not just this token. An empty token list never gets here and
			// scores 0.
			if (Best == 0)
			{
				return 0;
			}
			Total += Best;
		}
		return Total;
	}

	// Short texts over a small alphabet, so that tokens often occur, start fields or occur only in order.
	struct FRandomTexts
	{
		// A fixed seed gives the same entries on each run, so the round named in a failure can be
		// repeated.
		std::mt19937 Random{20261215};
		// One field in LongOdds is up to LongLen units long, the others up to 8.
		int32 LongOdds = 4;
		int32 LongLen = 40;
		TArray<const TCHAR*> Alphabet = {TEXT("a"), TEXT("b"), TEXT("c"), TEXT("A"), TEXT("B"), TEXT("Z"), TEXT("木"), TEXT("头"), TEXT("椅"), TEXT(" "),
			TEXT(":"), TEXT("5"), TEXT("`"), TEXT("@")};

		// Gives 0 to Bound - 1. The bound has to be above zero, since it is used as a divisor.
		int32 Below(int32 Bound) { return (int32)(Random() % (uint32)Bound); }

		FString Text(int32 MaxLen)
		{
			FString Made;
			// From 0 to MaxLen characters, so empty texts occur too.
			for (int32 Count = Below(MaxLen + 1); Count > 0; --Count)
			{
				Made += Alphabet[Below(Alphabet.Num())];
			}
			return Made;
		}

		FZellvaneEntry Entry()
		{
			FZellvaneEntry Made;
			for (FString* Field : {&Made.DisplayName, &Made.PrimaryPackage, &Made.PrimaryClass, &Made.Category, &Made.Description,
					 &Made.SourceProjectName, &Made.EngineVersion})
			{
				*Field = Text(Below(LongOdds) == 0 ? LongLen : 8);
			}
			for (int32 Count = Below(5); Count > 0; --Count)
			{
				Made.Tags.Add(Text(6));
			}
			return Made;
		}

		// Half of the tokens are cut from the entry's own fields, as typed or lower-cased.
		FString Token(const FZellvaneEntry& Entry)
		{
			// The other quarters are the display name and the joined tags. Joining them as the
			// search does allows tokens that reach across the space between two tags.
			const FString Source = Below(2) == 0 ? Text(4) : (Below(2) == 0 ? Entry.DisplayName : FString::Join(Entry.Tags, TEXT(" ")));
			// An empty source has no position to cut at, and Below must not be called with 0.
			if (Source.IsEmpty())
			{
				return Text(3);
			}
			const int32 Start = Below(Source.Len());
			// The length stays within the source: from position 2 of 5 characters it is 1 to 3.
			const FString Cut = Source.Mid(Start, 1 + Below(Source.Len() - Start));
			// One cut in three keeps its capitals, which tests tokens that did not come through
			// the tokenizer.
			return Below(3) == 0 ? Cut : Cut.ToLower();
		}
	};

	// Scores random entries against the definition; every row of the score table must be met often.
	void ExpectScoresOfTheDefinition(FRandomTexts& Texts, int32 Rounds)
	{
		// One counter per row of the score table, in the order 100, 80, 50, 20 and 0.
		int32 Scored[5] = {};
		for (int32 Round = 0; Round < Rounds; ++Round)
		{
			const FZellvaneEntry Entry = Texts.Entry();
			TArray<FString> Tokens;
			for (int32 Count = 1 + Texts.Below(3); Count > 0; --Count)
			{
				Tokens.Add(Texts.Token(Entry));
			}
			const int32 Expected = ScoreFieldByField(Entry, Tokens);
			// The first difference ends this helper, so the counters below are checked only after
			// a run without one.
			ASSERT_EQ(ZellvanePaths::ScoreEntryForSearch(Entry, Tokens), Expected) << "round " << Round << ": " << TCHAR_TO_UTF8(*FString::Join(Tokens, TEXT("|")));
			// Counted by the first token alone, since the sum over several tokens no longer tells
			// which row was met.
			const int32 First = ScoreFieldByField(Entry, {Tokens[0]});
			++Scored[First == 100 ? 0 : First == 80 ? 1 : First == 50 ? 2 : First == 20 ? 3 : 4];
		}
		for (const int32 Count : Scored)
		{
			// With 20000 rounds each row has to come up more than 200 times. Otherwise the
			// agreement would say little about that row.
			EXPECT_GT(Count, Rounds / 100) << "every row of the score table is met";
		}
	}
}

// Random entries (capitals, Chinese, empty fields and tags, long fields) and tokens (capitals, spaces, pieces of the
// fields) score the same as the definition field by field.
TEST(SearchQuery, EntryScoreEqualsTheScoreFieldByField)
{
	FRandomTexts Texts;
	ExpectScoresOfTheDefinition(Texts, 20000);
}

// The same over fields of up to 300 units, which the search reads many characters at a time, and characters that
// share a byte or all but one bit with a letter: fullwidth and accented letters, the top half of the character
// range, and neighbours of letters (a character one above a match is where a look at several at once can err).
TEST(SearchQuery, EntryScoreEqualsTheScoreFieldByFieldOnLongAndWideText)
{
	FRandomTexts Texts;
	// Replaces the default seed, so this test runs through a sequence of its own.
	Texts.Random.seed(20261216);
	// Every second field on average may now be long, instead of every fourth.
	Texts.LongOdds = 2;
	Texts.LongLen = 300;
	// "`" and "{" stand just outside a to z, "@" and "[" just outside A to Z, and "d" is one above
	// "c". U+8063 is "c", U+0063, with the top bit set, and the low byte of "Ń", U+0143, is that
	// of "C".
	Texts.Alphabet = {TEXT("a"), TEXT("b"), TEXT("c"), TEXT("C"), TEXT("d"), TEXT("`"), TEXT("@"), TEXT("["), TEXT("{"), TEXT("\u0001"), TEXT("ｃ"), TEXT("Ｃ"),
		TEXT("ć"), TEXT("Ń"), TEXT("高"), TEXT("\uFFFF"), TEXT("\u8063"), TEXT("木"), TEXT(" "), TEXT(":")};
	ExpectScoresOfTheDefinition(Texts, 6000);
}

TEST(SearchQuery, FiltersMatchTagsFieldsAndBooleans)
{
	// The tags set two traps: "大小:小" contradicts "体积:大", and the type tag holds no "mesh", which
	// only the class name contains.
	const FZellvaneEntry Mesh = MakeEntry(TEXT("Chair"), TEXT("StaticMesh"),
		{TEXT("类型:静态网格体"), TEXT("体积:大"), TEXT("大小:小"), TEXT("面数:高"), TEXT("Nanite:开"), TEXT("UV:2通道"), TEXT("木头")}, true);
	const FZellvaneEntry Texture = MakeEntry(TEXT("Bricks"), TEXT("Texture2D"), {TEXT("贴图尺寸:2K"), TEXT("含透明通道:否")});
	struct FCase
	{
		const TCHAR* Query;
		bool bMesh;
		bool bTexture;
	};
	// Filters of one key are alternatives, so mesh or texture accepts both entries, while
	// different keys must all hold, so "面数:高 nanite:关" fails on the second. "大小" is looked up in
	// the "体积" tag: "大小:大" matches and "大小:小" does not, although a tag spells it. For "收藏", the
	// values "否" and "0" ask for entries that are not favorites, and an empty value asks for
	// favorites.
	const FCase Cases[] = {
		{TEXT(""), true, true},
		{TEXT("_-."), true, true},
		{TEXT("类型:mesh"), true, false},
		{TEXT("类型:mesh 类型:texture"), true, true},
		{TEXT("类型:网格"), true, false},
		{TEXT("类型:mesh 收藏:"), true, false},
		{TEXT("收藏:否"), false, true},
		{TEXT("收藏:0"), false, true},
		{TEXT("收藏:TRUE"), true, false},
		{TEXT("大小:大"), true, false},
		{TEXT("大小:小"), false, false},
		{TEXT("体积:大"), true, false},
		{TEXT("nanite:开"), true, false},
		{TEXT("Nanite:开"), true, false},
		{TEXT("uv:2"), true, false},
		{TEXT("面数:高 nanite:关"), false, false},
		{TEXT("标签:木"), true, false},
		{TEXT("分类:家具"), true, true},
		{TEXT("名称:bri"), false, true},
		{TEXT("源:city"), true, true},
		{TEXT("源:other"), false, false},
		{TEXT("贴图尺寸:2k 含透明通道:否"), false, true},
		{TEXT("含透明通道:是"), false, false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Matches(Mesh, Case.Query), Case.bMesh) << "mesh: " << TCHAR_TO_UTF8(Case.Query);
		EXPECT_EQ(Matches(Texture, Case.Query), Case.bTexture) << "texture: " << TCHAR_TO_UTF8(Case.Query);
	}
}

// Presence in the project is passed in by the caller. The matching asks nobody for it, and the
// entry itself holds no trace of it.
TEST(SearchQuery, InProjectFilterReadsTheCallersAnswer)
{
	const FZellvaneEntry Entry = MakeEntry(TEXT("Chair"), TEXT("StaticMesh"), {});
	EXPECT_TRUE(Matches(Entry, TEXT("已导入:1"), true));
	EXPECT_FALSE(Matches(Entry, TEXT("已导入:1"), false));
	EXPECT_TRUE(Matches(Entry, TEXT("已导入:否"), false));
	EXPECT_TRUE(Matches(Entry, TEXT("已导入:"), true)) << "an empty boolean value reads as true";
}

// The engine's string search answers "not found" for an empty search text, so an empty value of a containment
// key matches nothing, not even an entry that carries a tag of that kind; the boolean keys read it as true.
TEST(SearchQuery, EmptyValueOfAContainmentKey)
{
	ASSERT_FALSE(FString(TEXT("abc")).Contains(TEXT(""))) << "the string search this rule rests on";
	// Carries a "面数" tag but none for the type, so "类型:" has to go on to the class name.
	const FZellvaneEntry Tagged = MakeEntry(TEXT("Chair"), TEXT("StaticMesh"), {TEXT("面数:高")});
	EXPECT_FALSE(Matches(Tagged, TEXT("面数:")));
	EXPECT_FALSE(Matches(Tagged, TEXT("类型:"))) << "nor does the PrimaryClass fallback find an empty text";
	EXPECT_FALSE(Matches(Tagged, TEXT("名称:")));
	// The entry is not a favorite, which is what "否" asks for.
	EXPECT_TRUE(Matches(Tagged, TEXT("收藏:否")));
}

TEST(SearchQuery, CallersOwnFilterRecordsGroupKeysIgnoringCase)
{
	const FZellvaneEntry Entry = MakeEntry(TEXT("Chair"), TEXT("StaticMesh"), {TEXT("LOD:3级")});
	// These records skip the parser, so their keys are not lower-cased. The two LOD filters form
	// one group in spite of the letter case and of the name filter between them; "3" is found in
	// "LOD:3级", which satisfies the group.
	const TArray<FZellvaneSearchFilter> Filters{{TEXT("LOD"), TEXT("2")}, {TEXT("名称"), TEXT("chair")}, {TEXT("lod"), TEXT("3")}};
	EXPECT_TRUE(ZellvanePaths::EntryMatchesSearchFilters(Entry, Filters, false)) << "LOD:2 and lod:3 are alternatives of one key";
	// The parser would leave this key in the free text. Handed over as a filter, an unknown key
	// matches nothing and is not skipped.
	const TArray<FZellvaneSearchFilter> Unknown{{TEXT("作者"), TEXT("x")}};
	EXPECT_FALSE(ZellvanePaths::EntryMatchesSearchFilters(Entry, Unknown, false));
}
