#include "WindowedEditorFixture.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneCategoryRow.h"
#include "SZellvaneTile.h"
#include "ZellvaneCategoryItem.h"

#include "ContentBrowserModule.h"
#include "Editor.h"
#include "Engine/Level.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "FileHelpers.h"
#include "Framework/Docking/TabManager.h"
#include "LevelEditor.h"
#include "SLevelViewport.h"
#include "Slate/SceneViewport.h"
#include "Testing/LogCapture.h"
#include "Testing/PlatformProcessHooks.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STileView.h"
#include "ZellvaneThumbnailCache.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	const FName ContentBrowserTab(TEXT("ContentBrowserTab1"));
	const FName PanelTab(TEXT("ZellvaneBrowserNext"));

	// The editor frame with the sample project, the level editor, the Content Browser and the Oxtarra panel, every
	// action a click, a key or a drag through SDL as a person makes it.
	class FWindowedContentBrowserTest : public FOxtarraWindowedEditorTest
	{
	protected:
		FWindowedContentBrowserTest()
		{
			bSampleContent = true;
			Session.Options.bEditorEngine = true;
		}

		void PrepareProject() override
		{
			FModuleManager::Get().LoadModule("ContentBrowser");
		}

		void TearDown() override
		{
			SetHostControlKeyHeld(false);
			FOxtarraWindowedEditorTest::TearDown();
			FModuleManager::Get().UnloadModule("ContentBrowser");
		}

		// The editor as the host opens it: the project's start-up level loaded, the level editor's docked layout in
		// the frame (the viewport, the Content Browser in the stack below it), then the Oxtarra panel opened from
		// the toolbar as a person opens it, docking beside the viewport.
		bool OpenDockedEditor()
		{
			FEditorFileUtils::LoadMap(TEXT("/Game/Maps/L_Showroom"));
			if (!FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid())
			{
				return false;
			}
			RunHostFrames(3);
			if (!ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")))
			{
				return false;
			}
			RunHostFrames(3);
			const TSharedPtr<SDockTab> Browser = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(ContentBrowserTab));
			const TSharedPtr<SDockTab> Panel = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(PanelTab));
			return Browser.IsValid() && Panel.IsValid() && Browser->GetParentWindow() == Frame && Panel->GetParentWindow() == Frame;
		}

		// The text on screen now: the panel holds texts of the same wording in parts that are not shown.
		TSharedPtr<SWidget> ShownText(const FString& Text) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("STextBlock"))
			{
				if (StaticCastSharedRef<STextBlock>(Widget)->GetText().ToString() == Text && IsShown(Widget))
				{
					return Widget;
				}
			}
			return nullptr;
		}

		static bool IsShown(const TSharedRef<SWidget>& Widget)
		{
			if (Widget->GetCachedGeometry().GetLocalSize().X <= 0.0)
			{
				return false;
			}
			for (TSharedPtr<SWidget> At = Widget; At.IsValid(); At = At->GetParentWidget())
			{
				if (!At->GetVisibility().IsVisible())
				{
					return false;
				}
			}
			return true;
		}

		static FSlateRect RectOf(const TSharedPtr<SWidget>& Widget)
		{
			const FGeometry& Geometry = Widget->GetCachedGeometry();
			return FSlateRect(Geometry.GetAbsolutePosition(), Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize());
		}

		TSharedPtr<SWidget> FolderRow(const FString& Path) const { return Driver->FindByTag(FName(*(TEXT("ContentBrowser.Folder:") + Path))); }
		TSharedPtr<SWidget> AssetTile(const FString& ObjectPath) const { return Driver->FindByTag(FName(*(TEXT("ContentBrowser.Asset:") + ObjectPath))); }

		static IContentBrowserSingleton& ContentBrowser() { return FModuleManager::LoadModuleChecked<FContentBrowserModule>("ContentBrowser").Get(); }

		static TArray<FString> SelectedInContentBrowser()
		{
			TArray<FAssetData> Selected;
			ContentBrowser().GetSelectedAssets(Selected);
			TArray<FString> Names;
			for (const FAssetData& Asset : Selected)
			{
				Names.Add(Asset.AssetName.ToString());
			}
			return Names;
		}

		static FZellvaneEntryPtr EntryNamed(const FString& Name)
		{
			for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
			{
				if (Entry.IsValid() && Entry->DisplayName == Name)
				{
					return Entry;
				}
			}
			return nullptr;
		}

		TSharedPtr<SZellvaneCategoryRow> CategoryRow(const FString& Path) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneCategoryRow"))
			{
				const TSharedRef<SZellvaneCategoryRow> Row = StaticCastSharedRef<SZellvaneCategoryRow>(Widget);
				if (Row->Item.IsValid() && !Row->Item->bIsAll && Row->Item->FullPath == Path)
				{
					return Row;
				}
			}
			return nullptr;
		}

		// The dependency picker of a save: shown, kept as a screenshot, confirmed with its OK button.
		bool ConfirmDependencyPicker(const FString& ScreenshotName)
		{
			const FString Ok = TEXT("确定并保存");
			if (!RunHostFramesUntil([this, &Ok]() { return ShownText(Ok).IsValid(); }, 30.0))
			{
				return false;
			}
			RunHostFrames(2);
			EXPECT_TRUE(KeepHostScreenshot(ScreenshotName));
			return ClickWidgetThroughHost(ShownText(Ok));
		}

		// The save preview of every save is a modal message box: each is kept as a screenshot and answered "Yes"
		// through SDL while its own loop runs, as a person answers it; one left open is closed so that the test
		// cannot hang.
		void AnswerSavePreviewsWithYes()
		{
			UE::StandIn::Slate::InstallMessageDialogWindow();
			Driver->SetModalWindowHandler([this, Seen = TSharedPtr<SWindow>(), Rounds = 0](const TSharedRef<SWindow>& Window) mutable {
				if (Seen != Window)
				{
					Seen = Window;
					Rounds = 0;
				}
				if (Rounds++ == 0)
				{
					FSlateApplication::Get().Tick();
					UE::StandIn::Slate::PumpHostWindow();
					TFunction<void(const TSharedRef<SWidget>&)> ClickYes = [&ClickYes](const TSharedRef<SWidget>& Widget) {
						if (Widget->GetType() == FName(TEXT("STextBlock")) && FSlateTestDriver::GetWidgetText(Widget) == TEXT("Yes"))
						{
							const FVector2D Centre = WidgetCentre(Widget) - FSlateApplication::Get().GetDesktopRect().GetTopLeft();
							PushHostMouseClick((int32)Centre.X, (int32)Centre.Y);
						}
						FChildren* Children = Widget->GetChildren();
						for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
						{
							ClickYes(Children->GetChildAt(Index));
						}
					};
					EXPECT_TRUE(KeepHostScreenshot(FString::Printf(TEXT("CoreLoop_SavePreview%d.png"), ++SavePreviews)));
					ClickYes(Window);
				}
				else if (Rounds > 300)
				{
					ADD_FAILURE() << "the save preview did not close";
					Window->RequestDestroyWindow();
				}
				FSlateApplication::Get().Tick();
				UE::StandIn::Slate::PumpHostWindow();
			});
		}

		int32 SavePreviews = 0;

		// The picture a Content Browser tile shows: drawn from a texture (a stored or rendered thumbnail), not the
		// type icon of the asset's class.
		bool ContentBrowserTileShowsAPicture(const FString& ObjectPath) const
		{
			TFunction<TSharedPtr<SImage>(const TSharedPtr<SWidget>&)> FirstImage = [&FirstImage](const TSharedPtr<SWidget>& Widget) -> TSharedPtr<SImage> {
				if (!Widget.IsValid() || Widget->GetType() == FName(TEXT("SImage")))
				{
					return StaticCastSharedPtr<SImage>(Widget);
				}
				FChildren* Children = Widget->GetChildren();
				for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
				{
					if (const TSharedPtr<SImage> Found = FirstImage(Children->GetChildAt(Index)))
					{
						return Found;
					}
				}
				return nullptr;
			};
			const TSharedPtr<SImage> Image = FirstImage(AssetTile(ObjectPath));
			const FSlateBrush* Brush = Image.IsValid() ? Image->GetImage() : nullptr;
			return Brush != nullptr && Brush->GetResourceObject() != nullptr;
		}

		// The columns of tiles the docked panel's wall has room for.
		static int32 WallColumns()
		{
			const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
			return Panel.IsValid() && Panel->TileView.IsValid() ? Panel->TileView->GetNumItemsPerLine() : 0;
		}

		// Static mesh actors standing in the level (not the ghosts of a drag).
		static int32 PlacedMeshActors()
		{
			int32 Count = 0;
			for (AActor* Actor : GEditor->GetEditorWorldContext().World()->PersistentLevel->Actors)
			{
				Count += Cast<AStaticMeshActor>(Actor) && !Actor->HasAnyFlags(RF_Transient) ? 1 : 0;
			}
			return Count;
		}
	};
}

