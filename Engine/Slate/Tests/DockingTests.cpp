/*
 * Checks docking from the outside: tabs are invoked by id through the global tab manager, frames
 * are run by a test driver, and the results are read from the manager, the widgets on screen and
 * the counters of a probe. The first tests cover a tab's life in its own window, in a host frame
 * and at shutdown; the later ones cover layouts, on screen, as text and in a file. The tab manager
 * is reached through one global accessor, so spawners registered by a test are shared state, and
 * their delegates point back into objects local to that test.
 */
#include "SlateTestHelpers.h"
#include "Testing/SlateTestDriver.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/LayoutService.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Testing/LogCapture.h"
#include "Types/ISlateMetaData.h"

#include <unistd.h>
#include "StandIn/SlateWindowedHost.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	// Registers a nomad spawner whose tabs hold a text with the tab id and count how often they were made
	// and closed.
	struct FSpawnerProbe
	{
		// Stays the first member: the tests set it by aggregate initialization, as in Probe{
		// TEXT("Panel") }, and leave the others at their defaults.
		FName TabId;
		int32 Spawned = 0;
		int32 Closed = 0;
		// Read at each close request rather than copied at spawn, so a test can flip it while the
		// tab is open.
		bool bMayClose = true;

		// Returns the entry so that a test can chain display name, icon and group onto it. The
		// delegates capture this, so the probe has to stay at its address for as long as they can
		// run.
		FTabSpawnerEntry& Register()
		{
			return FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TabId, FOnSpawnTab::CreateLambda([this](const FSpawnTabArgs& Args) {
				++Spawned;
				return SNew(SDockTab)
					.TabRole(ETabRole::NomadTab)
					.OnTabClosed_Lambda([this](TSharedRef<SDockTab>) { ++Closed; })
					.OnCanCloseTab_Lambda([this]() { return bMayClose; })
					[
						SNew(STextBlock).Text(FText::FromString(TEXT("Content of ") + Args.GetTabId().ToString()))
					];
			}));
		}
	};
}

TEST(SlateDocking, NomadTabIsSpawnedOnceAndFoundWhileItsWindowIsOpen)
{
	FSlateTestDriver Driver;
	FSpawnerProbe Probe{ TEXT("LibraryPanel") };
	TSharedRef<FWorkspaceItem> Tools = FWorkspaceItem::NewGroup(FText::FromString(TEXT("Tools")));
	Probe.Register()
		.SetDisplayName(FText::FromString(TEXT("素材库")))
		.SetTooltipText(FText::FromString(TEXT("Open the library")))
		.SetIcon(FSlateIcon(TEXT("AppStyle"), TEXT("Icons.Help")))
		.SetGroup(Tools);
	// Looked up again by id to show that the chained setters changed the registered entry itself.
	TSharedPtr<FTabSpawnerEntry> Entry = FGlobalTabmanager::Get()->FindTabSpawnerFor(TEXT("LibraryPanel"));
	ASSERT_TRUE(Entry.IsValid());
	EXPECT_EQ(Entry->GetTooltipText().ToString(), FString(TEXT("Open the library")));
	EXPECT_EQ(Entry->GetGroup(), TSharedPtr<FWorkspaceItem>(Tools));

	// Registering alone makes no tab; the first invoke does.
	EXPECT_FALSE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("LibraryPanel"))).IsValid());
	TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("LibraryPanel")));
	ASSERT_TRUE(Tab.IsValid());
	EXPECT_EQ(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("LibraryPanel"))), Tab) << "a live tab is brought forward, not made again";
	// Two invokes so far and one spawn: the second returned the live tab without running the
	// spawner.
	EXPECT_EQ(Probe.Spawned, 1);
	EXPECT_EQ(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("LibraryPanel"))), Tab);
	EXPECT_EQ(Tab->GetTabRole(), ETabRole::NomadTab);
	EXPECT_EQ(Tab->GetTabLabel().ToString(), FString(TEXT("素材库"))) << "an unlabelled tab takes the spawner's display name";
	EXPECT_TRUE(Tab->IsForeground());

	Driver.Frame();
	TSharedPtr<SWindow> Window = Driver.FindWindowByTitle(TEXT("素材库"));
	ASSERT_TRUE(Window.IsValid()) << "without a host tab area the tab opens in a window of its own";
	EXPECT_EQ(Tab->GetParentWindow(), Window);
	EXPECT_TRUE(Driver.FindByText(TEXT("Content of LibraryPanel")).IsValid());

	// An id without a spawner gives a null tab.
	EXPECT_FALSE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("NoSuchTab"))).IsValid());
	// The first call removes the spawner and reports true; the second finds nothing left and
	// reports false. The tab is still open at this point, which the next check relies on.
	EXPECT_TRUE(FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TEXT("LibraryPanel")));
	EXPECT_FALSE(FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TEXT("LibraryPanel")));
	EXPECT_EQ(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("LibraryPanel"))), Tab) << "unregistering the spawner leaves an open tab open";
}

