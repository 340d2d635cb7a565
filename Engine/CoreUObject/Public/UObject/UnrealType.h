/*
 * Describes the members of a reflected struct as runtime objects, so that code holding only an
 * untyped address can find, build, copy, compare and destroy them. DescribeField measures where a
 * member lies and picks a factory by its C++ type; RegisterStruct hands these descriptions on for
 * registration, and TFieldIterator later walks the resulting properties. A caller narrows a
 * property with CastField, steps from the struct to the member with ContainerPtrToValuePtr, then
 * uses the typed access. Value operations take the address of one value, not of the struct around
 * it, so the offset must be added exactly once.
 */
#pragma once

// Property descriptions of reflected structs (see UObject/ScriptStruct.h for how a struct is described).

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ScriptStruct.h"

#include <initializer_list>
#include <memory>
#include <type_traits>

// The class of a property ("IntProperty", "ArrayProperty", ...), for CastField and type names.
class FFieldClass
{
public:
	// InSuper is kept as a plain pointer and must outlive this object; null ends the chain that
	// IsChildOf climbs.
	FFieldClass(const TCHAR* InName, const FFieldClass* InSuper) : Name(InName), Super(InSuper) {}
	const FString& GetName() const { return Name; }
	FName GetFName() const { return FName(*Name); }
	const FFieldClass* GetSuperClass() const { return Super; }
	bool IsChildOf(const FFieldClass* Other) const
	{
		// The walk starts at this class, so a class counts as a child of itself. Classes are
		// compared by address, not by name, so StaticClass must return the same object on every
		// call. A null Other gives false.
		for (const FFieldClass* Class = this; Class; Class = Class->Super)
		{
			if (Class == Other)
			{
				return true;
			}
		}
		return false;
	}

private:
	FString Name;
	const FFieldClass* Super;
};

// A property class that leaves this out inherits its parent's StaticClass, and CastField to it
// would then accept any object of the parent. The macro only declares StaticClass, so each class
// also needs a definition of it. Its public label stays in force for what follows.
#define DECLARE_STANDIN_FIELD_CLASS(ClassName) \
public: \
	static FFieldClass* StaticClass(); \
	virtual FFieldClass* GetClass() const override { return StaticClass(); }

// Copying is deleted and the destructor is virtual, so fields are held and destroyed through base
// pointers, as the unique_ptr lists of FProperty do.
class FField
{
public:
	FField(const FString& InName, EPropertyFlags InFlags) : NameText(InName), PropertyFlags(InFlags) {}
	virtual ~FField() = default;
	FField(const FField&) = delete;
	FField& operator=(const FField&) = delete;

	static FFieldClass* StaticClass();
	virtual FFieldClass* GetClass() const { return StaticClass(); }
	// The spelling of the declaration, kept apart from the case-blind name table.
	const FString& GetName() const { return NameText; }
	// Builds the FName from the text on each call. Names that differ only in case give equal
	// FNames, while GetName still tells them apart.
	FName GetFName() const { return FName(*NameText); }
	const FString& GetAuthoredName() const { return NameText; }
	template <typename T>
	bool IsA() const { return GetClass()->IsChildOf(T::StaticClass()); }

protected:
	FString NameText;

public:
	EPropertyFlags PropertyFlags;
};

class FProperty : public FField
{
	DECLARE_STANDIN_FIELD_CLASS(FProperty)
public:
	FProperty(const FString& InName, int32 InOffset, int32 InElementSize, EPropertyFlags InFlags)
		: FField(InName, InFlags), Offset_Internal(InOffset), ElementSize(InElementSize)
	{
	}

