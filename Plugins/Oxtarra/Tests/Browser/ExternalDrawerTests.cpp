/*
 * Checks the drawer that lists open external projects and how it shares the main area with the
 * library's tile wall. Tests register projects straight in the shared FExternalProjectSources,
 * give the panel a frame to follow, then read its entries, its current project and the external
 * view. Three things are expected to move together: an expanded project area goes with the
 * external view, and the expanded "mine" drawer goes with the tile wall. The current project path
 * is separate from these, since it can stay set while the tile wall shows. Paths returned by
 * Register identify a project in the later checks.
 */
#include "PanelTestSupport.h"

#include "ExternalProjectEntry.h"
#include "ExternalProjectRuns.h"
#include "OxtarraExternalProject.h"
#include "SExternalProjectAssetBrowser.h"

#include "Testing/LogCapture.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/Views/STreeView.h"

#include <cstdlib>

namespace
{
	// A panel beside open external projects. Children cannot start here (the host folder is empty), so a run
	// that would start one ends at once, and the project list changes only as the test changes it.
	class FExternalDrawerTest : public FZellvanePanelTest
	{
	protected:
		void SetUp() override
		{
			FZellvanePanelTest::SetUp();
			const FString NoHosts = FPaths::Combine(RootDir, TEXT("no hosts"));
			IFileManager::Get().MakeDirectory(*NoHosts, true);
			// The variable belongs to the whole process, and the final 1 replaces a value that is
			// already set. It points at an empty folder, so no child can be found to start.
			setenv("OXTARRA_HOST_DIR", TCHAR_TO_UTF8(*NoHosts), 1);
		}

		void TearDown() override
		{
			// Without this, later tests in the same process would still look for hosts in this
			// test's folder.
			unsetenv("OXTARRA_HOST_DIR");
			FZellvanePanelTest::TearDown();
		}

		// The project sits in a folder of its own name, such as Others/Kit/Kit.uproject.
		FString ProjectFile(const FString& Name) const { return FPaths::Combine(RootDir, TEXT("Others"), Name, Name + TEXT(".uproject")); }

		// Opens the project as a finished dump does; its assets lie in /Game/Props (one spelled in lower case),
		// /Game/PropsOld and /Game/Maps.
		FString Register(const FString& Name)
		{
			const FString Path = ProjectFile(Name);
			// Registering a name again keeps the file and only replaces the project's asset list,
			// which is how tests replay a project that opens again.
			if (!FPaths::FileExists(Path))
			{
				// The engine version written here is what the area titles show, as in "Kit（5.3）".
				WriteText(Path, TEXT("{\"FileVersion\": 3, \"EngineAssociation\": \"5.3\"}"));
			}
			TArray<FExternalAssetItemPtr> Items;
			// These paths probe folder matching: "/game/props" must count as "/Game/Props", while
			// "/Game/PropsOld" shares its first letters but is a different folder.
			for (const TCHAR* Package : {TEXT("/Game/Props/SM_Chair"), TEXT("/game/props/SM_Cup"), TEXT("/Game/PropsOld/SM_Old"), TEXT("/Game/Maps/Town")})
			{
				const FExternalAssetItemPtr Item = MakeShared<FExternalAssetItem>();
				Item->PackageName = Package;
				// The project name goes in front, as in "Kit_SM_Chair", so assets of different
				// projects stay distinguishable.
				Item->AssetName = Name + TEXT("_") + FPaths::GetCleanFilename(Package);
				Item->ClassName = TEXT("StaticMesh");
				Item->SearchText = (Item->AssetName + TEXT(" staticmesh ") + Package).ToLower();
				Items.Add(Item);
			}
			FExternalProjectSources::Get().AddOrReplace(Name, Path, Items);
			// The panel gets a frame to rebuild its drawer, so callers can inspect it as soon as
			// this returns.
			Driver->Frame(1);
			// The absolute form is what the panel's entries are compared with, so tests keep this
			// value and do not build the path again.
			return FPaths::ConvertRelativePathToFull(Path);
		}

		// The cast is unchecked and the pointer is dereferenced, so ExternalViewWidget must be set
		// and hold this type before the call.
		SExternalProjectAssetBrowser& View() const { return static_cast<SExternalProjectAssetBrowser&>(*Panel->ExternalViewWidget); }

