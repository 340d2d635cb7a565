/*
 * Tests the pull reader, which hands out a JSON document one notation at a time. Texts go in
 * either as a string or as UTF-8 bytes behind an archive, and a small transcriber flattens the
 * resulting notations into one line that can be compared with an expected string. The tests cover
 * document order, refusal of damaged text, skipping of containers, and a reader that starts in the
 * middle of an archive while another one runs.
 */
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/MemoryReader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	// The bytes of a text as UTF-8, and a reader over them as an archive.
	struct FUtf8Source
	{
		explicit FUtf8Source(const std::string& Text) : Bytes((const uint8*)Text.data(), (int32)Text.size()), Archive(Bytes) {}
		explicit FUtf8Source(const FString& Text) : FUtf8Source(UE::StandIn::FStringToUtf8(Text)) {}

		// The reader is given the address of Archive, so this object has to stay alive while the
		// reader is in use.
		TSharedRef<TJsonReader<UTF8CHAR>> MakeReader() { return TJsonReaderFactory<UTF8CHAR>::Create(&Archive); }

		// Must be declared before Archive: members are constructed in declaration order, and
		// Archive is built over these bytes.
		TArray<uint8> Bytes;
		FMemoryReader Archive;
	};

	const TCHAR* NotationName(EJsonNotation Notation)
	{
		switch (Notation)
		{
		case EJsonNotation::ObjectStart: return TEXT("{");
		case EJsonNotation::ObjectEnd: return TEXT("}");
		case EJsonNotation::ArrayStart: return TEXT("[");
		case EJsonNotation::ArrayEnd: return TEXT("]");
		case EJsonNotation::Boolean: return TEXT("bool");
		case EJsonNotation::String: return TEXT("string");
		case EJsonNotation::Number: return TEXT("number");
		case EJsonNotation::Null: return TEXT("null");
		case EJsonNotation::Error: return TEXT("error");
		}
		return TEXT("?");
	}

	// Every notation as "identifier:kind=value", joined by spaces.
	template <class CharType>
	FString Transcribe(TJsonReader<CharType>& Reader)
	{
		FString Out;
		EJsonNotation Notation;
		// ReadNext returns false both at the end of the document and on an error, so a caller that
		// needs to tell them apart checks GetErrorMessage afterwards.
		while (Reader.ReadNext(Notation))
		{
			FString Value;
			if (Notation == EJsonNotation::String)
			{
				Value = TEXT("=") + Reader.GetValueAsString();
			}
			else if (Notation == EJsonNotation::Number)
			{
				Value = FString::Printf(TEXT("=%g"), Reader.GetValueAsNumber());
			}
			else if (Notation == EJsonNotation::Boolean)
			{
				Value = Reader.GetValueAsBoolean() ? TEXT("=true") : TEXT("=false");
			}
			// The root, array elements and closing notations have an empty identifier, so they
			// appear as ":{", ":number=1" or ":}".
			Out += (Out.IsEmpty() ? TEXT("") : TEXT(" ")) + Reader.GetIdentifier() + TEXT(":") + NotationName(Notation) + Value;
		}
		return Out;
	}
}