// The product's core loop, as a new user walks it in the editor window, in two tests: saving from the Content
// Browser's asset menu into the docked panel; then assets dropped from the Content Browser onto the panel, a tile
// dragged into the level and an entry shown in the Content Browser again.
TEST_F(FWindowedContentBrowserTest, CoreLoopSavesFromTheAssetMenuIntoTheDockedPanel)
{
	ASSERT_TRUE(OpenDockedEditor());
	const TSharedPtr<SLevelViewport> Viewport = FModuleManager::LoadModuleChecked<FLevelEditorModule>("LevelEditor").GetFirstActiveLevelViewport();
	ASSERT_TRUE(Viewport.IsValid());
	const FSlateRect ViewportRect = RectOf(Viewport);
	const FSlateRect PanelRect = RectOf(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(PanelTab))->GetContent());
	const FSlateRect BrowserRect = RectOf(Driver->FindByType("SContentBrowser"));
	EXPECT_GE(PanelRect.Left, ViewportRect.Right) << "the panel docks beside the viewport";
	EXPECT_GE(BrowserRect.Top, ViewportRect.Bottom) << "the Content Browser is in the stack below";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop0_DockedEditor.png")));
	AnswerSavePreviewsWithYes();

	// Open a folder in the Content Browser.
	ASSERT_TRUE(ClickWidgetThroughHost(FolderRow(TEXT("/Game/Props"))));
	RunHostFrames(2);
	ASSERT_EQ(ContentBrowser().GetCurrentPath(), TEXT("/Game/Props"));
	ASSERT_TRUE(AssetTile(TEXT("/Game/Props/SM_Crate.SM_Crate")).IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop1_ContentBrowserFolder.png")));

	// Right-click the crate, "导出到Oxtarra", answer the dependency picker: its tile shows in the panel with its thumbnail.
	ASSERT_TRUE(RightClickWidgetThroughHost(AssetTile(TEXT("/Game/Props/SM_Crate.SM_Crate"))));
	ASSERT_TRUE(ShownText(TEXT("打包.zip")).IsValid()) << "the plugin's entries are in the asset menu";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop2_AssetMenu.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(ShownText(TEXT("导出到Oxtarra"))));
	ASSERT_TRUE(ConfirmDependencyPicker(TEXT("CoreLoop3_DependencyPicker.png")));
	ASSERT_TRUE(RunHostFramesUntil([this]() {
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("SM_Crate"));
		return Crate.IsValid() && !Crate->bThumbnailIsPlaceholder && PanelTile(TEXT("SM_Crate")).IsValid();
	}, 60.0)) << "the crate's entry, its thumbnail and its tile";
	RunHostFrames(10);
	const FZellvaneEntryPtr Crate = EntryNamed(TEXT("SM_Crate"));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), Crate->ThumbnailFile)));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop4_SavedTile.png")));
}