		// Compares the path exactly and returns null when the panel has no such project.
		OxtarraExternalProjectUI::FExternalProjectEntryPtr EntryOf(const FString& Path) const
		{
			for (const OxtarraExternalProjectUI::FExternalProjectEntryPtr& Entry : Panel->ExternalProjectEntries)
			{
				if (Entry->ProjectPath == Path)
				{
					return Entry;
				}
			}
			return nullptr;
		}

		bool IsAreaExpanded(const FString& Path) const
		{
			const OxtarraExternalProjectUI::FExternalProjectEntryPtr Entry = EntryOf(Path);
			// Also false when the project has no entry or its area is not built, so a false result
			// alone does not prove that a collapsed area exists.
			return Entry.IsValid() && Entry->Area.IsValid() && Entry->Area->IsExpanded();
		}

		// As the user does it: a click on the area's title toggles the area.
		void ClickAreaTitle(const FString& Name)
		{
			// The title lets clicks through to the header beneath it, which toggles the area.
			const TSharedPtr<SWidget> Title = Driver->FindByText(Name + TEXT("（5.3）"));
			// A failed assert leaves only this helper; the calling test goes on and notices
			// through its own checks.
			ASSERT_TRUE(Title.IsValid()) << TCHAR_TO_UTF8(*Name);
			ASSERT_TRUE(Driver->ClickAt(Title->GetCachedGeometry().GetAbsolutePositionAtCoordinates(FVector2D(0.5, 0.5))));
			Driver->Frame(1);
		}

		// Runs the same series of list changes from one of two starting states: the external view
		// in front, or with bTileWall the current project collapsed and the tile wall in front.
		void ExpectChangesKeepTheCurrentProject(bool bTileWall);

		// Both halves are needed, because the two regions take turns in the main area: a state
		// with both visible must not pass as the external view.
		bool ShowsExternalView() const { return IsRegionShown(TEXT("Zellvane.ExternalArea")) && !IsRegionShown(TEXT("Zellvane.TileArea")); }
	};
}

TEST_F(FExternalDrawerTest, OneAreaPerOpenProjectWithTitleCountAndCloseButtonAndTheRebuildLog)
{
	// The capture starts before the panel opens, so it includes the first rebuild with no
	// projects.
	FLogCapture Log;
	OpenPanel(true);
	EXPECT_TRUE(Log.Contains(TEXT("[extproj] 重建工程抽屉: 0 个工程（建空态那一行）")));
	EXPECT_TRUE(Panel->ExternalProjectEntries.IsEmpty());
	EXPECT_FALSE(ShowsExternalView());

	const FString Kit = Register(TEXT("Kit"));
	EXPECT_TRUE(Log.Contains(TEXT("[extproj] 重建工程抽屉: 1 个工程（不建空态那行 ✓）")));
	const FString Town = Register(TEXT("Town"));
	EXPECT_TRUE(Log.Contains(TEXT("[extproj] 重建工程抽屉: 2 个工程（不建空态那行 ✓）")));
	ASSERT_EQ(Panel->ExternalProjectEntries.Num(), 2);
	EXPECT_EQ(Panel->ExternalProjectEntries[0]->ProjectPath, Kit) << "in the order the projects opened";
	EXPECT_EQ(Panel->ExternalProjectEntries[1]->ProjectPath, Town);
	EXPECT_EQ(Panel->ExternalProjectAreas.Num(), 2);
	EXPECT_EQ(Panel->ExternalDrawerSplitter->GetChildren()->Num(), 2);
	EXPECT_TRUE(Driver->FindByText(TEXT("Kit（5.3）")).IsValid());
	EXPECT_TRUE(Driver->FindByText(TEXT("Town（5.3）")).IsValid());
	const TSharedPtr<SWidget> Count = Driver->FindByTag("Zellvane.ExternalProjectCount");
	ASSERT_TRUE(Count.IsValid());
	// Register adds four packages to each project.
	EXPECT_EQ(FSlateTestDriver::GetWidgetText(Count.ToSharedRef()), TEXT("4"));
	EXPECT_TRUE(Driver->FindByTag("Zellvane.ExternalProjectClose").IsValid());

	// The first project to open takes the main area, expanded and current; the second leaves it so.
	EXPECT_EQ(Panel->CurrentExternalProjectPath, Kit);
	EXPECT_TRUE(IsAreaExpanded(Kit));
	EXPECT_FALSE(IsAreaExpanded(Town));
	EXPECT_FALSE(Panel->MineDrawerArea->IsExpanded());
	EXPECT_TRUE(ShowsExternalView());
	EXPECT_EQ(View().ProjectName, TEXT("Kit"));
	// All four packages lie under /Game, so they share one root folder that counts 4.
	ASSERT_EQ(Panel->CurrentFolderRoots.Num(), 1);
	EXPECT_EQ(Panel->CurrentFolderRoots[0]->Count, 4);
	// The panel's folder tree must be the one inside the current project's area, or a selection
	// would act on another project's folders.
	EXPECT_EQ(Panel->CurrentFolderTree, EntryOf(Kit)->TreeView);
	// A tree in a size-to-content slot settles its rows over a second frame.
	Driver->Frame(1);
	EXPECT_TRUE(Driver->FindByText(TEXT("(2)")).IsValid()) << "the props folder counts its lower-case package too";
}

