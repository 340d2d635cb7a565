#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/TopLevelAssetPath.h"

// A class of the object system. The stand-in keeps a table of the engine classes callers name (with their
// super chain, /Script/ path and display name); a class of a foreign package that the table does not know is
// made on first sight, a subclass of Object with that name, so its objects still carry it.
class UClass : public UObject
{
	DECLARE_STANDIN_CLASS(UClass, UObject)

public:
	UClass() = default;

	UClass* GetSuperClass() const { return SuperClass; }
	bool IsChildOf(const UClass* SomeBase) const;
	template <typename T>
	bool IsChildOf() const
	{
		return IsChildOf(T::StaticClass());
	}
	// The class's default object, made on first use.
	UObject* GetDefaultObject(bool bCreateIfNeeded = true) const;
	template <typename T>
	T* GetDefaultObject() const
	{
		return static_cast<T*>(GetDefaultObject());
	}
	// The engine's display name ("Static Mesh", "Material Instance Constant").
	FText GetDisplayNameText() const;
	// "/Script/Engine.StaticMesh" as a path of two names.
	FTopLevelAssetPath GetClassPathName() const;
	EClassFlags GetClassFlags() const { return ClassFlags; }
	bool HasAnyClassFlags(EClassFlags FlagsToCheck) const { return (ClassFlags & FlagsToCheck) != 0; }
	bool IsNative() const { return Factory != nullptr; }

	// The C++ factory of this class or of its nearest ancestor with one.
	UE::StandIn::FObjectFactory GetNearestFactory() const;

private:
	friend struct FStandInClassTable;

	UClass* SuperClass = nullptr;
	FString DisplayName;
	EClassFlags ClassFlags = CLASS_None;
	UE::StandIn::FObjectFactory Factory = nullptr;
	mutable UObject* DefaultObject = nullptr;
};

namespace UE::StandIn
{
	// The class of a path ("/Script/Engine.StaticMesh"); null when the table does not know it.
	UClass* FindClassByPath(const FString& ClassPath);
	// The same, making an unknown class (a subclass of Object) when the path is well-formed.
	UClass* FindOrAddClassByPath(const FString& ClassPath);
	// A short name ("StaticMesh") that names exactly one known class.
	UClass* FindClassByShortName(const FString& ShortName);
	// Every class known so far.
	TArray<UClass*> GetAllClasses();
	// Makes a class object that was loaded or created (a Blueprint's generated class) a subclass of SuperClass,
	// so that its objects are made by the super's C++ type; false when either is null or the class is native.
	bool InitGeneratedClass(UClass* Class, UClass* SuperClass);
}
