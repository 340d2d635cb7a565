/*
 * Converts JSON values between types and compares them. The As methods call the matching TryGet
 * and, when it fails, log an error and return zero, false or something empty, so callers always
 * get a usable result. Float and integer reads are built on the double overload of TryGetNumber,
 * so a class that supplies that one gets the others too. The two text-backed classes first try to
 * parse 32- and 64-bit integers straight from their text and fall back to the double.
 */
#include "Dom/JsonValue.h"

#include "Dom/JsonObject.h"

#include <cmath>
#include <limits>

DEFINE_LOG_CATEGORY(LogJson);

namespace
{
	// Whole numbers of a double, rounded half away from zero, accepted only inside the target's range.
	template <typename IntType>
	bool DoubleToInteger(double Value, IntType& OutNumber)
	{
		// The bounds are exclusive at the top: (double)max of a 64-bit type rounds up to 2^64 or 2^63.
		constexpr double Lowest = (double)std::numeric_limits<IntType>::lowest();
		// For int8 the bound is 127 + 1 = 128. For int64 adding 1 to a rounded maximum would be
		// lost, so half the maximum plus one, 2^62, which a double holds exactly, is doubled to
		// 2^63.
		constexpr double UpperExclusive = std::numeric_limits<IntType>::digits >= 53
			? 2.0 * (double)(std::numeric_limits<IntType>::max() / 2 + 1)
			: (double)std::numeric_limits<IntType>::max() + 1.0;
		// The negated form matters for NaN: every comparison with it is false, so it is refused
		// here.
		if (!(Value >= Lowest) || !(Value < UpperExclusive))
		{
			return false;
		}
		const double Rounded = std::round(Value);
		// Rounding can reach the bound: 127.5 passes the test above but becomes 128, too big for
		// int8. The low end needs no second test, because Lowest is whole and rounding cannot go
		// below it.
		if (!(Rounded < UpperExclusive))
		{
			return false;
		}
		OutNumber = (IntType)Rounded;
		return true;
	}

	template <typename IntType>
	bool TextToInteger(const FString& Text, IntType& OutNumber)
	{
		int64 Signed = 0;
		if constexpr (std::is_same_v<IntType, uint64>)
		{
			// Values above 2^63 - 1 do not fit the int64 used for the other types, so uint64 has
			// its own parser. The minus sign is refused first because that parser would wrap a
			// negative number into a huge positive one.
			if (Text.IsEmpty() || !Text.IsNumeric() || Text.Contains(TEXT(".")) || Text[0] == TEXT('-'))
			{
				return false;
			}
			TCHAR* End = nullptr;
			OutNumber = FCString::Strtoui64(*Text, &End, 10);
			return End && *End == 0;
		}
		else
		{
			// The range is tested in 64 bits before narrowing, so for uint32 both "-1" and
			// "4294967296" are refused instead of wrapping.
			if (!LexTryParseString(Signed, *Text) || Signed < (int64)std::numeric_limits<IntType>::lowest() ||
				Signed > (int64)std::numeric_limits<IntType>::max())
			{
				return false;
			}
			OutNumber = (IntType)Signed;
			return true;
		}
	}

	// AsArray returns a reference, so its failure case needs an array that outlives the call; one
	// constant empty array serves them all.
	const TArray<TSharedPtr<FJsonValue>>& EmptyArray()
	{
		static const TArray<TSharedPtr<FJsonValue>> Empty;
		return Empty;
	}

	const TSharedPtr<FJsonObject>& EmptyObject()
	{
		static const TSharedPtr<FJsonObject> Empty;
		return Empty;
	}
}

double FJsonValue::AsNumber() const
{
	double Number = 0.0;
	if (!TryGetNumber(Number))
	{
		ErrorMessage(TEXT("Number"));
	}
	return Number;
}

FString FJsonValue::AsString() const
{
	FString String;
	if (!TryGetString(String))
	{
		ErrorMessage(TEXT("String"));
	}
	return String;
}

bool FJsonValue::AsBool() const
{
	bool bValue = false;
	if (!TryGetBool(bValue))
	{
		ErrorMessage(TEXT("Boolean"));
	}
	return bValue;
}

const TArray<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	if (!TryGetArray(Array))
	{
		ErrorMessage(TEXT("Array"));
		return EmptyArray();
	}
	return *Array;
}

// This base version reports failure every time; a class that holds an object has to override it.
const TSharedPtr<FJsonObject>& FJsonValue::AsObject() const
{
	ErrorMessage(TEXT("Object"));
	return EmptyObject();
}

bool FJsonValue::TryGetNumber(float& OutNumber) const
{
	double Number = 0.0;
	if (!TryGetNumber(Number))
	{
		return false;
	}
	// Narrowing to float can lose digits without a failure: 16777217 becomes 16777216.
	OutNumber = (float)Number;
	return true;
}

// Number is a double, so the inner call picks the double overload and does not call itself.
// OutNumber changes only when the whole conversion succeeds.
#define STANDIN_JSON_INTEGER_FROM_DOUBLE(IntType) \
	bool FJsonValue::TryGetNumber(IntType& OutNumber) const \
	{ \
		double Number = 0.0; \
		return TryGetNumber(Number) && DoubleToInteger(Number, OutNumber); \
	}

