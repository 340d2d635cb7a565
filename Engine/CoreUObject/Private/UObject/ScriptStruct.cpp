/*
 * Holds the runtime descriptions of reflected structs and the field classes that identify property
 * types. RegisterStructDescription builds a UScriptStruct from its operations and field list, then
 * enters it in a process-wide registry that the path and name lookups read. A struct's memory is
 * constructed, destroyed and copied through its ICppStructOps, while comparison walks its
 * properties and recurses through nested structs and arrays.
 */
#include "UObject/ScriptStruct.h"

#include "UObject/UnrealType.h"

#include <map>

DEFINE_LOG_CATEGORY_STATIC(LogClass, Log, All);

namespace
{
	// Descriptions live for the whole process, as the engine's script structs do. The registry is reached
	// through a pointer that is never freed, so no exit-time destructor can outlive a struct it still uses.
	struct FStructRegistry
	{
		// Holds each registered struct in registration order, including one whose path was already
		// taken.
		TArray<UScriptStruct*> Structs;
		// Holds the first struct registered for a path; keys must come from LowerKey, or lookups
		// miss.
		std::map<std::u16string, UScriptStruct*> ByLowerPath;
	};

	FStructRegistry& GetRegistry()
	{
		static FStructRegistry* Registry = new FStructRegistry();
		return *Registry;
	}

	std::u16string LowerKey(const FString& Text)
	{
		return Text.ToLower().GetStd();
	}

	FString ShortNameOfPath(const FString& PathName)
	{
		// "/Script/Engine.Foo" gives "Foo"; a path without a dot is returned whole.
		int32 Dot = INDEX_NONE;
		return PathName.FindLastChar(TEXT('.'), Dot) ? PathName.RightChop(Dot + 1) : PathName;
	}
}

UStruct::UStruct(const FString& InCppName, const FString& InPathName, int32 InSize, int32 InAlignment)
	: CppName(InCppName), PathName(InPathName), Name(ShortNameOfPath(InPathName)), Size(InSize), Alignment(InAlignment)
{
}

UStruct::~UStruct() = default;

// Returns a pointer the struct still owns, or null when no field has the name.
FProperty* UStruct::FindPropertyByName(FName InName) const
{
	// Names compare without regard to case, as the name table does.
	const FString Wanted = InName.ToString();
	for (const std::unique_ptr<FProperty>& Property : Properties)
	{
		if (Property->GetName() == Wanted)
		{
			return Property.get();
		}
	}
	return nullptr;
}

void UStruct::AddCppProperty(std::unique_ptr<FProperty> Property)
{
	// The struct takes ownership. Growing the vector moves the unique_ptrs but not the properties,
	// so pointers handed out earlier stay valid.
	Properties.push_back(std::move(Property));
}

// The base class is initialised before Ops, so the size and alignment are read while InOps still
// owns the operations. InOps must not be null.
UScriptStruct::UScriptStruct(const FString& InCppName, const FString& InPathName, std::unique_ptr<ICppStructOps> InOps)
	: UStruct(InCppName, InPathName, InOps->GetSize(), InOps->GetAlignment()), Ops(std::move(InOps))
{
}

void UScriptStruct::InitializeStruct(void* Dest, int32 ArrayDim) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		// Elements lie Size bytes apart: with a Size of 24, element 2 starts at byte 48. Widening
		// before the multiplication keeps large offsets from overflowing int32.
		Ops->Construct(static_cast<uint8*>(Dest) + (SIZE_T)Index * (SIZE_T)Size);
	}
}

void UScriptStruct::DestroyStruct(void* Dest, int32 ArrayDim) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		Ops->Destruct(static_cast<uint8*>(Dest) + (SIZE_T)Index * (SIZE_T)Size);
	}
}

// Dest must already hold ArrayDim constructed elements, because they are destroyed before new ones
// are built in the same memory.
void UScriptStruct::ClearScriptStruct(void* Dest, int32 ArrayDim) const
{
	DestroyStruct(Dest, ArrayDim);
	InitializeStruct(Dest, ArrayDim);
}

void UScriptStruct::CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim) const
{
	// Copy receives the element count itself, so there is no loop here as there is for
	// construction and destruction.
	Ops->Copy(Dest, Src, ArrayDim);
}

UScriptStruct* UE::StandIn::FindScriptStructByPath(const FString& PathName)
{
	const FStructRegistry& Registry = GetRegistry();
	const auto Found = Registry.ByLowerPath.find(LowerKey(PathName));
	return Found == Registry.ByLowerPath.end() ? nullptr : Found->second;
}

// Scans in registration order, so when structs of different modules share a short name, the one
// registered first is returned.
UScriptStruct* UE::StandIn::FindScriptStructByName(const FString& ShortName)
{
	for (UScriptStruct* Struct : GetRegistry().Structs)
	{
		if (Struct->GetName() == ShortName)
		{
			return Struct;
		}
	}
	return nullptr;
}

