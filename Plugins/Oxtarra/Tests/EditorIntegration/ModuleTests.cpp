/*
 * Drives FZellvaneModule through start-up, module-load announcements, opening the panel and
 * shut-down, and checks what each step leaves in the tool menus, the tab manager, the style
 * registry and the log. Those registries belong to the process, so the fixture shuts the module
 * down and unloads the editor modules after every test. Whether a toolbar or editor module exists
 * before Start() or only later decides if registration completes at once or through a later load
 * announcement. The last tests work on the open panel and compare it with entry records written to
 * disk behind its back.
 */
#include "EditorIntegrationTestSupport.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneBrowserNext.h"
#include "Zellvane.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"

#include "ContentBrowserModule.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/IConsoleManager.h"
#include "LevelEditor.h"
#include "Misc/EngineVersion.h"
#include "Styling/SlateStyleRegistry.h"
#include "Testing/LogCapture.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/SlateTestDriver.h"
#include "ToolMenus.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Views/STileView.h"
#include "WorkspaceMenuStructureModule.h"

namespace
{
	// The first four can each take the toolbar button, and they stand here in the order of
	// preference that OnlyTheFirstRegisteredToolbarGetsTheButton checks. ToolsMenu takes a
	// separate entry that depends on none of them.
	const FName AssetsToolBar(TEXT("LevelEditor.LevelEditorToolBar.AssetsToolBar"));
	const FName PlayToolBar(TEXT("LevelEditor.LevelEditorToolBar.PlayToolBar"));
	const FName UserToolBar(TEXT("LevelEditor.LevelEditorToolBar.User"));
	const FName SettingsToolBar(TEXT("LevelEditor.LevelEditorToolBar.SettingsToolbar"));
	const FName ToolsMenu(TEXT("LevelEditor.MainMenu.Tools"));

	// Holds its own module instance and starts it by hand, so a test can arrange menus, settings
	// or the commandlet flag before start-up runs. bStarted records whether a shut-down is still
	// owed.
	class FZellvaneModuleTest : public FOxtarraTestEnvironment
	{
	protected:
		void SetUp() override
		{
			FOxtarraTestEnvironment::SetUp();
			// The version in the environment line and the icons depend on the plug-in being found,
			// so discovery comes before any Start().
			DiscoverOxtarraPlugin(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), {RepositoryPluginsDir()});
		}

		void TearDown() override
		{
			// Shut-down runs while the tool menus and the level editor are still loaded, so the
			// module can take its entries out of them. After Stop() the flag is false and
			// shut-down is not run twice.
			if (bStarted)
			{
				Module.ShutdownModule();
			}
			// Unloading ToolMenus discards the registered toolbars and entries; otherwise a button
			// from one test would satisfy or break the checks of the next.
			for (const TCHAR* Name : {TEXT("LevelEditor"), TEXT("ContentBrowser"), TEXT("ToolMenus")})
			{
				FModuleManager::Get().UnloadModule(FName(Name));
			}
			// The flag is global and one test sets it. Resetting it here also covers that test
			// leaving early at a failed ASSERT.
			PRIVATE_GIsRunningCommandlet = false;
			// As a member the driver would otherwise live until the fixture's destructor, which
			// runs after the base teardown.
			Driver.Reset();
			FOxtarraTestEnvironment::TearDown();
		}

		void Start()
		{
			Module.StartupModule();
			bStarted = true;
		}

		// For tests that look at the state after shut-down. Clearing bStarted keeps TearDown from
		// repeating it.
		void Stop()
		{
			Module.ShutdownModule();
			bStarted = false;
		}

		// Only the tool menus, with the given toolbars registered (no level editor).
		static UToolMenus& MenusWith(const TArray<FName>& Toolbars)
		{
			// Get() makes the tool menus available where none are loaded yet, whereas FindEntry
			// uses TryGet() and leaves them absent.
			UToolMenus& Menus = *UToolMenus::Get();
			for (const FName& Name : Toolbars)
			{
				Menus.RegisterMenu(Name, NAME_None, EMultiBoxType::SlimHorizontalToolBar);
			}
			return Menus;
		}