TEST_F(FWindowedContentBrowserTest, CoreLoopDropsAssetsOnThePanelPlacesATileAndShowsItsAssetAgain)
{
	// The crate is in the library already, as the first half of the loop leaves it.
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate")}, false, Saved), 1);
	ASSERT_TRUE(OpenDockedEditor());
	const TSharedPtr<SLevelViewport> Viewport = FModuleManager::LoadModuleChecked<FLevelEditorModule>("LevelEditor").GetFirstActiveLevelViewport();
	ASSERT_TRUE(Viewport.IsValid());
	AnswerSavePreviewsWithYes();
	ASSERT_TRUE(RunHostFramesUntil([this]() { return PanelTile(TEXT("SM_Crate")).IsValid(); })) << "the crate's tile";
	const FZellvaneEntryPtr Crate = EntryNamed(TEXT("SM_Crate"));
	ASSERT_TRUE(Crate.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(FolderRow(TEXT("/Game/Props"))));
	RunHostFrames(2);
	ASSERT_EQ(ContentBrowser().GetCurrentPath(), TEXT("/Game/Props"));

	// Select the crate's category in the panel, then drag two assets from the Content Browser onto the panel.
	const TSharedPtr<SZellvaneCategoryRow> Category = CategoryRow(Crate->Category);
	ASSERT_TRUE(Category.IsValid()) << TCHAR_TO_UTF8(*Crate->Category);
	ASSERT_TRUE(ClickWidgetThroughHost(Category));
	ASSERT_TRUE(ClickWidgetThroughHost(AssetTile(TEXT("/Game/Props/SM_Lamp.SM_Lamp"))));
	ASSERT_TRUE(SetHostControlKeyHeld(true));
	ASSERT_TRUE(ClickWidgetThroughHost(AssetTile(TEXT("/Game/Props/SM_Table.SM_Table"))));
	ASSERT_TRUE(SetHostControlKeyHeld(false));
	ASSERT_EQ(SelectedInContentBrowser(), (TArray<FString>{TEXT("SM_Lamp"), TEXT("SM_Table")}));
	ASSERT_TRUE(DragWidgetThroughHost(AssetTile(TEXT("/Game/Props/SM_Table.SM_Table")), WidgetCentre(Driver->FindByTag("Zellvane.TileWall"))));
	ASSERT_TRUE(RunHostFramesUntil([]() { return EntryNamed(TEXT("SM_Lamp")).IsValid() && EntryNamed(TEXT("SM_Table")).IsValid(); }, 60.0));
	EXPECT_EQ(SavePreviews, 1) << "the drop's save was previewed and confirmed";
	EXPECT_EQ(EntryNamed(TEXT("SM_Lamp"))->Category, Crate->Category);
	EXPECT_EQ(EntryNamed(TEXT("SM_Table"))->Category, Crate->Category);
	RunHostFrames(10);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop6_DroppedIntoCategory.png")));

	// Drag the crate's tile into the level viewport: the crate stands in the level.
	const FGeometry ViewportGeometry = Viewport->GetSceneViewport()->GetCachedGeometry();
	const FVector2D DropPoint = ViewportGeometry.GetAbsolutePosition() + FVector2D(260.0, 260.0);
	const int32 ActorsBefore = PlacedMeshActors();
	ASSERT_TRUE(PanelTile(TEXT("SM_Crate")).IsValid());
	ASSERT_TRUE(DragWidgetThroughHost(PanelTile(TEXT("SM_Crate")), DropPoint, 12));
	RunHostFrames(5);
	EXPECT_EQ(PlacedMeshActors(), ActorsBefore + 1) << "an actor stands where the tile was dropped";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop7_PlacedInLevel.png")));

	// The panel's "show in Content Browser" on the crate's entry: the Content Browser selects the crate.
	ASSERT_TRUE(RightClickWidgetThroughHost(PanelTile(TEXT("SM_Crate"))));
	ASSERT_TRUE(ClickWidgetThroughHost(ShownText(TEXT("导入到内容浏览器"))));
	ASSERT_TRUE(RunHostFramesUntil([]() { return SelectedInContentBrowser() == TArray<FString>{TEXT("SM_Crate")}; }, 60.0))
		<< "the Content Browser selects the crate";
	EXPECT_TRUE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(ContentBrowserTab))->IsForeground());
	RunHostFrames(4);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop8_ShownInContentBrowser.png")));
}

