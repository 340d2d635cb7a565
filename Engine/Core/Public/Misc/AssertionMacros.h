#pragma once

// check/ensure/verify as the engine has them. A failed check stops the process with a message:
// the stand-in always builds with checks on, so a broken invariant never runs on silently.

namespace UE::Assert
{
	[[noreturn]] void CheckFailed(const char* Expr, const char* File, int Line, const char* Message);
	bool EnsureFailed(const char* Expr, const char* File, int Line, const char* Message);
}

#define check(expr) \
	do { if (!(expr)) { ::UE::Assert::CheckFailed(#expr, __FILE__, __LINE__, nullptr); } } while (0)
#define checkf(expr, fmt, ...) \
	do { if (!(expr)) { ::UE::Assert::CheckFailed(#expr, __FILE__, __LINE__, "see expression"); } } while (0)
#define checkSlow(expr) check(expr)
#define checkNoEntry() ::UE::Assert::CheckFailed("checkNoEntry", __FILE__, __LINE__, nullptr)
#define checkNoReentry() do {} while (0)
#define verify(expr) do { if (!(expr)) { ::UE::Assert::CheckFailed(#expr, __FILE__, __LINE__, nullptr); } } while (0)
#define verifyf(expr, fmt, ...) verify(expr)
#define ensure(expr) (LIKELY(!!(expr)) || ::UE::Assert::EnsureFailed(#expr, __FILE__, __LINE__, nullptr))
#define ensureMsgf(expr, fmt, ...) (LIKELY(!!(expr)) || ::UE::Assert::EnsureFailed(#expr, __FILE__, __LINE__, "see expression"))
#define ensureAlways(expr) ensure(expr)
#define ensureAlwaysMsgf(expr, fmt, ...) ensureMsgf(expr, fmt)
#define UE_CHECK_IMPL(x) check(x)
