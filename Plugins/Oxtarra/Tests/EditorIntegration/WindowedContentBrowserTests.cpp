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
#include "Framework/Docking/TabManager.h"
#include "LevelEditor.h"
#include "SLevelViewport.h"
#include "Slate/SceneViewport.h"
#include "Widgets/Docking/SDockTab.h"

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

		// The level editor fills the frame's tab area; the Content Browser and the panel open through the tab
		// manager in windows of their own, placed over the frame's bottom and right so that the viewport stays
		// in sight at the top left.
		bool OpenTabs()
		{
			if (!FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid())
			{
				return false;
			}
			FGlobalTabmanager::Get()->SetMainTabArea(nullptr, nullptr);
			const TSharedPtr<SDockTab> Browser = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(ContentBrowserTab));
			const TSharedPtr<SDockTab> Panel = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(PanelTab));
			if (!Browser.IsValid() || !Panel.IsValid())
			{
				return false;
			}
			Place(Browser->GetParentWindow(), FVector2D(8.0, 560.0), FVector2D(1260.0, 220.0));
			Place(Panel->GetParentWindow(), FVector2D(520.0, 96.0), FVector2D(750.0, 430.0));
			RunHostFrames(4);
			return true;
		}

		static void Place(const TSharedPtr<SWindow>& Window, const FVector2D& Position, const FVector2D& Size)
		{
			if (Window.IsValid())
			{
				Window->MoveWindowTo(Position);
				Window->Resize(Size);
			}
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

		TSharedPtr<SZellvaneTile> PanelTile(const FString& Name) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
			{
				const TSharedRef<SZellvaneTile> Tile = StaticCastSharedRef<SZellvaneTile>(Widget);
				if (Tile->Entry.IsValid() && Tile->Entry->DisplayName == Name)
				{
					return Tile;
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
			if (!RunHostFramesUntil([this, &Ok]() { return Driver->FindByText(Ok).IsValid(); }, 30.0))
			{
				return false;
			}
			RunHostFrames(2);
			EXPECT_TRUE(KeepHostScreenshot(ScreenshotName));
			return ClickWidgetThroughHost(Driver->FindByText(Ok));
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

// The product's core loop, as a new user walks it in the editor window.
TEST_F(FWindowedContentBrowserTest, DISABLED_CoreLoopFromTheContentBrowserIntoTheLibraryAndBack)
{
	ASSERT_TRUE(OpenTabs());

	// Open a folder in the Content Browser.
	ASSERT_TRUE(ClickWidgetThroughHost(FolderRow(TEXT("/Game/Props"))));
	RunHostFrames(2);
	ASSERT_EQ(ContentBrowser().GetCurrentPath(), TEXT("/Game/Props"));
	ASSERT_TRUE(AssetTile(TEXT("/Game/Props/SM_Crate.SM_Crate")).IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop1_ContentBrowserFolder.png")));

	// Right-click the crate, "导出到Oxtarra", answer the dependency picker: its tile shows in the panel with its thumbnail.
	ASSERT_TRUE(RightClickWidgetThroughHost(AssetTile(TEXT("/Game/Props/SM_Crate.SM_Crate"))));
	ASSERT_TRUE(Driver->FindByText(TEXT("打包.zip")).IsValid()) << "the plugin's entries are in the asset menu";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop2_AssetMenu.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("导出到Oxtarra"))));
	ASSERT_TRUE(ConfirmDependencyPicker(TEXT("CoreLoop3_DependencyPicker.png")));
	ASSERT_TRUE(RunHostFramesUntil([this]() {
		const FZellvaneEntryPtr Crate = EntryNamed(TEXT("SM_Crate"));
		return Crate.IsValid() && !Crate->bThumbnailIsPlaceholder && PanelTile(TEXT("SM_Crate")).IsValid();
	}, 60.0)) << "the crate's entry, its thumbnail and its tile";
	RunHostFrames(10);
	const FZellvaneEntryPtr Crate = EntryNamed(TEXT("SM_Crate"));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), Crate->ThumbnailFile)));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop4_SavedTile.png")));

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
	ASSERT_TRUE(ConfirmDependencyPicker(TEXT("CoreLoop5_DropPicker.png")));
	ASSERT_TRUE(RunHostFramesUntil([]() { return EntryNamed(TEXT("SM_Lamp")).IsValid() && EntryNamed(TEXT("SM_Table")).IsValid(); }, 60.0));
	EXPECT_EQ(EntryNamed(TEXT("SM_Lamp"))->Category, Crate->Category);
	EXPECT_EQ(EntryNamed(TEXT("SM_Table"))->Category, Crate->Category);
	RunHostFrames(10);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop6_DroppedIntoCategory.png")));

	// Drag the crate's tile into the level viewport: the crate stands in the level.
	const TSharedPtr<SLevelViewport> Viewport = FModuleManager::LoadModuleChecked<FLevelEditorModule>("LevelEditor").GetFirstActiveLevelViewport();
	ASSERT_TRUE(Viewport.IsValid());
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
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("导入到内容浏览器"))));
	ASSERT_TRUE(RunHostFramesUntil([]() { return SelectedInContentBrowser() == TArray<FString>{TEXT("SM_Crate")}; }, 60.0))
		<< "the Content Browser selects the crate";
	EXPECT_TRUE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(ContentBrowserTab))->IsForeground());
	RunHostFrames(4);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("CoreLoop8_ShownInContentBrowser.png")));
}