		// Gives null as soon as the tool menus, the menu, the section or the entry is absent, so a
		// null result alone does not say which level was missing. The lookup creates nothing,
		// which lets tests call it while ToolMenus is unloaded.
		static const FToolMenuEntry* FindEntry(FName Menu, FName Section, FName Entry)
		{
			UToolMenus* Menus = UToolMenus::TryGet();
			UToolMenu* Found = Menus != nullptr ? Menus->FindMenu(Menu) : nullptr;
			const FToolMenuSection* FoundSection = Found != nullptr ? Found->FindSection(Section) : nullptr;
			return FoundSection != nullptr ? FoundSection->FindEntry(Entry) : nullptr;
		}

		static const FToolMenuEntry* ToolbarButton(FName Toolbar) { return FindEntry(Toolbar, "ZellvaneToolbar", "Oxtarra.Open"); }
		static const FToolMenuEntry* ToolsMenuEntry() { return FindEntry(ToolsMenu, "ZellvaneMenu", "Zellvane.OpenFromToolsMenu"); }

		// Only sends the notification; no module is loaded. A test can therefore use a made-up
		// name such as SomeModule to trigger the module's handler by itself.
		static void AnnounceLoad(const TCHAR* Name, EModuleChangeReason Reason = EModuleChangeReason::ModuleLoaded)
		{
			FModuleManager::Get().OnModulesChanged().Broadcast(FName(Name), Reason);
		}

		// Created with the fixture, before SetUp runs, so Slate is there for each test unless the
		// test resets the driver.
		TUniquePtr<FSlateTestDriver> Driver = MakeUnique<FSlateTestDriver>();
		FZellvaneModule Module;
		bool bStarted = false;
	};
}

