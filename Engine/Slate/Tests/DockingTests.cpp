#include "SlateTestHelpers.h"
#include "Testing/SlateTestDriver.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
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
		FName TabId;
		int32 Spawned = 0;
		int32 Closed = 0;
		bool bMayClose = true;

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
	TSharedPtr<FTabSpawnerEntry> Entry = FGlobalTabmanager::Get()->FindTabSpawnerFor(TEXT("LibraryPanel"));
	ASSERT_TRUE(Entry.IsValid());
	EXPECT_EQ(Entry->GetTooltipText().ToString(), FString(TEXT("Open the library")));
	EXPECT_EQ(Entry->GetGroup(), TSharedPtr<FWorkspaceItem>(Tools));

	EXPECT_FALSE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("LibraryPanel"))).IsValid());
	TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("LibraryPanel")));
	ASSERT_TRUE(Tab.IsValid());
	EXPECT_EQ(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("LibraryPanel"))), Tab) << "a live tab is brought forward, not made again";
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

	EXPECT_FALSE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("NoSuchTab"))).IsValid());
	EXPECT_TRUE(FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TEXT("LibraryPanel")));
	EXPECT_FALSE(FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TEXT("LibraryPanel")));
	EXPECT_EQ(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("LibraryPanel"))), Tab) << "unregistering the spawner leaves an open tab open";
}

TEST(SlateDocking, ClosingTheTabOrItsWindowEndsItOnceAndTheNextInvokeMakesANewOne)
{
	enum class EClose { RequestCloseTab, WindowTitleBar };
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
		TSharedPtr<SDockTab> Again = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(Probe.TabId));
		EXPECT_NE(Again, Tab);
		EXPECT_EQ(Probe.Spawned, 2) << (int32)How;
		Again->RequestCloseTab();
	}
}

TEST(SlateDocking, TabsInTheHostFrameShareItsAreaWithOneInFront)
{
	FSlateTestDriver Driver;
	TSharedPtr<SVerticalBox> TabArea;
	TSharedRef<SWindow> Frame = UE::StandIn::Slate::MakeMainFrameWindow(FText::FromString(TEXT("Frame")), FVector2D(640, 480), TabArea);
	FSlateApplication::Get().AddWindow(Frame);
	FSpawnerProbe First{ TEXT("First") }, Second{ TEXT("Second") };
	First.Register();
	Second.Register();
	TSharedPtr<SDockTab> A = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("First")));
	TSharedPtr<SDockTab> B = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("Second")));
	Driver.Frame();
	EXPECT_EQ(Driver.GetWindows().Num(), 1) << "no window of their own";
	EXPECT_EQ(A->GetParentWindow(), TSharedPtr<SWindow>(Frame));
	EXPECT_FALSE(A->IsForeground());
	EXPECT_TRUE(B->IsForeground());
	EXPECT_FALSE(Driver.Click(Driver.FindByText(TEXT("Content of First")))) << "a background tab is not on screen";

	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("First")));
	Driver.Frame();
	EXPECT_TRUE(A->IsForeground());
	EXPECT_TRUE(Driver.Click(Driver.FindByText(TEXT("Content of First"))));
	A->RequestCloseTab();
	EXPECT_TRUE(B->IsForeground()) << "closing the front tab brings the other forward";

	FSlateApplication::Get().DestroyWindowImmediately(Frame);
	EXPECT_FALSE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Second"))).IsValid()) << "tabs end with the frame";
	EXPECT_FALSE(B->IsForeground());
}

TEST(SlateDocking, ShuttingSlateDownLetsGoOfOpenTabsAndTheirContentWithoutClosingEvents)
{
	FSpawnerProbe Probe{ TEXT("Panel") };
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
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(Probe.TabId);
}
