#pragma once

#include "Containers/UnrealString.h"

#include <string>

// FString as UTF-8, for expectations: GoogleTest prints a std::string as text, an FString only as its UTF-16
// units. Embedded NULs are kept, so a stray terminator in a result fails the comparison instead of cutting it.
inline std::string Narrow(const FString& S)
{
	return UE::StandIn::FStringToUtf8(S);
}