TEST_F(FZellvaneModuleTest, StartupInTheEditorLogsRegistersAndWatchesModuleLoads)
{
	// With the level editor already there, its toolbars exist when Start() runs and registration
	// needs no later announcement. The log capture opens after this load, so it holds what
	// start-up writes.
	FModuleManager::Get().LoadModule("LevelEditor");
	FLogCapture Log;
	Start();

	// Built from the running engine and the current scale, so the test is not tied to one engine
	// version; a scale of 1 is written as 1.00.
	const FString Env = FString::Printf(TEXT("[env] plugin=1.0.0 engine=%s dpiScale=%.2f"), *FEngineVersion::Current().ToString(EVersionComponent::Branch),
		FSlateApplication::Get().GetApplicationScale());
	const TArray<FCapturedLogLine> Lines = Log.GetLines();
	// Both searches compare the whole message and return its position, because the order matters
	// too: the environment line has to come before the loaded line.
	const int32 EnvLine = Lines.IndexOfByPredicate([&Env](const FCapturedLogLine& Line) { return Line.Message == Env; });
	const int32 LoadedLine = Lines.IndexOfByPredicate([](const FCapturedLogLine& Line) { return Line.Message == TEXT("Oxtarra plugin loaded"); });
	ASSERT_NE(EnvLine, INDEX_NONE) << TCHAR_TO_UTF8(*Env);
	ASSERT_NE(LoadedLine, INDEX_NONE);
	EXPECT_LT(EnvLine, LoadedLine);
	EXPECT_EQ(Lines[EnvLine].Verbosity, ELogVerbosity::Display);
	EXPECT_EQ(Lines[LoadedLine].Category, FName(TEXT("LogOxtarra")));
	EXPECT_TRUE(Log.Contains(TEXT("TOOLBAR-OK: registered the Oxtarra button into LevelEditor.LevelEditorToolBar.AssetsToolBar")));
	EXPECT_TRUE(Log.Contains(TEXT("Registered the level viewport context menu: Save to Zellvane")));

	EXPECT_NE(FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle"), nullptr);
	const TSharedPtr<FTabSpawnerEntry> Spawner = FGlobalTabmanager::Get()->FindTabSpawnerFor("ZellvaneBrowserNext");
	ASSERT_TRUE(Spawner.IsValid());
	EXPECT_EQ(Spawner->GetDisplayName().ToString(), TEXT("Oxtarra"));
	EXPECT_EQ(Spawner->GetTooltipText().ToString(), TEXT("新版Oxtarra（与经典版并存）"));
	EXPECT_EQ(Spawner->GetIcon().GetStyleSetName(), FName("ZellvaneStyle"));
	EXPECT_EQ(Spawner->GetIcon().GetStyleName(), FName("Oxtarra.Icon"));
	// Compares pointers, so the spawner has to sit in the Tools category object itself, not in a
	// group with the same name.
	EXPECT_EQ(Spawner->GetGroup(), TSharedPtr<FWorkspaceItem>(WorkspaceMenu::GetMenuStructure().GetToolsCategory()));
	EXPECT_FALSE(FGlobalTabmanager::Get()->HasTabSpawner("ZellvaneBrowser")) << "start-up registers only the docked panel's tab";

	const FToolMenuEntry* Button = ToolbarButton(AssetsToolBar);
	ASSERT_NE(Button, nullptr);
	EXPECT_EQ(Button->Type, EMultiBlockType::ToolBarButton);
	EXPECT_EQ(Button->Label.Get().ToString(), TEXT("Oxtarra"));
	EXPECT_EQ(Button->ToolTip.Get().ToString(), TEXT("打开Oxtarra面板（你保存的网格体、材质、蓝图……）"));
	EXPECT_EQ(Button->Icon.Get().GetStyleName(), FName("Oxtarra.Icon"));
	EXPECT_EQ(UToolMenus::Get()->FindMenu(AssetsToolBar)->FindSection("ZellvaneToolbar")->Label.Get().ToString(), TEXT("Oxtarra"));
	const FToolMenuEntry* MenuEntry = ToolsMenuEntry();
	ASSERT_NE(MenuEntry, nullptr);
	EXPECT_EQ(MenuEntry->Type, EMultiBlockType::MenuEntry);
	EXPECT_EQ(MenuEntry->Label.Get().ToString(), TEXT("打开本地Oxtarra"));
	EXPECT_EQ(MenuEntry->ToolTip.Get().ToString(), TEXT("搜索 / 预览 / 拖拽使用收藏的素材"));
	EXPECT_TRUE(Module.AreToolbarAndMenusRegistered());

	EXPECT_TRUE(FModuleManager::Get().OnModulesChanged().IsBoundToObject(&Module));
	// One extender is the module's own. ShutdownLeavesNothingOfTheModuleBehind relies on this
	// count when it adds a foreign one.
	EXPECT_EQ(FModuleManager::GetModulePtr<FLevelEditorModule>("LevelEditor")->GetAllLevelViewportContextMenuExtenders().Num(), 1);
}

TEST_F(FZellvaneModuleTest, ShutdownLeavesNothingOfTheModuleBehind)
{
	FModuleManager::Get().LoadModule("LevelEditor");
	FModuleManager::Get().LoadModule("ContentBrowser");
	FContentBrowserModule& ContentBrowser = *FModuleManager::GetModulePtr<FContentBrowserModule>("ContentBrowser");
	// Taken before Start() as a baseline, so the check after Stop() holds however many extenders
	// the Content Browser already has.
	const int32 ContentBrowserExtenders = ContentBrowser.GetAllAssetViewContextMenuExtenders().Num();
	FLevelEditorModule& LevelEditor = *FModuleManager::GetModulePtr<FLevelEditorModule>("LevelEditor");
	// Stands for another module's extender. The array goes from 1 to 2 at start-up and must return
	// to 1, so a shut-down that emptied the whole array would fail.
	LevelEditor.GetAllLevelViewportContextMenuExtenders().Add(FLevelViewportMenuExtender_SelectedActors::CreateLambda(
		[](const TSharedRef<FUICommandList>, const TArray<AActor*>) { return MakeShared<FExtender>(); }));
	Start();
	Stop();

	EXPECT_FALSE(FModuleManager::Get().OnModulesChanged().IsBoundToObject(&Module));
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle"), nullptr);
	EXPECT_EQ(FZellvaneStyle::GetBrush("Oxtarra.Icon"), nullptr);
	EXPECT_FALSE(FGlobalTabmanager::Get()->HasTabSpawner("ZellvaneBrowserNext"));
	EXPECT_EQ(ToolbarButton(AssetsToolBar), nullptr);
	EXPECT_EQ(ToolsMenuEntry(), nullptr);
	ASSERT_EQ(LevelEditor.GetAllLevelViewportContextMenuExtenders().Num(), 1) << "the other module's extender stays";
	EXPECT_EQ(ContentBrowser.GetAllAssetViewContextMenuExtenders().Num(), ContentBrowserExtenders);

	// A load announced after shut-down reaches nothing of the module.
	UToolMenus::Get()->RegisterMenu(UserToolBar);
	AnnounceLoad(TEXT("ContentBrowser"));
	EXPECT_EQ(ToolbarButton(AssetsToolBar), nullptr);
}

// An editor that quits right after a scan (an unattended run with commands, a child editor) never reaches the
// deferred index save's tick: shut-down writes it, so the next start reads the index instead of every entry.
TEST_F(FZellvaneModuleTest, ShutdownWritesAPendingIndexSaveForTheNextStart)
{
	// The settings are written before the restart, so the manager that comes up afterwards finds
	// Test as its active library.
	WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
	RestartPluginIfStartedBefore();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	for (int32 Number = 1; Number <= 3; ++Number)
	{
		FZellvaneEntry Entry;
		// The number fills the first eight hex digits, so 1 gives 00000001 followed by zeros, and
		// the three ids stay distinct.
		Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Number);
		Entry.DisplayName = FString::Printf(TEXT("Rock%d"), Number);
		Entry.Category = TEXT("Props");
		// The folder path is derived from category, name and id, so those three have to be set
		// first.
		Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}
	// Scans the three records just written and leaves the index save for a later tick, which this
	// test never lets happen.
	Manager.RefreshLibrary();
	const FString IndexPath = Manager.GetLibraryIndexFilePath();
	// Without this check the test could pass with an index written during the refresh, and would
	// prove nothing about shut-down.
	ASSERT_FALSE(FPaths::FileExists(IndexPath)) << "no frame ran: the save is still pending";
	Start();
	Stop();
	EXPECT_TRUE(FPaths::FileExists(IndexPath));

	FLogCapture Log;
	// Restarting makes the manager load the library anew. The expected line accounts for all three
	// entries: 3 reused from the index plus 0 read from their own files.
	FZellvaneManagerTestAccess::Restart(DefaultSettings());
	EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 3 asset(s) (index: hit, reused 3, re-read 0)"))) << "the next start reads the index";
}

