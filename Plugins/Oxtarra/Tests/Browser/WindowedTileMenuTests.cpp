#include "EditorIntegration/WindowedEditorFixture.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneTile.h"

#include "Framework/Application/SlateApplication.h"
#include "Widgets/Views/STileView.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The editor frame on a virtual display, with three sample assets saved into the library.
	class FWindowedTileMenuTest : public FOxtarraWindowedEditorTest
	{
	protected:
		FWindowedTileMenuTest() { bSampleContent = true; }

		static void SaveSamples(const TArray<FString>& ObjectPaths)
		{
			TArray<FZellvaneEntryPtr> Saved;
			EXPECT_EQ(SaveSampleAssets(ObjectPaths, false, Saved), ObjectPaths.Num());
		}
	};
}

// Three tiles selected, one of them right-clicked as a person would: the menu opens with its entry, batch and
// danger sections, and stays on screen for the screenshot.
TEST_F(FWindowedTileMenuTest, RightClickingOneOfThreeSelectedTilesShowsTheThreeSections)
{
	SaveSamples({TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Lamp.SM_Lamp"), TEXT("/Game/Materials/M_Metal.M_Metal")});
	FZellvaneManager::Get().RefreshLibrary();
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	ASSERT_TRUE(RunHostFramesUntil([this] { return Driver->FindAllByType("SZellvaneTile").Num() == 3; })) << "the wall shows the three entries";
	RunHostFrames(2);
	TArray<TSharedPtr<SZellvaneTile>> Tiles;
	for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
	{
		Tiles.Add(StaticCastSharedRef<SZellvaneTile>(Widget));
	}
	ASSERT_EQ(Tiles.Num(), 3);
	// A reload of the library (a thumbnail made in the background, the index written) leaves the focused entry
	// alone selected, as the panel does after every reload. On a slow machine one can land between the selection
	// and the right click: the menu then speaks of one entry, and the selection and the click are made again.
	bool bMenuOfThree = false;
	for (int32 Attempt = 0; Attempt < 5 && !bMenuOfThree; ++Attempt)
	{
		FSlateApplication::Get().DismissAllMenus();
		for (const TSharedPtr<SZellvaneTile>& Tile : Tiles)
		{
			Panel->TileView->SetItemSelection(Tile->Entry, true);
		}
		RunHostFrames(2);
		if (Panel->GetSelectedEntries().Num() != 3)
		{
			continue;
		}
		ASSERT_TRUE(RightClickWidgetThroughHost(Tiles[1]));
		ASSERT_TRUE(RunHostFramesUntil([]() { return FSlateApplication::Get().AnyMenusVisible(); })) << "the right click opens a menu";
		bMenuOfThree = RunHostFramesUntil([this]() { return Driver->FindByText(TEXT("批量操作（已选 3 个）")).IsValid(); }, 2.0);
	}
	ASSERT_TRUE(bMenuOfThree) << "the menu of the three selected entries";
	RunHostFrames(4);
	EXPECT_EQ(Panel->GetSelectedEntries().Num(), 3) << "the right click kept the selection";
	for (const TCHAR* Text : {TEXT("素材"), TEXT("危险操作"), TEXT("导入到内容浏览器"), TEXT("导入选中项到当前工程"), TEXT("从Oxtarra删除")})
	{
		EXPECT_TRUE(Driver->FindByText(Text).IsValid()) << TCHAR_TO_UTF8(Text);
	}
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTileContextMenu.png")));
}