TEST(JsonNotationReader, StreamsEveryKindInDocumentOrderFromTextAndFromBytes)
{
	const FString Text = TEXT("{\"s\": \"中文 \\\"q\\\" \\u00e9 😀\", \"n\": -1.5, \"i\": 12, \"t\": true, \"z\": null, ")
		TEXT("\"a\": [1, \"x\", {}, []], \"o\": {\"k\": false, \"K\": \"again\"}, \"e\": \"\"}");
	// Both "k" and "K" are expected, because the stream reports members as they come; the tree
	// built by FJsonSerializer merges keys that differ in case alone. The empty string of "e"
	// leaves nothing after its equals sign.
	const FString Expected = FString(TEXT(":{ s:string=中文 \"q\" é 😀 n:number=-1.5 i:number=12 t:bool=true z:null a:[ :number=1 :string=x "))
		+ TEXT(":{ :} :[ :] :] o:{ k:bool=false K:string=again :} e:string= :}");

	const TSharedRef<TJsonReader<>> TextReader = TJsonReaderFactory<>::Create(Text);
	// The failure message needs a new reader, since the first one has already been read to its
	// end.
	EXPECT_TRUE(Transcribe(*TextReader).Equals(Expected, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Transcribe(*TJsonReaderFactory<>::Create(Text)));
	EXPECT_TRUE(TextReader->GetErrorMessage().IsEmpty()) << "the end of the document is no error";

	FUtf8Source Source(Text);
	const TSharedRef<TJsonReader<UTF8CHAR>> ByteReader = Source.MakeReader();
	EXPECT_TRUE(Transcribe(*ByteReader).Equals(Expected, ESearchCase::CaseSensitive));
	EXPECT_TRUE(ByteReader->GetErrorMessage().IsEmpty());
	EJsonNotation Notation = EJsonNotation::Null;
	EXPECT_FALSE(ByteReader->ReadNext(Notation)) << "nothing after the end";
}

TEST(JsonNotationReader, RefusesADamagedTextAtTheFirstNotationWithTheTreeReadersMessage)
{
	// The damage sits at different depths, in the last case at "fals" inside a nested array. The
	// first ReadNext must refuse them all, so the whole text has to be checked before even the
	// opening brace is reported. The byte \xff cannot occur in valid UTF-8.
	const char* Cases[] = {
		"",
		"   ",
		"not json",
		"{\"a\": 1,}",
		"{\"a\": [1, 2}",
		"{\"a\": 1} trailing",
		"{\"a\": \"unterminated}",
		"{\"a\": \"bad \xff byte\"}",
		"{\"a\": 1, \"b\": {\"c\": [true, fals]}}",
	};
	for (const char* Case : Cases)
	{
		FUtf8Source Source{std::string(Case)};
		const TSharedRef<TJsonReader<UTF8CHAR>> Reader = Source.MakeReader();
		// Starts as Null so that finding Error below proves ReadNext wrote it.
		EJsonNotation Notation = EJsonNotation::Null;
		EXPECT_FALSE(Reader->ReadNext(Notation)) << Case;
		EXPECT_EQ(Notation, EJsonNotation::Error) << Case;
		EXPECT_FALSE(Reader->GetErrorMessage().IsEmpty()) << Case;

		TSharedPtr<FJsonValue> Tree;
		// A second source gives the tree reader its own archive, positioned at the first byte.
		FUtf8Source Again{std::string(Case)};
		const TSharedRef<TJsonReader<UTF8CHAR>> Whole = Again.MakeReader();
		EXPECT_FALSE(FJsonSerializer::Deserialize(Whole, Tree)) << Case;
		EXPECT_TRUE(Whole->GetErrorMessage().Equals(Reader->GetErrorMessage(), ESearchCase::CaseSensitive)) << Case;
		EXPECT_FALSE(Reader->ReadNext(Notation)) << "a refused text stays refused: " << Case;
	}
}

TEST(JsonNotationReader, SkipsTheRestOfAnObjectOrArray)
{
	FUtf8Source Source{std::string("{\"skipObject\": {\"a\": [1, {\"b\": 2}], \"c\": {}}, \"skipArray\": [[1], {\"d\": []}, 3], \"last\": 7}")};
	const TSharedRef<TJsonReader<UTF8CHAR>> Reader = Source.MakeReader();
	EJsonNotation Notation;
	// The first read takes the root's opening brace, the second the one of "skipObject". Skipping
	// applies to the container whose start was just read.
	ASSERT_TRUE(Reader->ReadNext(Notation));
	ASSERT_TRUE(Reader->ReadNext(Notation));
	ASSERT_EQ(Notation, EJsonNotation::ObjectStart);
	EXPECT_FALSE(Reader->SkipArray()) << "an object is not skipped as an array";
	// This succeeds only if the refused SkipArray left the reader where it was. Afterwards the
	// reader stands behind the matching brace, so the next notation is the start of "skipArray".
	ASSERT_TRUE(Reader->SkipObject());
	ASSERT_TRUE(Reader->ReadNext(Notation));
	ASSERT_EQ(Notation, EJsonNotation::ArrayStart);
	EXPECT_TRUE(Reader->GetIdentifier().Equals(TEXT("skipArray"), ESearchCase::CaseSensitive));
	ASSERT_TRUE(Reader->SkipArray());
	ASSERT_TRUE(Reader->ReadNext(Notation));
	EXPECT_EQ(Notation, EJsonNotation::Number);
	EXPECT_TRUE(Reader->GetIdentifier().Equals(TEXT("last"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Reader->GetValueAsNumber(), 7.0);
	ASSERT_TRUE(Reader->ReadNext(Notation));
	EXPECT_EQ(Notation, EJsonNotation::ObjectEnd);
	EXPECT_FALSE(Reader->ReadNext(Notation));
}

TEST(JsonNotationReader, ReadsFromWhereTheArchiveStandsAndKeepsReadersApart)
{
	const std::string Text = "junk{\"first\": [\"one\"]}";
	FUtf8Source Source(Text);
	// Moves past the four bytes of "junk", which would make the text invalid if the reader began
	// at byte 0.
	Source.Archive.Seek(4);
	const TSharedRef<TJsonReader<UTF8CHAR>> First = Source.MakeReader();
	FUtf8Source OtherSource{std::string("{\"second\": 2}")};

	EJsonNotation Notation;
	ASSERT_TRUE(First->ReadNext(Notation));
	ASSERT_TRUE(First->ReadNext(Notation));
	EXPECT_TRUE(First->GetIdentifier().Equals(TEXT("first"), ESearchCase::CaseSensitive));
	// A second document read to its end on the same thread while the first is half read.
	EXPECT_TRUE(Transcribe(*OtherSource.MakeReader()).Equals(TEXT(":{ second:number=2 :}"), ESearchCase::CaseSensitive));
	// Continues inside the array opened by the second read, so the other reader must not have
	// disturbed any parsing state or the current value.
	ASSERT_TRUE(First->ReadNext(Notation));
	EXPECT_EQ(Notation, EJsonNotation::String);
	EXPECT_TRUE(First->GetValueAsString().Equals(TEXT("one"), ESearchCase::CaseSensitive));
}