TEST_F(FZellvaneModuleTest, InACommandletTheCommandletLineIsTheOnlyEffect)
{
	// The preferred toolbar is registered on purpose: a missing button is then due to the
	// commandlet flag and not to a missing toolbar.
	MenusWith({AssetsToolBar});
	PRIVATE_GIsRunningCommandlet = true;
	FLogCapture Log;
	Start();

	TArray<FCapturedLogLine> Lines = Log.GetLines();
	// Other categories may log during start-up as well; only the plug-in's own lines count towards
	// the single one expected.
	Lines.RemoveAll([](const FCapturedLogLine& Line) { return Line.Category != FName(TEXT("LogOxtarra")); });
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Message, TEXT("Oxtarra: commandlet mode - skipping editor UI registration"));
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Display);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle"), nullptr);
	EXPECT_FALSE(FGlobalTabmanager::Get()->HasTabSpawner("ZellvaneBrowserNext"));
	EXPECT_EQ(ToolbarButton(AssetsToolBar), nullptr);
	EXPECT_EQ(ToolsMenuEntry(), nullptr);
	EXPECT_FALSE(FModuleManager::Get().OnModulesChanged().IsBoundToObject(&Module));

	// Cleared so that the count below covers shut-down alone, which has to stay silent when
	// start-up registered nothing.
	Log.Clear();
	Stop();
	EXPECT_EQ(Log.Count(TEXT("Oxtarra")), 0);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle("ZellvaneStyle"), nullptr);
}