TEST_F(FExternalDrawerTest, ExpandingAnAreaMakesItCurrentAndCollapsingTheCurrentOneReturnsToTheTileWall)
{
	OpenPanel(true);
	const FString Kit = Register(TEXT("Kit"));
	const FString Town = Register(TEXT("Town"));
	FLogCapture Log;
	// Kit opened first and is current, so Town's area starts collapsed and this click expands it.
	ClickAreaTitle(TEXT("Town"));
	EXPECT_EQ(Panel->CurrentExternalProjectPath, Town);
	EXPECT_TRUE(IsAreaExpanded(Town));
	EXPECT_FALSE(IsAreaExpanded(Kit)) << "one project area open at a time";
	EXPECT_FALSE(Panel->MineDrawerArea->IsExpanded());
	EXPECT_TRUE(ShowsExternalView());
	EXPECT_EQ(View().ProjectName, TEXT("Town"));
	EXPECT_EQ(Panel->CurrentFolderTree, EntryOf(Town)->TreeView);
	EXPECT_TRUE(Log.Contains(TEXT("[extproj] 展开工程抽屉 -> 当前来源 = ") + Town));

	// The handler is called directly because Kit's area is already collapsed, and a click on its
	// title would expand it.
	Panel->OnExternalDrawerExpanded(Kit, false);
	EXPECT_TRUE(ShowsExternalView()) << "collapsing another project's area changes nothing";
	EXPECT_EQ(Panel->CurrentExternalProjectPath, Town);

	// The second click collapses the current project's own area, which does hand the main area
	// back.
	ClickAreaTitle(TEXT("Town"));
	Driver->Frame(1);
	EXPECT_FALSE(IsAreaExpanded(Town));
	EXPECT_FALSE(ShowsExternalView()) << "the tile wall is back";
	EXPECT_TRUE(Panel->MineDrawerArea->IsExpanded());
	EXPECT_TRUE(Panel->bMineDrawerExpanded);
}

TEST_F(FExternalDrawerTest, ClosingTheCurrentMakesTheFirstRemainingCurrentAndClosingTheLastShowsTheTileWall)
{
	OpenPanel(true);
	const FString Kit = Register(TEXT("Kit"));
	const FString Town = Register(TEXT("Town"));
	const FString Port = Register(TEXT("Port"));
	// The middle project is made current so the outcome is unambiguous: after it closes, Kit is
	// the first remaining one, while Port would be the next in line.
	ClickAreaTitle(TEXT("Town"));
	ASSERT_EQ(Panel->CurrentExternalProjectPath, Town);

	Panel->CloseExternalProjectLambda(Town);
	Driver->Frame(1);
	EXPECT_FALSE(FExternalProjectSources::Get().FindByProjectPath(Town).IsValid());
	EXPECT_EQ(Panel->CurrentExternalProjectPath, Kit) << "the first remaining project";
	EXPECT_TRUE(IsAreaExpanded(Kit));
	EXPECT_TRUE(ShowsExternalView());
	EXPECT_EQ(View().ProjectName, TEXT("Kit"));

	// Port is not current, so closing it must leave Kit in place.
	Panel->CloseExternalProject(Port);
	EXPECT_EQ(Panel->CurrentExternalProjectPath, Kit);
	EXPECT_EQ(Panel->ExternalProjectEntries.Num(), 1);

	// No project is left to take over, so the current path empties and the tile wall returns.
	Panel->CloseExternalProject(Kit);
	Driver->Frame(1);
	EXPECT_TRUE(Panel->CurrentExternalProjectPath.IsEmpty());
	EXPECT_TRUE(Panel->ExternalProjectEntries.IsEmpty());
	EXPECT_FALSE(ShowsExternalView());
	EXPECT_TRUE(Panel->MineDrawerArea->IsExpanded());

	// Two projects are opened again so that closing with an empty path has more than one to
	// remove.
	Register(TEXT("Kit"));
	Register(TEXT("Town"));
	Panel->CloseExternalProject(FString());
	EXPECT_TRUE(FExternalProjectSources::Get().Projects.IsEmpty()) << "an empty path closes every project";
	EXPECT_FALSE(Panel->bExternalInMainArea);
}

