/*
 * Tests tool menus at two levels: the registered data, with its sections and entries, and the
 * widgets generated from it, which a Slate test driver draws, finds by tag or text and clicks.
 * Entries report a click by raising a counter local to the test. UToolMenus::Get loads the menu
 * module when needed, and the fixture unloads it after each test, so registered menus do not carry
 * over. The last test stands outside the fixture and checks the workspace menu's categories.
 */
#include "Framework/Application/SlateApplication.h"
#include "LevelEditor.h"
#include "Modules/ModuleManager.h"
#include "StandIn/LevelEditorFrame.h"
#include "Testing/SlateTestDriver.h"
#include "ToolMenus.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "WorkspaceMenuStructureModule.h"

#include <gtest/gtest.h>

namespace
{
	class FToolMenusTest : public ::testing::Test
	{
	protected:
		void TearDown() override
		{
			// LevelEditor goes before ToolMenus, since it registers its menus there.
			FModuleManager::Get().UnloadModule("LevelEditor");
			FModuleManager::Get().UnloadModule("ToolMenus");
		}

		static TArray<FName> SectionNames(const UToolMenu& Menu)
		{
			TArray<FName> Names;
			for (const FToolMenuSection& Section : Menu.GetSections())
			{
				Names.Add(Section.Name);
			}
			return Names;
		}

		// The entry keeps the pointer, not a count, so the counter behind Clicks must outlive any
		// click on the entry.
		static FToolMenuEntry Button(FName Name, const TCHAR* Label, int32* Clicks)
		{
			return FToolMenuEntry::InitToolBarButton(Name, FUIAction(FExecuteAction::CreateLambda([Clicks]() { ++*Clicks; })),
				FText::FromString(Label));
		}
	};
}

TEST_F(FToolMenusTest, ExistOnlyWhileTheirModuleIsLoaded)
{
	EXPECT_EQ(UToolMenus::TryGet(), nullptr);
	UToolMenus* Menus = UToolMenus::Get();
	ASSERT_NE(Menus, nullptr);
	EXPECT_EQ(UToolMenus::TryGet(), Menus);
	Menus->RegisterMenu("Test.Menu");
	// Menus must not be used after this unload; the last check calls Get again, which loads the
	// module anew.
	FModuleManager::Get().UnloadModule("ToolMenus");
	EXPECT_EQ(UToolMenus::TryGet(), nullptr);
	EXPECT_FALSE(UToolMenus::Get()->IsMenuRegistered("Test.Menu")) << "a reload starts without the old menus";
}

TEST_F(FToolMenusTest, SectionsGoWhereTheirInsertPositionSays)
{
	UToolMenu* Menu = UToolMenus::Get()->RegisterMenu("Test.Menu");
	Menu->AddSection("B");
	Menu->AddSection("D");
	// The order grows from B D to A B D, then A B C D with C put after B, then First A B C D, and
	// E goes to the end because its anchor does not exist.
	Menu->AddSection("A", FText::FromString(TEXT("A")), FToolMenuInsert("B", EToolMenuInsertType::Before));
	Menu->AddSection("C", TAttribute<FText>(), FToolMenuInsert("B", EToolMenuInsertType::After));
	// First needs no anchor, hence NAME_None.
	Menu->AddSection("First", TAttribute<FText>(), FToolMenuInsert(NAME_None, EToolMenuInsertType::First));
	Menu->AddSection("E", TAttribute<FText>(), FToolMenuInsert("Missing", EToolMenuInsertType::Before));
	EXPECT_EQ(SectionNames(*Menu), (TArray<FName>{"First", "A", "B", "C", "D", "E"})) << "an unknown anchor puts the section last";
	FToolMenuSection& Again = Menu->AddSection("B", FText::FromString(TEXT("Label")));
	EXPECT_EQ(&Again, Menu->FindSection("B")) << "asking for an existing name returns that section";
	// Still six: the repeated B added nothing.
	EXPECT_EQ(Menu->GetSections().Num(), 6);
}

