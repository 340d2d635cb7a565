/*
 * Drives the external asset browser widget in a real test window and checks what it shows, logs,
 * copies and calls back. The fixture builds four items and opens the view on request; tests then
 * change filters on the view directly or click through the driver. The filtered list can be read
 * straight after a change, while the tests run a frame before reading a changed label or summary.
 * Type, search and folder live in the view together, so a step inside a test often depends on the
 * filters that earlier steps left set.
 */
#include "OxtarraTestEnvironment.h"

#include "ExternalProjectSource.h"
#include "SExternalProjectAssetBrowser.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "HAL/PlatformApplicationMisc.h"
#include "Styling/AppStyle.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/SWindow.h"
#include "Widgets/Views/STileView.h"

namespace
{
	// The view alone in a window, showing a small project: two props (one spelled in lower case), a material
	// and a texture in a sibling folder whose name begins like the props folder.
	class FExternalAssetViewTest : public FOxtarraTestEnvironment
	{
	protected:
		// The project path is made from the environment's RootDir and serves as a key for
		// thumbnails and as text to show. This method writes no project file there.
		void SetUp() override
		{
			FOxtarraTestEnvironment::SetUp();
			Driver = MakeUnique<FSlateTestDriver>();
			ProjectPath = FPaths::Combine(RootDir, TEXT("Kit"), TEXT("Kit.uproject"));
			// Tests address these items by position: 0 is the chair, 1 the cup, 2 the wood
			// material and 3 the texture. Inserting an item or changing the order shifts what
			// Select and the brush checks refer to.
			Items = {Item(TEXT("/Game/Props/SM_Chair"), TEXT("StaticMesh")), Item(TEXT("/game/props/Small/SM_Cup"), TEXT("StaticMesh")),
				Item(TEXT("/Game/Materials/M_Wood"), TEXT("Material")), Item(TEXT("/Game/PropsOld/T_Chair"), TEXT("Texture2D"))};
		}

		// Lets go of the window and the view while the driver that opened the window still exists,
		// and leaves the environment for last.
		void TearDown() override
		{
			Window.Reset();
			View.Reset();
			Driver.Reset();
			FOxtarraTestEnvironment::TearDown();
		}

		// Fills the fields by the pattern of a real asset: "/Game/Props/SM_Chair" gets the object
		// path "/Game/Props/SM_Chair.SM_Chair" and a lower-case search text of name, class and
		// path.
		static FExternalAssetItemPtr Item(const FString& PackageName, const FString& ClassName)
		{
			const FExternalAssetItemPtr Made = MakeShared<FExternalAssetItem>();
			Made->PackageName = PackageName;
			Made->AssetName = FPaths::GetCleanFilename(PackageName);
			Made->ObjectPath = PackageName + TEXT(".") + Made->AssetName;
			Made->ClassName = ClassName;
			Made->SizeBytes = 4096;
			Made->SearchText = (Made->AssetName + TEXT(" ") + ClassName + TEXT(" ") + PackageName).ToLower();
			return Made;
		}

		// Tests that need something in place for the first paint, such as a log capture or a
		// thumbnail mapping, must set it up before calling this, because the two frames here
		// already lay out and paint the view.
		void OpenView(TFunction<void()> OnRefresh = {})
		{
			View = SNew(SExternalProjectAssetBrowser).ProjectName(TEXT("Kit")).ProjectPath(ProjectPath).Items(Items).OnRefresh(OnRefresh);
			Window = Driver->OpenWindow(View.ToSharedRef(), FVector2D(1000.0, 600.0));
			Driver->Frame(2);
		}

		// Reads the view's own filtered list rather than the painted tiles, so it is valid right
		// after a filter change, without a frame in between. The names come in the order of that
		// list.
		TArray<FString> ShownNames() const
		{
			TArray<FString> Names;
			for (const FExternalAssetItemPtr& Shown : View->FilteredItems)
			{
				Names.Add(Shown->AssetName);
			}
			return Names;
		}

		FString WidgetText(const TCHAR* Tag) const
		{
			const TSharedPtr<SWidget> Widget = Driver->FindByTag(FName(Tag));
			// A missing widget yields a marker text, so the comparison in the test fails with a
			// readable message instead of dereferencing null.
			return Widget.IsValid() ? FSlateTestDriver::GetWidgetText(Widget.ToSharedRef()) : FString(TEXT("<missing>"));
		}

