#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UClass;
class UObject;
class UPackage;
class UWorld;
class FStandInExportData;
struct FStandInPackageDependency;

// Without a header tool, an engine class names its own type and its base once, in its body, and its .cpp
// gives the class its place in the class table with IMPLEMENT_STANDIN_CLASS (the generated code's part).
#define DECLARE_STANDIN_CLASS(TClass, TSuperClass) \
public: \
	using ThisClass = TClass; \
	using Super = TSuperClass; \
	static UClass* StaticClass();

// ScriptPath is the class's path, "/Script/Engine.StaticMesh". The class's data (super, display name) comes
// from the class table when it lists the path; otherwise the class is made from the C++ base.
#define IMPLEMENT_STANDIN_CLASS(TClass, ScriptPath) \
	UClass* TClass::StaticClass() \
	{ \
		static UClass* const Class = ::UE::StandIn::RegisterNativeClass( \
			TEXT(ScriptPath), Super::StaticClass(), []() -> UObject* { return new TClass(); }); \
		return Class; \
	}

namespace UE::StandIn
{
	using FObjectFactory = UObject* (*)();
	// Binds a C++ type to its class; the class keeps the type's factory for NewObject and loading.
	UClass* RegisterNativeClass(const TCHAR* ClassPath, UClass* SuperClass, FObjectFactory Factory);

	// The registry tags a loaded object's package stored for it (all an object of a foreign package knows).
	TArray<TPair<FString, FString>> GetLoadedRegistryTags(const UObject* Object);
	void SetLoadedRegistryTags(const UObject* Object, TArray<TPair<FString, FString>> Tags);
	// One of those tags; empty when absent.
	FString FindLoadedRegistryTag(const UObject* Object, const TCHAR* TagName);
}

// Objects live in packages (their outermost object) and stay alive until the process ends or they are marked
// as garbage: the stand-in has no collector. Each object is found by its path name.
class UObject
{
public:
	using ThisClass = UObject;
	static UClass* StaticClass();

	// One of the engine's registry tags of an asset (see GetAssetRegistryTags).
	struct FAssetRegistryTag
	{
		enum ETagType
		{
			TT_Hidden,
			TT_Alphabetical,
			TT_Numerical,
			TT_Dimensional,
			TT_Chronological,
		};

		FAssetRegistryTag() = default;
		FAssetRegistryTag(FName InName, const FString& InValue, ETagType InType)
			: Name(InName), Value(InValue), Type(InType)
		{
		}

		FName Name;
		FString Value;
		ETagType Type = TT_Alphabetical;
	};

	UObject();
	virtual ~UObject();
	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;

	UClass* GetClass() const { return Class; }
	FName GetFName() const { return NamePrivate; }
	FString GetName() const { return NamePrivate.ToString(); }
	// "/Game/Meshes/SM_Rock.SM_Rock", a subobject "/Game/Map.Map:PersistentLevel.Actor".
	FString GetPathName(const UObject* StopOuter = nullptr) const;
	// "StaticMesh /Game/Meshes/SM_Rock.SM_Rock".
	FString GetFullName(const UObject* StopOuter = nullptr) const;
	UObject* GetOuter() const { return OuterPrivate; }
	UPackage* GetOutermost() const;
	UPackage* GetPackage() const { return GetOutermost(); }
	template <typename T>
	T* GetTypedOuter() const;
	virtual UWorld* GetWorld() const { return nullptr; }

	bool IsA(const UClass* SomeBase) const;
	template <typename T>
	bool IsA() const
	{
		return IsA(T::StaticClass());
	}

	EObjectFlags GetFlags() const { return Flags; }
	bool HasAnyFlags(EObjectFlags FlagsToCheck) const { return (Flags & FlagsToCheck) != 0; }
	bool HasAllFlags(EObjectFlags FlagsToCheck) const { return (Flags & FlagsToCheck) == FlagsToCheck; }
	void SetFlags(EObjectFlags NewFlags) { Flags |= NewFlags; }
	void ClearFlags(EObjectFlags FlagsToClear) { Flags &= ~FlagsToClear; }
	bool IsTemplate() const { return HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject); }

	// Marks the outermost package dirty; false for transient objects and the class default objects.
	bool MarkPackageDirty() const;
	bool IsValidLowLevel() const;
	bool IsValidLowLevelFast() const { return IsValidLowLevel(); }
	void MarkAsGarbage();
	bool IsGarbage() const { return bGarbage; }
	bool IsAsset() const;
	// Renames and/or moves the object to another outer; false (and logged) when the new path is taken.
	bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, uint32 RenameFlags = 0);

	virtual void PostInitProperties() {}
	virtual void PostLoad() {}
	virtual void PostEditChange() {}
	virtual void BeginDestroy() {}
	// The registry tags the engine writes for this class (a static mesh's "Triangles", ...).
	virtual void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const;

	// The stand-in's serialisation: what a saved package carries as the object's export data, and what loading
	// gives back. Foreign packages never reach LoadStandInData.
	virtual void SaveStandInData(FStandInExportData& Out) const;
	virtual void LoadStandInData(const FStandInExportData& In);
	// The objects of other packages this object references (hard): they become the saved package's imports.
	virtual void GetStandInReferences(TArray<const UObject*>& OutObjects) const;

private:
	friend struct FStandInObjectAccess;

	UClass* Class = nullptr;
	FName NamePrivate;
	UObject* OuterPrivate = nullptr;
	EObjectFlags Flags = RF_NoFlags;
	bool bGarbage = false;
};

// The engine's validity test: not null and not marked as garbage.
bool IsValid(const UObject* Test);

template <typename T>
T* UObject::GetTypedOuter() const
{
	for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (Outer->IsA(T::StaticClass()))
		{
			return static_cast<T*>(Outer);
		}
	}
	return nullptr;
}

#include "Templates/Casts.h"
