#include "EditorIntegration/EditorIntegrationTestSupport.h"
#include "TagPanelTestSupport.h"

#include "EditorIntegration/WindowedEditorFixture.h"
#include "SZellvaneBrowser.h"

#include "Framework/Docking/TabManager.h"
#include "LevelEditor.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/WindowedHostTesting.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Views/STreeView.h"
#include "ZellvaneCategoryItem.h"
#include "Testing/XvfbServer.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The docked panel shown through SDL on a virtual display; clicks arrive through SDL as a person's do.
	class FWindowedTagPanelTest : public TWindowedPanelTest<FTagPanelTest>
	{
	protected:
		void OpenHostedPanel()
		{
			OpenTagPanel(true);
			FString Error;
			ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Window.ToSharedRef(), Error)) << TCHAR_TO_UTF8(*Error);
			RunHostFrames(2);
		}

		// Answers the next name prompt as a person does, through SDL's queue: the typed text (which replaces the
		// selected old name) and Enter. A prompt left open is closed after a while, so a failing test cannot hang.
		void TypeIntoNextPrompt(const FString& Text, const FString& Screenshot)
		{
			Driver->SetModalWindowHandler([Text, Screenshot, Rounds = 0](const TSharedRef<SWindow>& Window) mutable {
				if (Rounds++ == 0)
				{
					PromptHostFrame();
					PushHostText(Text);
					PromptHostFrame();
					EXPECT_TRUE(KeepHostScreenshot(Screenshot));
					PushHostKey(EKeys::Enter);
					PromptHostFrame();
					return;
				}
				if (Rounds > 200)
				{
					ADD_FAILURE() << "the name prompt did not close";
					Window->RequestDestroyWindow();
				}
				UE::StandIn::Slate::PumpHostWindow();
			});
		}

		// The check box of the tag's row in the drawer (the row's name beside it is a plain text).
		TSharedPtr<SWidget> TagRowCheckBox(const FString& Tag) const
		{
			const TSharedPtr<SWidget> Row = FindUnder(Panel->TagPanelBox.ToSharedRef(), [&Tag](const TSharedRef<SWidget>& Widget)
			{
				FChildren* Children = Widget->GetChildren();
				bool bNamed = false;
				for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
				{
					const TSharedRef<SWidget> Child = Children->GetChildAt(Index);
					bNamed |= Child->GetType() == FName(TEXT("STextBlock")) && FSlateTestDriver::GetWidgetText(Child) == Tag;
				}
				return bNamed;
			});
			return Row.IsValid() ? FindTypeUnder(Row.ToSharedRef(), TEXT("SCheckBox")) : nullptr;
		}

		// One frame inside the modal loop: the prompt laid out, SDL's queued input delivered, the frame presented.
		static void PromptHostFrame()
		{
			for (int32 Pass = 0; Pass < 2; ++Pass)
			{
				FSlateApplication::Get().Tick();
				UE::StandIn::Slate::PumpHostWindow();
			}
		}
	};
}

TEST_F(FWindowedTagPanelTest, DrawerShowsTheGroupedTagsAndARightClickOpensTheTagMenu)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood"), TEXT("Outdoor"), TEXT("类型:静态网格体"), TEXT("面数:低")}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("Wood"), TEXT("类型:静态网格体"), TEXT("面数:低")}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.0")},
		{TEXT("Bark"), TEXT("Nature"), {TEXT("wood"), TEXT("类型:材质"), TEXT("面数:中")}, TEXT("Material"), TEXT("Beta"), TEXT("5.3.1")},
		{TEXT("Moss"), TEXT("Nature"), {TEXT("Outdoor"), TEXT("类型:材质"), TEXT("面数:中")}, TEXT("Texture2D"), TEXT("Beta"), TEXT("5.3.1")},
		{TEXT("Door"), TEXT("Props"), {TEXT("类型:蓝图")}, TEXT("Blueprint"), TEXT(""), TEXT(""), false},
	});
	OpenHostedPanel();
	EXPECT_TRUE(IsRegionShown(TEXT("Zellvane.TagPanelRegion")));
	for (const TCHAR* Header : {TEXT("我的标签  (2)"), TEXT("类型  (2)"), TEXT("面数  (2)")})
	{
		EXPECT_TRUE(FindTextUnder(Panel->TagPanelBox.ToSharedRef(), Header).IsValid()) << TCHAR_TO_UTF8(Header);
	}
	EXPECT_EQ(ListAfterHeader(TEXT("类型  (2)")), TEXT("类型:材质, 类型:静态网格体")) << "类型:蓝图 on one entry is collapsed";
	EXPECT_TRUE(FindTextUnder(Panel->TagPanelBox.ToSharedRef(), TEXT("1 个低价值标签（show）")).IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTagPanel.png")));

	ASSERT_TRUE(RightClickWidgetThroughHost(TagRowName(TEXT("wood"))));
	ASSERT_TRUE(FSlateApplication::Get().AnyMenusVisible()) << "the right click opened the tag menu";
	EXPECT_TRUE(LastMenuTexts().StartsWith(TEXT("标签: wood  (3 个素材)"))) << TCHAR_TO_UTF8(*LastMenuTexts());
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTagMenu.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(FindTextUnder(FSlateApplication::Get().GetOpenMenus().Last()->GetContent().ToSharedRef(), TEXT("用这个标签筛选"))));
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible());
	EXPECT_TRUE(Panel->FilterState.TagFilter.Contains(TEXT("wood")));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 3);
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTagFiltered.png")));
}

