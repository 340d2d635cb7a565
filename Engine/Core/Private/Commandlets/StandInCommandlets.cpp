/*
 * Keeps a process-wide table of commandlet names and their entry functions. Registration adds or
 * replaces an entry, lookup tries the full name and then a shortened one, and listing returns
 * sorted names. One mutex guards the entries in all three.
 */
#include "Commandlets/StandInCommandlets.h"
#include "Logging/LogMacros.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
	struct FCommandletEntry
	{
		FString Name;
		UE::StandIn::FCommandletMain Main;
	};

	struct FCommandletRegistry
	{
		std::mutex Mutex;
		std::vector<FCommandletEntry> Entries;
	};

	// Function-local so registrars in other translation units can run before this file's statics.
	FCommandletRegistry& Registry()
	{
		// Allocated and never freed, so the registry is still usable while other static objects
		// are destroyed.
		static FCommandletRegistry* Instance = new FCommandletRegistry();
		return *Instance;
	}

	// Reduces a name to what users type: "Engine.FooCommandlet" becomes "Foo".
	FString BareName(const FString& Name)
	{
		FString Bare = Name;
		int32 Dot = INDEX_NONE;
		if (Bare.FindLastChar(TEXT('.'), Dot))
		{
			Bare = Bare.Mid(Dot + 1);
		}
		// "Commandlet" has 10 letters, so a name that is just that word is kept instead of
		// becoming empty.
		if (Bare.Len() > 10)
		{
			Bare.RemoveFromEnd(TEXT("Commandlet"));
		}
		return Bare;
	}
}

namespace UE::StandIn
{
	void RegisterCommandlet(const FString& Name, FCommandletMain Main)
	{
		FCommandletRegistry& R = Registry();
		std::lock_guard<std::mutex> Lock(R.Mutex);
		for (FCommandletEntry& Entry : R.Entries)
		{
			if (Entry.Name == Name)
			{
				UE_LOG(LogStandIn, Warning, TEXT("Commandlet %s registered twice; the later one wins"), *Name);
				Entry.Main = std::move(Main);
				return;
			}
		}
		R.Entries.push_back({Name, std::move(Main)});
	}

	bool FindCommandlet(const FString& Name, FCommandletMain& OutMain)
	{
		FCommandletRegistry& R = Registry();
		std::lock_guard<std::mutex> Lock(R.Mutex);
		for (const FCommandletEntry& Entry : R.Entries)
		{
			if (Entry.Name == Name)
			{
				// Copied out so that the caller can run the function after the lock is released.
				OutMain = Entry.Main;
				return true;
			}
		}
		// Both sides are shortened, so "A.FooCommandlet" is found as "Foo". If "B.Foo" is
		// registered too, the short name fits both and the lookup fails, leaving OutMain
		// untouched.
		const FString Wanted = BareName(Name);
		const FCommandletEntry* Found = nullptr;
		for (const FCommandletEntry& Entry : R.Entries)
		{
			if (BareName(Entry.Name) == Wanted)
			{
				if (Found)
				{
					UE_LOG(LogStandIn, Warning, TEXT("Commandlet name %s is ambiguous (%s, %s); give the module prefix"),
						*Name, *Found->Name, *Entry.Name);
					return false;
				}
				Found = &Entry;
			}
		}
		if (Found)
		{
			OutMain = Found->Main;
		}
		return Found != nullptr;
	}

	TArray<FString> GetCommandletNames()
	{
		FCommandletRegistry& R = Registry();
		std::vector<FString> Names;
		{
			std::lock_guard<std::mutex> Lock(R.Mutex);
			for (const FCommandletEntry& Entry : R.Entries)
			{
				Names.push_back(Entry.Name);
			}
		}
		// Sorting works on the copied names, after the lock is gone.
		std::sort(Names.begin(), Names.end(), [](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		TArray<FString> Result;
		for (FString& N : Names)
		{
			Result.Add(std::move(N));
		}
		return Result;
	}
}
