/*
 * Serves a JSON document as a sequence of notations, one per call. The first read parses the whole
 * text with simdjson, so a syntax error shows up before any notation is given out; later reads
 * only move iterators over the parsed document. Open containers sit on an explicit stack of
 * frames, which lets the walk pause between calls and skip the rest of a container cheaply.
 * Outside code uses the free functions at the end to create, read, skip in and delete a stream.
 * Parsers are borrowed from a per-thread pool and go back to it when the stream is destroyed.
 */
#include "Serialization/JsonReader.h"

#include "Serialization/JsonParserShared.h"

#include <vector>

namespace UE::StandIn::Json
{
	// Walks the parsed document depth first. Each open object or array is a frame holding where the walk is in
	// it; a notation is the next member of the top frame, or that frame's end.
	class FNotationStream
	{
	public:
		FNotationStream();
		~FNotationStream();
		bool Next(const std::string& PaddedUtf8, EJsonNotation& OutNotation, FNotationValue& OutValue);
		bool SkipContainer(bool bObject);

	private:
		// bObject decides which pair of iterators is in use; the other pair stays
		// default-constructed and must not be read.
		struct FFrame
		{
			bool bObject = false;
			simdjson::dom::object::iterator MemberAt;
			simdjson::dom::object::iterator MemberEnd;
			simdjson::dom::array::iterator ElementAt;
			simdjson::dom::array::iterator ElementEnd;
		};

		// Moves from NotStarted to Reading or Failed, and from Reading to Finished. The last two
		// are final: a stream cannot be restarted for another document.
		enum class EState
		{
			NotStarted,
			Reading,
			Finished,
			Failed
		};

		bool Start(const std::string& PaddedUtf8, EJsonNotation& OutNotation, FNotationValue& OutValue);
		bool Fail(const FString& Message, EJsonNotation& OutNotation, FNotationValue& OutValue);
		void Emit(const simdjson::dom::element& Element, EJsonNotation& OutNotation, FNotationValue& OutValue);

		// Owns the parsed document that the iterators in Frames point into, so it must not be
		// reused or handed back while the walk goes on.
		std::unique_ptr<simdjson::dom::parser> Parser;
		std::vector<FFrame> Frames;
		EState State = EState::NotStarted;
	};
}

namespace
{
	using UE::StandIn::Json::FNotationStream;

	// The document stays in its parser while a reader walks it, so each reader holds a parser of its own. Parsers
	// keep their buffers between documents, which is most of simdjson's speed on many small files: a thread
	// keeps a few that readers hand back.
	constexpr size_t MaxPooledParsers = 4;

	// Being thread-local, the pool needs no lock. A stream destroyed on another thread than the
	// one that made it simply leaves its parser in that other thread's pool.
	std::vector<std::unique_ptr<simdjson::dom::parser>>& ThreadParserPool()
	{
		thread_local std::vector<std::unique_ptr<simdjson::dom::parser>> Pool;
		return Pool;
	}

	std::unique_ptr<simdjson::dom::parser> LeaseParser()
	{
		std::vector<std::unique_ptr<simdjson::dom::parser>>& Pool = ThreadParserPool();
		if (Pool.empty())
		{
			return std::make_unique<simdjson::dom::parser>();
		}
		std::unique_ptr<simdjson::dom::parser> Parser = std::move(Pool.back());
		Pool.pop_back();
		return Parser;
	}

	// Takes ownership either way: a parser that finds the pool full is freed when the parameter
	// goes out of scope. If five streams end on a thread whose pool was empty, four parsers are
	// kept and the fifth is released.
	void ReturnParser(std::unique_ptr<simdjson::dom::parser> Parser)
	{
		std::vector<std::unique_ptr<simdjson::dom::parser>>& Pool = ThreadParserPool();
		if (Parser && Pool.size() < MaxPooledParsers)
		{
			Pool.push_back(std::move(Parser));
		}
	}
}

UE::StandIn::Json::FNotationStream::FNotationStream() : Parser(LeaseParser())
{
}

UE::StandIn::Json::FNotationStream::~FNotationStream()
{
	ReturnParser(std::move(Parser));
}

// PaddedUtf8 matters only on the first call. For {"a":[1]} successive calls give ObjectStart,
// ArrayStart with identifier a, Number 1, ArrayEnd and ObjectEnd, and the next one returns false.
bool UE::StandIn::Json::FNotationStream::Next(const std::string& PaddedUtf8, EJsonNotation& OutNotation, FNotationValue& OutValue)
{
	if (State == EState::NotStarted)
	{
		return Start(PaddedUtf8, OutNotation, OutValue);
	}
	if (State != EState::Reading)
	{
		OutNotation = EJsonNotation::Error;
		return false;
	}
	// Cleared on every step so that array elements and end notations do not carry the key of an
	// earlier member.
	OutValue.Identifier.Reset();
	// No open frame means the root value is complete. This also returns Error and false, but sets
	// no ErrorMessage, unlike a failed parse.
	if (Frames.empty())
	{
		State = EState::Finished;
		OutNotation = EJsonNotation::Error;
		return false;
	}
	FFrame& Top = Frames.back();
	if (Top.bObject ? Top.MemberAt == Top.MemberEnd : Top.ElementAt == Top.ElementEnd)
	{
		OutNotation = Top.bObject ? EJsonNotation::ObjectEnd : EJsonNotation::ArrayEnd;
		Frames.pop_back();
		return true;
	}
	simdjson::dom::element Element;
	if (Top.bObject)
	{
		const simdjson::dom::key_value_pair Member = *Top.MemberAt;
		// Advance before Emit: a nested container makes Emit push a frame, which may reallocate
		// Frames and leave Top dangling. It also means the parent already stands on its next
		// member when the child closes.
		++Top.MemberAt;
		AssignUtf8View(OutValue.Identifier, Member.key);
		Element = Member.value;
	}
	else
	{
		Element = *Top.ElementAt;
		++Top.ElementAt;
	}
	Emit(Element, OutNotation, OutValue);
	return true;
}