STANDIN_JSON_INTEGER_FROM_DOUBLE(int8)
STANDIN_JSON_INTEGER_FROM_DOUBLE(int16)
STANDIN_JSON_INTEGER_FROM_DOUBLE(int32)
STANDIN_JSON_INTEGER_FROM_DOUBLE(int64)
STANDIN_JSON_INTEGER_FROM_DOUBLE(uint8)
STANDIN_JSON_INTEGER_FROM_DOUBLE(uint16)
STANDIN_JSON_INTEGER_FROM_DOUBLE(uint32)
STANDIN_JSON_INTEGER_FROM_DOUBLE(uint64)
#undef STANDIN_JSON_INTEGER_FROM_DOUBLE

bool FJsonValue::CompareEqual(const FJsonValue& Lhs, const FJsonValue& Rhs)
{
	// No conversion is tried between types, so the number 1 and the string "1" are unequal.
	if (Lhs.Type != Rhs.Type)
	{
		return false;
	}
	switch (Lhs.Type)
	{
	case EJson::None:
	case EJson::Null:
		return true;
	case EJson::String:
		return Lhs.AsString().Equals(Rhs.AsString(), ESearchCase::CaseSensitive);
	case EJson::Number:
		return Lhs.AsNumber() == Rhs.AsNumber();
	case EJson::Boolean:
		return Lhs.AsBool() == Rhs.AsBool();
	case EJson::Array:
	{
		const TArray<TSharedPtr<FJsonValue>>& A = Lhs.AsArray();
		const TArray<TSharedPtr<FJsonValue>>& B = Rhs.AsArray();
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < A.Num(); ++Index)
		{
			// Two empty pointers match and one alone does not; the validity tests come first so
			// that neither side is dereferenced while empty.
			if (A[Index].IsValid() != B[Index].IsValid() || (A[Index].IsValid() && !CompareEqual(*A[Index], *B[Index])))
			{
				return false;
			}
		}
		return true;
	}
	case EJson::Object:
	{
		const TSharedPtr<FJsonObject>& A = Lhs.AsObject();
		const TSharedPtr<FJsonObject>& B = Rhs.AsObject();
		if (!A.IsValid() || !B.IsValid())
		{
			return A.IsValid() == B.IsValid();
		}
		// With equal counts, finding each of A's names in B proves both have the same names, so B
		// needs no walk of its own. Field order plays no part.
		if (A->Values.Num() != B->Values.Num())
		{
			return false;
		}
		for (const auto& Pair : A->Values)
		{
			const TSharedPtr<FJsonValue>* Other = B->Values.Find(Pair.Key);
			if (!Other || Pair.Value.IsValid() != Other->IsValid() || (Pair.Value.IsValid() && !CompareEqual(*Pair.Value, **Other)))
			{
				return false;
			}
		}
		return true;
	}
	}
	return false;
}

void FJsonValue::ErrorMessage(const FString& InType) const
{
	UE_LOG(LogJson, Error, TEXT("Json Value of type '%s' used as a '%s'."), *GetType(), *InType);
}

bool FJsonValueString::TryGetNumber(double& OutNumber) const
{
	// Atod gives 0 for text that is no number, which would look like a real zero, so such text is
	// turned away first.
	if (!Value.IsNumeric())
	{
		return false;
	}
	OutNumber = FCString::Atod(*Value);
	return true;
}

// Integer strings convert directly, so 64-bit values keep every digit; other numeric text goes through
// the double.
#define STANDIN_JSON_INTEGER_FROM_TEXT(ClassName, IntType) \
	bool ClassName::TryGetNumber(IntType& OutNumber) const \
	{ \
		if (TextToInteger(Value, OutNumber)) \
		{ \
			return true; \
		} \
		return FJsonValue::TryGetNumber(OutNumber); \
	}

// Through a double, "9007199254740993" would come out one too low. The 8- and 16-bit types stay on
// the inherited path, as a double holds all their values exactly.
STANDIN_JSON_INTEGER_FROM_TEXT(FJsonValueString, int32)
STANDIN_JSON_INTEGER_FROM_TEXT(FJsonValueString, int64)
STANDIN_JSON_INTEGER_FROM_TEXT(FJsonValueString, uint32)
STANDIN_JSON_INTEGER_FROM_TEXT(FJsonValueString, uint64)
STANDIN_JSON_INTEGER_FROM_TEXT(FJsonValueNumberString, int32)
STANDIN_JSON_INTEGER_FROM_TEXT(FJsonValueNumberString, int64)
STANDIN_JSON_INTEGER_FROM_TEXT(FJsonValueNumberString, uint32)
STANDIN_JSON_INTEGER_FROM_TEXT(FJsonValueNumberString, uint64)
#undef STANDIN_JSON_INTEGER_FROM_TEXT

bool FJsonValueString::TryGetBool(bool& OutBool) const
{
	// Reports success for any text; words that ToBool does not recognise simply give false.
	OutBool = Value.ToBool();
	return true;
}

bool FJsonValueNumber::TryGetString(FString& OutString) const
{
	// The 0 asks for no minimum of decimals, so 3.0 is written as "3" and not "3.0".
	OutString = FString::SanitizeFloat(Value, 0);
	return true;
}

bool FJsonValueNumberString::TryGetNumber(double& OutNumber) const
{
	return LexTryParseString(OutNumber, *Value);
}

bool FJsonValueNumberString::TryGetBool(bool& OutBool) const
{
	OutBool = Value.ToBool();
	return true;
}
