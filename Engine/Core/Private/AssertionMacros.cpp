/*
 * Reports failed conditions on stderr; CheckFailed then aborts the process, while EnsureFailed
 * returns false so that its caller can carry on.
 */
#include "CoreTypes.h"

#include <cstdio>
#include <cstdlib>

namespace UE::Assert
{
	void CheckFailed(const char* Expr, const char* File, int Line, const char* Message)
	{
		std::fprintf(stderr, "Assertion failed: %s [%s:%d]%s%s\n", Expr, File, Line, Message ? " " : "", Message ? Message : "");
		// abort need not flush open streams.
		std::fflush(stderr);
		std::abort();
	}

	bool EnsureFailed(const char* Expr, const char* File, int Line, const char* Message)
	{
		std::fprintf(stderr, "Ensure condition failed: %s [%s:%d]%s%s\n", Expr, File, Line, Message ? " " : "", Message ? Message : "");
		return false;
	}
}
