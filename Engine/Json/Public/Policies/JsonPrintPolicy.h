#pragma once

#include "CoreMinimal.h"

#include <cstdio>

// How a JSON writer puts characters into its output. The stand-in's writers always build an FString, so
// the stream is the string being built.
template <class CharType>
struct TJsonPrintPolicy
{
	static_assert(std::is_same_v<CharType, TCHAR>, "The stand-in writes JSON as TCHAR text only");
	using StreamType = FString;

	static void WriteChar(StreamType& Stream, CharType Char) { Stream.AppendChar(Char); }
	static void WriteString(StreamType& Stream, const FString& String) { Stream.Append(String); }
	static void WriteString(StreamType& Stream, const TCHAR* String, int32 Length) { Stream.AppendChars(String, Length); }
	static void WriteAscii(StreamType& Stream, const char* Ascii)
	{
		for (; *Ascii; ++Ascii)
		{
			Stream.AppendChar((TCHAR)*Ascii);
		}
	}
	// Floats take the shortest form that printf's %g gives, doubles 17 significant digits: enough to read
	// every double back exactly, and whole numbers print without a fraction.
	static void WriteFloat(StreamType& Stream, float Value)
	{
		char Buffer[64];
		std::snprintf(Buffer, sizeof(Buffer), "%g", (double)Value);
		WriteAscii(Stream, Buffer);
	}
	static void WriteDouble(StreamType& Stream, double Value)
	{
		char Buffer[64];
		std::snprintf(Buffer, sizeof(Buffer), "%.17g", Value);
		WriteAscii(Stream, Buffer);
	}
	static void WriteFloat(StreamType& Stream, double Value) { WriteDouble(Stream, Value); }
};
