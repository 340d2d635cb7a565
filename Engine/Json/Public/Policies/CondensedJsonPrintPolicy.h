/*
 * Turns the writer's three layout hooks into no-ops, so the same writer code yields one line like
 * {"a":1,"b":[1,2]}.
 */
#pragma once

#include "Policies/JsonPrintPolicy.h"

// JSON without any whitespace between tokens.
template <class CharType>
struct TCondensedJsonPrintPolicy : public TJsonPrintPolicy<CharType>
{
	using typename TJsonPrintPolicy<CharType>::StreamType;

	static void WriteLineTerminator(StreamType& Stream) {}
	static void WriteTabs(StreamType& Stream, int32 Count) {}
	static void WriteSpace(StreamType& Stream) {}
};