		// Being in the widget tree is not enough: a collapsed widget is given no space, so the
		// width from the last layout decides. Run a frame after a change before asking, or the
		// answer describes the earlier state.
		bool IsShown(const TCHAR* Tag) const
		{
			const TSharedPtr<SWidget> Widget = Driver->FindByTag(FName(Tag));
			return Widget.IsValid() && Widget->GetCachedGeometry().GetLocalSize().X > 0.0;
		}

		// The indices refer to Items, not to the filtered list, so an index keeps its meaning
		// whatever filter is set. The old selection is cleared first, so the given items replace
		// it.
		void Select(std::initializer_list<int32> Indices)
		{
			View->TileView->ClearSelection();
			for (const int32 Index : Indices)
			{
				View->TileView->SetItemSelection(Items[Index], true);
			}
		}

		TUniquePtr<FSlateTestDriver> Driver;
		TSharedPtr<SExternalProjectAssetBrowser> View;
		TSharedPtr<SWindow> Window;
		FString ProjectPath;
		TArray<FExternalAssetItemPtr> Items;
	};
}

TEST_F(FExternalAssetViewTest, TypeSearchAndFolderFiltersCombineAndTheSelectAllButtonCountsWhatIsShown)
{
	OpenView();
	ASSERT_EQ(View->TypeOptions.Num(), 4);
	EXPECT_EQ(*View->TypeOptions[0], TEXT("全部类型"));
	// Compares pointers, so the combo box has to hold the very entry of TypeOptions and not just
	// an equal text.
	EXPECT_EQ(View->TypeCombo->GetSelectedItem(), View->TypeOptions[0]);
	// This list runs parallel to TypeOptions and holds the bare class names; the empty first entry
	// stands for no type filter. Index 2 is therefore StaticMesh in both lists.
	EXPECT_EQ(View->TypeOptionClasses, (TArray<FString>{TEXT(""), TEXT("Material"), TEXT("StaticMesh"), TEXT("Texture2D")}));
	EXPECT_EQ(*View->TypeOptions[2], ZellvanePaths::GetTypeLabel(TEXT("StaticMesh")).ToString() + TEXT(" (2)"));
	EXPECT_EQ(ShownNames().Num(), 4);
	EXPECT_FALSE(IsShown(TEXT("Oxtarra.ExtSelectAllInFolder"))) << "hidden without a folder";

	FLogCapture Log;
	View->SetFolderFilter(TEXT("/Game/Props"));
	EXPECT_EQ(ShownNames(), (TArray<FString>{TEXT("SM_Chair"), TEXT("SM_Cup")})) << "the lower-case folder belongs to it, the sibling does not";
	EXPECT_TRUE(Log.Contains(TEXT("[extproj] folder filter: \"/Game/Props\" -> 显示 2 / 4")));
	// Differs from the folder already set in letter case alone. The count below stays at 1 because
	// the view returns to neither filtering nor logging for it.
	View->SetFolderFilter(TEXT("/GAME/PROPS"));
	EXPECT_EQ(Log.Find(TEXT("[extproj] folder filter:")).Num(), 1) << "the same folder in other letters changes nothing";
	Driver->Frame(1);
	EXPECT_TRUE(IsShown(TEXT("Oxtarra.ExtSelectAllInFolder")));
	EXPECT_TRUE(Driver->FindByText(TEXT("全选本文件夹 (2)")).IsValid());

	// The blanks around the word are ignored. The list changes at once, but the button's label
	// needs the frame below before it reads 1 instead of 2.
	View->OnSearchTextChanged(FText::FromString(TEXT(" cup ")));
	EXPECT_EQ(ShownNames(), TArray<FString>{TEXT("SM_Cup")});
	Driver->Frame(1);
	EXPECT_TRUE(Driver->FindByText(TEXT("全选本文件夹 (1)")).IsValid()) << "counts after the search";
	View->OnSearchTextChanged(FText::FromString(TEXT("   ")));
	// An empty path lifts the folder filter, and the log writes it as "(全部)" instead of an empty
	// text. Blanks in the search count as none, so all four items are back.
	View->SetFolderFilter(FString());
	EXPECT_TRUE(Log.Contains(TEXT("[extproj] folder filter: \"(全部)\" -> 显示 4 / 4")));
	View->TypeCombo->SetSelectedItem(View->TypeOptions[2]);
	EXPECT_EQ(ShownNames(), (TArray<FString>{TEXT("SM_Chair"), TEXT("SM_Cup")}));
	// "materials" occurs in just one search text, through the path "/Game/Materials/M_Wood". With
	// StaticMesh still chosen the two filters have no item in common, and choosing all types again
	// brings the material back.
	View->OnSearchTextChanged(FText::FromString(TEXT("materials")));
	EXPECT_TRUE(ShownNames().IsEmpty()) << "the wood material is found by its folder only without the type filter";
	View->TypeCombo->SetSelectedItem(View->TypeOptions[0]);
	EXPECT_EQ(ShownNames(), TArray<FString>{TEXT("M_Wood")});

	View->SetFolderFilter(TEXT("/Game/Props"));
	View->OnSearchTextChanged(FText());
	// Selects the material, which the folder filter hides, so the click has to replace the
	// selection rather than add to it. Adding would give three paths instead of two.
	Select({2});
	ASSERT_TRUE(Driver->Click(Driver->FindByTag("Oxtarra.ExtSelectAllInFolder")));
	EXPECT_EQ(View->GetSelectedPackagePaths().Num(), 2);
	EXPECT_TRUE(View->TileView->IsItemSelected(Items[0]) && View->TileView->IsItemSelected(Items[1]) && !View->TileView->IsItemSelected(Items[2]))
		<< "exactly the shown items";
}

