#pragma once

#include "CoreMinimal.h"
#include "Serialization/JsonReader.h"
#include "UObject/ScriptStruct.h"

// Reads one JSON object straight into a reflected struct, notation by notation, with no tree of JSON values in
// between. It gives exactly what FJsonObjectConverter::JsonObjectToUStruct gives for the documents it accepts:
// members matched to properties without regard to case, unknown members and null values passed over, integers
// truncated toward zero. Whatever it cannot answer the same way for certain (a repeated member, a value of another
// type than its property, an integer beyond a double's exact range, a non-ASCII member name) makes it decline,
// and the caller reads the document with the converter instead.
class FZellvaneJsonStructReader
{
public:
	// True when the next value of the reader was an object and the struct now holds it; false when it declined or
	// the document is damaged (the struct may then be partly written).
	static bool ReadObject(TJsonReader<UTF8CHAR>& Reader, const UStruct* Struct, void* OutStruct);
};
