/*
 * Models a JSON document in memory as a tree of shared values, with an abstract base and a
 * subclass for each form of content. The base's string, bool, double, array and object reads
 * refuse by default, and subclasses override the conversions their content supports, so a caller
 * asks for the form it wants and checks the returned bool. Constructors set Type, which the
 * serializer later switches on. Arrays and objects are handed out as pointers into the value
 * itself, so such a pointer must not outlive the value.
 */
#pragma once

#include "CoreMinimal.h"
#include "JsonGlobals.h"
#include "Serialization/JsonTypes.h"

// A forward declaration is enough because values hold objects only through shared pointers; code
// that looks inside one needs Dom/JsonObject.h.
class FJsonObject;

// A JSON value. The TryGet functions convert between kinds as the engine does: a number reads as a
// string (its shortest decimal form) and as a bool (non-zero), a bool as a number (1 or 0) and as the
// string "true"/"false", a numeric string as a number, any string as a bool (FString::ToBool). The As
// functions log an error and give the type's default when the value cannot be read as asked.
class FJsonValue
{
public:
	virtual ~FJsonValue() = default;

	double AsNumber() const;
	FString AsString() const;
	bool AsBool() const;
	const TArray<TSharedPtr<FJsonValue>>& AsArray() const;
	// Virtual so that FJsonValueObject can return its stored pointer directly. That pointer can
	// itself be null, so test it before use.
	virtual const TSharedPtr<FJsonObject>& AsObject() const;

	virtual bool TryGetNumber(double& OutNumber) const { return false; }
	bool TryGetNumber(float& OutNumber) const;
	virtual bool TryGetNumber(int8& OutNumber) const;
	virtual bool TryGetNumber(int16& OutNumber) const;
	virtual bool TryGetNumber(int32& OutNumber) const;
	virtual bool TryGetNumber(int64& OutNumber) const;
	virtual bool TryGetNumber(uint8& OutNumber) const;
	virtual bool TryGetNumber(uint16& OutNumber) const;
	virtual bool TryGetNumber(uint32& OutNumber) const;
	virtual bool TryGetNumber(uint64& OutNumber) const;
	virtual bool TryGetString(FString& OutString) const { return false; }
	virtual bool TryGetBool(bool& OutBool) const { return false; }
	virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const { return false; }
	virtual bool TryGetArray(TArray<TSharedPtr<FJsonValue>>*& OutArray) { return false; }
	virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const { return false; }
	virtual bool TryGetObject(TSharedPtr<FJsonObject>*& OutObject) { return false; }

	// None counts as null too, so a value whose Type was not set reads as null, and the serializer
	// writes both the same way.
	bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }

	// Has no general body: only the four specialisations below the class exist, and using another
	// T fails at link time.
	template <class T>
	T AsArgumentType() const;

	static bool CompareEqual(const FJsonValue& Lhs, const FJsonValue& Rhs);
	bool operator==(const FJsonValue& Rhs) const { return CompareEqual(*this, Rhs); }
	bool operator!=(const FJsonValue& Rhs) const { return !CompareEqual(*this, Rhs); }

	// Set by the subclass constructors and relied on by IsNull and the serializer without a look
	// at the class. It does not identify the class: FJsonValueNumber and FJsonValueNumberString
	// both use EJson::Number.
	EJson Type = EJson::None;

protected:
	FJsonValue() = default;
	// Pure, so only subclasses can be created. Unlike Type, the name tells Number and NumberString
	// apart.
	virtual FString GetType() const = 0;
	void ErrorMessage(const FString& InType) const;
};

template <> inline double FJsonValue::AsArgumentType<double>() const { return AsNumber(); }
template <> inline FString FJsonValue::AsArgumentType<FString>() const { return AsString(); }
template <> inline bool FJsonValue::AsArgumentType<bool>() const { return AsBool(); }
template <> inline TSharedPtr<FJsonObject> FJsonValue::AsArgumentType<TSharedPtr<FJsonObject>>() const { return AsObject(); }

class FJsonValueString : public FJsonValue
{
public:
	explicit FJsonValueString(const FString& InString) : Value(InString) { Type = EJson::String; }
	explicit FJsonValueString(FString&& InString) : Value(MoveTemp(InString)) { Type = EJson::String; }

	bool TryGetString(FString& OutString) const override
	{
		OutString = Value;
		return true;
	}
	// Declaring any TryGetNumber here hides all the inherited overloads, so the using declaration
	// brings them back; without it a call with an int8 or a float would not compile.
	bool TryGetNumber(double& OutNumber) const override;
	using FJsonValue::TryGetNumber;
	bool TryGetNumber(int32& OutNumber) const override;
	bool TryGetNumber(int64& OutNumber) const override;
	bool TryGetNumber(uint32& OutNumber) const override;
	bool TryGetNumber(uint64& OutNumber) const override;
	bool TryGetBool(bool& OutBool) const override;

protected:
	FString Value;
	FString GetType() const override { return TEXT("String"); }
};

