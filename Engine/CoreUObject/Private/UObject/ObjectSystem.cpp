#include "ObjectSystemPrivate.h"

#include "UObject/Package.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

DEFINE_LOG_CATEGORY(LogUObjectGlobals);

namespace UE::StandIn::ObjectSystem
{
	namespace
	{
		struct FTable
		{
			std::unordered_map<std::u16string, UObject*> ByPath;
			std::unordered_map<const void*, uint64> Alive;
			std::vector<UObject*> Order;
			uint64 NextSerial = 1;
		};

		FTable& GetTable()
		{
			static FTable* Table = new FTable();
			return *Table;
		}

		std::u16string Key(const FString& PathName)
		{
			const FString Lower = PathName.ToLower();
			return std::u16string(*Lower, Lower.Len());
		}

		bool IsObjectAliveHook(const void* Object)
		{
			return IsAlive(Object);
		}

		struct FInstallAliveHook
		{
			FInstallAliveHook() { UE::Delegates::Private::GIsObjectAlive = &IsObjectAliveHook; }
		};
		FInstallAliveHook GInstallAliveHook;
	}

	std::recursive_mutex& GetMutex()
	{
		static std::recursive_mutex* Mutex = new std::recursive_mutex();
		return *Mutex;
	}

	FString MakePathName(const UObject* Object, const UObject* StopOuter)
	{
		if (!Object)
		{
			return TEXT("None");
		}
		const UObject* Outer = Object->GetOuter();
		if (!Outer || Outer == StopOuter)
		{
			return Object->GetName();
		}
		FString Result = MakePathName(Outer, StopOuter);
		// Only packages have no outer, so an outer whose own outer has none is a top-level object: what lies
		// inside it is a subobject (':'). This test needs no class, as the class table is built with it.
		const bool bOuterIsTopLevel = Outer->GetOuter() && !Outer->GetOuter()->GetOuter();
		Result += bOuterIsTopLevel ? TEXT(":") : TEXT(".");
		Result += Object->GetName();
		return Result;
	}

	bool Register(UObject* Object)
	{
		std::lock_guard<std::recursive_mutex> Lock(GetMutex());
		FTable& Table = GetTable();
		const std::u16string PathKey = Key(MakePathName(Object, nullptr));
		if (Table.ByPath.count(PathKey))
		{
			return false;
		}
		Table.ByPath[PathKey] = Object;
		Table.Alive[Object] = Table.NextSerial++;
		Table.Order.push_back(Object);
		return true;
	}

	void Unregister(UObject* Object)
	{
		std::lock_guard<std::recursive_mutex> Lock(GetMutex());
		FTable& Table = GetTable();
		const std::u16string PathKey = Key(MakePathName(Object, nullptr));
		auto Found = Table.ByPath.find(PathKey);
		if (Found != Table.ByPath.end() && Found->second == Object)
		{
			Table.ByPath.erase(Found);
		}
		Table.Alive.erase(Object);
		std::erase(Table.Order, Object);
	}

	bool MovePaths(const TArray<UObject*>& Objects, const TArray<FString>& OldPaths)
	{
		std::lock_guard<std::recursive_mutex> Lock(GetMutex());
		FTable& Table = GetTable();
		const std::unordered_set<const UObject*> Moving(Objects.begin(), Objects.end());
		std::vector<std::u16string> NewKeys;
		NewKeys.reserve(Objects.Num());
		for (const UObject* Object : Objects)
		{
			NewKeys.push_back(Key(MakePathName(Object, nullptr)));
			auto Found = Table.ByPath.find(NewKeys.back());
			if (Found != Table.ByPath.end() && !Moving.count(Found->second))
			{
				return false;
			}
		}
		for (int32 Index = 0; Index < Objects.Num(); ++Index)
		{
			auto Found = Table.ByPath.find(Key(OldPaths[Index]));
			if (Found != Table.ByPath.end() && Found->second == Objects[Index])
			{
				Table.ByPath.erase(Found);
			}
		}
		for (int32 Index = 0; Index < Objects.Num(); ++Index)
		{
			Table.ByPath[NewKeys[Index]] = Objects[Index];
		}
		return true;
	}

	UObject* FindByPath(const FString& PathName)
	{
		std::lock_guard<std::recursive_mutex> Lock(GetMutex());
		FTable& Table = GetTable();
		auto Found = Table.ByPath.find(Key(PathName));
		return Found == Table.ByPath.end() ? nullptr : Found->second;
	}

	uint64 GetSerialNumber(const UObject* Object)
	{
		std::lock_guard<std::recursive_mutex> Lock(GetMutex());
		FTable& Table = GetTable();
		auto Found = Table.Alive.find(Object);
		return Found == Table.Alive.end() ? 0 : Found->second;
	}

	bool IsAlive(const void* Object)
	{
		std::lock_guard<std::recursive_mutex> Lock(GetMutex());
		FTable& Table = GetTable();
		auto Found = Table.Alive.find(Object);
		return Found != Table.Alive.end() && !static_cast<const UObject*>(Object)->IsGarbage();
	}

	TArray<UObject*> GetAllObjects()
	{
		std::lock_guard<std::recursive_mutex> Lock(GetMutex());
		TArray<UObject*> Result;
		for (UObject* Object : GetTable().Order)
		{
			Result.Add(Object);
		}
		return Result;
	}

	void AdoptBootstrapObject(UObject* Object, UClass* Class, FName Name, UObject* Outer)
	{
		FStandInObjectAccess::SetClass(Object, Class);
		FStandInObjectAccess::SetName(Object, Name);
		FStandInObjectAccess::SetOuter(Object, Outer);
		Object->SetFlags(RF_Public | RF_Standalone | RF_MarkAsNative);
		Register(Object);
	}
}