TEST_F(FToolMenusTest, AnEntryOfTheSameNameReplacesTheOldOneInPlace)
{
	UToolMenu* Menu = UToolMenus::Get()->RegisterMenu("Test.Toolbar", NAME_None, EMultiBoxType::ToolBar);
	FToolMenuSection& Section = Menu->AddSection("Section");
	int32 Clicks = 0;
	Section.AddEntry(Button("One", TEXT("One"), &Clicks));
	Section.AddEntry(Button("Two", TEXT("Two"), &Clicks));
	// Takes over index 0 from the first One, so Two stays at index 1 and the count stays 2.
	Section.AddEntry(Button("One", TEXT("One again"), &Clicks));
	ASSERT_EQ(Section.Blocks.Num(), 2);
	EXPECT_EQ(Section.Blocks[0].Label.Get().ToString(), TEXT("One again"));
	EXPECT_EQ(Section.Blocks[1].Name, FName("Two"));
	EXPECT_TRUE(Section.RemoveEntry("Two"));
	// The name is already gone, so the second removal reports false.
	EXPECT_FALSE(Section.RemoveEntry("Two"));
	EXPECT_EQ(Section.Blocks.Num(), 1);
}

TEST_F(FToolMenusTest, ExtensionsMadeBeforeTheRegistrationAreKept)
{
	UToolMenus& Menus = *UToolMenus::Get();
	int32 Clicks = 0;
	// ExtendMenu returns a menu that can be filled before anyone has registered it; the
	// registration below must take over this section and entry.
	Menus.ExtendMenu("Late.Menu")->AddSection("Early").AddEntry(Button("Entry", TEXT("Entry"), &Clicks));
	EXPECT_FALSE(Menus.IsMenuRegistered("Late.Menu")) << "extending does not register";
	UToolMenu* Registered = Menus.RegisterMenu("Late.Menu", NAME_None, EMultiBoxType::ToolBar);
	EXPECT_TRUE(Menus.IsMenuRegistered("Late.Menu"));
	ASSERT_NE(Registered->FindSection("Early"), nullptr);
	EXPECT_NE(Registered->FindSection("Early")->FindEntry("Entry"), nullptr);
	// The type given at registration applies even though the menu object was first asked for by
	// the extension.
	EXPECT_EQ(Registered->GetMenuType(), EMultiBoxType::ToolBar);
}

TEST_F(FToolMenusTest, GeneratedToolbarFollowsLaterEntriesAndRunsThem)
{
	FSlateTestDriver Driver;
	UToolMenus& Menus = *UToolMenus::Get();
	Menus.RegisterMenu("Test.Toolbar", NAME_None, EMultiBoxType::ToolBar);
	// The widget is generated while the menu is still empty, so the button can appear later only
	// if the open toolbar follows the menu's data.
	const TSharedRef<SWindow> Window = Driver.OpenWindow(Menus.GenerateWidget("Test.Toolbar"), FVector2D(400.0, 60.0));
	Driver.Frame();
	EXPECT_FALSE(Driver.FindByTag("Added").IsValid());

	int32 Clicks = 0;
	Menus.ExtendMenu("Test.Toolbar")->AddSection("Section").AddEntry(Button("Added", TEXT("Added"), &Clicks));
	// Frames have to run between the change and the lookup: GenerateWidget is not called again, so
	// the shown toolbar must pick up the entry by itself.
	Driver.Frame(2);
	ASSERT_TRUE(Driver.FindByTag("Added").IsValid()) << "the toolbar rebuilt after the change";
	ASSERT_TRUE(Driver.Click(Driver.FindByTag("Added")));
	EXPECT_EQ(Clicks, 1);

	// Removal takes the whole path to the entry: menu, section and entry name.
	Menus.RemoveEntry("Test.Toolbar", "Section", "Added");
	Driver.Frame(2);
	EXPECT_FALSE(Driver.FindByTag("Added").IsValid());
}

