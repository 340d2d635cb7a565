/*
 * Defines the fixed-width integers, UTF-16 character types and the platform, build and version
 * switches that the engine headers compile against. The assertion macros are included at the end,
 * once these names exist.
 */
#pragma once

// Fundamental types of the engine's core, as the plugin spells them.

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <type_traits>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using PTRINT = std::intptr_t;
using UPTRINT = std::uintptr_t;

// Engine strings hold UTF-16 code units.
using TCHAR = char16_t;
using WIDECHAR = char16_t;
using ANSICHAR = char;
using UTF8CHAR = char8_t;
using UTF16CHAR = char16_t;
using UTF32CHAR = char32_t;

// Two steps are needed because ## does not expand its operands. TEXT expands a macro argument
// first, then TEXT_PASTE adds the u prefix that makes the literal match TCHAR.
#define TEXT_PASTE(x) u##x
#define TEXT(x) TEXT_PASTE(x)

#define INDEX_NONE (-1)

#define FORCEINLINE inline
#define FORCENOINLINE __attribute__((noinline))
#define UE_NODISCARD [[nodiscard]]
// The double negation reduces any truthy value to 1, so the hint compares against exactly 0 or 1.
#define UNLIKELY(x) __builtin_expect(!!(x), 0)
#define LIKELY(x) __builtin_expect(!!(x), 1)
#define PLATFORM_LINUX 1
#define PLATFORM_WINDOWS 0
#define PLATFORM_MAC 0
#define WITH_EDITOR 1
#define WITH_EDITORONLY_DATA 1
#define UE_BUILD_SHIPPING 0
#define UE_BUILD_DEBUG 0
#define DO_CHECK 1

// Export macros of modules expand to nothing: everything links statically.
#define CORE_API
#define COREUOBJECT_API
#define ENGINE_API
#define SLATE_API
#define SLATECORE_API
#define UNREALED_API
#define OXTARRA_API

#define ENGINE_MAJOR_VERSION 5
#define ENGINE_MINOR_VERSION 3
#define ENGINE_PATCH_VERSION 2

// Works only on real arrays; a pointer would yield a meaningless quotient.
#define UE_ARRAY_COUNT(a) (int32)(sizeof(a) / sizeof((a)[0]))
#define ARRAY_COUNT(a) UE_ARRAY_COUNT(a)

enum EForceInit { ForceInit, ForceInitToZero };
enum ENoInit { NoInit };
enum EInPlace { InPlace };

namespace ESearchCase
{
	enum Type { CaseSensitive, IgnoreCase };
}

namespace ESearchDir
{
	enum Type { FromStart, FromEnd };
}

#include "Misc/AssertionMacros.h"