// Drops the rest of the innermost open container, whose end notation is then never issued; the
// parent has already moved past it. Nothing changes when the kind does not match or no container
// is open.
bool UE::StandIn::Json::FNotationStream::SkipContainer(bool bObject)
{
	if (State != EState::Reading || Frames.empty() || Frames.back().bObject != bObject)
	{
		return false;
	}
	Frames.pop_back();
	return true;
}

bool UE::StandIn::Json::FNotationStream::Start(const std::string& PaddedUtf8, EJsonNotation& OutNotation, FNotationValue& OutValue)
{
	FString Error;
	if (!PrepareParser(*Parser, Error))
	{
		return Fail(Error, OutNotation, OutValue);
	}
	// Spare capacity behind the text lets simdjson read its blocks in place. Without enough of it,
	// the last argument to parse asks for a padded copy instead.
	const bool bPadded = PaddedUtf8.capacity() >= PaddedUtf8.size() + simdjson::SIMDJSON_PADDING;
	simdjson::dom::element Root;
	const simdjson::error_code ParseError = Parser->parse(PaddedUtf8.data(), PaddedUtf8.size(), !bPadded).get(Root);
	if (ParseError != simdjson::SUCCESS)
	{
		return Fail(DescribeParseError(ParseError), OutNotation, OutValue);
	}
	State = EState::Reading;
	OutValue.Identifier.Reset();
	OutValue.ErrorMessage.Reset();
	Emit(Root, OutNotation, OutValue);
	return true;
}

// Makes the failure permanent; later reads return Error without setting the message again. It
// returns false so that callers can return its result directly.
bool UE::StandIn::Json::FNotationStream::Fail(const FString& Message, EJsonNotation& OutNotation, FNotationValue& OutValue)
{
	State = EState::Failed;
	OutNotation = EJsonNotation::Error;
	OutValue.ErrorMessage = Message;
	return false;
}

// Sets only the field of OutValue that belongs to the notation, so the others may hold values from
// earlier steps. An empty container still gets a frame, and the next read finds begin equal to end
// and reports its end.
void UE::StandIn::Json::FNotationStream::Emit(const simdjson::dom::element& Element, EJsonNotation& OutNotation, FNotationValue& OutValue)
{
	switch (Element.type())
	{
	case simdjson::dom::element_type::OBJECT:
	{
		// The unchecked getters here and below rely on the switch having established the element's
		// type.
		const simdjson::dom::object Object = Element.get_object().value_unsafe();
		FFrame& Frame = Frames.emplace_back();
		Frame.bObject = true;
		Frame.MemberAt = Object.begin();
		Frame.MemberEnd = Object.end();
		OutNotation = EJsonNotation::ObjectStart;
		return;
	}
	case simdjson::dom::element_type::ARRAY:
	{
		const simdjson::dom::array Array = Element.get_array().value_unsafe();
		FFrame& Frame = Frames.emplace_back();
		Frame.ElementAt = Array.begin();
		Frame.ElementEnd = Array.end();
		OutNotation = EJsonNotation::ArrayStart;
		return;
	}
	case simdjson::dom::element_type::STRING:
		AssignUtf8View(OutValue.String, Element.get_string().value_unsafe());
		OutNotation = EJsonNotation::String;
		return;
	case simdjson::dom::element_type::INT64:
		OutValue.Number = (double)Element.get_int64().value_unsafe();
		OutNotation = EJsonNotation::Number;
		return;
	case simdjson::dom::element_type::UINT64:
		OutValue.Number = (double)Element.get_uint64().value_unsafe();
		OutNotation = EJsonNotation::Number;
		return;
	case simdjson::dom::element_type::DOUBLE:
		OutValue.Number = Element.get_double().value_unsafe();
		OutNotation = EJsonNotation::Number;
		return;
	case simdjson::dom::element_type::BOOL:
		OutValue.bBoolean = Element.get_bool().value_unsafe();
		OutNotation = EJsonNotation::Boolean;
		return;
	case simdjson::dom::element_type::NULL_VALUE:
		OutNotation = EJsonNotation::Null;
		return;
	}
	// Reached only for a type outside the cases above, so that OutNotation is set on every path.
	OutNotation = EJsonNotation::Null;
}

// Defined where FNotationStream is complete, because deleting through an incomplete type would not
// run the destructor that returns the parser.
void UE::StandIn::Json::FNotationStreamDeleter::operator()(FNotationStream* Stream) const
{
	delete Stream;
}

// The caller owns the result and should release it through FNotationStreamDeleter.
UE::StandIn::Json::FNotationStream* UE::StandIn::Json::MakeNotationStream()
{
	return new FNotationStream();
}

bool UE::StandIn::Json::ReadNextNotation(FNotationStream& Stream, const std::string& PaddedUtf8, EJsonNotation& OutNotation,
	FNotationValue& OutValue)
{
	return Stream.Next(PaddedUtf8, OutNotation, OutValue);
}

bool UE::StandIn::Json::SkipNotationContainer(FNotationStream& Stream, bool bObject)
{
	return Stream.SkipContainer(bObject);
}
