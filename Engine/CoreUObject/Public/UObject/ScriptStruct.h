#pragma once

// Reflected structs without a header tool.
//
// A struct is marked up as in the engine and its reflected fields are listed ONCE, in declaration order,
// in one .cpp file (the place where the header tool's generated code would live):
//
//     // ZellvaneTypes.h
//     USTRUCT()
//     struct FZellvaneFileRecord
//     {
//         GENERATED_BODY()            // declares static UScriptStruct* StaticStruct();
//         UPROPERTY() FString PackageName;
//         UPROPERTY() int64 SizeBytes = 0;
//     };
//
//     // ZellvaneTypes.cpp
//     IMPLEMENT_STRUCT_REFLECTION(FZellvaneFileRecord, "/Script/Oxtarra.ZellvaneFileRecord",
//         REFLECT_FIELD(PackageName),
//         REFLECT_FIELD(SizeBytes));
//
// After that, FZellvaneFileRecord::StaticStruct(), StaticStruct<FZellvaneFileRecord>() and
// TBaseStructure<FZellvaneFileRecord>::Get() give the same UScriptStruct, which the JSON converter and the
// tagged binary form walk. The struct's default constructor supplies the defaults and its copy assignment
// the copy (the engine's struct operations). Field types: int32, int64, uint8, uint32, uint64, float,
// double, bool, FString, FName, FText, any reflected struct, and TArray of any of these.
// REFLECT_FIELD_FLAGS(Name, CPF_...) gives a field property flags for CheckFlags/SkipFlags filters.
//
// UStruct does not derive from UObject here: the object model comes later and may re-parent it.

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <memory>
#include <vector>

class FArchive;
class FProperty;
class UObject;

class UStruct
{
public:
	UStruct(const FString& InCppName, const FString& InPathName, int32 InSize, int32 InAlignment);
	virtual ~UStruct();
	UStruct(const UStruct&) = delete;
	UStruct& operator=(const UStruct&) = delete;

	// "ZellvaneEntry": the part of the path after the last dot.
	FString GetName() const { return Name; }
	FName GetFName() const { return FName(*Name); }
	FString GetAuthoredName() const { return Name; }
	// "/Script/Oxtarra.ZellvaneEntry".
	FString GetPathName() const { return PathName; }
	// "FZellvaneEntry".
	FString GetStructCPPName() const { return CppName; }
	int32 GetPropertiesSize() const { return Size; }
	int32 GetMinAlignment() const { return Alignment; }

	// First property of that name, compared without regard to case as names are; null when none.
	FProperty* FindPropertyByName(FName InName) const;
	// Reflected properties in declaration order (what TFieldIterator walks).
	const std::vector<std::unique_ptr<FProperty>>& GetPropertiesInOrder() const { return Properties; }
	void AddCppProperty(std::unique_ptr<FProperty> Property);

	// The self-describing binary form: each property as its name, its type and its value, ended by
	// "None". Loading skips properties it does not know, keeps defaults for the ones absent, and on any
	// damage (a count or size larger than what is left) sets the archive's error flag without reading past
	// the end. DefaultsStruct/Defaults are accepted for the engine's signature; every property is written.
	virtual void SerializeTaggedProperties(FArchive& Ar, uint8* Data, UStruct* DefaultsStruct, uint8* Defaults,
		const UObject* BreakRecursionIfFullyLoad = nullptr) const;

protected:
	FString CppName;
	FString PathName;
	FString Name;
	int32 Size = 0;
	int32 Alignment = 1;
	std::vector<std::unique_ptr<FProperty>> Properties;
};

class UScriptStruct : public UStruct
{
public:
	// The native operations of the C++ type behind the description.
	struct ICppStructOps
	{
		ICppStructOps(int32 InSize, int32 InAlignment) : Size(InSize), Alignment(InAlignment) {}
		virtual ~ICppStructOps() = default;
		virtual void Construct(void* Dest) const = 0;
		virtual void Destruct(void* Dest) const = 0;
		virtual bool Copy(void* Dest, const void* Src, int32 ArrayDim) const = 0;
		int32 GetSize() const { return Size; }
		int32 GetAlignment() const { return Alignment; }
		bool HasZeroConstructor() const { return false; }
		bool HasDestructor() const { return true; }
		bool HasCopy() const { return true; }