UScriptStruct* UE::StandIn::Reflection::RegisterStructDescription(const TCHAR* CppName, const TCHAR* PathName,
	std::unique_ptr<UScriptStruct::ICppStructOps> Ops, std::initializer_list<FFieldDescription> Fields)
{
	const FString Path(PathName);
	checkf(Path.StartsWith(TEXT("/Script/")) && Path.Contains(TEXT(".")),
		TEXT("Reflected struct %s needs a path of the form /Script/Module.Name, got %s"), CppName, PathName);
	UScriptStruct* Struct = new UScriptStruct(FString(CppName), Path, std::move(Ops));
	for (const FFieldDescription& Field : Fields)
	{
		// The check uses the same case-blind lookup as FindPropertyByName, so "Count" and "count"
		// in one struct collide.
		checkf(Struct->FindPropertyByName(FName(Field.Name)) == nullptr, TEXT("%s lists the field %s twice"), CppName, Field.Name);
		Struct->AddCppProperty(Field.Factory(FString(Field.Name), Field.Offset, Field.Flags));
	}
	FStructRegistry& Registry = GetRegistry();
	// Indexing the map inserts a null entry for a new path, so a null slot means the path is free.
	UScriptStruct*& Slot = Registry.ByLowerPath[LowerKey(Path)];
	if (Slot)
	{
		UE_LOG(LogClass, Error, TEXT("Two reflected structs share the path %s (%s); the later one is not findable by path"),
			PathName, CppName);
	}
	else
	{
		Slot = Struct;
	}
	// Added even after a path clash. The name lookup also meets the earlier struct first, so the
	// later one is reached through the returned pointer.
	Registry.Structs.Add(Struct);
	return Struct;
}

FFieldClass* FField::StaticClass()
{
	// The root of the field class chain, hence the null super class.
	static FFieldClass Class(TEXT("Field"), nullptr);
	return &Class;
}

// Each class object is built on first call, and its initialiser calls the super's StaticClass
// first. A parent therefore exists before its child, whatever the order of static initialisation
// across files.
#define IMPLEMENT_STANDIN_FIELD_CLASS(ClassName, TypeName, SuperName) \
	FFieldClass* ClassName::StaticClass() \
	{ \
		static FFieldClass Class(TEXT(TypeName), SuperName::StaticClass()); \
		return &Class; \
	}

// The quoted names are also data: tagged serialization writes them as a value's type and compares
// them on reading. Renaming one would make values stored under the old name be skipped.
IMPLEMENT_STANDIN_FIELD_CLASS(FProperty, "Property", FField)
IMPLEMENT_STANDIN_FIELD_CLASS(FNumericProperty, "NumericProperty", FProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FByteProperty, "ByteProperty", FNumericProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FIntProperty, "IntProperty", FNumericProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FInt64Property, "Int64Property", FNumericProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FUInt32Property, "UInt32Property", FNumericProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FUInt64Property, "UInt64Property", FNumericProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FFloatProperty, "FloatProperty", FNumericProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FDoubleProperty, "DoubleProperty", FNumericProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FBoolProperty, "BoolProperty", FProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FStrProperty, "StrProperty", FProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FNameProperty, "NameProperty", FProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FTextProperty, "TextProperty", FProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FStructProperty, "StructProperty", FProperty)
IMPLEMENT_STANDIN_FIELD_CLASS(FArrayProperty, "ArrayProperty", FProperty)

FStructProperty::FStructProperty(const FString& InName, int32 InOffset, EPropertyFlags InFlags, UScriptStruct* InStruct)
	: FProperty(InName, InOffset, InStruct->GetStructureSize(), InFlags), Struct(InStruct)
{
}

// Compares reflected fields one by one, so padding bytes and fields left out of the description do
// not affect the result. A struct with no reflected fields is equal to any other value of its
// type.
bool FStructProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	for (TFieldIterator<FProperty> It(Struct); It; ++It)
	{
		if (!It->Identical(It->ContainerPtrToValuePtr<void>(A), It->ContainerPtrToValuePtr<void>(B), PortFlags))
		{
			return false;
		}
	}
	return true;
}

// Inner is a plain pointer to the property InnerOwner owns. It has to be initialised first, since
// moving InInner leaves it null, and members are initialised in their declaration order.
FArrayProperty::FArrayProperty(const FString& InName, int32 InOffset, int32 InSize, EPropertyFlags InFlags,
	std::unique_ptr<FProperty> InInner, const FScriptArrayOps& InOps, void (*InConstruct)(void*),
	void (*InDestruct)(void*), void (*InCopy)(void*, const void*))
	: FProperty(InName, InOffset, InSize, InFlags), Inner(InInner.get()), InnerOwner(std::move(InInner)), Ops(InOps),
	  ConstructArray(InConstruct), DestructArray(InDestruct), CopyArray(InCopy)
{
}

bool FArrayProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	FScriptArrayHelper HelperA(this, A);
	FScriptArrayHelper HelperB(this, B);
	// Comparing counts first also keeps the loop's index valid for both arrays; two empty arrays
	// are equal.
	if (HelperA.Num() != HelperB.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < HelperA.Num(); ++Index)
	{
		// Elements are passed directly, without the container offset that struct fields need.
		if (!Inner->Identical(HelperA.GetRawPtr(Index), HelperB.GetRawPtr(Index), PortFlags))
		{
			return false;
		}
	}
	return true;
}