TEST_F(FToolMenusTest, MenuBarOpensItsSubMenuAndRunsAnEntry)
{
	FSlateTestDriver Driver;
	UToolMenus& Menus = *UToolMenus::Get();
	// The entry holds no menu, only a name: Test.Bar and Tools joined by a dot give
	// Test.Bar.Tools, the menu registered next and the tag clicked below.
	Menus.RegisterMenu("Test.Bar", NAME_None, EMultiBoxType::MenuBar)->AddSection("Main").AddSubMenu("Tools", FText::FromString(TEXT("Tools")), FText());
	int32 Clicks = 0;
	Menus.RegisterMenu("Test.Bar.Tools")->AddSection("Section", FText::FromString(TEXT("Heading")))
		.AddMenuEntry("Run", FText::FromString(TEXT("Run it")), FText(), FSlateIcon(), FUIAction(FExecuteAction::CreateLambda([&Clicks]() { ++Clicks; })));
	Driver.OpenWindow(Menus.GenerateWidget("Test.Bar"), FVector2D(400.0, 300.0));
	Driver.Frame();
	// The first click only opens the sub-menu; Run it can be looked up after that, and its own
	// click raises the counter.
	ASSERT_TRUE(Driver.Click(Driver.FindByTag("Test.Bar.Tools")));
	ASSERT_TRUE(Driver.FindByText(TEXT("Run it")).IsValid()) << "the sub-menu is the registered menu <bar>.<entry>";
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Run it"))));
	EXPECT_EQ(Clicks, 1);
}

TEST_F(FToolMenusTest, LevelEditorRegistersItsMenusAndTheFrameDrawsThem)
{
	FSlateTestDriver Driver;
	// Loading the module is what registers the menus checked below, so it comes before the frame
	// that draws them.
	FModuleManager::Get().LoadModule("LevelEditor");
	UToolMenus& Menus = *UToolMenus::Get();
	for (const TCHAR* Name : {TEXT("LevelEditor.MainMenu"), TEXT("LevelEditor.MainMenu.Tools"), TEXT("LevelEditor.LevelEditorToolBar.AssetsToolBar"),
			 TEXT("LevelEditor.LevelEditorToolBar.PlayToolBar"), TEXT("LevelEditor.LevelEditorToolBar.User"), TEXT("LevelEditor.LevelEditorToolBar.SettingsToolbar")})
	{
		EXPECT_TRUE(Menus.IsMenuRegistered(FName(Name))) << TCHAR_TO_UTF8(Name);
	}
	TSharedPtr<SVerticalBox> TabArea;
	const TSharedRef<SWindow> Frame = UE::StandIn::Editor::MakeLevelEditorFrame(FText::FromString(TEXT("Frame")), FVector2D(800.0, 500.0), TabArea);
	FSlateApplication::Get().AddWindow(Frame);
	int32 Clicks = 0;
	// Added after the frame's window is open, so the click below also shows that the level
	// editor's toolbar follows later extensions.
	Menus.ExtendMenu("LevelEditor.LevelEditorToolBar.AssetsToolBar")->AddSection("Mine").AddEntry(Button("Mine.Button", TEXT("Mine"), &Clicks));
	Driver.Frame(2);
	EXPECT_TRUE(Driver.FindByTag("MainFrame.MenuBar").IsValid());
	EXPECT_TRUE(Driver.FindByTag("MainFrame.ToolBar").IsValid());
	ASSERT_TRUE(Driver.Click(Driver.FindByTag("Mine.Button")));
	EXPECT_EQ(Clicks, 1);
	// MakeLevelEditorFrame fills TabArea as an output.
	EXPECT_TRUE(TabArea.IsValid());
}

TEST(WorkspaceMenuStructure, ToolsCategoryIsOneGroupLoadedOnDemand)
{
	// This first call has to load the module by itself; the next line checks that it did.
	const TSharedRef<FWorkspaceItem> Tools = WorkspaceMenu::GetMenuStructure().GetToolsCategory();
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded("WorkspaceMenuStructure"));
	// Shared references compare by address, so both calls must return the same group and not an
	// equal copy.
	EXPECT_EQ(Tools, WorkspaceMenu::GetMenuStructure().GetToolsCategory());
	EXPECT_EQ(Tools->GetDisplayName().ToString(), TEXT("Tools"));
	EXPECT_NE(Tools, WorkspaceMenu::GetMenuStructure().GetLevelEditorCategory());
}