class FJsonValueNumber : public FJsonValue
{
public:
	explicit FJsonValueNumber(double InNumber) : Value(InNumber) { Type = EJson::Number; }

	bool TryGetNumber(double& OutNumber) const override
	{
		OutNumber = Value;
		return true;
	}
	using FJsonValue::TryGetNumber;
	bool TryGetBool(bool& OutBool) const override
	{
		// Both 0.0 and -0.0 give false; a NaN compares unequal to zero and gives true.
		OutBool = Value != 0.0;
		return true;
	}
	bool TryGetString(FString& OutString) const override;

protected:
	double Value;
	FString GetType() const override { return TEXT("Number"); }
};

// A number kept as its decimal text, so integers beyond a double's 53 bits keep every digit.
class FJsonValueNumberString : public FJsonValue
{
public:
	// The text is not checked here and the serializer later writes it unquoted, so the caller must
	// pass a valid JSON number.
	explicit FJsonValueNumberString(const FString& InString) : Value(InString) { Type = EJson::Number; }

	bool TryGetString(FString& OutString) const override
	{
		OutString = Value;
		return true;
	}
	bool TryGetNumber(double& OutNumber) const override;
	using FJsonValue::TryGetNumber;
	// The 32- and 64-bit reads are overridden because going through a double can change the value:
	// 9007199254740993 would become 9007199254740992.
	bool TryGetNumber(int32& OutNumber) const override;
	bool TryGetNumber(int64& OutNumber) const override;
	bool TryGetNumber(uint32& OutNumber) const override;
	bool TryGetNumber(uint64& OutNumber) const override;
	bool TryGetBool(bool& OutBool) const override;
	// The text as written into JSON (used by the serializer).
	const FString& GetNumberText() const { return Value; }

protected:
	FString Value;
	FString GetType() const override { return TEXT("NumberString"); }
};

class FJsonValueBoolean : public FJsonValue
{
public:
	explicit FJsonValueBoolean(bool InBool) : Value(InBool) { Type = EJson::Boolean; }

	bool TryGetNumber(double& OutNumber) const override
	{
		OutNumber = Value ? 1.0 : 0.0;
		return true;
	}
	using FJsonValue::TryGetNumber;
	bool TryGetBool(bool& OutBool) const override
	{
		OutBool = Value;
		return true;
	}
	bool TryGetString(FString& OutString) const override
	{
		OutString = Value ? TEXT("true") : TEXT("false");
		return true;
	}

protected:
	bool Value;
	FString GetType() const override { return TEXT("Boolean"); }
};

class FJsonValueArray : public FJsonValue
{
public:
	explicit FJsonValueArray(const TArray<TSharedPtr<FJsonValue>>& InArray) : Value(InArray) { Type = EJson::Array; }
	explicit FJsonValueArray(TArray<TSharedPtr<FJsonValue>>&& InArray) : Value(MoveTemp(InArray)) { Type = EJson::Array; }

	bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const override
	{
		OutArray = &Value;
		return true;
	}
	// Gives write access to the stored array, so elements can be changed in place without building
	// a new value.
	bool TryGetArray(TArray<TSharedPtr<FJsonValue>>*& OutArray) override
	{
		OutArray = &Value;
		return true;
	}

protected:
	TArray<TSharedPtr<FJsonValue>> Value;
	FString GetType() const override { return TEXT("Array"); }
};

class FJsonValueObject : public FJsonValue
{
public:
	// A null object is accepted and kept; Type is still Object, and the serializer writes such a
	// value as null.
	explicit FJsonValueObject(TSharedPtr<FJsonObject> InObject) : Value(MoveTemp(InObject)) { Type = EJson::Object; }

	// Returns true even when the stored shared pointer is null, so callers must check the object
	// as well as the result.
	bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const override
	{
		OutObject = &Value;
		return true;
	}
	bool TryGetObject(TSharedPtr<FJsonObject>*& OutObject) override
	{
		OutObject = &Value;
		return true;
	}
	const TSharedPtr<FJsonObject>& AsObject() const override { return Value; }

protected:
	TSharedPtr<FJsonObject> Value;
	FString GetType() const override { return TEXT("Object"); }
};

// Carries no content and overrides no TryGet function, so string, bool, array and object reads
// fail through the base's defaults.
class FJsonValueNull : public FJsonValue
{
public:
	FJsonValueNull() { Type = EJson::Null; }

protected:
	FString GetType() const override { return TEXT("Null"); }
};
