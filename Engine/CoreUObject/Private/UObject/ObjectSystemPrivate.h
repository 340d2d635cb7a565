#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

#include <mutex>

DECLARE_LOG_CATEGORY_EXTERN(LogUObjectGlobals, Log, All);

// The one friend of UObject's private state: naming, outer, class and the object table.
struct FStandInObjectAccess
{
	static void SetClass(UObject* Object, UClass* Class) { Object->Class = Class; }
	static void SetName(UObject* Object, FName Name) { Object->NamePrivate = Name; }
	static void SetOuter(UObject* Object, UObject* Outer) { Object->OuterPrivate = Outer; }
	static void SetGarbage(UObject* Object) { Object->bGarbage = true; }
};

namespace UE::StandIn::ObjectSystem
{
	std::recursive_mutex& GetMutex();
	// Adds an object under its path name; false when the path is taken.
	bool Register(UObject* Object);
	void Unregister(UObject* Object);
	// After a rename: the objects (the renamed one and everything inside it) leave the paths they had and take the
	// ones they have now. False, with nothing changed, when another object holds one of the new paths.
	bool MovePaths(const TArray<UObject*>& Objects, const TArray<FString>& OldPaths);
	UObject* FindByPath(const FString& PathName);
	uint64 GetSerialNumber(const UObject* Object);
	bool IsAlive(const void* Object);
	TArray<UObject*> GetAllObjects();
	// A class table object, made outside the object table's normal path (bootstrap).
	void AdoptBootstrapObject(UObject* Object, UClass* Class, FName Name, UObject* Outer);
	FString MakePathName(const UObject* Object, const UObject* StopOuter);
}
