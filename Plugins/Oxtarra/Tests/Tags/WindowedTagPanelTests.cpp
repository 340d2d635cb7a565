#include "EditorIntegration/EditorIntegrationTestSupport.h"
#include "TagPanelTestSupport.h"

#include "StandIn/SlateWindowedHost.h"
#include "Testing/WindowedHostTesting.h"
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
