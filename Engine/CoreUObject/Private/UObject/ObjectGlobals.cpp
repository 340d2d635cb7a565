#include "ObjectSystemPrivate.h"

#include "Misc/PackageName.h"
#include "UObject/Package.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/StandInExportData.h"
#include "UObject/UObjectGlobals.h"

#include <unordered_map>

namespace
{
	std::unordered_map<const UObject*, TArray<TPair<FString, FString>>>& GetTagTable()
	{
		static auto* Table = new std::unordered_map<const UObject*, TArray<TPair<FString, FString>>>();
		return *Table;
	}

	FString JoinPath(UObject* Outer, const FString& Name)
	{
		if (!Outer)
		{
			return Name;
		}
		FString Result = Outer->GetPathName();
		const bool bOuterIsTopLevel = Outer->GetOuter() && !Outer->GetOuter()->GetOuter();
		Result += bOuterIsTopLevel ? TEXT(":") : TEXT(".");
		return Result + Name;
	}

	// "Class'/Pkg/Name.Name'" -> "/Pkg/Name.Name".
	FString StripClassPrefix(const FString& Path)
	{
		int32 Quote = INDEX_NONE;
		if (Path.EndsWith(TEXT("'")) && Path.FindChar('\'', Quote) && Quote < Path.Len() - 1)
		{
			return Path.Mid(Quote + 1, Path.Len() - Quote - 2);
		}
		return Path;
	}

	// A type's name alone, without a package path or an outer ("StaticMesh", not "/Script/Engine.StaticMesh").
	bool IsShortTypeName(const FString& Name)
	{
		for (const TCHAR C : Name)
		{
			if (C == TEXT('/') || C == TEXT('.') || C == TEXT(':'))
			{
				return false;
			}
		}
		return !Name.IsEmpty();
	}
}

namespace UE::StandIn
{
	TArray<TPair<FString, FString>> GetLoadedRegistryTags(const UObject* Object)
	{
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		auto Found = GetTagTable().find(Object);
		return Found == GetTagTable().end() ? TArray<TPair<FString, FString>>() : Found->second;
	}

	void SetLoadedRegistryTags(const UObject* Object, TArray<TPair<FString, FString>> Tags)
	{
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		GetTagTable()[Object] = MoveTemp(Tags);
	}

	FString FindLoadedRegistryTag(const UObject* Object, const TCHAR* TagName)
	{
		for (const TPair<FString, FString>& Tag : GetLoadedRegistryTags(Object))
		{
			if (Tag.Key.Equals(TagName, ESearchCase::IgnoreCase))
			{
				return Tag.Value;
			}
		}
		return FString();
	}