TEST(SlateDocking, ClosingTheTabOrItsWindowEndsItOnceAndTheNextInvokeMakesANewOne)
{
	enum class EClose { RequestCloseTab, WindowTitleBar };
	// Each way of closing gets its own driver, probe and tab id, so the counters start from zero
	// and the second pass does not meet the first one's registration.
	for (const EClose How : { EClose::RequestCloseTab, EClose::WindowTitleBar })
	{
		FSlateTestDriver Driver;
		FSpawnerProbe Probe{ How == EClose::RequestCloseTab ? FName(TEXT("ClosedByRequest")) : FName(TEXT("ClosedByWindow")) };
		Probe.Register();
		TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(Probe.TabId));
		ASSERT_TRUE(Tab.IsValid());
		Driver.Frame();
		if (How == EClose::RequestCloseTab)
		{
			// Refuse first, then allow. As Closed must be exactly 1 further down, this also shows
			// that the refused request raised no closed event.
			Probe.bMayClose = false;
			EXPECT_FALSE(Tab->RequestCloseTab()) << "OnCanCloseTab may keep the tab open";
			EXPECT_TRUE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(Probe.TabId)).IsValid());
			Probe.bMayClose = true;
			EXPECT_TRUE(Tab->RequestCloseTab());
		}
		else
		{
			ASSERT_TRUE(Driver.CloseWindowByTitleBar(Tab->GetParentWindow().ToSharedRef()));
		}
		Driver.Frame();
		EXPECT_EQ(Probe.Closed, 1) << (int32)How;
		EXPECT_FALSE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(Probe.TabId)).IsValid()) << (int32)How;
		EXPECT_FALSE(Driver.FindByText(TEXT("Content of ") + Probe.TabId.ToString()).IsValid()) << "the tab's window is gone";
		// Tab still holds the closed tab, so its address cannot be reused and a differing pointer
		// really means a new tab.
		TSharedPtr<SDockTab> Again = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(Probe.TabId));
		EXPECT_NE(Again, Tab);
		EXPECT_EQ(Probe.Spawned, 2) << (int32)How;
		// Closes the second tab as well, after the counts have been checked.
		Again->RequestCloseTab();
	}
}

TEST(SlateDocking, TabsInTheHostFrameShareItsAreaWithOneInFront)
{
	FSlateTestDriver Driver;
	TSharedPtr<SVerticalBox> TabArea;
	TSharedRef<SWindow> Frame = UE::StandIn::Slate::MakeMainFrameWindow(FText::FromString(TEXT("Frame")), FVector2D(640, 480), TabArea);
	// The frame is added before any tab is invoked; that is what makes the tabs open inside it
	// instead of in a window of their own.
	FSlateApplication::Get().AddWindow(Frame);
	FSpawnerProbe First{ TEXT("First") }, Second{ TEXT("Second") };
	First.Register();
	Second.Register();
	TSharedPtr<SDockTab> A = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("First")));
	// Invoked last, so this one ends up in front of First.
	TSharedPtr<SDockTab> B = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("Second")));
	Driver.Frame();
	EXPECT_EQ(Driver.GetWindows().Num(), 1) << "no window of their own";
	EXPECT_EQ(A->GetParentWindow(), TSharedPtr<SWindow>(Frame));
	EXPECT_FALSE(A->IsForeground());
	EXPECT_TRUE(B->IsForeground());
	EXPECT_FALSE(Driver.Click(Driver.FindByText(TEXT("Content of First")))) << "a background tab is not on screen";

	// Invoking a live tab that is in the background brings it to the front; the click on its
	// content, refused before, now succeeds.
	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("First")));
	Driver.Frame();
	EXPECT_TRUE(A->IsForeground());
	EXPECT_TRUE(Driver.Click(Driver.FindByText(TEXT("Content of First"))));
	A->RequestCloseTab();
	EXPECT_TRUE(B->IsForeground()) << "closing the front tab brings the other forward";

	// B keeps the tab object alive past the frame, so it can still be asked about its state after
	// the manager has dropped it.
	FSlateApplication::Get().DestroyWindowImmediately(Frame);
	EXPECT_FALSE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Second"))).IsValid()) << "tabs end with the frame";
	EXPECT_FALSE(B->IsForeground());
}

