/*
 * Drives a real editor window through clicks to check that a second project on disk can be dumped,
 * opened, browsed and folded away. The setup writes the other project's packages before the
 * session starts; the test then runs host frames until the dump and the thumbnail pass have
 * delivered, since neither result is expected straight after the request. Small helpers read the
 * widget tree, so the test judges what is laid out and drawn as well as the panel's own fields.
 */
#include "EditorIntegration/WindowedEditorFixture.h"
#include "ExternalProjectFixture.h"

#include "ExternalProjectEntry.h"
#include "ExternalProjectRuns.h"
#include "SExternalProjectAssetBrowser.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneThumbnails.h"

#include "HAL/PlatformMemory.h"
#include "Testing/TestPlatform.h"
#include "Testing/WindowedHostTesting.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Views/STreeView.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The editor frame on a virtual display with the panel open, beside another project on disk whose packages
	// the stand-in's writer made, meshes with their thumbnails embedded. The project opens through a real dump
	// run, whose child is the command-line host, followed by its real thumbnail pass.
	class FWindowedExternalViewTest : public FExternalProjectFixture
	{
	protected:
		// The packages must be on disk before the dump is requested, and the fixed memory figures
		// replace the machine's own readings. A skip or failure here returns before Driver is set;
		// googletest then leaves out the test body but still calls TearDown.
		void SetUp() override
		{
			FExternalProjectFixture::SetUp();
			FPlatformMemoryStats Stats;
			Stats.AvailablePhysical = 8ull << 30;
			Stats.UsedPhysical = 1ull << 30;
			Stats.PeakUsedPhysical = 2ull << 30;
			FTestPlatform::SetMemoryStats(Stats);
			MakeContentWithEmbeddedThumbnails();
			FString Reason;
			bool bSkip = false;
			if (!Session.Start(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), Reason, bSkip))
			{
				if (bSkip)
				{
					GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
				}
				FAIL() << TCHAR_TO_UTF8(*Reason);
			}
			Driver = Session.Driver.Get();
		}

		void TearDown() override
		{
			Session.Stop();
			FTestPlatform::ResetMemoryStats();
			FExternalProjectFixture::TearDown();
		}

		void MakeContentWithEmbeddedThumbnails()
		{
			namespace Factory = UE::StandIn::Testing;
			MakeOtherContent();
			// Two paths are chosen for folder matching: props/Small differs from Props in letter
			// case alone, and PropsOld shares the prefix without lying below Props.
			for (const TCHAR* Package : {TEXT("/Game/Props/SM_Crate"), TEXT("/Game/props/Small/SM_Cup"), TEXT("/Game/PropsOld/SM_Barrel")})
			{
				Factory::FStaticMeshPackageDesc Desc;
				Desc.PackageName = Package;
				Desc.LODs.Add(Factory::MakeCubeLOD(60.0f));
				Desc.Materials = {ObjectPathOf(TEXT("/Game/Materials/M_Rock"))};
				ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(FPaths::GetCleanFilename(Package), 128, Desc.ThumbnailPNG));
				FString Error;
				ASSERT_TRUE(Factory::MakeStaticMeshPackage(Desc, OtherFile(Package), Error)) << TCHAR_TO_UTF8(*Error);
			}
		}

		// A widget under the root that shows exactly the text; the drawer's tree and the view show different ones.
		static TSharedPtr<SWidget> FindTextUnder(const TSharedRef<SWidget>& Root, const FString& Text)
		{
			// The type check passes over any other widget for which the driver reports the same
			// text. The root is tried before its children, so the first match in depth-first order
			// wins.
			if (FSlateTestDriver::GetWidgetText(Root) == Text && Root->GetType() == FName("STextBlock"))
			{
				return Root;
			}
			FChildren* Children = Root->GetChildren();
			for (int32 Index = 0; Children && Index < Children->Num(); ++Index)
			{
				if (TSharedPtr<SWidget> Found = FindTextUnder(Children->GetChildAt(Index), Text))
				{
					return Found;
				}
			}
			return nullptr;
		}

		bool AreaExpanded() const
		{
			// The count is tested first, so index 0 is read only when there is exactly one entry;
			// none or several gives false.
			return Panel->ExternalProjectEntries.Num() == 1 && Panel->ExternalProjectEntries[0]->Area->IsExpanded();
		}

		bool ShowsExternalView() const
		{
			const TSharedPtr<SWidget> Area = Driver->FindByTag("Zellvane.ExternalArea");
			// Visibility alone would accept an area squeezed flat, so a height above 100 is asked
			// for too. The cached geometry comes from the last layout, so frames must have run
			// since the change being checked.
			return Area.IsValid() && Area->GetVisibility().IsVisible() && Area->GetCachedGeometry().GetLocalSize().Y > 100.0;
		}

		// Every shown tile draws its thumbnail rather than its type icon.
		bool AllPicturesDecoded() const
		{
			// The cast is unchecked: it relies on the panel putting this browser type into
			// ExternalViewWidget, and on Panel being set already.
			const SExternalProjectAssetBrowser& View = static_cast<SExternalProjectAssetBrowser&>(*Panel->ExternalViewWidget);
			for (const FExternalAssetItemPtr& Item : View.FilteredItems)
			{
				if (View.GetItemBrush(Item) == ZellvaneThumbnails::GetTypeIconBrush(Item->ClassName))
				{
					return false;
				}
			}
			// An empty list gives false, so a wait on this does not end before the first items
			// arrive.
			return View.FilteredItems.Num() > 0;
		}

		FWindowedEditorSession Session;
		FSlateTestDriver* Driver = nullptr;
		TSharedPtr<SZellvaneBrowser> Panel;
	};
}

