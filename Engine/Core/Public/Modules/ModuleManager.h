/*
 * Keeps a registry of modules by name, where a record pairs a factory with the instance it makes.
 * Static registrant objects, defined by the macros at the end, supply the factories. Callers then
 * ask for a module by name, and the static templates cast the interface they get to the class the
 * caller names.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"
#include "Modules/ModuleInterface.h"
#include "Templates/Function.h"
#include "UObject/NameTypes.h"

#include <memory>
#include <mutex>
#include <vector>

enum class EModuleChangeReason
{
	ModuleLoaded,
	ModuleUnloaded,
	PluginDirectoryChanged
};

enum class ELoadModuleFlags
{
	None = 0,
	LogFailures = 1 << 0
};

DECLARE_EVENT_TwoParams(FModuleManager, FModulesChangedEvent, FName, EModuleChangeReason);

// Every module is linked into the host; IMPLEMENT_MODULE registers its factory at static initialisation
// and LoadModule creates and starts it on first use. Module calls belong on the game thread, but a module
// may load others from its StartupModule.
class FModuleManager
{
public:
	using FInitializeModuleFunction = TFunction<IModuleInterface*()>;

	static FModuleManager& Get();

	IModuleInterface* LoadModule(const FName InModuleName, ELoadModuleFlags InLoadModuleFlags = ELoadModuleFlags::None);
	IModuleInterface& LoadModuleChecked(const FName InModuleName);
	IModuleInterface* GetModule(const FName InModuleName);
	bool IsModuleLoaded(const FName InModuleName) const;
	bool ModuleExists(const TCHAR* ModuleName) const;
	bool UnloadModule(const FName InModuleName, bool bIsShutdown = false);
	// Shuts every started module down, the last started first.
	void UnloadModulesAtShutdown();
	int32 GetModuleCount() const;
	TArray<FName> GetStaticallyLinkedModuleNames() const;
	TArray<FName> GetLoadedModuleNames() const;
	FModulesChangedEvent& OnModulesChanged() { return ModulesChangedEvent; }

	void RegisterStaticallyLinkedModule(const FName InModuleName, FInitializeModuleFunction InInitializer);

	template <typename TModuleInterface>
	static TModuleInterface& LoadModuleChecked(const FName InModuleName)
	{
		// The cast is not checked at run time, so the caller must name a type that the module's
		// class really derives from.
		return static_cast<TModuleInterface&>(Get().LoadModuleChecked(InModuleName));
	}
	template <typename TModuleInterface>
	static TModuleInterface* LoadModulePtr(const FName InModuleName)
	{
		return static_cast<TModuleInterface*>(Get().LoadModule(InModuleName));
	}
	template <typename TModuleInterface>
	static TModuleInterface& GetModuleChecked(const FName InModuleName)
	{
		IModuleInterface* Module = Get().GetModule(InModuleName);
		// Stops here on a null result, since the next line dereferences the pointer.
		checkf(Module, TEXT("Module %s is not loaded"), *InModuleName.ToString());
		return static_cast<TModuleInterface&>(*Module);
	}
	template <typename TModuleInterface>
	static TModuleInterface* GetModulePtr(const FName InModuleName)
	{
		// A null result stays null through the cast, so callers can test for a missing module.
		return static_cast<TModuleInterface*>(Get().GetModule(InModuleName));
	}

private:
	struct FModuleInfo
	{
		FName Name;
		FInitializeModuleFunction Initializer;
		// Owns the instance; the factory returns a raw pointer from new, which must end up in
		// exactly one owner.
		std::unique_ptr<IModuleInterface> Module;
		int32 LoadOrder = 0;
	};

	FModuleInfo* Find(const FName& Name) const;

	// Recursive so that a thread already holding it can enter again, as nested loads may need;
	// mutable so that const queries can lock it.
	mutable std::recursive_mutex Mutex;
	// Records are allocated one by one, so a pointer from Find stays valid when the vector grows.
	std::vector<std::unique_ptr<FModuleInfo>> Modules;
	// Starts at 1, apart from the default LoadOrder of 0 in a fresh record.
	int32 NextLoadOrder = 1;
	FModulesChangedEvent ModulesChangedEvent;
};

template <typename ModuleClass>
struct FStaticallyLinkedModuleRegistrant
{
	explicit FStaticallyLinkedModuleRegistrant(const TCHAR* InModuleName)
	{
		// Only the factory is stored at this point; no module object exists until it is called.
		// ModuleClass needs a default constructor.
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(InModuleName), []() -> IModuleInterface* { return new ModuleClass(); });
	}
};

// IMPLEMENT_MODULE(FFoo, Foo) defines a static ModuleRegistrantFoo that registers "Foo", so
// ModuleName must be a plain identifier.
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName) \
	static FStaticallyLinkedModuleRegistrant<ModuleImplClass> ModuleRegistrant##ModuleName(TEXT(#ModuleName));
#define IMPLEMENT_GAME_MODULE(ModuleImplClass, ModuleName) IMPLEMENT_MODULE(ModuleImplClass, ModuleName)
#define IMPLEMENT_PRIMARY_GAME_MODULE(ModuleImplClass, ModuleName, GameName) IMPLEMENT_MODULE(ModuleImplClass, ModuleName)
