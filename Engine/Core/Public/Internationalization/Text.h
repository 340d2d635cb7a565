/*
 * Holds display text together with the namespace and key it came from, and declares how numbers
 * and patterns turn into such text. The string sits behind a shared pointer to const, so copies of
 * a text share one string that no holder can change through it. Variadic Format calls wrap each
 * argument in a tagged FFormatArgumentValue, gather them by position or by name, and pass them to
 * the two overloads that take a container. The macros near the end build texts from literals.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "UObject/NameTypes.h"

#include <memory>

// The three Half modes differ only on ties: 2.5 becomes 2 with HalfToEven, 3 with HalfFromZero and
// 2 with HalfToZero, while 3.5 becomes 4, 4 and 3.
enum ERoundingMode : uint8
{
	HalfToEven,
	HalfFromZero,
	HalfToZero,
	FromZero,
	ToZero,
	ToNegativeInfinity,
	ToPositiveInfinity,
};

struct FNumberFormattingOptions
{
	bool AlwaysSign = false;
	bool UseGrouping = true;
	ERoundingMode RoundingMode = HalfToEven;
	int32 MinimumIntegralDigits = 1;
	int32 MaximumIntegralDigits = 308;
	int32 MinimumFractionalDigits = 0;
	int32 MaximumFractionalDigits = 3;

	FNumberFormattingOptions& SetAlwaysSign(bool b) { AlwaysSign = b; return *this; }
	FNumberFormattingOptions& SetUseGrouping(bool b) { UseGrouping = b; return *this; }
	FNumberFormattingOptions& SetRoundingMode(ERoundingMode M) { RoundingMode = M; return *this; }
	FNumberFormattingOptions& SetMinimumIntegralDigits(int32 V) { MinimumIntegralDigits = V; return *this; }
	FNumberFormattingOptions& SetMaximumIntegralDigits(int32 V) { MaximumIntegralDigits = V; return *this; }
	FNumberFormattingOptions& SetMinimumFractionalDigits(int32 V) { MinimumFractionalDigits = V; return *this; }
	FNumberFormattingOptions& SetMaximumFractionalDigits(int32 V) { MaximumFractionalDigits = V; return *this; }
	static const FNumberFormattingOptions& DefaultWithGrouping();
	static const FNumberFormattingOptions& DefaultNoGrouping();
};

// Declared ahead because FText names the containers in its signatures, while the argument class
// holds an FText by value and so can only be defined after it.
class FFormatArgumentValue;
using FFormatNamedArguments = TMap<FString, FFormatArgumentValue>;
using FFormatOrderedArguments = TArray<FFormatArgumentValue>;

// Localizable text. There are no translation tables here: the display string is the source string, and
// the namespace and key are kept so that tests can check which text a message used.
class FText
{
public:
	FText();
	FText(const FText&) = default;
	FText(FText&&) noexcept = default;
	FText& operator=(const FText&) = default;
	FText& operator=(FText&&) noexcept = default;

	static FText FromLoc(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* Source);
	static FText FromString(const FString& String);
	static FText FromString(FString&& String);
	static FText FromName(const FName& Name) { return FromString(Name.ToString()); }
	static FText AsCultureInvariant(const FString& String);
	static FText AsCultureInvariant(const FText& Text);
	static const FText& GetEmpty();

	static FText AsNumber(int32 Value, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(int64 Value, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(uint32 Value, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(uint64 Value, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(float Value, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(double Value, const FNumberFormattingOptions* Options = nullptr);
	// These two overloads need int64 and uint64 to be types distinct from the long long ones;
	// otherwise they would redeclare the overloads above.
	static FText AsNumber(long long Value, const FNumberFormattingOptions* Options = nullptr) { return AsNumber((int64)Value, Options); }
	static FText AsNumber(unsigned long long Value, const FNumberFormattingOptions* Options = nullptr) { return AsNumber((uint64)Value, Options); }
	static FText AsPercent(double Value, const FNumberFormattingOptions* Options = nullptr);
	static FText AsMemory(uint64 NumBytes);

	static FText Format(const FText& Pattern, const FFormatNamedArguments& Arguments);
	static FText Format(const FText& Pattern, const FFormatOrderedArguments& Arguments);
	// The constraint keeps a lone named or ordered container out of this template. Its forwarding
	// reference would otherwise match a non-const container better than the const overloads above,
	// and the container itself would be wrapped as an argument.
	template <typename... ArgTypes>
		requires(!(sizeof...(ArgTypes) == 1 && (std::is_same_v<std::decay_t<ArgTypes>, FFormatNamedArguments> || ...))
			&& !(sizeof...(ArgTypes) == 1 && (std::is_same_v<std::decay_t<ArgTypes>, FFormatOrderedArguments> || ...)))
	static FText Format(const FText& Pattern, ArgTypes&&... Args);
	template <typename... ArgTypes>
	static FText FormatOrdered(const FText& Pattern, ArgTypes&&... Args) { return Format(Pattern, std::forward<ArgTypes>(Args)...); }
	template <typename... ArgTypes>
	static FText FormatNamed(const FText& Pattern, ArgTypes&&... Args);
	static FText Join(const FText& Delimiter, const TArray<FText>& Texts);

	// The reference points into the shared string, so it must not outlive the last text that holds
	// that string, such as the temporary returned by ToUpper.
	const FString& ToString() const { return *Display; }
	FString BuildSourceString() const { return *Display; }
	bool IsEmpty() const { return Display->IsEmpty(); }
	bool IsEmptyOrWhitespace() const { return Display->TrimStartAndEnd().IsEmpty(); }
	bool IsCultureInvariant() const { return bCultureInvariant; }
	bool IsFromStringTable() const { return false; }
	bool IsTransient() const { return Namespace.IsEmpty() && Key.IsEmpty() && !bCultureInvariant; }
	bool ShouldGatherForLocalization() const { return !Key.IsEmpty(); }
	bool EqualTo(const FText& Other) const { return Display->Equals(*Other.Display, ESearchCase::CaseSensitive); }
	bool EqualToCaseIgnored(const FText& Other) const { return Display->Equals(*Other.Display, ESearchCase::IgnoreCase); }
	// Compares the pointers, not the characters: a copy is identical to its source, while equal
	// strings allocated separately are not. EqualTo is the test for equal characters, and it
	// ignores namespace and key.
	bool IdenticalTo(const FText& Other) const { return Display == Other.Display; }
	int32 CompareTo(const FText& Other) const { return Display->Compare(*Other.Display, ESearchCase::CaseSensitive); }
	int32 CompareToCaseIgnored(const FText& Other) const { return Display->Compare(*Other.Display, ESearchCase::IgnoreCase); }
	// Only the changed string goes into FromString, so the namespace, key and invariant flag of
	// this text do not carry over.
	FText ToUpper() const { return FromString(Display->ToUpper()); }
	FText ToLower() const { return FromString(Display->ToLower()); }
	static FText TrimPrecedingAndTrailing(const FText& Text) { return FromString(Text.ToString().TrimStartAndEnd()); }

	const FString& GetNamespace() const { return Namespace; }
	const FString& GetKey() const { return Key; }

private:
	// The accessors dereference this without a null check, so each way of building a text has to
	// set it. A move leaves the source null, fit only for assignment or destruction.
	std::shared_ptr<const FString> Display;
	FString Namespace;
	FString Key;
	bool bCultureInvariant = false;
};

// One argument of FText::Format: numbers are formatted like FText::AsNumber (grouped), texts as they are.
class FFormatArgumentValue
{
public:
	enum class EType : uint8 { Int, UInt, Float, Double, Text };

	FFormatArgumentValue() : Type(EType::Text) {}
	FFormatArgumentValue(int32 V) : Type(EType::Int), IntValue(V) {}
	FFormatArgumentValue(int64 V) : Type(EType::Int), IntValue(V) {}
	FFormatArgumentValue(long long V) : Type(EType::Int), IntValue((int64)V) {}
	FFormatArgumentValue(uint32 V) : Type(EType::UInt), UIntValue(V) {}
	FFormatArgumentValue(uint64 V) : Type(EType::UInt), UIntValue(V) {}
	FFormatArgumentValue(unsigned long long V) : Type(EType::UInt), UIntValue((uint64)V) {}
	FFormatArgumentValue(float V) : Type(EType::Float), DoubleValue(V) {}
	FFormatArgumentValue(double V) : Type(EType::Double), DoubleValue(V) {}
	FFormatArgumentValue(const FText& V) : Type(EType::Text), TextValue(V) {}

	EType GetType() const { return Type; }
	FString ToFormattedString() const;

private:
	// Says which value field below counts; the others keep their defaults. A float is stored in
	// DoubleValue but keeps its own tag, so it can still be told from a double.
	EType Type;
	int64 IntValue = 0;
	uint64 UIntValue = 0;
	double DoubleValue = 0.0;
	FText TextValue;
};

struct FFormatArgumentData
{
	FString ArgumentName;
	FFormatArgumentValue ArgumentValue;
};

template <typename... ArgTypes>
	requires(!(sizeof...(ArgTypes) == 1 && (std::is_same_v<std::decay_t<ArgTypes>, FFormatNamedArguments> || ...))
		&& !(sizeof...(ArgTypes) == 1 && (std::is_same_v<std::decay_t<ArgTypes>, FFormatOrderedArguments> || ...)))
FText FText::Format(const FText& Pattern, ArgTypes&&... Args)
{
	// The fold over the comma operator adds the arguments from left to right, so the array index
	// of each one is its position in the call.
	FFormatOrderedArguments Ordered;
	(Ordered.Add(FFormatArgumentValue(std::forward<ArgTypes>(Args))), ...);
	// Ordered is a single container argument, so the constraint rules this template out and the
	// call reaches the array overload instead of recursing.
	return Format(Pattern, Ordered);
}

namespace UE::Text::Private
{
	inline void AddNamed(FFormatNamedArguments&) {}
	// Takes one name and one value off the front per step. With "A", 1, "B", 2 it adds A=1, calls
	// itself with "B", 2, and then ends in the empty overload. An odd number of arguments matches
	// neither overload and fails to compile.
	template <typename NameType, typename ValueType, typename... Rest>
	void AddNamed(FFormatNamedArguments& Out, NameType&& Name, ValueType&& Value, Rest&&... More)
	{
		Out.Add(FString(Name), FFormatArgumentValue(std::forward<ValueType>(Value)));
		AddNamed(Out, std::forward<Rest>(More)...);
	}
}

template <typename... ArgTypes>
FText FText::FormatNamed(const FText& Pattern, ArgTypes&&... Args)
{
	FFormatNamedArguments Named;
	UE::Text::Private::AddNamed(Named, std::forward<ArgTypes>(Args)...);
	return Format(Pattern, Named);
}

using FTextFormat = FText;

class FTextInspector
{
public:
	static FString GetNamespace(const FText& Text) { return Text.GetNamespace(); }
	static FString GetKey(const FText& Text) { return Text.GetKey(); }
	static const FString& GetDisplayString(const FText& Text) { return Text.ToString(); }
};

struct FTextStringHelper
{
	static FString WriteToString(const FText& Text) { return Text.ToString(); }
};

#define NSLOCTEXT(InNamespace, InKey, InTextLiteral) FText::FromLoc(TEXT(InNamespace), TEXT(InKey), TEXT(InTextLiteral))
// LOCTEXT_NAMESPACE is read where this macro is used, so it has to be defined there as a string
// literal.
#define LOCTEXT(InKey, InTextLiteral) FText::FromLoc(TEXT(LOCTEXT_NAMESPACE), TEXT(InKey), TEXT(InTextLiteral))
#define INVTEXT(InTextLiteral) FText::AsCultureInvariant(FString(TEXT(InTextLiteral)))

inline FString LexToString(const FText& Text) { return Text.ToString(); }
