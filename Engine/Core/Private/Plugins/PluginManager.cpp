/*
 * Finds .uplugin files under a project's Plugins folder and extra folders, decides which are
 * enabled, and answers lookups on the result. DiscoverPlugins reads the project's plugin
 * references, then rebuilds the shared list through AddFolder, which loads each descriptor and
 * wraps it in a plugin object. Until that has happened, lookups find nothing. The list is guarded
 * by one mutex, and lookups hand out shared references, so a plugin a caller holds outlives the
 * next discovery.
 */
#include "Interfaces/IPluginManager.h"
#include "DescriptorJson.h"
#include "Logging/LogMacros.h"
#include "Misc/ContentRootsVersion.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogPluginManager, Log, All)

namespace
{
	namespace fs = std::filesystem;

	// Its fields are set in the constructor and not changed afterwards, so a caller may read a
	// plugin without the manager's mutex.
	class FStandInPlugin : public IPlugin
	{
	public:
		FStandInPlugin(const FString& InName, const FString& InFileName, const FPluginDescriptor& InDescriptor, EPluginType InType, bool bInEnabled)
			: Name(InName), FileName(InFileName), Descriptor(InDescriptor), Type(InType), bEnabled(bInEnabled)
		{
			FriendlyName = Descriptor.FriendlyName.IsEmpty() ? Name : Descriptor.FriendlyName;
		}

		const FString& GetName() const override { return Name; }
		const FString& GetFriendlyName() const override { return FriendlyName; }
		const FString& GetDescriptorFileName() const override { return FileName; }
		FString GetBaseDir() const override
		{
			int32 Slash = INDEX_NONE;
			return FileName.FindLastChar(TEXT('/'), Slash) ? FileName.Left(Slash) : FString();
		}
		FString GetContentDir() const override { return GetBaseDir() + TEXT("/Content"); }
		FString GetMountedAssetPath() const override { return FString(TEXT("/")) + Name + TEXT("/"); }
		const FPluginDescriptor& GetDescriptor() const override { return Descriptor; }
		bool IsEnabled() const override { return bEnabled; }
		bool IsMounted() const override { return bEnabled && Descriptor.bCanContainContent; }
		bool CanContainContent() const override { return Descriptor.bCanContainContent; }
		EPluginType GetType() const override { return Type; }
		EPluginLoadedFrom GetLoadedFrom() const override { return Type == EPluginType::Project ? EPluginLoadedFrom::Project : EPluginLoadedFrom::Engine; }

	private:
		FString Name;
		FString FriendlyName;
		FString FileName;
		FPluginDescriptor Descriptor;
		EPluginType Type;
		bool bEnabled;
	};

	struct FProjectPluginRef
	{
		FString Name;
		bool bEnabled = false;
	};