TEST_F(FZellvaneModuleTest, EnvironmentLineWithoutPluginAndWithoutSlate)
{
	// Without the driver there is no Slate application to ask for a scale, hence 0.00. The second
	// discovery gets no folders, so the plug-in is unknown and its version is written as a
	// question mark.
	Driver.Reset();
	DiscoverOxtarraPlugin(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), {});
	FLogCapture Log;
	Start();
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[env] plugin=? engine=%s dpiScale=0.00"), *FEngineVersion::Current().ToString(EVersionComponent::Branch))));
}

// Which toolbars are registered decides where the one button goes; the Tools menu entry comes regardless.
TEST_F(FZellvaneModuleTest, OnlyTheFirstRegisteredToolbarGetsTheButton)
{
	struct FCase
	{
		TArray<FName> Registered;
		FName Expected;
	};
	// Each case drops the toolbar that won the one before. The names are listed from least to most
	// preferred, so a module that simply took the first one registered would pick SettingsToolBar
	// in the first case and fail. NAME_None stands for no button at all.
	const FCase Cases[] = {
		{{SettingsToolBar, UserToolBar, PlayToolBar, AssetsToolBar}, AssetsToolBar},
		{{SettingsToolBar, UserToolBar, PlayToolBar}, PlayToolBar},
		{{SettingsToolBar, UserToolBar}, UserToolBar},
		{{SettingsToolBar}, SettingsToolBar},
		{{FName(TEXT("LevelEditor.SomeOtherToolBar"))}, NAME_None},
	};
	for (const FCase& Case : Cases)
	{
		// Throws away the toolbars and entries of the previous case, which would otherwise still
		// be found.
		FModuleManager::Get().UnloadModule("ToolMenus");
		MenusWith(Case.Registered);
		// A new instance per case begins with nothing registered. It is never started, so only the
		// direct call below can add entries.
		FZellvaneModule Fresh;
		FLogCapture Log;
		Fresh.RegisterToolbarAndMenus();
		// Checks all four candidates, not just the expected one, so a second button elsewhere is
		// noticed.
		for (const FName& Toolbar : {AssetsToolBar, PlayToolBar, UserToolBar, SettingsToolBar})
		{
			EXPECT_EQ(ToolbarButton(Toolbar) != nullptr, Toolbar == Case.Expected) << TCHAR_TO_UTF8(*Toolbar.ToString());
		}
		EXPECT_EQ(Log.Count(TEXT("TOOLBAR-OK")), Case.Expected.IsNone() ? 0 : 1);
		if (!Case.Expected.IsNone())
		{
			EXPECT_TRUE(Log.Contains(TEXT("TOOLBAR-OK: registered the Oxtarra button into ") + Case.Expected.ToString()));
		}
		EXPECT_NE(ToolsMenuEntry(), nullptr);
		EXPECT_EQ(Fresh.IsToolbarButtonRegistered(), !Case.Expected.IsNone());
		EXPECT_TRUE(Fresh.IsToolsMenuEntryRegistered());
		// This needs both the button and the menu entry. The entry is there in every case, so the
		// result follows the button.
		EXPECT_EQ(Fresh.AreToolbarAndMenusRegistered(), !Case.Expected.IsNone());
	}
}

