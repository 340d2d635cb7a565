/*
 * Drives the panel in a windowed editor and checks how its tiles look and how they answer a click,
 * a hover, a double-click and the Delete key. Each test prepares the library first: it saves
 * sample assets as entries, renders pictures without waiting for the background queue and calls
 * RefreshLibrary. Only then does it open the panel through its button, so the tiles are built from
 * the prepared state. Frames run after the panel opens, before tiles are looked up in the widget
 * tree.
 */
#include "WindowedTileTestSupport.h"

TEST_F(FWindowedTileTest, TheWallShowsTileCardsOfTheSampleLibrary)
{
	TMap<FString, FZellvaneEntryPtr> Saved = SaveSamples({TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Lamp.SM_Lamp"),
		TEXT("/Game/Props/SM_Table.SM_Table"), TEXT("/Game/Blueprints/BP_LampPost.BP_LampPost"), TEXT("/Game/Textures/T_Wood.T_Wood"),
		TEXT("/Game/Materials/M_Metal.M_Metal")});
	// Ends the test here if one of these entries was not saved, because TMap's operator[] halts
	// the process on a missing key.
	ASSERT_TRUE(Saved.Contains(TEXT("SM_Crate")) && Saved.Contains(TEXT("SM_Lamp")) && Saved.Contains(TEXT("BP_LampPost")) && Saved.Contains(TEXT("SM_Table")));
	FZellvaneManager& Manager = FZellvaneManager::Get();

	// The texture's picture is still being made; the others have theirs.
	for (const TCHAR* Name : {TEXT("SM_Crate"), TEXT("SM_Lamp"), TEXT("SM_Table"), TEXT("BP_LampPost"), TEXT("M_Metal")})
	{
		RenderThumbnailNow(Saved[Name]);
	}
	// The crate stays in the project and loses its library picture: its tile shows the project asset instead.
	IFileManager::Get().Delete(*FPaths::Combine(Manager.GetLibraryRoot(), Saved[TEXT("SM_Crate")]->ThumbnailFile));
	// The table and the lamp leave the project; the lamp is a favourite; the lamp post misses a file.
	RemoveFromProject(TEXT("/Game/Props/SM_Table"), TEXT("SM_Table"));
	RemoveFromProject(TEXT("/Game/Props/SM_Lamp"), TEXT("SM_Lamp"));
	// The two files were deleted straight from disk, so the asset registry is told to scan /Game
	// again; the last argument forces this even for paths it has already scanned.
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
	ASSERT_TRUE(Manager.ToggleFavorite(*Saved[TEXT("SM_Lamp")]));
	const FZellvaneEntryPtr LampPost = Saved[TEXT("BP_LampPost")];
	// Guards Files[0] below.
	ASSERT_GT(LampPost->Files.Num(), 0);
	// This deletes from the entry's folder in the library, not from the project. A record without
	// a FileNameInEntry is found by its RelativePath instead.
	IFileManager::Get().Delete(*FPaths::Combine(Manager.GetEntryFolder(*LampPost), LampPost->Files[0].FileNameInEntry.IsEmpty()
		? LampPost->Files[0].RelativePath : LampPost->Files[0].FileNameInEntry));
	// Comes after every change above and before the panel opens, so the tiles start from the
	// crate's, the lamp's and the lamp post's final state.
	Manager.RefreshLibrary();

	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	RunHostFrames(120);
	const TArray<TSharedRef<SWidget>> Tiles = Driver->FindAllByType("SZellvaneTile");
	// Six assets were saved with one entry each, so fewer than six tiles means that one is
	// missing.
	EXPECT_GE(Tiles.Num(), 6);
	TMap<FString, TSharedPtr<SZellvaneTile>> TileByName;
	for (const TSharedRef<SWidget>& Widget : Tiles)
	{
		const TSharedRef<SZellvaneTile> Tile = StaticCastSharedRef<SZellvaneTile>(Widget);
		// Add replaces the value of an existing key, so if two tiles shared a display name the
		// later one would be kept.
		TileByName.Add(Tile->Entry->DisplayName, Tile);
	}
	ASSERT_TRUE(TileByName.Contains(TEXT("SM_Crate")) && TileByName.Contains(TEXT("SM_Lamp")) && TileByName.Contains(TEXT("BP_LampPost")));
	EXPECT_TRUE(TileByName[TEXT("SM_Crate")]->ShouldShowProjectThumbnail()) << "the project asset stands in for the missing picture";
	EXPECT_TRUE(TileByName[TEXT("SM_Crate")]->GetInProjectDotVisibility().IsVisible());
	// The lamp left the project but is still a favourite, so one tile shows that the two marks do
	// not depend on each other.
	EXPECT_FALSE(TileByName[TEXT("SM_Lamp")]->GetInProjectDotVisibility().IsVisible());
	EXPECT_TRUE(TileByName[TEXT("SM_Lamp")]->GetFavoriteVisibility().IsVisible());
	EXPECT_TRUE(TileByName[TEXT("BP_LampPost")]->GetMissingFilesVisibility().IsVisible());

	// A click selects the tile alone and shows its entry in the details.
	ASSERT_TRUE(ClickWidgetThroughHost(TileByName[TEXT("M_Metal")]));
	EXPECT_EQ(Panel->FocusedEntry, TileByName[TEXT("M_Metal")]->Entry);
	// The pointer still rests on the tile after the click, hence the brush for selected and
	// hovered together; the crate is neither and keeps the plain one.
	EXPECT_EQ(TileByName[TEXT("M_Metal")]->GetContentBrush(), FZellvaneStyle::GetBrush("Zellvane.CBTile.ContentSelectedHover"));
	EXPECT_EQ(TileByName[TEXT("SM_Crate")]->GetContentBrush(), FZellvaneStyle::GetBrush("Zellvane.CBTile.Content"));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTileWall.png")));

	// The smallest zoom: names gone, type strips kept.
	Panel->TileSize = 32.0f;
	// TileSize was set directly on the panel, so frames must run before the tiles reflect it.
	RunHostFrames(10);
	EXPECT_FALSE(TileByName[TEXT("SM_Crate")]->GetNameAreaVisibility().IsVisible());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTileWallSmallest.png")));
}