	private:
		int32 Size;
		int32 Alignment;
	};

	template <class CPPSTRUCT>
	struct TCppStructOps final : ICppStructOps
	{
		TCppStructOps() : ICppStructOps((int32)sizeof(CPPSTRUCT), (int32)alignof(CPPSTRUCT)) {}
		void Construct(void* Dest) const override { new (Dest) CPPSTRUCT(); }
		void Destruct(void* Dest) const override { static_cast<CPPSTRUCT*>(Dest)->~CPPSTRUCT(); }
		bool Copy(void* Dest, const void* Src, int32 ArrayDim) const override
		{
			for (int32 Index = 0; Index < ArrayDim; ++Index)
			{
				static_cast<CPPSTRUCT*>(Dest)[Index] = static_cast<const CPPSTRUCT*>(Src)[Index];
			}
			return true;
		}
	};

	UScriptStruct(const FString& InCppName, const FString& InPathName, std::unique_ptr<ICppStructOps> InOps);

	ICppStructOps* GetCppStructOps() const { return Ops.get(); }
	int32 GetStructureSize() const { return Size; }
	// Default-constructs ArrayDim instances in raw memory.
	void InitializeStruct(void* Dest, int32 ArrayDim = 1) const;
	void DestroyStruct(void* Dest, int32 ArrayDim = 1) const;
	// Back to the defaults: destroy, then construct again.
	void ClearScriptStruct(void* Dest, int32 ArrayDim = 1) const;
	void CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim = 1) const;
	// One instance in the tagged binary form (see SerializeTaggedProperties).
	void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const;

private:
	std::unique_ptr<ICppStructOps> Ops;
};

namespace UE::StandIn
{
	// Registered reflected structs by path ("/Script/Oxtarra.ZellvaneEntry") or by short name, for the
	// object model's FindObject; null when none is registered.
	UScriptStruct* FindScriptStructByPath(const FString& PathName);
	UScriptStruct* FindScriptStructByName(const FString& ShortName);
}

// The engine's ways to reach a struct's description from its type.
template <typename T>
UScriptStruct* StaticStruct()
{
	return T::StaticStruct();
}

template <typename T>
struct TBaseStructure
{
	static UScriptStruct* Get() { return T::StaticStruct(); }
};

#define REFLECT_FIELD(FieldName) \
	::UE::StandIn::Reflection::DescribeField(TEXT(#FieldName), &StandInReflectedType::FieldName, CPF_None)
#define REFLECT_FIELD_FLAGS(FieldName, Flags) \
	::UE::StandIn::Reflection::DescribeField(TEXT(#FieldName), &StandInReflectedType::FieldName, (EPropertyFlags)(Flags))

#define STANDIN_REFLECTION_CONCAT_INNER(A, B) A##B
#define STANDIN_REFLECTION_CONCAT(A, B) STANDIN_REFLECTION_CONCAT_INNER(A, B)

// Defines StructType::StaticStruct() and registers the description at start-up, so that lookups by path
// find it before anyone has asked for the type.
#define IMPLEMENT_STRUCT_REFLECTION(StructType, PathName, ...) \
	UScriptStruct* StructType::StaticStruct() \
	{ \
		using StandInReflectedType = StructType; \
		static UScriptStruct* const Struct = ::UE::StandIn::Reflection::RegisterStruct<StructType>( \
			TEXT(#StructType), TEXT(PathName), {__VA_ARGS__}); \
		return Struct; \
	} \
	static const ::UE::StandIn::Reflection::FAutoRegisterStruct STANDIN_REFLECTION_CONCAT(GStandInStructRegistration, __LINE__)( \
		&StructType::StaticStruct);

#include "UObject/UnrealType.h"