TEST_F(FZellvaneModuleTest, WithoutToolMenusNothingIsAddedUntilALaterModuleLoad)
{
	FModuleManager::Get().UnloadModule("ToolMenus");
	Start();
	EXPECT_FALSE(Module.IsToolbarButtonRegistered());
	EXPECT_FALSE(Module.IsToolsMenuEntryRegistered());
	// Start-up must not bring the tool menus into being by itself; it waits for a module that
	// does.
	EXPECT_EQ(UToolMenus::TryGet(), nullptr);

	// The level editor brings the tool menus and its toolbars; its load announcement completes the registration.
	FModuleManager::Get().LoadModule("LevelEditor");
	// Nothing here calls the module directly: it hears of the load through the handler it bound in
	// Start().
	EXPECT_NE(ToolbarButton(AssetsToolBar), nullptr);
	EXPECT_NE(ToolsMenuEntry(), nullptr);
	EXPECT_TRUE(Module.AreToolbarAndMenusRegistered());
}

TEST_F(FZellvaneModuleTest, UnloadsAndOtherChangeReasonsDoNothing)
{
	// A toolbar is ready, so any registration attempt would succeed and show up. Null results
	// below therefore mean that the handler did not try.
	MenusWith({UserToolBar});
	FZellvaneModule Fresh;
	Fresh.OnModulesChanged("LevelEditor", EModuleChangeReason::ModuleUnloaded);
	Fresh.OnModulesChanged("ContentBrowser", EModuleChangeReason::ModuleUnloaded);
	Fresh.OnModulesChanged("LevelEditor", EModuleChangeReason::PluginDirectoryChanged);
	EXPECT_EQ(ToolsMenuEntry(), nullptr);
	EXPECT_EQ(ToolbarButton(UserToolBar), nullptr);

	Fresh.OnModulesChanged("SomeModule", EModuleChangeReason::ModuleLoaded);
	EXPECT_NE(ToolbarButton(UserToolBar), nullptr) << "any module's load retries";
	EXPECT_TRUE(Fresh.AreToolbarAndMenusRegistered());
}

TEST_F(FZellvaneModuleTest, RetriesUntilBothExistThenLeavesTheMenusAlone)
{
	// The tool menus exist but hold no toolbar, so start-up can complete only half of the
	// registration and has to keep retrying.
	UToolMenus& Menus = MenusWith({});
	Start();
	EXPECT_FALSE(Module.IsToolbarButtonRegistered());
	EXPECT_TRUE(Module.IsToolsMenuEntryRegistered()) << "the Tools menu entry does not wait for a toolbar";

	AnnounceLoad(TEXT("SomeModule"));
	EXPECT_FALSE(Module.IsToolbarButtonRegistered());
	// The toolbar appears between two announcements; the one before finds nothing and the one
	// after succeeds.
	Menus.RegisterMenu(PlayToolBar);
	AnnounceLoad(TEXT("SomeModule"));
	EXPECT_NE(ToolbarButton(PlayToolBar), nullptr);
	// By now registration has been tried three times, at start-up and on two announcements, with
	// the menu entry present since the first.
	EXPECT_EQ(Menus.FindMenu(ToolsMenu)->FindSection("ZellvaneMenu")->Blocks.Num(), 1) << "a repeated registration leaves one copy";
	ASSERT_TRUE(Module.AreToolbarAndMenusRegistered());

	// Once both exist, module loads no longer touch the tool menus.
	Menus.RemoveEntry(ToolsMenu, "ZellvaneMenu", "Zellvane.OpenFromToolsMenu");
	Menus.RegisterMenu(AssetsToolBar);
	AnnounceLoad(TEXT("ContentBrowser"));
	EXPECT_EQ(ToolsMenuEntry(), nullptr);
	EXPECT_EQ(ToolbarButton(AssetsToolBar), nullptr);
}

