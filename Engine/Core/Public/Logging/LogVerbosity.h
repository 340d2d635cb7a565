/*
 * Ranks log levels from most to least severe in the low four bits, with the flags 0x40 and 0x80
 * above them.
 */
#pragma once

#include "CoreTypes.h"

namespace ELogVerbosity
{
	enum Type : uint8
	{
		NoLogging = 0,
		Fatal,
		Error,
		Warning,
		Display,
		Log,
		Verbose,
		VeryVerbose,
		All = VeryVerbose,
		NumVerbosity,
		VerbosityMask = 0xf,
		SetColor = 0x40,
		BreakOnLog = 0x80,
	};
}

const TCHAR* ToString(ELogVerbosity::Type Verbosity);
ELogVerbosity::Type ParseLogVerbosityFromString(const class FString& Text);