	UObject* StaticConstructObject(const UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
	{
		if (!Class)
		{
			UE_LOG(LogUObjectGlobals, Error, TEXT("NewObject: no class given"));
			return nullptr;
		}
		FObjectFactory Factory = Class->GetNearestFactory();
		if (!Factory)
		{
			UE_LOG(LogUObjectGlobals, Error, TEXT("NewObject: class %s has no C++ type to make"), *Class->GetPathName());
			return nullptr;
		}
		if (!Outer && !Class->IsChildOf(UPackage::StaticClass()))
		{
			Outer = GetTransientPackage();
		}
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		if (Name.IsNone())
		{
			Name = MakeUniqueObjectName(Outer, Class);
		}
		if (ObjectSystem::FindByPath(JoinPath(Outer, Name.ToString())))
		{
			UE_LOG(LogUObjectGlobals, Error, TEXT("NewObject: an object %s already exists"), *JoinPath(Outer, Name.ToString()));
			return nullptr;
		}
		UObject* Object = Factory();
		FStandInObjectAccess::SetClass(Object, const_cast<UClass*>(Class));
		FStandInObjectAccess::SetName(Object, Name);
		FStandInObjectAccess::SetOuter(Object, Outer);
		Object->SetFlags(Flags);
		ObjectSystem::Register(Object);
		Object->PostInitProperties();
		return Object;
	}

	TArray<UObject*> GetObjectsOfClass(const UClass* Class, bool bIncludeDerivedClasses)
	{
		TArray<UObject*> Result;
		for (UObject* Object : ObjectSystem::GetAllObjects())
		{
			if (!Object->IsGarbage() && (bIncludeDerivedClasses ? Object->IsA(Class) : Object->GetClass() == Class))
			{
				Result.Add(Object);
			}
		}
		return Result;
	}

	TArray<UObject*> GetObjectsWithOuter(const UObject* Outer, bool bIncludeNestedObjects)
	{
		TArray<UObject*> Result;
		for (UObject* Object : ObjectSystem::GetAllObjects())
		{
			for (UObject* Up = Object->GetOuter(); Up; Up = bIncludeNestedObjects ? Up->GetOuter() : nullptr)
			{
				if (Up == Outer)
				{
					Result.Add(Object);
					break;
				}
			}
		}
		return Result;
	}

	void RetirePackage(UPackage* Package)
	{
		if (!Package || Package == GetTransientPackage())
		{
			return;
		}
		static int32 Retired = 0;
		std::lock_guard<std::recursive_mutex> Lock(ObjectSystem::GetMutex());
		const TArray<UObject*> Inside = GetObjectsWithOuter(Package, true);
		const FString Name = Package->GetName();
		Package->Rename(*FString::Printf(TEXT("/Temp/Retired%d%s%s"), ++Retired, Name.StartsWith(TEXT("/")) ? TEXT("") : TEXT("/"), *Name));
		for (UObject* Object : Inside)
		{
			Object->MarkAsGarbage();
		}
		Package->MarkAsGarbage();
	}
}

void GetObjectsOfClass(const UClass* ClassToLookFor, TArray<UObject*>& Results, bool bIncludeDerivedClasses, EObjectFlags ExcludeFlags, uint32)
{
	for (UObject* Object : UE::StandIn::GetObjectsOfClass(ClassToLookFor, bIncludeDerivedClasses))
	{
		if (!Object->HasAnyFlags(ExcludeFlags))
		{
			Results.Add(Object);
		}
	}
}

void GetObjectsWithOuter(const UObject* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects, EObjectFlags ExclusionFlags, uint32)
{
	for (UObject* Object : UE::StandIn::GetObjectsWithOuter(Outer, bIncludeNestedObjects))
	{
		if (!Object->HasAnyFlags(ExclusionFlags))
		{
			Results.Add(Object);
		}
	}
}

FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName)
{
	const FString Base = BaseName.IsNone() ? (Class ? Class->GetName() : FString(TEXT("Object"))) : BaseName.ToString();
	std::lock_guard<std::recursive_mutex> Lock(UE::StandIn::ObjectSystem::GetMutex());
	static int32 Counter = 0;
	for (;;)
	{
		const FString Candidate = FString::Printf(TEXT("%s_%d"), *Base, Counter++);
		if (!UE::StandIn::ObjectSystem::FindByPath(JoinPath(Outer, Candidate)))
		{
			return FName(*Candidate);
		}
	}
}

UObject* StaticFindObjectFast(UClass* Class, UObject* InOuter, FName InName, bool bExactClass)
{
	return StaticFindObject(Class, InOuter, *InName.ToString(), bExactClass);
}

UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool bExactClass)
{
	if (!Name || !*Name)
	{
		return nullptr;
	}
	const FString Path = StripClassPrefix(FString(Name));
	// A class asked for by its short name ("StaticMesh") with no outer is the native class of that name, as the
	// engine finds its native types: no package path to load, nothing to warn about.
	if (!InOuter && Class && Class->IsChildOf(UClass::StaticClass()) && IsShortTypeName(Path))
	{
		UClass* Native = UE::StandIn::FindClassByShortName(Path);
		return Native && (bExactClass ? Native->GetClass() == Class : Native->IsA(Class)) ? Native : nullptr;
	}
	UObject* Found = UE::StandIn::ObjectSystem::FindByPath(InOuter ? JoinPath(InOuter, Path) : Path);
	if (!Found && !InOuter && !Path.Contains(TEXT(".")) && FPackageName::IsValidLongPackageName(Path))
	{
		Found = UE::StandIn::ObjectSystem::FindByPath(Path + TEXT(".") + FPackageName::GetShortName(Path));
	}
	if (!Found || Found->IsGarbage())
	{
		return nullptr;
	}
	if (Class && (bExactClass ? Found->GetClass() != Class : !Found->IsA(Class)))
	{
		return nullptr;
	}
	return Found;
}

