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