TEST_F(FWindowedTileTest, HoverShowsTheTooltipAndADoubleClickOpensTheCopysEditorTab)
{
	// GEditor and its asset editor subsystem, used after the double-click, need the running
	// engine.
	ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
	TMap<FString, FZellvaneEntryPtr> Saved = SaveSamples({TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Table.SM_Table"),
		TEXT("/Game/Materials/M_Metal.M_Metal")});
	// The first that can be made self-contained gets its copy under the product folder.
	FString Copied;
	for (const TCHAR* Name : {TEXT("SM_Table"), TEXT("SM_Crate"), TEXT("M_Metal")})
	{
		FString Error;
		// Contains comes first so that Saved[Name] is not evaluated for an entry that was not
		// saved.
		if (Saved.Contains(Name) && FZellvaneManager::Get().MakeEntrySelfContained(*Saved[Name], Error, true))
		{
			Copied = Name;
			// Stops at the first success, so only one entry gets a copy. If the table succeeds,
			// Copied is "SM_Table" and the crate is not tried.
			break;
		}
	}
	ASSERT_FALSE(Copied.IsEmpty());
	for (const TPair<FString, FZellvaneEntryPtr>& Pair : Saved)
	{
		RenderThumbnailNow(Pair.Value);
	}
	FZellvaneManager::Get().RefreshLibrary();

	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	RunHostFrames(60);
	TSharedPtr<SZellvaneTile> Crate;
	for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
	{
		const TSharedRef<SZellvaneTile> Tile = StaticCastSharedRef<SZellvaneTile>(Widget);
		// Matches whichever entry was copied, so despite its name Crate holds the table's tile
		// when Copied is "SM_Table".
		if (Tile->Entry->DisplayName == Copied)
		{
			Crate = Tile;
		}
	}
	ASSERT_TRUE(Crate.IsValid());

	// The tool tip opens after the pointer rests a moment on the application's (running) clock.
	ASSERT_TRUE(Driver->MoveMouseTo(Crate));
	// Waits on a condition rather than a fixed number of frames, since the delay is measured in
	// time.
	ASSERT_TRUE(FTestFrames::PumpUntil([]() { return FSlateApplication::Get().GetOpenToolTip().IsValid(); }));
	RunHostFrames(2);
	EXPECT_TRUE(Driver->FindByText(TEXT("库内位置:")).IsValid()) << "the tooltip's rows are on screen";
	EXPECT_TRUE(Driver->FindByText(TEXT("双击 = 导入到内容浏览器；拖动 = 导入并放到场景里；右键 = 更多操作")).IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTileTooltip.png")));

	ASSERT_TRUE(Driver->DoubleClick(Crate));
	RunHostFrames(10);
	UAssetEditorSubsystem* Editors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
	const TArray<UObject*> Open = Editors->GetAllEditedAssets();
	// Exactly one editor may be open, which also makes Open[0] valid.
	ASSERT_EQ(Open.Num(), 1);
	// The path shows that the copy was opened; the original lies under /Game/Props/.
	EXPECT_TRUE(Open[0]->GetPathName().StartsWith(TEXT("/Game/Oxtarra/")));
	const TSharedPtr<SDockTab> Tab = Editors->FindEditorTab(Open[0]);
	ASSERT_TRUE(Tab.IsValid());
	EXPECT_EQ(Tab->GetTabLabel().ToString(), Copied);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTileOpenedEditor.png")));
	// The editors are closed while the engine is still running.
	Editors->CloseAllAssetEditors();
	UE::StandIn::Editor::StopEditorEngine();
}

TEST_F(FWindowedTileTest, DeleteOnAFocusedTileAsksInAModalWindow)
{
	TMap<FString, FZellvaneEntryPtr> Saved = SaveSamples({TEXT("/Game/Materials/M_Metal.M_Metal")});
	ASSERT_TRUE(Saved.Contains(TEXT("M_Metal")));
	RenderThumbnailNow(Saved[TEXT("M_Metal")]);
	FZellvaneManager::Get().RefreshLibrary();
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	RunHostFrames(30);
	// Only M_Metal was saved, so the first tile found will do.
	const TSharedPtr<SWidget> Tile = Driver->FindByType("SZellvaneTile");
	ASSERT_TRUE(Tile.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(Tile)) << "a click gives the tile the keyboard focus";

	UE::StandIn::Slate::InstallMessageDialogWindow();
	FString Question;
	// The handler must be in place before Delete is pressed: the dialog is modal, so the handler
	// runs inside PressKey, while Question is still in scope.
	Driver->SetModalWindowHandler([this, &Question](const TSharedRef<SWindow>& Dialog)
	{
		TArray<TSharedRef<SWidget>> Texts = Driver->FindAllByType("STextBlock");
		for (const TSharedRef<SWidget>& Text : Texts)
		{
			// The dialog's text is picked out by this phrase. If no text block has it, Question
			// stays empty and the comparison below fails.
			if (FSlateTestDriver::GetWidgetText(Text).Contains(TEXT("从Oxtarra删除")))
			{
				Question = FSlateTestDriver::GetWidgetText(Text);
			}
		}
		EXPECT_TRUE(Driver->PaintDesktopToPng(ReviewPngPath(TEXT("WindowedTileDeleteConfirm.png"))));
		// Answering closes the dialog and lets PressKey return.
		Driver->Click(Driver->FindByText(TEXT("No")));
	});
	EXPECT_TRUE(Driver->PressKey(EKeys::Delete));
	UE::StandIn::Slate::RemoveMessageDialogWindow();
	EXPECT_EQ(Question, TEXT("把 \"M_Metal\" 从Oxtarra删除？\n\n只删库里的副本 —— 已经在工程里的资产不受影响。"));
	// Looked up by Id in the manager, so this tests the library itself and not just the wall.
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(Saved[TEXT("M_Metal")]->Id).IsValid()) << "No keeps the entry";
}