TEST_F(FExternalAssetViewTest, AProjectChangeSwitchesEverythingResetsTheTypeAndKeepsTheSearch)
{
	OpenView();
	View->TypeCombo->SetSelectedItem(View->TypeOptions[2]);
	// A single letter that also occurs in "staticmesh" and "blueprint"-free texts alike is decided
	// per item: it is looked up in the whole search text, not just in the name.
	View->OnSearchTextChanged(FText::FromString(TEXT("c")));
	EXPECT_EQ(ShownNames(), (TArray<FString>{TEXT("SM_Chair"), TEXT("SM_Cup")}));

	const FString OtherPath = FPaths::Combine(RootDir, TEXT("Town"), TEXT("Town.uproject"));
	// The new project has other classes, so the option list is rebuilt. Were the StaticMesh choice
	// kept, BP_Car would be missing from the names checked below.
	View->SetProject({Item(TEXT("/Game/Town/SM_Clock"), TEXT("StaticMesh")), Item(TEXT("/Game/Town/T_Road"), TEXT("Texture2D")),
		Item(TEXT("/Game/Town/BP_Car"), TEXT("Blueprint"))}, TEXT("Town"), OtherPath);
	Driver->Frame(1);
	EXPECT_EQ(WidgetText(TEXT("Oxtarra.ExtTitle")), TEXT("Town  ·  外部工程资产(只读)"));
	EXPECT_EQ(WidgetText(TEXT("Oxtarra.ExtProjectPath")), OtherPath);
	// The chosen type must point at the first entry of the rebuilt list. An entry of the former
	// list would no longer match anything the combo box offers.
	EXPECT_EQ(View->SelectedType, View->TypeOptions[0]);
	EXPECT_EQ(View->TypeCombo->GetSelectedItem(), View->TypeOptions[0]);
	EXPECT_EQ(View->TypeOptionClasses, (TArray<FString>{TEXT(""), TEXT("Blueprint"), TEXT("StaticMesh"), TEXT("Texture2D")}));
	EXPECT_EQ(View->SearchText, TEXT("c"));
	// T_Road drops out because there is no "c" in its name, its class or its path, while the other
	// two have one in their names.
	EXPECT_EQ(ShownNames(), (TArray<FString>{TEXT("SM_Clock"), TEXT("BP_Car")})) << "the kept search applies to the new items";
}