	FString GetNameCPP() const { return NameText; }
	virtual FString GetCPPType() const = 0;
	int32 GetOffset_ForInternal() const { return Offset_Internal; }
	// Bytes taken in the container: an int32 property with the default ArrayDim of 1 gives 4 * 1 =
	// 4.
	int32 GetSize() const { return ElementSize * ArrayDim; }
	// With Flags of 0 this returns false, while HasAllPropertyFlags returns true.
	bool HasAnyPropertyFlags(uint64 Flags) const { return ((uint64)PropertyFlags & Flags) != 0; }
	bool HasAllPropertyFlags(uint64 Flags) const { return ((uint64)PropertyFlags & Flags) == Flags; }
	// Only adds bits; flags already set stay set.
	void SetPropertyFlags(uint64 Flags) { PropertyFlags = (EPropertyFlags)((uint64)PropertyFlags | Flags); }

	// The address is container + offset + ElementSize * ArrayIndex: offset 8, size 4 and index 2
	// give byte 16. Neither ArrayIndex nor ValueType is checked, so the caller must know both fit.
	template <typename ValueType = void>
	ValueType* ContainerPtrToValuePtr(void* Container, int32 ArrayIndex = 0) const
	{
		return reinterpret_cast<ValueType*>(static_cast<uint8*>(Container) + Offset_Internal + ElementSize * ArrayIndex);
	}
	template <typename ValueType = void>
	const ValueType* ContainerPtrToValuePtr(const void* Container, int32 ArrayIndex = 0) const
	{
		return reinterpret_cast<const ValueType*>(static_cast<const uint8*>(Container) + Offset_Internal + ElementSize * ArrayIndex);
	}

	// Value operations on one value (not on the container).
	virtual void InitializeValue(void* Dest) const = 0;
	// Ends the value's life but does not free its storage; InitializeValue must run before the
	// storage is used as a value again.
	virtual void DestroyValue(void* Dest) const = 0;
	virtual void CopySingleValue(void* Dest, const void* Src) const = 0;
	void CopyCompleteValue(void* Dest, const void* Src) const { CopySingleValue(Dest, Src); }
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const = 0;

	int32 ArrayDim = 1;

private:
	int32 Offset_Internal;

public:
	// Also the stride between neighbouring values: FScriptArrayHelper steps through an array by
	// the ElementSize of its Inner property.
	int32 ElementSize;
};

// A property whose value is the C++ type T, kept in place.
template <typename T, typename Base = FProperty>
class TProperty : public Base
{
public:
	using TCppType = T;
	TProperty(const FString& InName, int32 InOffset, EPropertyFlags InFlags) : Base(InName, InOffset, (int32)sizeof(T), InFlags) {}

	// A plain cast with no type check: A must point at a live T. Callers get that certainty by
	// reaching the property through CastField first.
	static const T& GetPropertyValue(const void* A) { return *static_cast<const T*>(A); }
	static T* GetPropertyValuePtr(void* A) { return static_cast<T*>(A); }
	static void SetPropertyValue(void* A, const T& Value) { *static_cast<T*>(A) = Value; }
	// Adds the property's offset before reading, so it takes the struct's address. The template
	// keyword is needed because Base is a template parameter and the compiler cannot know that the
	// member is a template.
	const T& GetPropertyValue_InContainer(const void* Container) const { return GetPropertyValue(this->template ContainerPtrToValuePtr<void>(Container)); }
	void SetPropertyValue_InContainer(void* Container, const T& Value) const { SetPropertyValue(this->template ContainerPtrToValuePtr<void>(Container), Value); }

	// Constructs in raw storage that must be large enough and aligned for T. T() zeroes numbers
	// and bools. Running it over a live FString would lose the old string's buffer without freeing
	// it.
	void InitializeValue(void* Dest) const override { new (Dest) T(); }
	void DestroyValue(void* Dest) const override { static_cast<T*>(Dest)->~T(); }
	// This is an assignment, so Dest must already hold a constructed value; on raw storage, call
	// InitializeValue first.
	void CopySingleValue(void* Dest, const void* Src) const override { *static_cast<T*>(Dest) = *static_cast<const T*>(Src); }
};