UObject* StaticFindFirstObject(UClass* Class, const TCHAR* Name, EFindFirstObjectOptions Options, ELogVerbosity::Type, const TCHAR*)
{
	if (!Name || !*Name)
	{
		return nullptr;
	}
	const FString Text(Name);
	if (Text.StartsWith(TEXT("/")))
	{
		return StaticFindObject(Class, nullptr, Name, ((uint8)Options & (uint8)EFindFirstObjectOptions::ExactClass) != 0);
	}
	if (Class && Class->IsChildOf(UClass::StaticClass()))
	{
		if (UClass* Found = UE::StandIn::FindClassByShortName(Text))
		{
			return Found;
		}
	}
	for (UObject* Object : UE::StandIn::ObjectSystem::GetAllObjects())
	{
		if (!Object->IsGarbage() && Object->GetName().Equals(Text, ESearchCase::IgnoreCase) && (!Class || Object->IsA(Class)))
		{
			return Object;
		}
	}
	return nullptr;
}

UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags, void*, bool, const void*)
{
	if (UObject* Found = StaticFindObject(Class, InOuter, Name))
	{
		return Found;
	}
	FString Path = StripClassPrefix(FString(Name ? Name : TEXT("")));
	if (InOuter)
	{
		Path = JoinPath(InOuter, Path);
	}
	const FString PackageName = FPackageName::ObjectPathToPackageName(Path);
	if (!FPackageName::IsValidLongPackageName(PackageName, true))
	{
		if (!(LoadFlags & (LOAD_NoWarn | LOAD_Quiet)))
		{
			UE_LOG(LogUObjectGlobals, Warning, TEXT("Failed to find object '%s %s': not a package path"), Class ? *Class->GetName() : TEXT("Object"), *Path);
		}
		return nullptr;
	}
	if (!LoadPackage(nullptr, Filename ? Filename : *PackageName, LoadFlags))
	{
		return nullptr;
	}
	UObject* Loaded = StaticFindObject(Class, nullptr, *Path);
	if (!Loaded && !(LoadFlags & (LOAD_NoWarn | LOAD_Quiet)))
	{
		UE_LOG(LogUObjectGlobals, Warning, TEXT("Failed to find object '%s %s'"), Class ? *Class->GetName() : TEXT("Object"), *Path);
	}
	return Loaded;
}

UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName)
{
	UObject* Found = UE::StandIn::ObjectSystem::FindByPath(FString(PackageName));
	return Found && Found->IsA(UPackage::StaticClass()) && !Found->IsGarbage() ? static_cast<UPackage*>(Found) : nullptr;
}

UPackage* CreatePackage(const TCHAR* PackageName)
{
	FString Name = PackageName ? FString(PackageName) : FString();
	if (Name.IsEmpty())
	{
		Name = MakeUniqueObjectName(nullptr, UPackage::StaticClass(), FName(TEXT("/Temp/Untitled"))).ToString();
	}
	if (UPackage* Existing = FindPackage(nullptr, *Name))
	{
		return Existing;
	}
	return static_cast<UPackage*>(UE::StandIn::StaticConstructObject(UPackage::StaticClass(), nullptr, FName(*Name), RF_Public));
}

UPackage* GetTransientPackage()
{
	static UPackage* Transient = []()
	{
		UPackage* Package = CreatePackage(TEXT("/Engine/Transient"));
		if (Package)
		{
			Package->SetFlags(RF_Transient);
		}
		return Package;
	}();
	return Transient;
}

void CollectGarbage(EObjectFlags KeepFlags, bool bPerformFullPurge)
{
	UE_LOG(LogUObjectGlobals, Log, TEXT("CollectGarbage: the stand-in keeps every object until it is marked as garbage; nothing collected"));
}

bool IsGarbageCollecting()
{
	return false;
}

bool IsInAsyncLoadingThread()
{
	return false;
}

bool IsAsyncLoading()
{
	return false;
}

void FlushAsyncLoading(int32)
{
}

UObject* StaticDuplicateObject(const UObject* SourceObject, UObject* DestOuter, const FName DestName, EObjectFlags FlagMask, UClass* DestClass)
{
	if (!SourceObject)
	{
		return nullptr;
	}
	UObject* Copy = UE::StandIn::StaticConstructObject(DestClass ? DestClass : SourceObject->GetClass(), DestOuter, DestName,
		SourceObject->GetFlags() & FlagMask & ~(RF_WasLoaded | RF_LoadCompleted));
	if (Copy)
	{
		FStandInExportData Data;
		SourceObject->SaveStandInData(Data);
		Copy->LoadStandInData(Data);
		UE::StandIn::SetLoadedRegistryTags(Copy, UE::StandIn::GetLoadedRegistryTags(SourceObject));
	}
	return Copy;
}
