/*
 * Keeps a registry of linked-in modules and creates, starts and shuts them down by name.
 * Registration stores only an initializer; LoadModule calls it on first request, numbers the
 * module and starts it, and later requests get the same object. Unloading destroys the object but
 * keeps the entry, so the module can be loaded again. One recursive mutex guards the registry, and
 * listeners are told of changes after the call releases its lock.
 */
#include "Modules/ModuleManager.h"
#include "Logging/LogMacros.h"

#include <algorithm>

DEFINE_LOG_CATEGORY_STATIC(LogModuleManager, Log, All)

FModuleManager& FModuleManager::Get()
{
	// Never destroyed: registrants run during static initialisation, and modules are shut down by the
	// host explicitly, not by static destructors in an unknown order.
	static FModuleManager* Instance = new FModuleManager();
	return *Instance;
}

// Callers must hold Mutex. The returned pointer survives later registrations, because a growing
// vector moves the unique_ptrs and not the entries they own.
FModuleManager::FModuleInfo* FModuleManager::Find(const FName& Name) const
{
	for (const std::unique_ptr<FModuleInfo>& Info : Modules)
	{
		if (Info->Name == Name)
		{
			return Info.get();
		}
	}
	return nullptr;
}

void FModuleManager::RegisterStaticallyLinkedModule(const FName InModuleName, FInitializeModuleFunction InInitializer)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	if (FModuleInfo* Existing = Find(InModuleName))
	{
		// Registering a name again replaces the initializer only; a module already loaded keeps
		// running, and the new initializer is used at the next load after an unload.
		Existing->Initializer = std::move(InInitializer);
		return;
	}
	auto Info = std::make_unique<FModuleInfo>();
	Info->Name = InModuleName;
	Info->Initializer = std::move(InInitializer);
	Modules.push_back(std::move(Info));
}

IModuleInterface* FModuleManager::LoadModule(const FName InModuleName, ELoadModuleFlags InLoadModuleFlags)
{
	std::unique_lock<std::recursive_mutex> Lock(Mutex);
	FModuleInfo* Info = Find(InModuleName);
	if (!Info || !Info->Initializer)
	{
		UE_LOG(LogModuleManager, Warning, TEXT("ModuleManager: Unable to load module '%s' because it is not linked into this program."), *InModuleName.ToString());
		return nullptr;
	}
	if (Info->Module)
	{
		return Info->Module.get();
	}
	Info->Module.reset(Info->Initializer());
	if (!Info->Module)
	{
		UE_LOG(LogModuleManager, Warning, TEXT("ModuleManager: Module '%s' could not be created."), *InModuleName.ToString());
		return nullptr;
	}
	Info->LoadOrder = NextLoadOrder++;
	UE_LOG(LogModuleManager, Log, TEXT("Starting module %s"), *InModuleName.ToString());
	// The object is already stored in Info, so a request for this module from within its own
	// StartupModule returns it instead of creating a second one. The mutex being recursive lets
	// startup code call back into the manager on this thread.
	IModuleInterface* Module = Info->Module.get();
	Module->StartupModule();
	// Released before the broadcast so that listeners don't run under this call's lock. In a
	// nested load the outer call still holds its own.
	Lock.unlock();
	ModulesChangedEvent.Broadcast(InModuleName, EModuleChangeReason::ModuleLoaded);
	return Module;
}

IModuleInterface& FModuleManager::LoadModuleChecked(const FName InModuleName)
{
	// For callers that can't go on without the module: a failed load stops at the check rather
	// than returning null.
	IModuleInterface* Module = LoadModule(InModuleName);
	checkf(Module, TEXT("Module %s could not be loaded"), *InModuleName.ToString());
	return *Module;
}

IModuleInterface* FModuleManager::GetModule(const FName InModuleName)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	FModuleInfo* Info = Find(InModuleName);
	return Info ? Info->Module.get() : nullptr;
}

bool FModuleManager::IsModuleLoaded(const FName InModuleName) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	FModuleInfo* Info = Find(InModuleName);
	// Already true while StartupModule runs, since the object is stored before startup.
	return Info && Info->Module;
}

bool FModuleManager::ModuleExists(const TCHAR* ModuleName) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	// Tells whether the name is registered, loaded or not.
	return Find(FName(ModuleName)) != nullptr;
}

bool FModuleManager::UnloadModule(const FName InModuleName, bool bIsShutdown)
{
	std::unique_lock<std::recursive_mutex> Lock(Mutex);
	FModuleInfo* Info = Find(InModuleName);
	if (!Info || !Info->Module)
	{
		return false;
	}
	// The module stays reachable through GetModule while it shuts down, as other modules may ask for it.
	Info->Module->PreUnloadCallback();
	Info->Module->ShutdownModule();
	Info->Module.reset();
	Info->LoadOrder = 0;
	UE_LOG(LogModuleManager, Log, TEXT("Shut down module %s%s"), *InModuleName.ToString(), bIsShutdown ? TEXT(" (exit)") : TEXT(""));
	Lock.unlock();
	ModulesChangedEvent.Broadcast(InModuleName, EModuleChangeReason::ModuleUnloaded);
	return true;
}

void FModuleManager::UnloadModulesAtShutdown()
{
	// Each pass searches afresh for the highest load number, since shutting one module down may
	// load or unload others. With modules 1, 2 and 3, where 3 refuses automatic shutdown, the
	// passes unload 2, then 1, and then stop.
	while (true)
	{
		FName Latest;
		int32 LatestOrder = 0;
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			for (const std::unique_ptr<FModuleInfo>& Info : Modules)
			{
				if (Info->Module && Info->LoadOrder > LatestOrder && Info->Module->SupportsAutomaticShutdown())
				{
					Latest = Info->Name;
					LatestOrder = Info->LoadOrder;
				}
			}
		}
		// Zero means nothing was found, so load numbers must start above zero.
		if (LatestOrder == 0)
		{
			return;
		}
		UnloadModule(Latest, true);
	}
}

int32 FModuleManager::GetModuleCount() const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return (int32)Modules.size();
}

TArray<FName> FModuleManager::GetStaticallyLinkedModuleNames() const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	std::vector<FName> Names;
	for (const std::unique_ptr<FModuleInfo>& Info : Modules)
	{
		Names.push_back(Info->Name);
	}
	// Static initialisation order across files is unspecified, so report a stable order.
	std::sort(Names.begin(), Names.end(), [](const FName& A, const FName& B) { return A.ToString().Compare(B.ToString(), ESearchCase::IgnoreCase) < 0; });
	TArray<FName> Result;
	for (const FName& Name : Names)
	{
		Result.Add(Name);
	}
	return Result;
}

TArray<FName> FModuleManager::GetLoadedModuleNames() const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	std::vector<std::pair<int32, FName>> Loaded;
	for (const std::unique_ptr<FModuleInfo>& Info : Modules)
	{
		if (Info->Module)
		{
			Loaded.emplace_back(Info->LoadOrder, Info->Name);
		}
	}
	// Entries sit in registration order, so they are sorted by load number to give the order of
	// loading.
	std::sort(Loaded.begin(), Loaded.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
	TArray<FName> Result;
	for (const auto& Entry : Loaded)
	{
		Result.Add(Entry.second);
	}
	return Result;
}