TEST_F(FZellvaneModuleTest, ButtonMenuAndConsoleOpenTheSameSingleTab)
{
	FModuleManager::Get().LoadModule("LevelEditor");
	Start();
	ASSERT_TRUE(ToolbarButton(AssetsToolBar)->Action.Action.Execute());
	Driver->Frame();
	const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId("ZellvaneBrowserNext"));
	ASSERT_TRUE(Tab.IsValid());
	EXPECT_EQ(Tab->GetTabRole(), ETabRole::NomadTab);
	EXPECT_EQ(Tab->GetTabLabel().ToString(), TEXT("Oxtarra"));
	EXPECT_EQ(Tab->GetContent()->GetType(), FName("SZellvaneBrowserNext"));
	// The tab's content wraps an SZellvaneBrowser, which is why the counts at the end expect one
	// widget of each type for a single panel.
	const TSharedPtr<SZellvaneBrowserNext> Next = StaticCastSharedRef<SZellvaneBrowserNext>(Tab->GetContent());
	ASSERT_TRUE(Next->Browser.IsValid());
	EXPECT_TRUE(Next->Browser->bNextLayout);
	EXPECT_EQ(ZellvaneActiveBrowser.Pin(), Next->Browser);

	// The menu entry and the console command run while the tab is already open. The same tab
	// pointer afterwards, with one panel widget in the tree, shows that they reuse it.
	ASSERT_TRUE(ToolsMenuEntry()->Action.Action.Execute());
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(TEXT("Oxtarra.Open"), *GLog, nullptr));
	Driver->Frame();
	EXPECT_EQ(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId("ZellvaneBrowserNext")), Tab);
	EXPECT_EQ(Driver->FindAllByType("SZellvaneBrowserNext").Num(), 1);
	EXPECT_EQ(Driver->FindAllByType("SZellvaneBrowser").Num(), 1);
}

TEST_F(FZellvaneModuleTest, ATabThatCannotBeInvokedOnlyLogsAWarning)
{
	FLogCapture Log;
	// The module was never started here, so no spawner is registered for the tab and opening it
	// has to fail.
	FZellvaneModule::OpenPanel();
	const TArray<FCapturedLogLine> Lines = Log.Find(TEXT("Could not open the Zellvane panel"));
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	// The failure goes to the log only; the user sees no notification.
	EXPECT_EQ(Driver->GetNotifications().Num(), 0);
}

// Opening the panel again shows the library as the disk holds it: an entry folder put there meanwhile by another
// tool (or by hand, as a bundle's readme tells a user without the plugin) is listed.
TEST_F(FZellvaneModuleTest, ReopeningThePanelShowsAnEntryPutIntoTheLibraryMeanwhile)
{
	FModuleManager::Get().LoadModule("LevelEditor");
	Start();
	// Opens the panel the way the button does and returns the browser inside it, or null if no
	// live tab came up.
	const auto OpenedPanel = [this]() {
		FZellvaneModule::OpenPanel();
		Driver->Frame();
		const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId("ZellvaneBrowserNext"));
		return Tab.IsValid() ? StaticCastSharedRef<SZellvaneBrowserNext>(Tab->GetContent())->Browser : nullptr;
	};
	TSharedPtr<SZellvaneBrowser> Browser = OpenedPanel();
	ASSERT_TRUE(Browser.IsValid());
	EXPECT_EQ(Browser->AllEntries.Num(), 0);
	ASSERT_TRUE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId("ZellvaneBrowserNext"))->RequestCloseTab());
	// The test's own shared pointer would keep the old browser alive after its tab closed, so it
	// is let go before the panel opens again.
	Browser.Reset();
	Driver->Frame();

	FZellvaneEntry Entry;
	Entry.Id = TEXT("CCCCCCCC000000000000000000000003");
	Entry.DisplayName = TEXT("Unzipped");
	Entry.Category = TEXT("Props");
	Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
	IFileManager::Get().MakeDirectory(*Entry.EntryFolder, true);
	const FString Record = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
	// Written as plain text and not through the manager, so the running manager has no word of the
	// new entry and can learn of it only by reading the disk again.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString::Printf(TEXT("{\"Id\": \"%s\", \"DisplayName\": \"Unzipped\", \"Category\": \"Props\"}"), *Entry.Id), *Record));

	Browser = OpenedPanel();
	ASSERT_TRUE(Browser.IsValid());
	ASSERT_EQ(Browser->AllEntries.Num(), 1);
	EXPECT_EQ(Browser->AllEntries[0]->DisplayName, TEXT("Unzipped"));
}