// Lets a caller read and write a number of any width without knowing its C++ type;
// TNumericPropertyBase supplies the conversions for each T.
class FNumericProperty : public FProperty
{
	DECLARE_STANDIN_FIELD_CLASS(FNumericProperty)
public:
	using FProperty::FProperty;
	virtual bool IsFloatingPoint() const = 0;
	virtual bool IsInteger() const = 0;
	virtual void SetIntPropertyValue(void* Data, int64 Value) const = 0;
	virtual void SetIntPropertyValue(void* Data, uint64 Value) const = 0;
	virtual void SetFloatingPointPropertyValue(void* Data, double Value) const = 0;
	virtual int64 GetSignedIntPropertyValue(const void* Data) const = 0;
	virtual uint64 GetUnsignedIntPropertyValue(const void* Data) const = 0;
	virtual double GetFloatingPointPropertyValue(const void* Data) const = 0;
	virtual FString GetNumericPropertyValueToString(const void* Data) const = 0;
	virtual void SetNumericPropertyValueFromString(void* Data, const TCHAR* Value) const = 0;
};

// Values pass through the widest type of their kind and are cast to or from T, so a narrow T can
// change them without any report.
template <typename T>
class TNumericPropertyBase : public TProperty<T, FNumericProperty>
{
public:
	using TProperty<T, FNumericProperty>::TProperty;
	bool IsFloatingPoint() const override { return std::is_floating_point_v<T>; }
	bool IsInteger() const override { return std::is_integral_v<T>; }
	// A value too large for an integer T wraps: 300 stored in a uint8 becomes 44.
	void SetIntPropertyValue(void* Data, int64 Value) const override { *static_cast<T*>(Data) = (T)Value; }
	void SetIntPropertyValue(void* Data, uint64 Value) const override { *static_cast<T*>(Data) = (T)Value; }
	// For an integer T the fraction is cut off, so 2.9 is stored as 2. The cut value must fit T,
	// since C++ leaves the result undefined otherwise.
	void SetFloatingPointPropertyValue(void* Data, double Value) const override { *static_cast<T*>(Data) = (T)Value; }
	int64 GetSignedIntPropertyValue(const void* Data) const override { return (int64)*static_cast<const T*>(Data); }
	uint64 GetUnsignedIntPropertyValue(const void* Data) const override { return (uint64)*static_cast<const T*>(Data); }
	double GetFloatingPointPropertyValue(const void* Data) const override { return (double)*static_cast<const T*>(Data); }
	FString GetNumericPropertyValueToString(const void* Data) const override { return LexToString(*static_cast<const T*>(Data)); }
	void SetNumericPropertyValueFromString(void* Data, const TCHAR* Value) const override
	{
		// Each kind of number has its own parser because a shared one would lose values: a double
		// cannot hold every int64 above 2^53, and a signed parser cannot hold the upper half of
		// uint64. The result is then cast to T, so "300" read into a uint8 gives 44.
		if constexpr (std::is_floating_point_v<T>)
		{
			*static_cast<T*>(Data) = (T)FCString::Atod(Value);
		}
		else if constexpr (std::is_signed_v<T>)
		{
			*static_cast<T*>(Data) = (T)FCString::Atoi64(Value);
		}
		else
		{
			*static_cast<T*>(Data) = (T)FCString::Strtoui64(Value, nullptr, 10);
		}
	}
	// Uses the plain == of T, so for floating types 0.0 equals -0.0 and a NaN differs even from
	// itself.
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override
	{
		return *static_cast<const T*>(A) == *static_cast<const T*>(B);
	}
};