// In a project whose Content/ is empty, the crate's tile dragged through SDL from the docked panel onto the Content
// Browser's item area: the drag brings the crate into the project, the Content Browser shows it with a notification
// that names the folder it is in, and nothing goes into the level. A second drag, out over the level viewport and
// back over the panel's tile wall, places nothing either.
TEST_F(FWindowedContentBrowserTest, ATileDroppedOnTheContentBrowserOrBackOnThePanelPutsNothingIntoTheLevel)
{
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate")}, true, Saved), 1);
	IFileManager::Get().DeleteDirectory(*FPaths::ProjectContentDir(), false, true);
	IFileManager::Get().MakeDirectory(*FPaths::ProjectContentDir(), true);
	RetireProjectPackages();
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
	FZellvaneManager::Get().RefreshLibrary();
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid());
	RunHostFrames(3);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return PanelTile(TEXT("SM_Crate")).IsValid(); }));
	RunHostFrames(10);
	const TSharedPtr<SLevelViewport> Viewport = FModuleManager::LoadModuleChecked<FLevelEditorModule>("LevelEditor").GetFirstActiveLevelViewport();
	const TSharedPtr<SWidget> Items = Driver->FindByTag("ContentBrowser.AssetView");
	ASSERT_TRUE(Viewport.IsValid() && Items.IsValid());
	const FString CrateFile = FPackageName::LongPackageNameToFilename(TEXT("/Game/Props/SM_Crate"), TEXT(".uasset"));
	ASSERT_FALSE(FPaths::FileExists(CrateFile));
	const int32 ActorsBefore = PlacedMeshActors();
	// The pointer has been over the level viewport, as in any session: it is the editor's current one.
	ASSERT_TRUE(MovePointerThroughHost(Viewport));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileOnContentBrowser0_Before.png")));

	ASSERT_TRUE(DragWidgetThroughHost(PanelTile(TEXT("SM_Crate")), WidgetCentre(Items), 12));
	ASSERT_TRUE(RunHostFramesUntil([&Log]() { return Log.Contains(TEXT("[drag] \"SM_Crate\": the drag imported the whole entry")); }));
	RunHostFrames(5);
	EXPECT_TRUE(Log.Contains(TEXT("[cb-drop] took over the content-browser drop for \"SM_Crate\" (no engine asset move)")));
	EXPECT_TRUE(Log.Contains(TEXT("[drag] \"SM_Crate\": dropped on the Content Browser -> shown there, nothing placed in the level")));
	EXPECT_EQ(PlacedMeshActors(), ActorsBefore) << "nothing goes into the level";
	EXPECT_TRUE(FPaths::FileExists(CrateFile)) << "the drag brought the crate";
	EXPECT_EQ(ContentBrowser().GetCurrentPath(), TEXT("/Game/Props"));
	EXPECT_EQ(SelectedInContentBrowser(), TArray<FString>{TEXT("SM_Crate")});
	TArray<FString> Texts;
	for (const TSharedRef<SNotificationItem>& Note : Driver->GetNotifications())
	{
		Texts.Add(Note->GetText().ToString());
	}
	EXPECT_TRUE(Texts.Contains(TEXT("「SM_Crate」已经在本工程里（Content/Props）—— 已在内容浏览器里定位它，而不是搬动资产"))) << TCHAR_TO_UTF8(*FString::Join(Texts, TEXT("\n")));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileOnContentBrowser1_Dropped.png")));

	// Pressed on the tile, moved out over the level viewport and back over the tile wall with the button held.
	Log.Clear();
	const FVector2D Origin = FSlateApplication::Get().GetDesktopRect().GetTopLeft();
	const FVector2D From = WidgetCentre(PanelTile(TEXT("SM_Crate"))) - Origin;
	const FGeometry& Geometry = Viewport->GetSceneViewport()->GetCachedGeometry();
	const FVector2D Over = Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * FVector2D(0.5, 0.5) - Origin;
	const FVector2D Back = WidgetCentre(Driver->FindByTag("Zellvane.TileWall")) + FVector2D(0.0, 60.0) - Origin;
	ASSERT_TRUE(PushHostMouseButton((int32)From.X, (int32)From.Y, true));
	RunHostFrames(1);
	for (int32 Step = 1; Step <= 16; ++Step)
	{
		const FVector2D At = Step <= 8 ? From + (Over - From) * (Step / 8.0) : Over + (Back - Over) * ((Step - 8) / 8.0);
		PushHostPointerMove((int32)At.X, (int32)At.Y, true);
		RunHostFrames(1);
		if (Step == 8)
		{
			EXPECT_TRUE(KeepHostScreenshot(TEXT("TileOnContentBrowser2_OverViewport.png")));
		}
	}
	RunHostFrames(2);
	ASSERT_TRUE(FSlateApplication::Get().IsDragDropping());
	ASSERT_TRUE(PushHostMouseButton((int32)Back.X, (int32)Back.Y, false));
	ASSERT_TRUE(RunHostFramesUntil([&Log]() { return Log.Contains(TEXT("[drag] \"SM_Crate\": released outside the level viewport -> no place to drop on")); }));
	RunHostFrames(10);
	EXPECT_EQ(Log.Count(TEXT("[drag] \"SM_Crate\": released outside the level viewport -> no place to drop on")), 1);
	EXPECT_FALSE(Log.Contains(TEXT("placing now"))) << "the release said what happened: nothing goes on after it";
	EXPECT_FALSE(Log.Contains(TEXT("no level viewport under the cursor")));
	EXPECT_EQ(PlacedMeshActors(), ActorsBefore) << "a release back over the panel places nothing";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileOnContentBrowser3_BackOnPanel.png")));
}