TEST(SlateDocking, ShuttingSlateDownLetsGoOfOpenTabsAndTheirContentWithoutClosingEvents)
{
	// Declared outside the driver's scope, because its counter is read after the driver has gone.
	FSpawnerProbe Probe{ TEXT("Panel") };
	// Weak, so that the test itself does not keep the tab alive; the shared pointer returned by
	// the invoke ends with its statement.
	TWeakPtr<SDockTab> Weak;
	{
		FSlateTestDriver Driver;
		Probe.Register();
		Weak = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(Probe.TabId));
		ASSERT_TRUE(Weak.IsValid());
		Driver.Frame();
	}
	EXPECT_FALSE(Weak.IsValid()) << "the tab and its content are gone with Slate, not at the end of the process";
	EXPECT_EQ(Probe.Closed, 0) << "shutting down tells no one";
	// Removed before Probe is destroyed, since the spawner's delegate points to it.
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(Probe.TabId);
}

namespace
{
	// A major tab in the host frame whose content is laid out by its own tab manager: a stack with "Left" beside the
	// nomad stack, and "Bottom" below both.
	struct FMajorTabWithLayout
	{
		// Both are empty until Open has run: the spawn delegate sets Manager, and the invoke's
		// result becomes MajorTab.
		TSharedPtr<FTabManager> Manager;
		TSharedPtr<SDockTab> MajorTab;

		// Builds a new tree on each call, so a test may change one result without touching
		// another. Sizes are shares among siblings: the left stack gets 0.6 / (0.6 + 0.4) = 60% of
		// the width when both stacks show. The layout's name is repeated in the file cases of the
		// last test and has to match them.
		static TSharedRef<FTabManager::FLayout> DefaultLayout()
		{
			return FTabManager::NewLayout("Test_Layout_v1")
				->AddArea(FTabManager::NewPrimaryArea()->SetOrientation(Orient_Vertical)
					->Split(FTabManager::NewSplitter()->SetOrientation(Orient_Horizontal)->SetSizeCoefficient(0.7f)
						->Split(FTabManager::NewStack()->SetSizeCoefficient(0.6f)->AddTab("Left", ETabState::OpenedTab))
						->Split(FTabManager::NewStack()->SetSizeCoefficient(0.4f)->SetExtensionId(FTabManager::NomadTabStackId)))
					->Split(FTabManager::NewStack()->SetSizeCoefficient(0.3f)->AddTab("Bottom", ETabState::OpenedTab)));
		}

		// The work happens inside the delegate when the tab is invoked. "Left" is registered
		// before RestoreFrom so that the restore can open it, while "Bottom" is left without a
		// spawner for the test to add later. Layout is captured by value, which keeps it alive for
		// the delegate.
		void Open(const TSharedRef<FTabManager::FLayout>& Layout)
		{
			FGlobalTabmanager::Get()->RegisterNomadTabSpawner("Major", FOnSpawnTab::CreateLambda([this, Layout](const FSpawnTabArgs& Args) {
				TSharedRef<SDockTab> Tab = SNew(SDockTab).TabRole(ETabRole::MajorTab);
				Manager = FGlobalTabmanager::Get()->NewTabManager(Tab);
				Manager->RegisterTabSpawner("Left", FOnSpawnTab::CreateLambda([](const FSpawnTabArgs&) {
					return SNew(SDockTab).Label(FText::FromString(TEXT("Left")))[SNew(STextBlock).Text(FText::FromString(TEXT("Content of Left")))];
				}));
				Tab->SetContent(Manager->RestoreFrom(Layout, Args.GetOwnerWindow()).ToSharedRef());
				return Tab;
			}));
			MajorTab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId("Major"));
		}