// The # operator turns the type argument into text, so GetCPPType returns exactly the spelling
// passed in, such as "int32".
#define DECLARE_STANDIN_NUMERIC_PROPERTY(ClassName, CppType) \
	class ClassName : public TNumericPropertyBase<CppType> \
	{ \
		DECLARE_STANDIN_FIELD_CLASS(ClassName) \
	public: \
		using TNumericPropertyBase<CppType>::TNumericPropertyBase; \
		FString GetCPPType() const override { return TEXT(#CppType); } \
	};

// A further number type needs a line here, a definition of its StaticClass, and a
// STANDIN_PROPERTY_FOR line below before struct members can use it.
DECLARE_STANDIN_NUMERIC_PROPERTY(FByteProperty, uint8)
DECLARE_STANDIN_NUMERIC_PROPERTY(FIntProperty, int32)
DECLARE_STANDIN_NUMERIC_PROPERTY(FInt64Property, int64)
DECLARE_STANDIN_NUMERIC_PROPERTY(FUInt32Property, uint32)
DECLARE_STANDIN_NUMERIC_PROPERTY(FUInt64Property, uint64)
DECLARE_STANDIN_NUMERIC_PROPERTY(FFloatProperty, float)
DECLARE_STANDIN_NUMERIC_PROPERTY(FDoubleProperty, double)

class FBoolProperty : public TProperty<bool>
{
	DECLARE_STANDIN_FIELD_CLASS(FBoolProperty)
public:
	using TProperty<bool>::TProperty;
	FString GetCPPType() const override { return TEXT("bool"); }
	// The value fills a whole C++ bool of its own, as TProperty<bool> reads and writes it, rather
	// than one bit of a shared word.
	bool IsNativeBool() const { return true; }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override { return GetPropertyValue(A) == GetPropertyValue(B); }
};

class FStrProperty : public TProperty<FString>
{
	DECLARE_STANDIN_FIELD_CLASS(FStrProperty)
public:
	using TProperty<FString>::TProperty;
	FString GetCPPType() const override { return TEXT("FString"); }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override
	{
		// The == of FString ignores case, so the comparison is spelled out: "Rock" and "rock" are
		// different values here.
		return GetPropertyValue(A).Equals(GetPropertyValue(B), ESearchCase::CaseSensitive);
	}
};

class FNameProperty : public TProperty<FName>
{
	DECLARE_STANDIN_FIELD_CLASS(FNameProperty)
public:
	using TProperty<FName>::TProperty;
	FString GetCPPType() const override { return TEXT("FName"); }
	// Unlike FStrProperty, this follows FName equality, so names differing only in case are
	// identical.
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override { return GetPropertyValue(A) == GetPropertyValue(B); }
};

class FTextProperty : public TProperty<FText>
{
	DECLARE_STANDIN_FIELD_CLASS(FTextProperty)
public:
	using TProperty<FText>::TProperty;
	FString GetCPPType() const override { return TEXT("FText"); }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override
	{
		// Only the displayed strings are compared; two texts with different localization keys but
		// the same wording are identical.
		return GetPropertyValue(A).ToString().Equals(GetPropertyValue(B).ToString(), ESearchCase::CaseSensitive);
	}
};

// Passes each value operation on to the description of the nested struct, which knows how to
// construct, copy and destroy it as a whole.
class FStructProperty : public FProperty
{
	DECLARE_STANDIN_FIELD_CLASS(FStructProperty)
public:
	FStructProperty(const FString& InName, int32 InOffset, EPropertyFlags InFlags, UScriptStruct* InStruct);
	FString GetCPPType() const override { return Struct->GetStructCPPName(); }
	void InitializeValue(void* Dest) const override { Struct->InitializeStruct(Dest); }
	void DestroyValue(void* Dest) const override { Struct->DestroyStruct(Dest); }
	void CopySingleValue(void* Dest, const void* Src) const override { Struct->CopyScriptStruct(Dest, Src); }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;

	// A plain pointer that this property does not free. The inline operations above use it without
	// a test, so it must not be null.
	UScriptStruct* Struct;
};

// TArray<T> seen without its element type: the operations the array property needs, made per T.
struct FScriptArrayOps
{
	// These functions take the address of the TArray object itself, not of its first element.
	int32 (*Num)(const void* Array);
	void (*Resize)(void* Array, int32 NewNum);
	// The returned address holds only until the next Resize, which may move the elements.
	void* (*GetData)(void* Array);
};

class FArrayProperty : public FProperty
{
	DECLARE_STANDIN_FIELD_CLASS(FArrayProperty)
public:
	// InSize is the size of the TArray object inside the struct, not of its elements; the element
	// size belongs to InInner. The three function pointers carry the array's concrete type, which
	// this class does not know.
	FArrayProperty(const FString& InName, int32 InOffset, int32 InSize, EPropertyFlags InFlags,
		std::unique_ptr<FProperty> InInner, const FScriptArrayOps& InOps, void (*InConstruct)(void*),
		void (*InDestruct)(void*), void (*InCopy)(void*, const void*));
	FString GetCPPType() const override { return TEXT("TArray"); }
	void InitializeValue(void* Dest) const override { ConstructArray(Dest); }
	void DestroyValue(void* Dest) const override { DestructArray(Dest); }
	void CopySingleValue(void* Dest, const void* Src) const override { CopyArray(Dest, Src); }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	const FScriptArrayOps& GetArrayOps() const { return Ops; }

	// The element description (offset 0 within an element).
	FProperty* Inner;

private:
	// Owns the element description passed to the constructor, so it dies with this property. Inner
	// is a plain pointer and frees nothing.
	std::unique_ptr<FProperty> InnerOwner;
	FScriptArrayOps Ops;
	void (*ConstructArray)(void*);
	void (*DestructArray)(void*);
	void (*CopyArray)(void*, const void*);
};

// The engine's view of an array value through its property.
class FScriptArrayHelper
{
public:
	// The const is cast away so that one helper serves both reading and writing. For an array that
	// is really const, only the reading calls may be used.
	FScriptArrayHelper(const FArrayProperty* InProperty, const void* InArray)
		: Property(InProperty), Array(const_cast<void*>(InArray))
	{
	}
	int32 Num() const { return Property->GetArrayOps().Num(Array); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	// Elements beyond the old count are default-constructed.
	void Resize(int32 NewNum) { Property->GetArrayOps().Resize(Array, NewNum); }
	void EmptyValues() { Resize(0); }
	// Appends one default-constructed element and returns its index: with 3 elements, Num gives 3,
	// the array grows to 4 and 3 is returned. Growing can move the elements, so pointers from
	// earlier GetRawPtr calls must be fetched again.
	int32 AddValue()
	{
		const int32 Index = Num();
		Resize(Index + 1);
		return Index;
	}
	uint8* GetRawPtr(int32 Index = 0)
	{
		// Index 2 in an array of int32 lies 2 * 4 = 8 bytes in. Both factors are widened first so
		// that a large array does not overflow int32. Index is not checked; use IsValidIndex. The
		// result can go straight to Inner's value operations, as Inner has offset 0.
		return static_cast<uint8*>(Property->GetArrayOps().GetData(Array)) + (SIZE_T)Index * (SIZE_T)Property->Inner->ElementSize;
	}

private:
	const FArrayProperty* Property;
	void* Array;
};

// Gives null for a null Field or one of another class. A subclass matches too: an FIntProperty
// casts to FNumericProperty.
template <typename FieldType>
FieldType* CastField(FField* Field)
{
	return Field && Field->IsA<FieldType>() ? static_cast<FieldType*>(Field) : nullptr;
}

template <typename FieldType>
const FieldType* CastField(const FField* Field)
{
	return Field && Field->IsA<FieldType>() ? static_cast<const FieldType*>(Field) : nullptr;
}

// For callers who already know the class; a null Field fails the check just as a wrong class does.
template <typename FieldType>
FieldType* CastFieldChecked(FField* Field)
{
	FieldType* Result = CastField<FieldType>(Field);
	check(Result);
	return Result;
}

namespace EFieldIteratorFlags
{
	enum SuperClassFlags { ExcludeSuper = 0, IncludeSuper };
	enum DeprecatedPropertyFlags { ExcludeDeprecated = 0, IncludeDeprecated };
	enum InterfaceClassFlags { ExcludeInterfaces = 0, IncludeInterfaces };
}

// Walks a struct's properties of the given class in declaration order.
template <class T>
class TFieldIterator
{
public:
	explicit TFieldIterator(const UStruct* InStruct,
		EFieldIteratorFlags::SuperClassFlags = EFieldIteratorFlags::IncludeSuper,
		EFieldIteratorFlags::DeprecatedPropertyFlags = EFieldIteratorFlags::IncludeDeprecated,
		EFieldIteratorFlags::InterfaceClassFlags = EFieldIteratorFlags::ExcludeInterfaces)
		: Properties(InStruct ? &InStruct->GetPropertiesInOrder() : nullptr)
	{
		// The first property may be of another class, so it has to be skipped before the first
		// dereference. A null struct leaves Properties null, and the iterator is false from the
		// start.
		SkipOthers();
	}
	explicit operator bool() const { return Properties && Index < Properties->size(); }
	bool operator!() const { return !(bool)*this; }
	TFieldIterator& operator++()
	{
		++Index;
		SkipOthers();
		return *this;
	}
	// Valid only while the iterator tests true, as Index is not checked here. The static_cast
	// holds because SkipOthers stops only at a T.
	T* operator*() const { return static_cast<T*>((*Properties)[Index].get()); }
	T* operator->() const { return **this; }

private:
	// Moves Index to the next T or to the end. For members int32, FString, int32 and T =
	// FIntProperty, the walk visits 0 and 2, then stops at 3, the size.
	void SkipOthers()
	{
		while (Properties && Index < Properties->size() && !(*Properties)[Index]->template IsA<T>())
		{
			++Index;
		}
	}
	// Borrowed from the struct, which must outlive the iterator.
	const std::vector<std::unique_ptr<FProperty>>* Properties;
	SIZE_T Index = 0;
};

namespace UE::StandIn::Reflection
{
	using FPropertyFactory = std::unique_ptr<FProperty> (*)(const FString& Name, int32 Offset, EPropertyFlags Flags);

	// One REFLECT_FIELD: enough to make the property once the struct is registered.
	struct FFieldDescription
	{
		// Not copied here, so the text must live until the factory has run; a literal does.
		const TCHAR* Name;
		int32 Offset;
		EPropertyFlags Flags;
		// The member's C++ type survives only in this pointer once descriptions of different types
		// share one list.
		FPropertyFactory Factory;
	};

	// Selects the nested-struct form of TPropertyFor for any type whose StaticStruct gives a
	// UScriptStruct pointer.
	template <typename T>
	concept CReflectedStruct = requires { { T::StaticStruct() } -> std::convertible_to<UScriptStruct*>; };

	template <typename T>
	struct TPropertyFor
	{
		// The condition depends on T, so it fails only when an unsupported type is really used; a
		// plain false could be rejected at once.
		static_assert(sizeof(T) == 0, "This field type cannot be reflected: use int32, int64, uint8, uint32, uint64, "
			"float, double, bool, FString, FName, FText, a reflected struct or a TArray of those");
	};

#define STANDIN_PROPERTY_FOR(CppType, PropertyType) \
	template <> \
	struct TPropertyFor<CppType> \
	{ \
		static std::unique_ptr<FProperty> Create(const FString& Name, int32 Offset, EPropertyFlags Flags) \
		{ \
			return std::make_unique<PropertyType>(Name, Offset, Flags); \
		} \
	};

	// Types must match exactly, with no conversion: an int16 or an enum member finds none of these
	// and ends at the static_assert above.
	STANDIN_PROPERTY_FOR(uint8, FByteProperty)
	STANDIN_PROPERTY_FOR(int32, FIntProperty)
	STANDIN_PROPERTY_FOR(int64, FInt64Property)
	STANDIN_PROPERTY_FOR(uint32, FUInt32Property)
	STANDIN_PROPERTY_FOR(uint64, FUInt64Property)
	STANDIN_PROPERTY_FOR(float, FFloatProperty)
	STANDIN_PROPERTY_FOR(double, FDoubleProperty)
	STANDIN_PROPERTY_FOR(bool, FBoolProperty)
	STANDIN_PROPERTY_FOR(FString, FStrProperty)
	STANDIN_PROPERTY_FOR(FName, FNameProperty)
	STANDIN_PROPERTY_FOR(FText, FTextProperty)
#undef STANDIN_PROPERTY_FOR

	template <CReflectedStruct T>
	struct TPropertyFor<T>
	{
		static std::unique_ptr<FProperty> Create(const FString& Name, int32 Offset, EPropertyFlags Flags)
		{
			// StaticStruct is called when the property is made, so the nested description is
			// fetched on demand and need not have been registered earlier.
			return std::make_unique<FStructProperty>(Name, Offset, Flags, T::StaticStruct());
		}
	};

	// Creates the element property through TPropertyFor again, so nesting works:
	// TArray<TArray<int32>> gets an FArrayProperty whose Inner is another FArrayProperty.
	template <typename ElementType>
	struct TPropertyFor<TArray<ElementType>>
	{
		using ArrayType = TArray<ElementType>;
		static std::unique_ptr<FProperty> Create(const FString& Name, int32 Offset, EPropertyFlags Flags)
		{
			FScriptArrayOps Ops;
			// The lambdas capture nothing, which is what lets them convert to plain function
			// pointers.
			Ops.Num = [](const void* A) { return static_cast<const ArrayType*>(A)->Num(); };
			Ops.Resize = [](void* A, int32 NewNum) { static_cast<ArrayType*>(A)->SetNum(NewNum); };
			Ops.GetData = [](void* A) { return (void*)static_cast<ArrayType*>(A)->GetData(); };
			return std::make_unique<FArrayProperty>(Name, Offset, (int32)sizeof(ArrayType), Flags,
				TPropertyFor<ElementType>::Create(Name, 0, CPF_None), Ops,
				[](void* A) { new (A) ArrayType(); },
				[](void* A) { static_cast<ArrayType*>(A)->~ArrayType(); },
				[](void* D, const void* S) { *static_cast<ArrayType*>(D) = *static_cast<const ArrayType*>(S); });
		}
	};

	// A default-constructed instance, only to measure where members lie (offsetof is not allowed on
	// structs that hold strings).
	template <typename StructType>
	const StructType& GetLayoutSample()
	{
		// Built once, on first use, and kept. StructType therefore needs a default constructor,
		// which may run during program start-up.
		static const StructType Sample{};
		return Sample;
	}

	template <typename StructType, typename MemberType>
	FFieldDescription DescribeField(const TCHAR* Name, MemberType StructType::*Member, EPropertyFlags Flags)
	{
		const StructType& Sample = GetLayoutSample<StructType>();
		// The offset is the distance between two addresses in one real object: a member 24 bytes
		// after the start of Sample gives 24.
		const int32 Offset = (int32)(reinterpret_cast<const uint8*>(&(Sample.*Member)) - reinterpret_cast<const uint8*>(&Sample));
		// Taking the address of Create makes the compiler pick TPropertyFor for this type, so an
		// unsupported member fails to compile rather than at run time.
		return FFieldDescription{Name, Offset, Flags, &TPropertyFor<MemberType>::Create};
	}

	// The array behind Fields lives only as long as the call, so whatever is needed from it later
	// must be copied before returning.
	UScriptStruct* RegisterStructDescription(const TCHAR* CppName, const TCHAR* PathName,
		std::unique_ptr<UScriptStruct::ICppStructOps> Ops, std::initializer_list<FFieldDescription> Fields);

	template <typename StructType>
	UScriptStruct* RegisterStruct(const TCHAR* CppName, const TCHAR* PathName, std::initializer_list<FFieldDescription> Fields)
	{
		return RegisterStructDescription(CppName, PathName, std::make_unique<UScriptStruct::TCppStructOps<StructType>>(), Fields);
	}

	// An object of this type at namespace scope calls StaticStruct during start-up, so the struct
	// is described even if no other code asks for it.
	struct FAutoRegisterStruct
	{
		explicit FAutoRegisterStruct(UScriptStruct* (*StaticStructFunction)()) { StaticStructFunction(); }
	};
}
