/*
 * Interns names: each distinct key gets an index into one shared, mutex-guarded table, so an FName
 * carries only a number.
 */
#include "UObject/NameTypes.h"
#include "Containers/Map.h"

#include <mutex>
#include <vector>

namespace
{
	struct FNameTable
	{
		std::mutex Mutex;
		// Names and Lookup must change together; entries are only appended, which keeps handed-out
		// indices valid.
		std::vector<FString> Names{FString(TEXT("None"))};
		TMap<FString, int32> Lookup{{FString(TEXT("None")), 0}};
	};

	FNameTable& GetTable()
	{
		static FNameTable* Table = new FNameTable(); // never destroyed: names outlive static destructors
		return *Table;
	}
}

FName::FName(const TCHAR* Name, EFindName FindType)
{
	if (!Name || !*Name)
	{
		return;
	}
	FNameTable& Table = GetTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	const FString Key(Name);
	if (const int32* Found = Table.Lookup.Find(Key))
	{
		Index = *Found;
		return;
	}
	if (FindType == FNAME_Find)
	{
		return;
	}
	Index = (int32)Table.Names.size();
	Table.Names.push_back(Key);
	Table.Lookup.Add(Key, Index);
}

FString FName::ToString() const
{
	FNameTable& Table = GetTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	return Table.Names[(size_t)Index];
}

int32 FName::Compare(const FName& Other) const
{
	if (Index == Other.Index)
	{
		return 0;
	}
	// Each ToString takes the non-recursive table mutex itself, so it must not be held here.
	return ToString().Compare(Other.ToString(), ESearchCase::IgnoreCase);
}