		// The spawner's delegate captured this, so it must not stay registered after the object
		// ends.
		~FMajorTabWithLayout() { FGlobalTabmanager::Get()->UnregisterNomadTabSpawner("Major"); }
	};

	// Absolute rectangle of a widget from its cached geometry. It is as recent as the last frame,
	// so run a frame after a change before asking; Widget must not be null.
	FSlateRect RectOf(const TSharedPtr<SWidget>& Widget)
	{
		const FGeometry& Geometry = Widget->GetCachedGeometry();
		return FSlateRect(Geometry.GetAbsolutePosition(), Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize());
	}
}

// The layout of a major tab: its tabs open in their stacks, a nomad tab first opens in the nomad stack and, once
// closed with its close button, opens there again; a tab whose spawner comes later opens in its place then.
TEST(SlateDocking, LayoutPlacesTabsInTheirStacksAndAClosedTabReopensWhereItWas)
{
	FSlateTestDriver Driver;
	TSharedPtr<SVerticalBox> TabArea;
	TSharedRef<SWindow> Frame = UE::StandIn::Slate::MakeMainFrameWindow(FText::FromString(TEXT("Frame")), FVector2D(900, 600), TabArea);
	FSlateApplication::Get().AddWindow(Frame);
	// Declared after Driver and therefore destroyed before it, so the spawner is removed while the
	// driver still exists.
	FMajorTabWithLayout Major;
	Major.Open(FMajorTabWithLayout::DefaultLayout());
	ASSERT_TRUE(Major.MajorTab.IsValid());
	Driver.Frame(2);
	const TSharedPtr<SWidget> Left = Driver.FindByText(TEXT("Content of Left"));
	ASSERT_TRUE(Left.IsValid()) << "the layout's open tab is spawned in its stack";
	// The frame is 900 wide. A 60% share would give at most 540, so more than 800 is possible only
	// if the empty nomad stack takes no room.
	EXPECT_GT(RectOf(Left).GetSize().X, 800.0) << "alone on screen it takes the width: the empty stacks are collapsed";

	FSpawnerProbe Panel{ TEXT("Panel") };
	Panel.Register().SetDisplayName(FText::FromString(TEXT("Panel")));
	const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("Panel")));
	ASSERT_TRUE(Tab.IsValid());
	Driver.Frame(2);
	EXPECT_EQ(Tab->GetParentWindow(), TSharedPtr<SWindow>(Frame));
	const FSlateRect LeftRect = RectOf(Driver.FindByText(TEXT("Content of Left")));
	const FSlateRect PanelRect = RectOf(Driver.FindByText(TEXT("Content of Panel")));
	// Divided by the sum of both contents instead of the frame's width, so that borders and the
	// gap between the stacks do not count. For example, 528 and 352 give 528 / 880 = 0.6.
	EXPECT_NEAR(LeftRect.GetSize().X / (LeftRect.GetSize().X + PanelRect.GetSize().X), 0.6, 0.02) << "the nomad stack beside the first";
	EXPECT_GE(PanelRect.Left, LeftRect.Right) << "the panel stands to the right of the left tab";

	// The close button of the tab in the well closes it; the Window menu's invoke brings it back in the same stack.
	TSharedPtr<SWidget> Close;
	// The tag alone does not tell whose close button it is, so only one starting to the right of
	// the left tab's content is accepted. A widget that does not match leaves Close as it was;
	// with several matches the last would win.
	for (const TSharedRef<SWidget>& Widget : Driver.GetAllWidgets())
	{
		const TSharedPtr<FTagMetaData> Tag = Widget->GetMetaData<FTagMetaData>();
		const bool bCloseOfPanel = Tag.IsValid() && Tag->Tag == FName(TEXT("DockTab.CloseButton")) && RectOf(Widget).Left > LeftRect.Right;
		Close = bCloseOfPanel && Widget->GetVisibility().IsVisible() ? Widget.ToSharedPtr() : Close;
	}
	ASSERT_TRUE(Close.IsValid());
	ASSERT_TRUE(Driver.Click(Close));
	EXPECT_EQ(Panel.Closed, 1);
	EXPECT_FALSE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Panel"))).IsValid());
	Driver.Frame(2);
	EXPECT_GT(RectOf(Driver.FindByText(TEXT("Content of Left"))).GetSize().X, 800.0) << "the emptied stack gives its room back";
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("Panel"))).IsValid());
	Driver.Frame(2);
	// Compared with the position measured before closing; the tolerance absorbs rounding.
	EXPECT_NEAR(RectOf(Driver.FindByText(TEXT("Content of Panel"))).Left, PanelRect.Left, 1.5) << "reopened where it was";

	// The Bottom tab waited in the layout for its spawner.
	EXPECT_FALSE(Driver.FindByText(TEXT("Content of Bottom")).IsValid());
	// Nothing invokes this tab. Registering the spawner and running frames has to be enough for
	// the waiting layout entry to open.
	FSpawnerProbe Bottom{ TEXT("Bottom") };
	Bottom.Register();
	Driver.Frame(2);
	const TSharedPtr<SWidget> BottomContent = Driver.FindByText(TEXT("Content of Bottom"));
	ASSERT_TRUE(BottomContent.IsValid());
	// The upper part gets 0.7 of the height, at most 420 of the frame's 600, so 200 leaves ample
	// room for title bar and tab wells while still ruling out a place beside the others.
	EXPECT_GE(RectOf(BottomContent).Top, LeftRect.Top + 200.0) << "below the others";

	// Persisted and read back, the arrangement is the same: which tabs are open, where, and the split sizes.
	const TSharedRef<FTabManager::FLayout> Persisted = Major.Manager->PersistLayout();
	const TSharedPtr<FTabManager::FLayout> Reread = FTabManager::FLayout::NewFromString(Persisted->ToString());
	ASSERT_TRUE(Reread.IsValid());
	EXPECT_EQ(Reread->ToString(), Persisted->ToString());
	// The indices follow DefaultLayout: child 0 of the area is the horizontal splitter, and child
	// 1 of that is the nomad stack. The primary area is held weakly, so Reread has to stay alive
	// while the nodes are used.
	const TSharedPtr<FTabManager::FSplitter> Top = Reread->GetPrimaryArea().Pin()->ChildNodes[0]->AsSplitter();
	ASSERT_TRUE(Top.IsValid());
	const TSharedPtr<FTabManager::FStack> NomadStack = Top->ChildNodes[1]->AsStack();
	ASSERT_TRUE(NomadStack.IsValid());
	ASSERT_EQ(NomadStack->Tabs.Num(), 1);
	// Panel was not in the default layout; it is here because it was open when the layout was
	// persisted.
	EXPECT_EQ(NomadStack->Tabs[0], FTabManager::FTab(FTabId(TEXT("Panel")), ETabState::OpenedTab));
	EXPECT_NEAR(Top->ChildNodes[0]->GetSizeCoefficient(), 0.6f, 1e-4f);
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TEXT("Panel"));
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TEXT("Bottom"));
}

