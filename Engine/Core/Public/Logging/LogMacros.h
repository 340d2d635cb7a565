/*
 * Declares log categories whose level can change at run time, and the macros that write to them.
 * UE_LOG tests the category's level first; only when the message passes does it evaluate the
 * arguments, format them through FMsg::Logf and hand the result to LogString. A category declared
 * with the extern macro also needs one DEFINE_LOG_CATEGORY in a source file.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"
#include "CoreGlobals.h"

#include <atomic>

class FLogCategoryBase
{
public:
	FLogCategoryBase(const TCHAR* InName, ELogVerbosity::Type InDefault, ELogVerbosity::Type InCompileTime);
	// A higher number is less severe: with the level at Log (5), a Verbose message (6) is
	// suppressed and a Warning (3) passes, while NoLogging (0) suppresses even Fatal (1). The mask
	// drops flag bits from V before the comparison.
	bool IsSuppressed(ELogVerbosity::Type V) const { return (V & ELogVerbosity::VerbosityMask) > Verbosity.load(std::memory_order_relaxed); }
	const FName& GetCategoryName() const { return Name; }
	ELogVerbosity::Type GetVerbosity() const { return Verbosity.load(std::memory_order_relaxed); }
	ELogVerbosity::Type GetDefaultVerbosity() const { return DefaultVerbosity; }
	ELogVerbosity::Type GetCompileTimeVerbosity() const { return CompileTimeVerbosity; }
	void SetVerbosity(ELogVerbosity::Type V);
	void ResetToDefault() { SetVerbosity(DefaultVerbosity); }

private:
	FName Name;
	// Atomic so that the level can be read while another thread changes it; the relaxed loads
	// promise nothing about the order of other data.
	std::atomic<ELogVerbosity::Type> Verbosity;
	ELogVerbosity::Type DefaultVerbosity;
	ELogVerbosity::Type CompileTimeVerbosity;
};

template <ELogVerbosity::Type Default, ELogVerbosity::Type CompileTime>
struct FLogCategory : public FLogCategoryBase
{
	static constexpr ELogVerbosity::Type CompileTimeVerbosity = CompileTime;
	explicit FLogCategory(const TCHAR* InName) : FLogCategoryBase(InName, Default, CompileTime) {}
};

// Finds a category by name (for "Log <Category> <Verbosity>" and tests).
FLogCategoryBase* FindLogCategory(const FName& Name);

struct FMsg
{
	static void LogString(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message);
	template <typename... Types>
	static void Logf(const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Fmt, Types... Args)
	{
		LogString(Category, Verbosity, FString::Printf(Fmt, Args...));
	}
};

// Ends with its own semicolon, so the uses below have none. The levels become template arguments
// of the declared type, which is why the later definition needs only the name.
#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	extern struct FLogCategory##CategoryName : public FLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity> \
	{ \
		FLogCategory##CategoryName() : FLogCategory(TEXT(#CategoryName)) {} \
	} CategoryName;

#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName;

// The object is static, so placing this in a header gives each source file that includes it a
// separate category.
#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	static struct FLogCategory##CategoryName : public FLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity> \
	{ \
		FLogCategory##CategoryName() : FLogCategory(TEXT(#CategoryName)) {} \
	} CategoryName;

#define DECLARE_LOG_CATEGORY_CLASS(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity)

#define UE_LOG_ACTIVE(CategoryName, Verbosity) (!CategoryName.IsSuppressed(ELogVerbosity::Verbosity))
#define UE_GET_LOG_VERBOSITY(CategoryName) CategoryName.GetVerbosity()
#define UE_SET_LOG_VERBOSITY(CategoryName, Verbosity) CategoryName.SetVerbosity(ELogVerbosity::Verbosity)

// The do/while (0) makes the macro a single statement, so it can stand without braces before an
// else.
#define UE_LOG(CategoryName, Verbosity, Format, ...) \
	do \
	{ \
		if (!CategoryName.IsSuppressed(ELogVerbosity::Verbosity)) \
		{ \
			FMsg::Logf(CategoryName.GetCategoryName(), ELogVerbosity::Verbosity, Format, ##__VA_ARGS__); \
		} \
	} while (0)

// The condition is evaluated even when the level is suppressed.
#define UE_CLOG(Condition, CategoryName, Verbosity, Format, ...) \
	do \
	{ \
		if (Condition) \
		{ \
			UE_LOG(CategoryName, Verbosity, Format, ##__VA_ARGS__); \
		} \
	} while (0)

DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogInit, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogCore, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogConsoleResponse, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogStandIn, Log, All)
