#pragma once

#include "Containers/UnrealString.h"

namespace UE::StandIn::Private
{
	// The engine hands out folder names as const TCHAR* that stay valid forever; these are recomputed on
	// each call (the environment may change), so every distinct value is kept for the life of the process.
	const TCHAR* InternString(const FString& Value);
}