// The window of an area (where it stood, how big, maximized or not) goes with the layout and comes back; a window of
// an absurd size is not a layout.
TEST(SlateDocking, LayoutKeepsTheWindowOfItsArea)
{
	// Area stays shared with Layout, so each later change to it shows up in the next
	// Layout->ToString().
	const TSharedRef<FTabManager::FArea> Area = FTabManager::NewPrimaryArea();
	const TSharedRef<FTabManager::FLayout> Layout = FTabManager::NewLayout("Frame_Layout")->AddArea(Area);
	Area->SetWindow(FVector2D(40.0, -20.0), false);
	// Set directly because SetWindow takes only the position and the maximized flag. The negative
	// position above has to survive the round trip too.
	Area->UnscaledWindowSize = FVector2D(1000.0, 700.0);
	const TSharedPtr<FTabManager::FLayout> Reread = FTabManager::FLayout::NewFromString(Layout->ToString());
	ASSERT_TRUE(Reread.IsValid());
	const TSharedPtr<FTabManager::FArea> Back = Reread->GetPrimaryArea().Pin();
	ASSERT_TRUE(Back.IsValid());
	EXPECT_EQ(Back->WindowPlacement, FTabManager::FArea::Placement_Specified);
	EXPECT_EQ(Back->UnscaledWindowPosition, FVector2D(40.0, -20.0));
	EXPECT_EQ(Back->UnscaledWindowSize, FVector2D(1000.0, 700.0));
	EXPECT_FALSE(Back->bIsMaximized);
	Area->SetWindow(FVector2D(1920.0, 0.0), true);
	EXPECT_TRUE(FTabManager::FLayout::NewFromString(Layout->ToString())->GetPrimaryArea().Pin()->bIsMaximized);
	EXPECT_EQ(FTabManager::FLayout::NewFromString(FMajorTabWithLayout::DefaultLayout()->ToString())->GetPrimaryArea().Pin()->WindowPlacement,
		FTabManager::FArea::Placement_NoWindow) << "an area without a window stays without";
	// Only the width is out of range. The whole layout is refused, giving null, rather than read
	// with its window left out.
	Area->UnscaledWindowSize = FVector2D(1.0e9, 700.0);
	EXPECT_FALSE(FTabManager::FLayout::NewFromString(Layout->ToString()).IsValid());
}

