/*
 * Exercises the module manager with three small modules that log their start and stop, and the
 * plugin manager with descriptor files written to a temporary folder. The module test follows one
 * full cycle, from loading by name through a nested load to shutdown, and compares the log and the
 * change events with the expected order. The plugin tests read the repository's own descriptor,
 * then lay out a small project on disk, let discovery scan it and look at what was found and
 * enabled.
 */
#include "Interfaces/IPluginManager.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
	// Shared by all three modules and never emptied, so the exact comparison below holds only if
	// they start and stop once per process.
	std::vector<std::string> GEvents;

	// The number keeps the instances apart in the log and makes each one a type of its own. Module
	// two logs its start before it loads module three, so the log shows when a start-up begins,
	// not when it ends.
	template <int N>
	class TRecordingModule : public IModuleInterface
	{
	public:
		void StartupModule() override
		{
			GEvents.push_back("start " + std::to_string(N));
			if constexpr (N == 2)
			{
				// A module that needs another starts it from its own start-up.
				FModuleManager::Get().LoadModuleChecked(TEXT("TestModuleThree"));
			}
		}
		void ShutdownModule() override { GEvents.push_back("stop " + std::to_string(N)); }
		int32 Id() const { return N; }
	};

	using FModuleOne = TRecordingModule<1>;
	using FModuleTwo = TRecordingModule<2>;
	using FModuleThree = TRecordingModule<3>;
}

IMPLEMENT_MODULE(FModuleOne, TestModuleOne)
IMPLEMENT_MODULE(FModuleTwo, TestModuleTwo)
IMPLEMENT_MODULE(FModuleThree, TestModuleThree)

TEST(ModuleManager, StartsByNameAndShutsDownInReverseOrder)
{
	FModuleManager& Manager = FModuleManager::Get();
	std::vector<std::string> Changes;
	// The lambda refers to a local vector, so the handle is kept and removed before the test
	// returns; a later module change would otherwise write to a dead object.
	const FDelegateHandle Recording = Manager.OnModulesChanged().AddLambda([&Changes](FName Name, EModuleChangeReason Reason)
	{
		Changes.push_back(std::string(TCHAR_TO_UTF8(*Name.ToString())) + (Reason == EModuleChangeReason::ModuleLoaded ? "+" : "-"));
	});
	// Existing and loaded are separate states: a linked module is known by name before anything
	// has started it.
	EXPECT_TRUE(Manager.ModuleExists(TEXT("TestModuleTwo")));
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("TestModuleTwo")));
	EXPECT_EQ(FModuleManager::LoadModuleChecked<FModuleOne>(TEXT("TestModuleOne")).Id(), 1);
	EXPECT_EQ(FModuleManager::LoadModulePtr<FModuleTwo>(TEXT("TestModuleTwo"))->Id(), 2);
	EXPECT_EQ(FModuleManager::LoadModulePtr<FModuleOne>(TEXT("TestModuleOne")), FModuleManager::GetModulePtr<FModuleOne>(TEXT("TestModuleOne")))
		<< "a second load returns the running module";
	// An unknown name gives null here and leaves the loaded list unchanged.
	EXPECT_EQ(Manager.LoadModule(TEXT("NotLinked")), nullptr);
	// Only two modules were asked for by name; the third was loaded by module two.
	EXPECT_EQ(Manager.GetLoadedModuleNames().Num(), 3);

	Manager.UnloadModulesAtShutdown();
	Manager.OnModulesChanged().Remove(Recording);
	const std::vector<std::string> Expected = {"start 1", "start 2", "start 3", "stop 3", "stop 2", "stop 1"};
	EXPECT_EQ(GEvents, Expected) << "module three started inside two's start-up, so it stops first";
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("TestModuleOne")));
	// Module three appears before module two because its start-up ended first, while two was still
	// inside its own. Shutdown then runs against the order in which start-ups began.
	const std::vector<std::string> ExpectedChanges = {"TestModuleOne+", "TestModuleThree+", "TestModuleTwo+", "TestModuleThree-", "TestModuleTwo-", "TestModuleOne-"};
	EXPECT_EQ(Changes, ExpectedChanges) << "the event fires once a start-up has finished";
}

namespace
{
	// Gives each test a fresh folder of its own and deletes it afterwards, so files of one test
	// cannot be discovered by another.
	class PluginManagerTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// mkdtemp replaces the X characters in place, so this has to be a writable array and
			// not a pointer to a literal.
			char Template[] = "/tmp/oxtarra-plugins-XXXXXX";
			ASSERT_NE(mkdtemp(Template), nullptr);
			Root = Template;
		}
		void TearDown() override { std::filesystem::remove_all(Root); }

		void Write(const std::string& Relative, const std::string& Text)
		{
			const std::filesystem::path Path = Root / Relative;
			std::filesystem::create_directories(Path.parent_path());
			// The temporary stream is closed at the end of the statement, so the file is complete
			// on disk before discovery reads it.
			std::ofstream(Path) << Text;
		}
		FString Path(const std::string& Relative) const { return FString(UTF8_TO_TCHAR((Root / Relative).string().c_str())); }

		std::filesystem::path Root;
	};
}

