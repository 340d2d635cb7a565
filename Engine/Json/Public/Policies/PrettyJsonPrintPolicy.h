#pragma once

#include "Policies/JsonPrintPolicy.h"

// Human-readable JSON: a tab per indent level and Windows line ends, as the engine writes its files.
template <class CharType>
struct TPrettyJsonPrintPolicy : public TJsonPrintPolicy<CharType>
{
	using typename TJsonPrintPolicy<CharType>::StreamType;

	static void WriteLineTerminator(StreamType& Stream)
	{
		Stream.AppendChar(TEXT('\r'));
		Stream.AppendChar(TEXT('\n'));
	}
	static void WriteTabs(StreamType& Stream, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Stream.AppendChar(TEXT('\t'));
		}
	}
	static void WriteSpace(StreamType& Stream) { Stream.AppendChar(TEXT(' ')); }
};