TEST_F(FExternalAssetViewTest, SummaryTakesItsNoThumbnailFormOnlyWithItemsShownAndDiagnosesTheKeyOncePerProcess)
{
	// The capture has to exist before the view opens, since the diagnosis is written while the
	// summary is first painted.
	FLogCapture Log;
	OpenView();
	const FString NoThumbs = TEXT("共 4 个  ·  显示 4 个  ·  选中 0 个  ·  有缩略图 0 个（这一类只显示类型图标 ✓）");
	EXPECT_EQ(WidgetText(TEXT("Oxtarra.ExtSummary")), NoThumbs);
	View->OnSearchTextChanged(FText::FromString(TEXT("nothing like it")));
	Driver->Frame(1);
	// With nothing shown, the remark about type icons is left out, even though the thumbnail count
	// is 0 as before.
	EXPECT_EQ(WidgetText(TEXT("Oxtarra.ExtSummary")), TEXT("共 4 个  ·  显示 0 个  ·  选中 0 个  ·  有缩略图 0 个"));
	// The message quotes the key the view holds and the first key in the index, here an empty one,
	// so a mismatch in how the two spell a path can be seen in the log.
	const TArray<FCapturedLogLine> Diagnoses = Log.Find(TEXT("[extthumb] 键诊断: 面板手里的键 = '") + ProjectPath + TEXT("'；索引里有 0 个工程键，第一个 = ''"));
	ASSERT_EQ(Diagnoses.Num(), 1) << "once, however often the summary paints";
	EXPECT_EQ(Diagnoses[0].Verbosity, ELogVerbosity::Warning);

	// Neither picture is written to disk, and SM_Gone is not among the items. The summary still
	// counts 2, so it counts the mappings of the project and not decoded pictures or shown tiles.
	FExternalProjectThumbnailIndex::Get().AddMapping(ProjectPath, TEXT("/Game/Props/SM_Chair"), FPaths::Combine(RootDir, TEXT("chair.png")));
	FExternalProjectThumbnailIndex::Get().AddMapping(ProjectPath, TEXT("/Game/Gone/SM_Gone"), FPaths::Combine(RootDir, TEXT("gone.png")));
	View->OnSearchTextChanged(FText());
	Select({0, 3});
	Driver->Frame(1);
	EXPECT_EQ(WidgetText(TEXT("Oxtarra.ExtSummary")), TEXT("共 4 个  ·  显示 4 个  ·  选中 2 个  ·  有缩略图 2 个")) << "mapped thumbnails count, shown or not";
	// The new path has no mappings, so the count is 0 again, now with a filled index. The
	// diagnosis must still not be written a second time.
	View->SetProject(Items, TEXT("Kit"), FPaths::Combine(RootDir, TEXT("Elsewhere.uproject")));
	Driver->Frame(1);
	EXPECT_EQ(Log.Find(TEXT("[extthumb] 键诊断")).Num(), 1);
}

TEST_F(FExternalAssetViewTest, TilesShowTheIndexedPictureOnceDecodedElseTheTypeIcon)
{
	TArray<uint8> Png;
	ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(TEXT("Chair"), 64, Png));
	const FString PngPath = FPaths::Combine(RootDir, TEXT("thumbs"), TEXT("chair.png"));
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Png, PngPath));
	// Mapped before the view opens, so that the first paint of the chair's tile already asks the
	// cache for this picture.
	FExternalProjectThumbnailIndex::Get().AddMapping(ProjectPath, TEXT("/Game/Props/SM_Chair"), PngPath);
	OpenView();

	// The host's frames run the game-thread queue that hands finished decodes back.
	FTestFrames::PumpUntil([&PngPath]() { return FZellvaneThumbnailCache::Get().FindRecord(PngPath) != nullptr; });
	ASSERT_NE(FZellvaneThumbnailCache::Get().FindRecord(PngPath), nullptr) << "painting the tile started the decode";
	// Brushes are compared by address: the tile must use the cache's own brush, not a copy of it
	// or the icon for its class.
	const FSlateBrush* Picture = View->GetItemBrush(Items[0]);
	EXPECT_EQ(Picture, FZellvaneThumbnailCache::Get().GetBrushForAbsoluteFile(PngPath));
	EXPECT_NE(Picture, ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh")));
	EXPECT_TRUE(FExternalProjectThumbnailIndex::Get().TrackedFiles.Contains(PngPath)) << "the decoded picture is tracked";
	EXPECT_EQ(View->GetItemBrush(Items[2]), ZellvaneThumbnails::GetTypeIconBrush(TEXT("Material")));
	// A null item and an item without a class both end at the default icon, so the tile has a
	// brush to paint in either case.
	EXPECT_EQ(View->GetItemBrush(nullptr), FAppStyle::Get().GetBrush("ClassIcon.Default"));
	FExternalAssetItemPtr Classless = Item(TEXT("/Game/X/Nothing"), TEXT(""));
	EXPECT_EQ(View->GetItemBrush(Classless), FAppStyle::Get().GetBrush("ClassIcon.Default"));
}