TEST_F(PluginManagerTest, ReadsTheRepositoryDescriptor)
{
	FPluginDescriptor Descriptor;
	FString Reason;
	ASSERT_TRUE(Descriptor.Load(FString(OXTARRA_SOURCE_DIR) + TEXT("/Plugins/Oxtarra/Oxtarra.uplugin"), Reason)) << TCHAR_TO_UTF8(*Reason);
	EXPECT_EQ(Descriptor.FileVersion, 3);
	EXPECT_FALSE(Descriptor.VersionName.IsEmpty());
	EXPECT_EQ(Descriptor.Category, FString(TEXT("Editor")));
	EXPECT_TRUE(Descriptor.bCanContainContent);
	ASSERT_EQ(Descriptor.Modules.Num(), 1);
	EXPECT_EQ(Descriptor.Modules[0].Name, FName(TEXT("Oxtarra")));
	EXPECT_EQ(Descriptor.Modules[0].Type, EHostType::Editor);
	EXPECT_EQ(Descriptor.Modules[0].LoadingPhase, ELoadingPhase::PostEngineInit);

	EXPECT_FALSE(Descriptor.Read(TEXT("{\"FileVersion\": 3, \"Modules\": ["), Reason)) << "truncated JSON is refused";
	// Well-formed JSON is not enough: a file version of 9 is refused, while the 3 read above is
	// accepted.
	EXPECT_FALSE(Descriptor.Read(TEXT("{\"FileVersion\": 9}"), Reason));
}

TEST_F(PluginManagerTest, DiscoversProjectAndExtraPluginsAndAppliesTheProjectList)
{
	// The list names a plugin outside the project, switches off a local one and asks for one that
	// does not exist. Discovery still succeeds, with Gone missing and the broken descriptor below
	// skipped.
	Write("Game/Game.uproject", R"({"FileVersion": 3, "Plugins": [{"Name": "Library", "Enabled": true}, {"Name": "Local2", "Enabled": false}, {"Name": "Gone", "Enabled": true}]})");
	Write("Game/Plugins/Local/Local.uplugin", R"({"FileVersion": 3, "VersionName": "0.1", "CanContainContent": true})");
	Write("Game/Plugins/Group/Local2/Local2.uplugin", R"({"FileVersion": 3})");
	Write("Game/Plugins/Local/Nested/Hidden.uplugin", R"({"FileVersion": 3})");
	Write("Shared/Library/Library.uplugin", R"({"FileVersion": 3, "VersionName": "1.2.3", "FriendlyName": "Lib", "CanContainContent": true})");
	Write("Shared/Other/Other.uplugin", R"({"FileVersion": 3})");
	Write("Shared/Broken/Broken.uplugin", R"({"FileVersion": )");

	FString Reason;
	ASSERT_TRUE(IPluginManager::Get().DiscoverPlugins(Path("Game/Game.uproject"), {Path("Shared")}, Reason));
	// The lookup ignores case, as the plugin is named Library.
	TSharedPtr<IPlugin> Library = IPluginManager::Get().FindPlugin(TEXT("library"));
	ASSERT_TRUE(Library.IsValid());
	EXPECT_EQ(Library->GetDescriptor().VersionName, FString(TEXT("1.2.3")));
	EXPECT_EQ(Library->GetBaseDir(), Path("Shared/Library"));
	EXPECT_EQ(Library->GetContentDir(), Path("Shared/Library/Content"));
	EXPECT_EQ(Library->GetMountedAssetPath(), FString(TEXT("/Library/")));
	EXPECT_TRUE(Library->IsEnabled());

	struct FCase
	{
		const TCHAR* Name;
		bool bFound;
		bool bEnabled;
	};
	const FCase Cases[] = {
		{TEXT("Local"), true, true},   // project plugins are on unless turned off
		{TEXT("Local2"), true, false}, // turned off by the project
		{TEXT("Hidden"), false, false}, // inside another plugin's folder
		{TEXT("Other"), true, false},  // outside the project and not listed
		{TEXT("Broken"), false, false},
	};
	for (const FCase& Case : Cases)
	{
		TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(Case.Name);
		EXPECT_EQ(Plugin.IsValid(), Case.bFound) << TCHAR_TO_UTF8(Case.Name);
		if (Plugin.IsValid())
		{
			EXPECT_EQ(Plugin->IsEnabled(), Case.bEnabled) << TCHAR_TO_UTF8(Case.Name);
		}
	}
	// Library is enabled by the project list and Local by default. Both declare content, so the
	// two counts are equal.
	EXPECT_EQ(IPluginManager::Get().GetEnabledPlugins().Num(), 2);
	EXPECT_EQ(IPluginManager::Get().GetEnabledPluginsWithContent().Num(), 2);
	// The first segment of an asset path, here Library, selects the plugin; the rest need not
	// exist on disk.
	EXPECT_EQ(IPluginManager::Get().FindPluginFromPath(TEXT("/Library/Meshes/SM_A")), Library);
}