	// As the engine does, a folder holding a .uplugin is a plugin and is not searched further.
	void FindPluginFiles(const fs::path& Folder, std::vector<fs::path>& OutFiles)
	{
		// With an error code passed in, a folder that is missing or cannot be opened gives an
		// empty listing instead of an exception.
		std::error_code Error;
		std::vector<fs::path> SubFolders;
		bool bFound = false;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Folder, Error))
		{
			if (Entry.is_regular_file(Error) && Entry.path().extension() == ".uplugin")
			{
				OutFiles.push_back(Entry.path());
				bFound = true;
			}
			else if (Entry.is_directory(Error))
			{
				SubFolders.push_back(Entry.path());
			}
		}
		// Decided after the whole listing, because a subfolder may be listed before the .uplugin
		// beside it.
		if (!bFound)
		{
			// Listing order is unspecified, and the first plugin of a name wins, so sorting keeps
			// the choice between subfolders the same from run to run.
			std::sort(SubFolders.begin(), SubFolders.end());
			for (const fs::path& Sub : SubFolders)
			{
				FindPluginFiles(Sub, OutFiles);
			}
		}
	}

	FString AbsolutePath(const FString& Path)
	{
		std::error_code Error;
		// Backslashes become slashes first so that they count as separators. Normalizing then
		// works on the text alone: /a/./b/../c becomes /a/c.
		const fs::path Absolute = fs::absolute(fs::path(UE::StandIn::FStringToUtf8(Path.Replace(TEXT("\\"), TEXT("/")))), Error).lexically_normal();
		return UE::StandIn::Utf8ToFString(Absolute.string());
	}

	bool ReadProjectPlugins(const FString& ProjectFilePath, std::vector<FProjectPluginRef>& OutRefs, FString& OutFailReason)
	{
		using UE::StandIn::Private::FDescriptorJson;
		FString Text;
		if (!UE::StandIn::Private::ReadTextFile(ProjectFilePath, Text))
		{
			OutFailReason = FString::Printf(TEXT("Failed to open descriptor file '%s'"), *ProjectFilePath);
			return false;
		}
		FDescriptorJson Json;
		if (!Json.Parse(Text, OutFailReason))
		{
			return false;
		}
		for (const FDescriptorJson::FObjectFields& Entry : Json.GetObjectArray("Plugins"))
		{
			// A reference without an Enabled value counts as disabled, which overrides the
			// plugin's own default.
			OutRefs.push_back({UE::StandIn::Utf8ToFString(Entry.GetString("Name")), Entry.GetBool("Enabled", false)});
		}
		return true;
	}

	class FStandInPluginManager : public IPluginManager
	{
	public:
		TSharedPtr<IPlugin> FindPlugin(const FString& Name) override;
		TSharedPtr<IPlugin> FindPluginFromPath(const FString& PluginPath) override;
		TArray<TSharedRef<IPlugin>> GetEnabledPlugins() override { return Collect(false); }
		TArray<TSharedRef<IPlugin>> GetEnabledPluginsWithContent() const override { return Collect(true); }
		TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() override;
		bool DiscoverPlugins(const FString& ProjectFilePath, const TArray<FString>& ExtraPluginFolders, FString& OutFailReason) override;

	private:
		TArray<TSharedRef<IPlugin>> Collect(bool bWithContentOnly) const;
		void AddFolder(const FString& Folder, EPluginType Type, const std::vector<FProjectPluginRef>& Refs);

		// Guards Plugins; mutable so that the const Collect can lock it. It is not recursive, so a
		// method holding it must not call another that locks.
		mutable std::mutex Mutex;
		std::vector<TSharedRef<IPlugin>> Plugins;
	};

	TSharedPtr<IPlugin> FStandInPluginManager::FindPlugin(const FString& Name)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		for (const TSharedRef<IPlugin>& Plugin : Plugins)
		{
			if (Plugin->GetName() == Name)
			{
				return Plugin;
			}
		}
		return nullptr;
	}

	TSharedPtr<IPlugin> FStandInPluginManager::FindPluginFromPath(const FString& PluginPath)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		for (const TSharedRef<IPlugin>& Plugin : Plugins)
		{
			// The trailing slash of the mounted path keeps /Foo/ from matching /FooBar/X; the
			// chopped form lets /Foo itself match.
			if (PluginPath.StartsWith(Plugin->GetMountedAssetPath()) || PluginPath == Plugin->GetMountedAssetPath().LeftChop(1))
			{
				return Plugin;
			}
		}
		return nullptr;
	}

	TArray<TSharedRef<IPlugin>> FStandInPluginManager::GetDiscoveredPlugins()
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		TArray<TSharedRef<IPlugin>> Result;
		for (const TSharedRef<IPlugin>& Plugin : Plugins)
		{
			Result.Add(Plugin);
		}
		return Result;
	}

	TArray<TSharedRef<IPlugin>> FStandInPluginManager::Collect(bool bWithContentOnly) const
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		TArray<TSharedRef<IPlugin>> Result;
		for (const TSharedRef<IPlugin>& Plugin : Plugins)
		{
			if (Plugin->IsEnabled() && (!bWithContentOnly || Plugin->CanContainContent()))
			{
				Result.Add(Plugin);
			}
		}
		return Result;
	}

	// Expects the caller to hold Mutex, as it reads and extends Plugins without locking.
	void FStandInPluginManager::AddFolder(const FString& Folder, EPluginType Type, const std::vector<FProjectPluginRef>& Refs)
	{
		std::vector<fs::path> Files;
		FindPluginFiles(fs::path(UE::StandIn::FStringToUtf8(AbsolutePath(Folder))), Files);
		for (const fs::path& File : Files)
		{
			const FString FileName = UE::StandIn::Utf8ToFString(File.string());
			const FString Name = UE::StandIn::Utf8ToFString(File.stem().string());
			const bool bDuplicate = std::any_of(Plugins.begin(), Plugins.end(), [&Name](const TSharedRef<IPlugin>& P) { return P->GetName() == Name; });
			FPluginDescriptor Descriptor;
			FString Reason;
			// A duplicate is not loaded, as the test stops at bDuplicate. Folders added earlier
			// therefore win, the project's own ahead of the extra ones.
			if (bDuplicate || !Descriptor.Load(FileName, Reason))
			{
				UE_LOG(LogPluginManager, Warning, TEXT("Plugin '%s' in %s skipped: %s"), *Name, *FileName,
					bDuplicate ? TEXT("a plugin of that name was found first") : *Reason);
				continue;
			}
			auto Ref = std::find_if(Refs.begin(), Refs.end(), [&Name](const FProjectPluginRef& R) { return R.Name == Name; });
			// A project reference decides first. Without one, a project plugin is on unless its
			// descriptor says false, while an external plugin is on just when it says true: with
			// the key missing, the former is enabled and the latter is not.
			bool bEnabled = Descriptor.bEnabledByDefault;
			if (Ref != Refs.end())
			{
				bEnabled = Ref->bEnabled;
			}
			else if (Type == EPluginType::Project)
			{
				bEnabled = !Descriptor.bHasEnabledByDefault || Descriptor.bEnabledByDefault;
			}
			UE_LOG(LogPluginManager, Log, TEXT("Found plugin %s (%s) in %s%s"), *Name, *Descriptor.VersionName, *FileName, bEnabled ? TEXT("") : TEXT(", disabled"));
			Plugins.push_back(MakeShared<FStandInPlugin>(Name, FileName, Descriptor, Type, bEnabled));
		}
	}

	bool FStandInPluginManager::DiscoverPlugins(const FString& ProjectFilePath, const TArray<FString>& ExtraPluginFolders, FString& OutFailReason)
	{
		std::vector<FProjectPluginRef> Refs;
		// Read before the lock and the clear, so a bad project file leaves the previous list in
		// place.
		if (!ProjectFilePath.IsEmpty() && !ReadProjectPlugins(ProjectFilePath, Refs, OutFailReason))
		{
			return false;
		}
		std::lock_guard<std::mutex> Lock(Mutex);
		Plugins.clear();
		if (!ProjectFilePath.IsEmpty())
		{
			// Made absolute first, so that a bare Foo.uproject also has a slash to cut at;
			// /P/Foo.uproject then gives /P/Plugins.
			const FString ProjectFile = AbsolutePath(ProjectFilePath);
			int32 Slash = INDEX_NONE;
			ProjectFile.FindLastChar(TEXT('/'), Slash);
			AddFolder(ProjectFile.Left(Slash) + TEXT("/Plugins"), EPluginType::Project, Refs);
		}
		for (const FString& Folder : ExtraPluginFolders)
		{
			AddFolder(Folder, EPluginType::External, Refs);
		}
		// Runs after the folders are added, since an extra folder may supply the plugin. A missing
		// one is logged and does not fail discovery.
		for (const FProjectPluginRef& Ref : Refs)
		{
			const bool bFound = std::any_of(Plugins.begin(), Plugins.end(), [&Ref](const TSharedRef<IPlugin>& P) { return P->GetName() == Ref.Name; });
			if (Ref.bEnabled && !bFound)
			{
				UE_LOG(LogPluginManager, Warning, TEXT("This project requires the '%s' plugin, which could not be found."), *Ref.Name);
			}
		}
		// Called once the new list is complete but with Mutex still held, so it must not call back
		// into this manager.
		UE::StandIn::NoteContentRootsChanged();
		return true;
	}
}

IPluginManager& IPluginManager::Get()
{
	// Never deleted, so code that runs during static destruction can still use it; the local
	// static is set up once even when threads race here.
	static FStandInPluginManager* Instance = new FStandInPluginManager();
	return *Instance;
}