// Textures and materials have pictures: the Content Browser draws them for assets that store none, the saved
// entries' tiles in the docked panel show them, and each entry packs as a .zip. The window is the frame's usual 1280
// wide, where the docked wall has room for three columns of tiles beside the details column.
TEST_F(FWindowedContentBrowserTest, TexturesAndMaterialsShowPicturesInTheBrowserAndTheWallAndPackAsZip)
{
	ASSERT_TRUE(OpenDockedEditor());
	RunHostFrames(3);
	EXPECT_GE(WallColumns(), 3) << "the docked wall beside the details column at 1280 wide";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("Pictures0_DockedWall.png")));

	const TArray<FString> Assets = {TEXT("/Game/Textures/T_Wood.T_Wood"), TEXT("/Game/Textures/T_Glow.T_Glow"), TEXT("/Game/Materials/M_Wood.M_Wood"),
		TEXT("/Game/Materials/MI_Wood_Dark.MI_Wood_Dark")};
	for (const TCHAR* Folder : {TEXT("/Game/Textures"), TEXT("/Game/Materials")})
	{
		ASSERT_TRUE(ClickWidgetThroughHost(FolderRow(Folder)));
		const TArray<FString> InFolder = Assets.FilterByPredicate([Folder](const FString& Path) { return Path.StartsWith(FString(Folder) + TEXT("/")); });
		EXPECT_TRUE(RunHostFramesUntil([&]() {
			return InFolder.FindByPredicate([this](const FString& Path) { return !ContentBrowserTileShowsAPicture(Path); }) == nullptr;
		}, 30.0)) << "rendered pictures, not type icons, in " << TCHAR_TO_UTF8(Folder);
		RunHostFrames(3);
		EXPECT_TRUE(KeepHostScreenshot(FString::Printf(TEXT("Pictures1_ContentBrowser%s.png"), *FPaths::GetCleanFilename(Folder))));
	}

	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({Assets[0], Assets[2], Assets[3]}, true, Saved), 3);
	const TArray<FString> Names = {TEXT("T_Wood"), TEXT("M_Wood"), TEXT("MI_Wood_Dark")};
	ASSERT_TRUE(RunHostFramesUntil([&]() {
		for (const FString& Name : Names)
		{
			const FZellvaneEntryPtr Entry = EntryNamed(Name);
			const TSharedPtr<SZellvaneTile> Tile = PanelTile(Name);
			if (!Entry.IsValid() || Entry->bThumbnailIsPlaceholder || !Tile.IsValid() || FZellvaneThumbnailCache::Get().UsesTypeIcon(*Entry)
				|| FZellvaneThumbnailCache::Get().GetBrushForEntry(*Entry, FZellvaneManager::Get().GetLibraryRoot()) == nullptr)
			{
				return false;
			}
		}
		return true;
	}, 60.0)) << "the three entries' tiles with their rendered pictures";
	RunHostFrames(5);
	for (const FString& Name : Names)
	{
		EXPECT_FALSE(FZellvaneThumbnailCache::Get().UsesTypeIcon(*EntryNamed(Name))) << TCHAR_TO_UTF8(*Name);
	}
	EXPECT_TRUE(KeepHostScreenshot(TEXT("Pictures2_SavedTiles.png")));

	for (const FString& Name : Names)
	{
		FZellvaneEntryPtr Entry = EntryNamed(Name);
		FString Error;
		const FString Zip = FPaths::Combine(ProjectDir, TEXT("Saved"), Name + TEXT(".zip"));
		EXPECT_TRUE(FZellvaneManager::Get().ExportEntryToZip(*Entry, Zip, Error)) << TCHAR_TO_UTF8(*Name) << ": " << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(FPaths::FileExists(Zip)) << TCHAR_TO_UTF8(*Name);
	}
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("Pictures3_Packed.png")));
}