TEST_F(FExternalDrawerTest, TheCloseButtonClosesOnlyItsProject)
{
	OpenPanel(true);
	const FString Kit = Register(TEXT("Kit"));
	const FString Town = Register(TEXT("Town"));
	// The first close button is Kit's: the areas stand in the order the projects opened.
	ASSERT_TRUE(Driver->Click(Driver->FindByTag("Zellvane.ExternalProjectClose")));
	Driver->Frame(1);
	EXPECT_FALSE(FExternalProjectSources::Get().FindByProjectPath(Kit).IsValid());
	EXPECT_TRUE(FExternalProjectSources::Get().FindByProjectPath(Town).IsValid());
	// Kit was current as the first to open, so closing it also has to pass the main area on to
	// Town.
	EXPECT_EQ(Panel->CurrentExternalProjectPath, Town);
	EXPECT_TRUE(ShowsExternalView());
}

TEST_F(FExternalDrawerTest, FolderSelectionFiltersTheViewAndAPathIsFoundInAnyLetterCase)
{
	OpenPanel(true);
	Register(TEXT("Kit"));
	FLogCapture Log;
	// The search ignores letter case, but the selection holds the folder as the tree spells it,
	// "/Game/Props".
	EXPECT_TRUE(Panel->SelectExternalFolderByPath(TEXT("/game/PROPS")));
	ASSERT_TRUE(Panel->SelectedExternalFolder.IsValid());
	EXPECT_EQ(Panel->SelectedExternalFolder->Path, TEXT("/Game/Props"));
	EXPECT_TRUE(Panel->CurrentFolderTree->IsItemSelected(Panel->SelectedExternalFolder));
	EXPECT_TRUE(Log.Contains(TEXT("[extproj] folder selected: /Game/Props (2 asset(s) in it)")));
	EXPECT_EQ(View().FolderFilter, TEXT("/Game/Props"));
	TArray<FString> Shown;
	for (const FExternalAssetItemPtr& Item : View().FilteredItems)
	{
		Shown.Add(Item->AssetName);
	}
	// SM_Cup is included despite its lower-case package path, and SM_Old is left out because
	// PropsOld is not inside Props.
	EXPECT_EQ(Shown, (TArray<FString>{TEXT("Kit_SM_Chair"), TEXT("Kit_SM_Cup")})) << "the count and the view agree";

	// An unknown path and an empty one both return false.
	EXPECT_FALSE(Panel->SelectExternalFolderByPath(TEXT("/Game/Nowhere")));
	EXPECT_FALSE(Panel->SelectExternalFolderByPath(FString()));
	EXPECT_EQ(Panel->SelectedExternalFolder->Path, TEXT("/Game/Props")) << "a failed search leaves the selection";

	// Clearing the selection is logged as "(none)" and empties the filter, so the view is no
	// longer limited to a folder.
	Panel->OnExternalFolderSelected(nullptr, ESelectInfo::Direct);
	EXPECT_TRUE(Log.Contains(TEXT("[extproj] folder selected: (none) (0 asset(s) in it)")));
	EXPECT_TRUE(View().FolderFilter.IsEmpty());
}

