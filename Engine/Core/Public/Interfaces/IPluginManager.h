#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

namespace EHostType
{
	enum Type { Runtime, RuntimeNoCommandlet, RuntimeAndProgram, CookedOnly, UncookedOnly, Developer, DeveloperTool, Editor, EditorNoCommandlet, EditorAndProgram, Program, ServerOnly, ClientOnly, ClientOnlyNoCommandlet, Max };
}

namespace ELoadingPhase
{
	enum Type { EarliestPossible, PostConfigInit, PostSplashScreen, PreEarlyLoadingScreen, PreLoadingScreen, PreDefault, Default, PostDefault, PostEngineInit, None, Max };
}

struct FModuleDescriptor
{
	FName Name;
	EHostType::Type Type = EHostType::Runtime;
	ELoadingPhase::Type LoadingPhase = ELoadingPhase::Default;
};

// The parts of a .uplugin file that the stand-in reads.
struct FPluginDescriptor
{
	int32 FileVersion = 3;
	int32 Version = 1;
	FString VersionName;
	FString FriendlyName;
	FString Description;
	FString Category;
	FString CreatedBy;
	FString CreatedByURL;
	FString DocsURL;
	FString SupportURL;
	FString EngineVersion;
	bool bCanContainContent = false;
	bool bEnabledByDefault = false;
	bool bHasEnabledByDefault = false;
	bool bIsBetaVersion = false;
	bool bIsExperimentalVersion = false;
	bool bInstalled = false;
	TArray<FModuleDescriptor> Modules;

	bool Load(const FString& FileName, FString& OutFailReason);
	bool Read(const FString& Text, FString& OutFailReason);
};

enum class EPluginLoadedFrom
{
	Engine,
	Project
};

enum class EPluginType
{
	Engine,
	Enterprise,
	Project,
	External,
	Mod
};

class IPlugin
{
public:
	virtual ~IPlugin() = default;
	virtual const FString& GetName() const = 0;
	virtual const FString& GetFriendlyName() const = 0;
	virtual const FString& GetDescriptorFileName() const = 0;
	// Absolute folder of the .uplugin file, without a trailing '/'.
	virtual FString GetBaseDir() const = 0;
	virtual FString GetContentDir() const = 0;
	// "/<Name>/": where the plugin's Content folder is mounted in package names.
	virtual FString GetMountedAssetPath() const = 0;
	virtual const FPluginDescriptor& GetDescriptor() const = 0;
	virtual bool IsEnabled() const = 0;
	virtual bool IsMounted() const = 0;
	virtual bool CanContainContent() const = 0;
	virtual EPluginType GetType() const = 0;
	virtual EPluginLoadedFrom GetLoadedFrom() const = 0;
};

// Plugins the host found for the open project: the project's Plugins/ folder, the repository's Plugins/
// folder, and the .uproject's list of plugins (which also enables or disables them). A plugin in the
// project's own folder is enabled unless the project or its descriptor says otherwise; any other plugin is
// enabled when the project lists it as enabled or its descriptor is enabled by default.
class IPluginManager
{
public:
	virtual ~IPluginManager() = default;
	static IPluginManager& Get();

	virtual TSharedPtr<IPlugin> FindPlugin(const FString& Name) = 0;
	virtual TSharedPtr<IPlugin> FindPluginFromPath(const FString& PluginPath) = 0;
	virtual TArray<TSharedRef<IPlugin>> GetEnabledPlugins() = 0;
	virtual TArray<TSharedRef<IPlugin>> GetEnabledPluginsWithContent() const = 0;
	virtual TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() = 0;

	// Stand-in: forgets earlier plugins and discovers them for the project file (empty: no project) and the
	// extra plugin folders (each searched for .uplugin files, as a Plugins/ folder is). False, with the
	// reason, when the project file cannot be read.
	virtual bool DiscoverPlugins(const FString& ProjectFilePath, const TArray<FString>& ExtraPluginFolders, FString& OutFailReason) = 0;
};