// Notes typed in the panel and refused (another editor saved the entry since it was read) are the user's text: closing
// the panel's tab while the editor goes on asks once, as the quit does, whether to refresh and write them. Yes writes
// them over the record as it is then; the quit after it has nothing more to ask.
TEST_F(FZellvaneModuleTest, ClosingThePanelsTabWithRefusedNotesAsksOnceAndWritesThemOnYes)
{
	FZellvaneEntry Entry;
	Entry.Id = TEXT("DDDDDDDD000000000000000000000004");
	Entry.DisplayName = TEXT("Chair");
	Entry.Category = TEXT("Props");
	Entry.Description = TEXT("chair notes");
	Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
	FString Error;
	FDateTime Time;
	int64 Size = 0;
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Entry.EntryFolder, true));
	// The record is on disk before the panel opens, so the library that the panel shows already
	// contains the chair.
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	FModuleManager::Get().LoadModule("LevelEditor");
	Start();
	FZellvaneModule::OpenPanel();
	Driver->Frame();
	const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId("ZellvaneBrowserNext"));
	ASSERT_TRUE(Tab.IsValid());
	TSharedPtr<SZellvaneBrowser> Browser = StaticCastSharedRef<SZellvaneBrowserNext>(Tab->GetContent())->Browser;
	const FZellvaneEntryPtr Chair = FZellvaneManager::Get().FindEntryById(Entry.Id);
	ASSERT_TRUE(Browser.IsValid() && Chair.IsValid());
	// Selecting the tile ties the notes typed next to this entry.
	Browser->TileView->SetSelection(Chair, ESelectInfo::OnMouseClick);
	Driver->Frame();
	Browser->OnNotesTextChangedLambda(FText::FromString(TEXT("typed for the chair")));
	const FString Json = FPaths::Combine(Chair->EntryFolder, TEXT("entry.json"));
	FZellvaneEntry Theirs;
	// Plays the other editor: it reads the current record, changes only the description and writes
	// the file directly, so the entry held in memory is now out of date.
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Json, Theirs));
	Theirs.Description = TEXT("saved in the other editor");
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Theirs, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	// Tries to write the typed notes. Because the file changed since it was read, the write is
	// refused and the text is kept in UnsavedNotes under the entry's id.
	Browser->FlushPendingNotes(Browser->PendingNotes);
	ASSERT_TRUE(Browser->UnsavedNotes.Contains(Entry.Id)) << "the notes were refused and kept";

	FMessageDialogTestHooks::Reset();
	// The answer is queued before the tab closes, because the question comes up during the
	// closing.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	ASSERT_TRUE(Tab->RequestCloseTab());
	// Drops the test's reference so that the closed panel can really go away.
	Browser.Reset();
	Driver->Frame();
	const TArray<FRecordedMessageDialog> Asked = FMessageDialogTestHooks::GetQuestions();
	ASSERT_EQ(Asked.Num(), 1);
	EXPECT_TRUE(Asked[0].Message.ToString().StartsWith(TEXT("「Chair」的备注没有保存："))) << TCHAR_TO_UTF8(*Asked[0].Message.ToString());
	FZellvaneEntry Stored;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Json, Stored));
	// The typed text replaces the other editor's description, as Yes was the answer.
	EXPECT_EQ(Stored.Description, TEXT("typed for the chair"));
	Stop();
	// The count covers the whole test, so it stays at 1 only if shut-down adds no question.
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1) << "the quit asks nothing more";
	FMessageDialogTestHooks::Reset();
}