// The user's choice of project survives changes of the list that keep it open, and so does the main area:
// re-registering it, another project opening, the oldest project opening again, a finished dump of it.
void FExternalDrawerTest::ExpectChangesKeepTheCurrentProject(bool bTileWall)
{
	OpenPanel(true);
	Register(TEXT("Kit"));
	const FString Town = Register(TEXT("Town"));
	ClickAreaTitle(TEXT("Town"));
	if (bTileWall)
	{
		// The first click expanded Town and this one collapses it. Town stays the current project
		// although the tile wall is now in front.
		ClickAreaTitle(TEXT("Town"));
	}
	// Taken once before the changes; each change must reproduce this state.
	const bool bShown = ShowsExternalView();
	ASSERT_EQ(bShown, !bTileWall);
	// The changes run in order on one panel, each starting from what the previous one left, so a
	// failure can affect the steps after it.
	const TFunction<void()> Changes[] = {
		[&]() { Register(TEXT("Town")); },
		[&]() { Register(TEXT("Port")); },
		[&]() { Register(TEXT("Kit")); },
		[&]()
		{
			// What a dump run of the current project does when its child has finished.
			const TSharedRef<OxtarraExternalProjectUI::FExternalProjectDumpRun> Run = MakeShared<OxtarraExternalProjectUI::FExternalProjectDumpRun>();
			// The run is filled in by hand as if its child had ended, because no child can start
			// in this fixture.
			Run->ProjectPath = Town;
			Run->ProjectName = TEXT("Town");
			Run->DumpPath = FPaths::Combine(RootDir, TEXT("town dump.tsv"));
			// Tab-separated rows: the project, one asset, and a DONE row with the asset count.
			WriteText(Run->DumpPath, FString::Printf(TEXT("PROJECT\tTown\t%s\r\n/Script/Engine.StaticMesh\t/Game/A/SM_A\t/Game/A/SM_A.SM_A\t10\r\nDONE\t1\r\n"), *Town));
			EXPECT_FALSE(OxtarraExternalProjectUI::TickExternalProjectDump(Run));
			// One item in place of the four from Register shows that the dump was read and
			// replaced the old list.
			EXPECT_EQ(FExternalProjectSources::Get().FindByProjectPath(Town)->Items.Num(), 1);
			Driver->Frame(1);
		},
	};
	// Names the change in failure messages: 0 is Town again, 1 is Port, 2 is Kit again, 3 is the
	// finished dump.
	int32 Step = 0;
	for (const TFunction<void()>& Change : Changes)
	{
		Change();
		EXPECT_EQ(Panel->CurrentExternalProjectPath, Town) << "change " << Step;
		EXPECT_EQ(ShowsExternalView(), bShown) << "change " << Step;
		EXPECT_EQ(IsAreaExpanded(Town), bShown) << "change " << Step;
		EXPECT_EQ(Panel->MineDrawerArea->IsExpanded(), !bShown) << "change " << Step;
		// The external view stays bound to Town even while the tile wall covers it.
		EXPECT_EQ(View().ProjectPath, Town) << "change " << Step;
		++Step;
	}
}

TEST_F(FExternalDrawerTest, ChangesThatKeepTheCurrentProjectOpenKeepItOnTheExternalView)
{
	ExpectChangesKeepTheCurrentProject(false);
}

TEST_F(FExternalDrawerTest, ChangesThatKeepTheCurrentProjectOpenKeepTheTileWall)
{
	ExpectChangesKeepTheCurrentProject(true);
}

TEST_F(FExternalDrawerTest, RefreshReadsTheProjectTheViewShowsNow)
{
	OpenPanel(true);
	const FString Kit = Register(TEXT("Kit"));
	const FString Town = Register(TEXT("Town"));
	// Both projects get an old dump file, so it can be seen which one the refresh discards.
	for (const FString& Path : {Kit, Town})
	{
		WriteText(OxtarraExternalProjectUI::GetDumpPath(Path), TEXT("PROJECT\tOld\t/x.uproject\r\n"));
	}
	// Kit was current first, so the refresh button has to look up the shown project when it is
	// clicked.
	ClickAreaTitle(TEXT("Town"));
	ASSERT_TRUE(Driver->Click(Driver->FindByTag("Oxtarra.ExtRefresh")));
	// No host can start here to write a new dump, so the missing file shows that the old one was
	// removed. Kit's file must remain, because only the shown project is refreshed.
	EXPECT_FALSE(FPaths::FileExists(OxtarraExternalProjectUI::GetDumpPath(Town))) << "a fresh dump of the shown project, no reuse";
	EXPECT_TRUE(FPaths::FileExists(OxtarraExternalProjectUI::GetDumpPath(Kit)));
}