TEST_F(FExternalAssetViewTest, CopiesThePackagePathsOfTheSelectionAndTellsHowMany)
{
	OpenView();
	Select({0});
	View->CopySelectedPackagePaths();
	FString Copied;
	FPlatformApplicationMisc::ClipboardPaste(Copied);
	EXPECT_EQ(Copied, TEXT("/Game/Props/SM_Chair")) << "one item gives exactly its name";
	// The selection replaces the first one, and the three items are set out of list order. The
	// checks look at the number of lines and the separators, not at which path comes first.
	Select({3, 0, 1});
	View->CopySelectedPackagePaths();
	FPlatformApplicationMisc::ClipboardPaste(Copied);
	TArray<FString> Lines;
	// Passing false keeps empty pieces, so a doubled or trailing separator would raise the count
	// above 3.
	Copied.ParseIntoArray(Lines, TEXT("\r\n"), false);
	EXPECT_EQ(Lines.Num(), 3);
	EXPECT_FALSE(Copied.EndsWith(TEXT("\n")));
	// Three lines have two separators of two characters each, so taking them out shortens the text
	// by exactly 4.
	EXPECT_EQ(Copied.Replace(TEXT("\r\n"), TEXT("")).Len() + 4, Copied.Len()) << "CR LF between the three";
	TArray<FString> Shown;
	for (const TSharedRef<SNotificationItem>& Note : Driver->GetNotifications())
	{
		Shown.Add(Note->GetText().ToString());
	}
	EXPECT_TRUE(Shown.Contains(TEXT("已复制 1 个包路径")));
	EXPECT_TRUE(Shown.Contains(TEXT("已复制 3 个包路径")));
}

TEST_F(FExternalAssetViewTest, OpensTheProjectFolderAndRefreshesThroughItsHost)
{
	int32 Refreshes = 0;
	OpenView([&Refreshes]() { ++Refreshes; });
	// Clears the recorded folders first, so the single entry expected below can come from this
	// click alone.
	FPlatformProcessTestHooks::Reset();
	FLogCapture Log;
	ASSERT_TRUE(Driver->Click(Driver->FindByTag("Oxtarra.ExtOpenFolder")));
	ASSERT_EQ(FPlatformProcessTestHooks::GetExploredFolders().Num(), 1);
	// The button opens the folder that holds the .uproject file, not the file itself.
	EXPECT_EQ(FPlatformProcessTestHooks::GetExploredFolders()[0], FPaths::Combine(RootDir, TEXT("Kit")));
	EXPECT_TRUE(Log.Contains(TEXT("ExploreFolder: no file browser here; would have shown ") + FPaths::Combine(RootDir, TEXT("Kit"))));
	ASSERT_TRUE(Driver->Click(Driver->FindByTag("Oxtarra.ExtRefresh")));
	EXPECT_EQ(Refreshes, 1);
}

TEST_F(FExternalAssetViewTest, TheTileMenuNeedsASelectionAndDoubleClickOrDragDoNothing)
{
	OpenView();
	EXPECT_FALSE(View->OnTileContextMenu().IsValid()) << "no menu without a selection";
	const TSharedPtr<SWidget> ChairName = Driver->FindByText(TEXT("SM_Chair"));
	ASSERT_TRUE(ChairName.IsValid());
	// Taken before the double click, because an asset editor or a dialog would show up as one more
	// window.
	const int32 WindowsBefore = Driver->GetWindows().Num();
	ASSERT_TRUE(Driver->DoubleClick(ChairName));
	Driver->Frame(1);
	EXPECT_EQ(Driver->GetWindows().Num(), WindowsBefore) << "a double click opens nothing";
	EXPECT_TRUE(Driver->GetNotifications().IsEmpty());
	EXPECT_FALSE(Driver->BeginDrag(Driver->FindByText(TEXT("SM_Cup")))) << "tiles cannot be dragged";
	Driver->Drop();

	// The double click may have left its tile selected, so one path is allowed here as well as
	// none.
	EXPECT_TRUE(View->GetSelectedPackagePaths().Num() <= 1);
	// The right click is what selects the chair: the copied path at the end has to be that of the
	// clicked tile.
	ASSERT_TRUE(Driver->RightClick(Driver->FindByText(TEXT("SM_Chair"))));
	Driver->Frame(1);
	EXPECT_TRUE(View->OnTileContextMenu().IsValid());
	for (const TCHAR* Text : {TEXT("外部工程资产（只读）"), TEXT("复制包路径")})
	{
		EXPECT_TRUE(Driver->FindByText(Text).IsValid()) << "the menu shows " << TCHAR_TO_UTF8(Text);
	}
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("复制包路径"))));
	FString Copied;
	FPlatformApplicationMisc::ClipboardPaste(Copied);
	EXPECT_EQ(Copied, TEXT("/Game/Props/SM_Chair"));
}
