#pragma once

#include "CoreMinimal.h"
#include "UObject/ScriptStruct.h"

// Writes a reflected struct as JSON text straight from its fields, with no tree of JSON values in between. The
// text is exactly what FJsonObjectConverter::UStructToJsonObjectString gives with no flags, no export callback and
// pretty printing: the same member names, order, layout, number forms and escapes. A property kind it does not
// know makes it decline, and the caller converts the struct as before.
class FZellvaneJsonStructWriter
{
public:
	// True when OutText now holds the struct's text; false when it declined (OutText is then left as it was).
	static bool WriteObjectString(const UStruct* Struct, const void* Value, int32 Indent, FString& OutText);
};