// A person ticks a tag in the drawer and renames it from its menu: the wall stays filtered by the tag under its new
// name, and the chip says so.
TEST_F(FWindowedTagPanelTest, ATickedTagRenamedFromItsMenuKeepsFilteringTheWall)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.2")},
		{TEXT("Bark"), TEXT("Nature"), {TEXT("wood"), TEXT("Outdoor")}, TEXT("Material"), TEXT("Beta"), TEXT("5.3.1")},
		{TEXT("Moss"), TEXT("Nature"), {TEXT("Outdoor")}, TEXT("Texture2D"), TEXT("Beta"), TEXT("5.3.1")},
	});
	OpenHostedPanel();
	ASSERT_TRUE(ClickWidgetThroughHost(TagRowCheckBox(TEXT("wood"))));
	ASSERT_TRUE(Panel->FilterState.TagFilter.Contains(TEXT("wood"))) << "the click ticked the tag";
	EXPECT_EQ(ChipTexts(), TEXT("标签 wood  × | 清除全部"));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2);

	ASSERT_TRUE(RightClickWidgetThroughHost(TagRowName(TEXT("wood"))));
	ASSERT_TRUE(FSlateApplication::Get().AnyMenusVisible());
	TypeIntoNextPrompt(TEXT("timber"), TEXT("WindowedTagRenamePrompt.png"));
	ASSERT_TRUE(ClickWidgetThroughHost(FindTextUnder(FSlateApplication::Get().GetOpenMenus().Last()->GetContent().ToSharedRef(), TEXT("重命名标签…"))));
	Driver->SetModalWindowHandler(nullptr);
	ASSERT_TRUE(RunHostFramesUntil([this] { return TagRowName(TEXT("timber")).IsValid(); })) << "the drawer shows the new name";
	RunHostFrames(2);

	EXPECT_EQ(Panel->FilterState.TagFilter.Array(), TArray<FString>({TEXT("timber")}));
	EXPECT_EQ(ChipTexts(), TEXT("标签 timber  × | 清除全部"));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2) << "the wall still shows the tag's entries";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTagRenamedFilter.png")));
}

namespace
{
	// The editor as a person sees it at 1280 x 832 (the frame's usual client area and its title bar): the level
	// editor's docked layout with the Oxtarra panel beside the viewport, over a library of many tags.
	class FWindowedDockedTagPanelTest : public FOxtarraWindowedEditorTest
	{
	protected:
		static constexpr int32 EntryCount = 30;
		static constexpr int32 TagsPerEntry = 2;

		void TearDown() override
		{
			FOxtarraWindowedEditorTest::TearDown();
			FModuleManager::Get().UnloadModule("ContentBrowser");
		}

		// Thirty entries in five categories, each with two tags of its own: sixty tags in the drawer. The Content
		// Browser is up, so the level editor's layout docks it below the panel.
		void PrepareProject() override
		{
			FModuleManager::Get().LoadModule("ContentBrowser");
			for (int32 Index = 0; Index < EntryCount; ++Index)
			{
				FZellvaneEntry Entry;
				Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index + 1);
				Entry.DisplayName = FString::Printf(TEXT("Rock%02d"), Index + 1);
				Entry.Category = FString::Printf(TEXT("Set%d"), Index % 5 + 1);
				for (int32 Tag = 0; Tag < TagsPerEntry; ++Tag)
				{
					Entry.Tags.Add(FString::Printf(TEXT("tag%02d"), Index * TagsPerEntry + Tag + 1));
				}
				Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets"), Entry.Category, Entry.DisplayName + TEXT("__") + Entry.Id.Left(8));
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
			}
		}