// The layout file keeps a layout under its name next to others; a damaged entry or a file without the layout gives
// the default layout, with a log line.
TEST(SlateDocking, LayoutFileKeepsTheLayoutAndIgnoresADamagedOne)
{
	// The process id keeps test runs at the same time out of each other's folder.
	const FString Folder = FPaths::Combine(FPaths::ConvertRelativePathToFull(FPlatformProcess::UserTempDir()), FString::Printf(TEXT("LayoutFile%d"), (int32)getpid()));
	const FString File = FPaths::Combine(Folder, TEXT("EditorLayout.ini"));
	// Clears what an earlier run may have left, since a failed ASSERT returns before the cleanup
	// at the end. The false means that a missing folder is no error.
	IFileManager::Get().DeleteDirectory(*Folder, false, true);
	const TSharedRef<FTabManager::FLayout> Default = FMajorTabWithLayout::DefaultLayout();
	TSharedRef<FTabManager::FLayout> Changed = FMajorTabWithLayout::DefaultLayout();
	// Makes Changed differ from Default under the same name, so that the load below can tell the
	// saved layout from the fallback. It also puts the word ClosedTab into the text, which one of
	// the cases replaces.
	Changed->Areas[0]->ChildNodes[0]->AsSplitter()->ChildNodes[1]->AsStack()->AddTab("Panel", ETabState::ClosedTab);
	ASSERT_TRUE(FLayoutSaveRestore::SaveToConfig(File, FTabManager::NewLayout("Other_Layout")->AddArea(FTabManager::NewPrimaryArea())));
	// Saved second, into the same file, to show that writing one layout leaves the other's entry
	// in place.
	ASSERT_TRUE(FLayoutSaveRestore::SaveToConfig(File, Changed));
	EXPECT_EQ(FLayoutSaveRestore::LoadFromConfig(File, Default)->ToString(), Changed->ToString());
	// The default passed here has no area, so a primary area in the result can only have come from
	// the file.
	EXPECT_EQ(FLayoutSaveRestore::LoadFromConfig(File, FTabManager::NewLayout("Other_Layout"))->GetPrimaryArea().IsValid(), true) << "the other layout is kept";

	struct FCase
	{
		const TCHAR* Name;
		FString Text;
		const TCHAR* Logged;
	};
	// Two kinds of failure: an entry that is found but cannot be read, either cut off or well
	// formed with one unknown tab state, and a file in which the wanted name does not occur. Each
	// kind has its own log text.
	const TArray<FCase> Cases = {
		{TEXT("damaged text"), TEXT("[EditorLayouts]\nTest_Layout_v1={\"Type\":\"Layout\",\"Name\":\"Test_La"), TEXT("is damaged and is ignored")},
		{TEXT("a stack with a bad tab state"), TEXT("[EditorLayouts]\n") + Changed->GetLayoutName().ToString() + TEXT("=") + Changed->ToString().Replace(TEXT("ClosedTab"), TEXT("Ajar")),
			TEXT("is damaged and is ignored")},
		{TEXT("only an older layout"), TEXT("[EditorLayouts]\nTest_Layout_v0={}"), TEXT("holds no layout Test_Layout_v1")},
		{TEXT("not a layout file"), TEXT("\x01\x02garbage"), TEXT("holds no layout Test_Layout_v1")},
	};
	for (const FCase& Case : Cases)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Case.Text, *File));
		// Made anew for each case, so a line logged by an earlier case cannot satisfy this one.
		FLogCapture Log;
		// Compares shared references, so the result has to be the very object passed in, not just
		// a layout with equal text.
		EXPECT_EQ(FLayoutSaveRestore::LoadFromConfig(File, Default), Default) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_TRUE(Log.Contains(Case.Logged)) << TCHAR_TO_UTF8(Case.Name);
	}
	IFileManager::Get().DeleteDirectory(*Folder, false, true);
}