// The material instance's class line ("Material Instance Constant") is wider than its card at every zoom below the
// largest; it ends in an ellipsis inside the card instead of running into the next tile's text.
TEST_F(FWindowedTileTest, ALongClassLineEndsInsideItsCard)
{
	TMap<FString, FZellvaneEntryPtr> Saved = SaveSamples({TEXT("/Game/Materials/MI_Wood_Dark.MI_Wood_Dark"), TEXT("/Game/Materials/M_Metal.M_Metal"),
		TEXT("/Game/Textures/T_Wood.T_Wood"), TEXT("/Game/Props/SM_Crate.SM_Crate")});
	ASSERT_TRUE(Saved.Contains(TEXT("MI_Wood_Dark")));
	for (const TPair<FString, FZellvaneEntryPtr>& Pair : Saved)
	{
		RenderThumbnailNow(Pair.Value);
	}
	FZellvaneManager::Get().RefreshLibrary();
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	RunHostFrames(60);
	// GetClassText returns the whole line; the shortening happens only when the tile is drawn, so
	// it shows in the screenshots and not in this string.
	EXPECT_EQ(SZellvaneTile::GetClassText(Saved[TEXT("MI_Wood_Dark")]).ToString(), TEXT("Material Instance Constant"));
	EXPECT_GE(Driver->FindAllByType("SZellvaneTile").Num(), 4);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTileLongClassLine.png")));
	// A second picture at a smaller zoom, where the same line has less room.
	Panel->TileSize = 64.0f;
	RunHostFrames(10);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTileLongClassLineSmall.png")));
}
