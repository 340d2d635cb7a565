#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UClass;
class UPackage;
class FArchive;

// Load, find and create. A package loads from its file through the package reader: its assets become objects of
// their classes; a package the stand-in wrote also gives its objects their export data. A package newer than the
// running 5.3, damaged, or not found is not loaded (logged, naming it), and the call returns null.

enum class EFindFirstObjectOptions : uint8
{
	None = 0,
	ExactClass = 1 << 1,
	NativeFirst = 1 << 2,
	EnsureIfAmbiguous = 1 << 3,
};

UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool bExactClass = false);
UObject* StaticFindObjectFast(UClass* Class, UObject* InOuter, FName InName, bool bExactClass = false);
// A class is found by its short name ("StaticMesh"); other objects by their name anywhere.
UObject* StaticFindFirstObject(UClass* Class, const TCHAR* Name, EFindFirstObjectOptions Options = EFindFirstObjectOptions::None,
	ELogVerbosity::Type AmbiguousMessageVerbosity = ELogVerbosity::NoLogging, const TCHAR* InCurrentOperation = nullptr);
UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr,
	uint32 LoadFlags = LOAD_None, void* Sandbox = nullptr, bool bAllowObjectReconciliation = true, const void* InstancingContext = nullptr);
UPackage* LoadPackage(UPackage* InOuter, const TCHAR* InLongPackageNameOrFilename, uint32 LoadFlags, FArchive* InReaderOverride = nullptr,
	const void* InstancingContext = nullptr);
UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName);
UPackage* CreatePackage(const TCHAR* PackageName);
UPackage* GetTransientPackage();
// No collector runs here: objects live until marked as garbage. Logs that nothing was collected.
void CollectGarbage(EObjectFlags KeepFlags, bool bPerformFullPurge = true);
bool IsGarbageCollecting();
bool IsInAsyncLoadingThread();
bool IsAsyncLoading();
void FlushAsyncLoading(int32 PackageID = -1);
// A name not yet used in Outer: "<BaseName>_<N>".
FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName = FName());

namespace UE::StandIn
{
	// Makes an object of Class (a C++ type of it or of its nearest ancestor with one) in Outer under Name.
	// A name already used in Outer gives null (logged), as the engine refuses to replace a live object.
	UObject* StaticConstructObject(const UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);
	// Every live object whose class is Class or a subclass of it.
	TArray<UObject*> GetObjectsOfClass(const UClass* Class, bool bIncludeDerivedClasses = true);
	// Every live object whose outer is Outer (directly, or at any depth).
	TArray<UObject*> GetObjectsWithOuter(const UObject* Outer, bool bIncludeNestedObjects = true);
	// No collector runs, so a package whose time is over gives up its name instead: it moves below /Temp/ under a
	// name of its own, with everything in it, and all of it is marked as garbage. A later load of the same
	// package then reads it afresh. The transient package stays.
	void RetirePackage(UPackage* Package);
}

void GetObjectsOfClass(const UClass* ClassToLookFor, TArray<UObject*>& Results, bool bIncludeDerivedClasses = true,
	EObjectFlags ExcludeFlags = RF_NoFlags, uint32 ExclusionInternalFlags = 0);
void GetObjectsWithOuter(const UObject* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects = true,
	EObjectFlags ExclusionFlags = RF_NoFlags, uint32 ExclusionInternalFlags = 0);

template <typename T>
T* NewObject(UObject* Outer = nullptr, FName Name = FName(), EObjectFlags Flags = RF_NoFlags)
{
	return static_cast<T*>(UE::StandIn::StaticConstructObject(T::StaticClass(), Outer, Name, Flags));
}

template <typename T>
T* NewObject(UObject* Outer, const UClass* Class, FName Name = FName(), EObjectFlags Flags = RF_NoFlags)
{
	return static_cast<T*>(UE::StandIn::StaticConstructObject(Class ? Class : T::StaticClass(), Outer, Name, Flags));
}

template <typename T>
T* FindObject(UObject* Outer, const TCHAR* Name, bool bExactClass = false)
{
	return static_cast<T*>(StaticFindObject(T::StaticClass(), Outer, Name, bExactClass));
}

template <typename T>
T* FindFirstObject(const TCHAR* Name, EFindFirstObjectOptions Options = EFindFirstObjectOptions::None)
{
	return static_cast<T*>(StaticFindFirstObject(T::StaticClass(), Name, Options));
}

template <typename T>
T* LoadObject(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = LOAD_None, void* Sandbox = nullptr)
{
	return static_cast<T*>(StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox));
}

// A copy of SourceObject in Outer under Name, with the export data of the original (the stand-in's duplication).
UObject* StaticDuplicateObject(const UObject* SourceObject, UObject* DestOuter, const FName DestName = FName(), EObjectFlags FlagMask = (EObjectFlags)0xFFFFFFFF, UClass* DestClass = nullptr);

template <typename T>
T* DuplicateObject(const T* SourceObject, UObject* Outer, const FName Name = FName())
{
	return static_cast<T*>(StaticDuplicateObject(SourceObject, Outer, Name));
}