namespace
{
	// The same editor on a 1920 x 1080 screen, the frame filling it.
	class FWindowedFullHDContentBrowserTest : public FWindowedContentBrowserTest
	{
	protected:
		FWindowedFullHDContentBrowserTest()
		{
			Session.Options.DisplaySize = FIntPoint(1920, 1080);
			Session.Options.FrameClientSize = FVector2D(1920.0, 1080.0 - SWindow::TitleBarHeight);
		}
	};
}

TEST_F(FWindowedFullHDContentBrowserTest, TheDockedWallHasFiveColumnsBesideTheDetails)
{
	ASSERT_TRUE(OpenDockedEditor());
	RunHostFrames(3);
	EXPECT_GE(WallColumns(), 5);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("Pictures4_DockedWallFullHD.png")));
}

// Things a person trips over in the docked editor at 1280 x 800. The Content Browser lists the lamp post's
// Blueprint once, without its generated class. With the filter chips shown, the details column keeps the file-list
// button and the entry's whole engine version in sight. A chosen row of the library operations menu closes the menu.
TEST_F(FWindowedContentBrowserTest, AtTheSmallWindowABlueprintIsListedOnceTheDetailsStayWholeAndAChosenMenuRowCloses)
{
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(SaveSampleAssets({TEXT("/Game/Blueprints/BP_LampPost.BP_LampPost")}, true, Saved), 1);
	ASSERT_TRUE(FZellvaneManager::Get().ToggleFavorite(*Saved[0]));
	ASSERT_TRUE(OpenDockedEditor());
	ASSERT_TRUE(RunHostFramesUntil([this]() { return PanelTile(TEXT("BP_LampPost")).IsValid(); })) << "the lamp post's tile";

	ASSERT_TRUE(ClickWidgetThroughHost(FolderRow(TEXT("/Game/Blueprints"))));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return AssetTile(TEXT("/Game/Blueprints/BP_LampPost.BP_LampPost")).IsValid(); }));
	RunHostFrames(2);
	EXPECT_FALSE(AssetTile(TEXT("/Game/Blueprints/BP_LampPost.BP_LampPost_C")).IsValid()) << "the generated class is no asset of its own";
	EXPECT_TRUE(ShownText(TEXT("1 items")).IsValid());

	const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
	ASSERT_TRUE(Panel.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(Panel->FilterComboButton->GetButton()));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return Driver->FindByTag("Zellvane.FilterMenu.Favorites").IsValid(); }));
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Zellvane.FilterMenu.Favorites")));
	ASSERT_TRUE(RunHostFramesUntil([&Panel]() { return Panel->FilterChipStrip->GetVisibility().IsVisible(); })) << "the chip row shows";
	ASSERT_TRUE(PushHostKey(EKeys::Escape));
	ASSERT_TRUE(RunHostFramesUntil([]() { return !FSlateApplication::Get().AnyMenusVisible(); }));
	ASSERT_TRUE(ClickWidgetThroughHost(PanelTile(TEXT("BP_LampPost"))));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return Driver->FindByTag("Zellvane.FileListButton").IsValid(); }));
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("SmallWindow0_DetailsUnderTheChips.png")));
	const FSlateRect Column = RectOf(Driver->FindByTag("Zellvane.DetailsColumn"));
	const FSlateRect Button = RectOf(Driver->FindByTag("Zellvane.FileListButton"));
	EXPECT_TRUE(Button.Top >= Column.Top && Button.Bottom <= Column.Bottom + 0.5) << "the file-list button is whole in the column: " << Button.Top << ".."
		<< Button.Bottom << " in " << Column.Top << ".." << Column.Bottom;
	const TSharedPtr<SWidget> Version = Driver->FindByTag("Zellvane.DetailsEngineVersion");
	ASSERT_TRUE(Version.IsValid());
	EXPECT_EQ(FSlateTestDriver::GetWidgetText(Version.ToSharedRef()), TEXT("5.3"));
	EXPECT_GE(Version->GetCachedGeometry().GetLocalSize().X + 0.5, Version->GetDesiredSize().X) << "the version gets its whole width";
	const TSharedPtr<SScrollBox> Scroll = StaticCastSharedPtr<SScrollBox>(Driver->FindByTag("Zellvane.DetailsScroll"));
	ASSERT_TRUE(Scroll.IsValid());
	ASSERT_GT(Scroll->GetScrollOffsetOfEnd(), 0.0f) << "the rows are taller than the column here, so its scroll bar shows";
	EXPECT_LE(RectOf(Version).Right, RectOf(Scroll).Right - 9.0 + 0.5) << "the version is not under the scroll bar";

	FPlatformProcessTestHooks::Reset();
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Zellvane.LibraryOpsButton")));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return ShownText(TEXT("在资源管理器中打开")).IsValid(); })) << "the operations menu opened";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("SmallWindow1_OperationsMenu.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(ShownText(TEXT("在资源管理器中打开"))));
	EXPECT_TRUE(RunHostFramesUntil([]() { return !FSlateApplication::Get().AnyMenusVisible(); }, 10.0)) << "the chosen row closed the menu";
	EXPECT_EQ(FPlatformProcessTestHooks::GetExploredFolders(), TArray<FString>({FZellvaneManager::Get().GetLibraryRoot()}));
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("SmallWindow2_AfterTheChoice.png")));
}