		TSharedPtr<SZellvaneBrowser> OpenDockedPanel()
		{
			if (!FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid())
			{
				return nullptr;
			}
			RunHostFrames(3);
			if (!ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")))
			{
				return nullptr;
			}
			RunHostFrames(3);
			return Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
		}

		static FSlateRect RectOf(const TSharedPtr<SWidget>& Widget)
		{
			const FGeometry& Geometry = Widget->GetCachedGeometry();
			return FSlateRect(Geometry.GetAbsolutePosition(), Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize());
		}

		// The text block showing exactly this text, depth first under the root.
		static TSharedPtr<SWidget> ShownTextUnder(const TSharedRef<SWidget>& Root, const FString& Text)
		{
			if (Root->GetType() == FName(TEXT("STextBlock")) && FSlateTestDriver::GetWidgetText(Root) == Text)
			{
				return Root;
			}
			FChildren* Children = Root->GetChildren();
			for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
			{
				if (TSharedPtr<SWidget> Found = ShownTextUnder(Children->GetChildAt(Index), Text))
				{
					return Found;
				}
			}
			return nullptr;
		}

		// The scroll box that holds the drawer's tag panel.
		static TSharedPtr<SScrollBox> TagScroll(const TSharedRef<SZellvaneBrowser>& Panel)
		{
			for (TSharedPtr<SWidget> At = Panel->TagPanelBox; At.IsValid(); At = At->GetParentWidget())
			{
				if (At->GetType() == FName(TEXT("SScrollBox")))
				{
					return StaticCastSharedPtr<SScrollBox>(At);
				}
			}
			return nullptr;
		}
	};
}

// Sixty tags in the docked panel at the small window: the category tree keeps room for its rows (the all-categories
// row whole among them) and the tag area keeps room too, scrolling through the tags that do not fit.
TEST_F(FWindowedDockedTagPanelTest, ManyTagsLeaveTheCategoryTreeItsRoomAndScrollInTheirOwnArea)
{
	const TSharedPtr<SZellvaneBrowser> Panel = OpenDockedPanel();
	ASSERT_TRUE(Panel.IsValid());
	ASSERT_TRUE(RunHostFramesUntil([&Panel]() { return Panel->AllEntries.Num() == EntryCount && Panel->TagPanelBox->NumSlots() > 0; }));
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("DockedTagPanel0_SixtyTags.png")));

	const FSlateRect Drawer = RectOf(Driver->FindByTag("Zellvane.DrawerColumn"));
	const FSlateRect Tree = RectOf(StaticCastSharedPtr<SWidget>(Panel->CategoryTree));
	const FSlateRect Tags = RectOf(Driver->FindByTag("Zellvane.TagPanelRegion"));
	const double Column = Drawer.Bottom - Drawer.Top;
	ASSERT_GT(Column, 300.0) << "the docked panel's column";
	// Six rows: the all-categories row and the five categories, each about 24 px.
	EXPECT_GE(Tree.Bottom - Tree.Top, 6 * 22.0) << "the category tree keeps room for its rows: " << Tree.Top << ".." << Tree.Bottom << " in a column of " << Column;
	EXPECT_GE(Tags.Bottom - Tags.Top, 100.0) << "the tag area keeps room as well";
	EXPECT_LE(Tags.Bottom, Drawer.Bottom + 0.5) << "the tag area ends inside the column";
	ASSERT_GT(Panel->CategoryRootItems.Num(), 0);
	const TSharedPtr<ITableRow> AllRow = Panel->CategoryTree->WidgetFromItem(Panel->CategoryRootItems[0]);
	ASSERT_TRUE(AllRow.IsValid()) << "the all-categories row is made";
	const FSlateRect All = RectOf(AllRow->AsWidget());
	EXPECT_TRUE(All.Top >= Tree.Top - 0.5 && All.Bottom <= Tree.Bottom + 0.5) << "the all-categories row is whole: " << All.Top << ".." << All.Bottom;

	const TSharedPtr<SScrollBox> Scroll = TagScroll(Panel.ToSharedRef());
	ASSERT_TRUE(Scroll.IsValid());
	ASSERT_GT(Scroll->GetScrollOffsetOfEnd(), 0.0f) << "the tags do not all fit, so their area scrolls";
	const FVector2D Centre = WidgetCentre(Scroll);
	ASSERT_TRUE(PushHostMouseWheel((int32)Centre.X, (int32)Centre.Y, -30));
	RunHostFrames(3);
	EXPECT_GT(Scroll->GetScrollOffset(), 0.0f) << "the wheel scrolls the tags";
	const TSharedPtr<SWidget> Last = ShownTextUnder(Panel->TagPanelBox.ToSharedRef(), TEXT("tag60"));
	ASSERT_TRUE(Last.IsValid());
	EXPECT_TRUE(RectOf(Last).Bottom <= Tags.Bottom + 0.5 && RectOf(Last).Top >= Tags.Top - 0.5) << "the last tag scrolled into the area";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("DockedTagPanel1_Scrolled.png")));
}