TEST_F(FWindowedExternalViewTest, ASecondProjectOpensThroughItsDumpAndShowsItsFoldersAndPictures)
{
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	RunHostFrames(3);
	Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());

	OxtarraExternalProjectUI::RequestExternalProjectDump(OtherProject, {}, false);
	ASSERT_TRUE(RunHostFramesUntil([this] { return FExternalProjectSources::Get().FindByProjectPath(OtherProject).IsValid(); }));
	// Both halves are needed: an empty project name could also mean that the pass has not begun,
	// and the seven mappings show that it has done its work.
	ASSERT_TRUE(RunHostFramesUntil([this]
	{
		return OxtarraExternalProjectUI::GetCurrentThumbnailPassProject().IsEmpty() && FExternalProjectThumbnailIndex::Get().CountMappings(OtherProject) >= 7;
	})) << "the thumbnail pass mapped the project's packages";
	ASSERT_EQ(Panel->ExternalProjectEntries.Num(), 1);
	const TSharedRef<SWidget> AreaWidget = Panel->ExternalProjectEntries[0]->Area.ToSharedRef();

	// The first project opened comes up by itself; the user folds it away and opens it again by its title.
	const TSharedPtr<SWidget> Title = FindTextUnder(AreaWidget, TEXT("OtherGame（5.3）"));
	ASSERT_TRUE(Title.IsValid());
	// The area is folded first if it came up open, so the next click on the title is known to be
	// the one that opens it.
	if (AreaExpanded())
	{
		ASSERT_TRUE(ClickWidgetThroughHost(Title));
		ASSERT_FALSE(AreaExpanded());
	}
	EXPECT_FALSE(ShowsExternalView());
	ASSERT_TRUE(ClickWidgetThroughHost(Title));
	EXPECT_TRUE(AreaExpanded());
	EXPECT_TRUE(ShowsExternalView());
	// The two areas take turns: opening the external one folds this one, and the last step expects
	// the reverse.
	EXPECT_FALSE(Panel->MineDrawerArea->IsExpanded());
	ASSERT_TRUE(RunHostFramesUntil([this] { return AllPicturesDecoded(); })) << "the tiles show the cached thumbnails";
	RunHostFrames(3);
	EXPECT_TRUE(FindTextUnder(AreaWidget, TEXT("(7)")).IsValid()) << "the content root counts every asset";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedExternalView.png")));

	const TSharedPtr<SWidget> PropsRow = FindTextUnder(AreaWidget, TEXT("Props"));
	ASSERT_TRUE(PropsRow.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(PropsRow));
	ASSERT_TRUE(Panel->SelectedExternalFolder.IsValid());
	EXPECT_EQ(Panel->SelectedExternalFolder->Path, TEXT("/Game/Props"));
	const SExternalProjectAssetBrowser& View = static_cast<SExternalProjectAssetBrowser&>(*Panel->ExternalViewWidget);
	EXPECT_EQ(View.FilteredItems.Num(), Panel->SelectedExternalFolder->Count) << "the folder shows what it counts, lower-case folder included";
	EXPECT_EQ(View.FilteredItems.Num(), 4);
	// The result is not asserted here, because the wait just gives the pictures time to arrive
	// before the screenshot.
	RunHostFramesUntil([this] { return AllPicturesDecoded(); });
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedExternalViewFolder.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(Title));
	EXPECT_FALSE(AreaExpanded());
	EXPECT_FALSE(ShowsExternalView()) << "collapsing the area shows the tile wall again";
	EXPECT_TRUE(Panel->MineDrawerArea->IsExpanded());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedExternalViewCollapsed.png")));
}
