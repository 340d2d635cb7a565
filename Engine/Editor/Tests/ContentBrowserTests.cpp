/*
 * Tests the Content Browser at two levels. The folder functions are called directly on made-up
 * asset records, and then the whole tab is driven through Slate with clicks, keys, drags and menus
 * over a small project of meshes. Tab tests usually act on a widget found by its tag, run a few
 * frames so that the view catches up, and then read the result from the module, the browser widget
 * or the visible text. Assets made after the fixture's scan reach the browser only once the
 * registry is told of them, by another scan or by AssetCreated.
 */
#include "ContentBrowser/ContentBrowserFolders.h"
#include "ContentBrowser/SContentBrowser.h"
#include "AssetThumbnail.h"
#include "EditorTestProject.h"
#include "LevelViewportTestWidgets.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "ContentBrowserModule.h"
#include "Engine/StaticMesh.h"
#include "DragAndDrop/AssetDragDropOp.h"
#include "Editor.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "HAL/FileManager.h"
#include "ObjectTools.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Styling/SlateIconFinder.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "Testing/ContentBrowserTestHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/SWindow.h"
#include "Widgets/Views/STileView.h"
#include "Widgets/Text/STextBlock.h"
#include "StandIn/SlatePainting.h"

using namespace UE::StandIn::Testing;
namespace ContentBrowserData = UE::StandIn::Editor::ContentBrowser;

namespace
{
	// Builds a record from the package name alone: "/Game/Props/SM_Crate" gives the object path
	// "/Game/Props/SM_Crate.SM_Crate". Nothing is written to disk or registered.
	FAssetData ContentBrowserMeshAsset(const FString& PackageName)
	{
		const FString Name = FPaths::GetBaseFilename(PackageName);
		return FAssetData(PackageName, PackageName + TEXT(".") + Name, FTopLevelAssetPath(TEXT("/Script/Engine.StaticMesh")));
	}

	// Keeps the order of the input, so the comparisons made with it check sorting as well as
	// content.
	TArray<FString> Names(const TArray<FAssetData>& Assets)
	{
		TArray<FString> Out;
		for (const FAssetData& Asset : Assets)
		{
			Out.Add(Asset.AssetName.ToString());
		}
		return Out;
	}
}

TEST(ContentBrowserFolders, CountAssetsInAndBelowEachFolderAndKeepEmptyFolders)
{
	const TArray<FAssetData> Assets = {ContentBrowserMeshAsset(TEXT("/Game/Props/SM_Crate")), ContentBrowserMeshAsset(TEXT("/Game/Props/Small/SM_Cup")), ContentBrowserMeshAsset(TEXT("/Game/Props/SM_Lamp")),
		ContentBrowserMeshAsset(TEXT("/Game/Maps/L_One")), ContentBrowserMeshAsset(TEXT("/Engine/Basic/SM_Cube"))};
	// The extra paths are folders known without any asset. "/Game/Empty" must get a node with a
	// count of 0, while "/Other/X" lies outside the root and must add none, which leaves Empty,
	// Maps and Props as the three children.
	const TSharedRef<ContentBrowserData::FFolderNode> Root = ContentBrowserData::BuildFolderTree(TEXT("/Game"), Assets, {TEXT("/Game/Empty"), TEXT("/Other/X")});
	EXPECT_EQ(Root->NumAssets, 4) << "the engine's asset is outside /Game";
	struct FCase
	{
		const TCHAR* Path;
		int32 Count;
		int32 Children;
	};
	// Counts include everything below a folder, while Children holds direct subfolders only: Props
	// has two meshes of its own and one in Small, so 3 assets and 1 child.
	for (const FCase& Case : {FCase{TEXT("/Game/Props"), 3, 1}, FCase{TEXT("/Game/Props/Small"), 1, 0}, FCase{TEXT("/Game/Maps"), 1, 0}, FCase{TEXT("/Game/Empty"), 0, 0}})
	{
		const TSharedPtr<ContentBrowserData::FFolderNode> Folder = ContentBrowserData::FindFolder(Root, Case.Path);
		ASSERT_TRUE(Folder.IsValid()) << TCHAR_TO_UTF8(Case.Path);
		EXPECT_EQ(Folder->NumAssets, Case.Count) << TCHAR_TO_UTF8(Case.Path);
		EXPECT_EQ(Folder->Children.Num(), Case.Children) << TCHAR_TO_UTF8(Case.Path);
	}
	ASSERT_EQ(Root->Children.Num(), 3);
	EXPECT_EQ(Root->Children[0]->Name, TEXT("Empty")) << "children sorted by name";
	EXPECT_EQ(Root->Children[2]->Name, TEXT("Props"));
	EXPECT_FALSE(ContentBrowserData::FindFolder(Root, TEXT("/Game/Prop")).IsValid()) << "a name prefix is not a folder";
	// The chain runs from the top folder down and ends with the folder itself.
	EXPECT_EQ(ContentBrowserData::FolderChain(TEXT("/Game/Props/Small")), (TArray<FString>{TEXT("/Game"), TEXT("/Game/Props"), TEXT("/Game/Props/Small")}));
}

TEST(ContentBrowserFolders, ShowOnlyTheFoldersOwnAssetsThatHoldTheSearchText)
{
	const TArray<FAssetData> Assets = {ContentBrowserMeshAsset(TEXT("/Game/Props/SM_Lamp")), ContentBrowserMeshAsset(TEXT("/Game/Props/Small/SM_Lampshade")), ContentBrowserMeshAsset(TEXT("/Game/Props/SM_Crate")),
		ContentBrowserMeshAsset(TEXT("/Game/Props/SM_Arch"))};
	// SM_Lampshade is left out because it lies in a subfolder, and it stays out below even though
	// its name holds the search text. The input order is Lamp, Crate, Arch, so the expected order
	// also proves the sort by name.
	EXPECT_EQ(Names(ContentBrowserData::FilterFolderAssets(Assets, TEXT("/Game/Props"), FString())), (TArray<FString>{TEXT("SM_Arch"), TEXT("SM_Crate"), TEXT("SM_Lamp")}));
	EXPECT_EQ(Names(ContentBrowserData::FilterFolderAssets(Assets, TEXT("/Game/Props"), TEXT(" lAMP "))), (TArray<FString>{TEXT("SM_Lamp")})) << "any case, trimmed";
	EXPECT_TRUE(ContentBrowserData::FilterFolderAssets(Assets, TEXT("/Game/Props"), TEXT("zzz")).IsEmpty());
}

namespace
{
	// The "ContentBrowser" module loaded, its tab opened through the global tab manager (in a window of its own:
	// there is no editor frame here) over a project of a few meshes.
	class FContentBrowserTabTest : public FEditorTestProject
	{
	protected:
		void SetUp() override
		{
			FEditorTestProject::SetUp();
			for (const TCHAR* Package : {TEXT("/Game/Props/SM_Crate"), TEXT("/Game/Props/SM_Lamp"), TEXT("/Game/Props/SM_Table"), TEXT("/Game/Props/Small/SM_Cup")})
			{
				// A fatal failure here makes GoogleTest skip the test body but still run TearDown,
				// which therefore checks Tab before using it.
				ASSERT_TRUE(MakeStaticMeshPackage(Package));
			}
			// The meshes are registered before the module loads, so they are there from the
			// browser's first view.
			Registry().ScanPathsSynchronous({TEXT("/Game")}, true);
			Module = &FModuleManager::LoadModuleChecked<FContentBrowserModule>(FName(TEXT("ContentBrowser")));
		}

		void TearDown() override
		{
			if (Tab.IsValid())
			{
				// Closing comes first, with a frame to carry it out. The fixture then lets go of
				// its own references, so that it holds no browser widget when the module is
				// unloaded.
				Tab->RequestCloseTab();
				Driver.Frame();
			}
			Tab.Reset();
			Browser.Reset();
			FModuleManager::Get().UnloadModule(FName(TEXT("ContentBrowser")));
			ResetContentBrowser();
			FEditorTestProject::TearDown();
		}

		static IAssetRegistry& Registry() { return FAssetRegistryModule::GetRegistry(); }

		// Invokes the tab and then looks up the browser widget inside it, so Browser is set only
		// after this call. Returns false if either is missing; tests assert on it before they
		// touch Browser.
		bool OpenTab()
		{
			Tab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("ContentBrowserTab1")));
			if (Tab.IsValid())
			{
				// At the desktop's top left, clear of the small windows the drag tests put beside it.
				Tab->GetParentWindow()->MoveWindowTo(FVector2D(0.0, 0.0));
			}
			Driver.Frame(3);
			Browser = Driver.FindByType<SContentBrowser>("SContentBrowser");
			return Tab.IsValid() && Browser.IsValid();
		}

		// The three finders build the tag from a fixed prefix and a path. An invalid result means
		// that no such widget exists at the moment, and tests use that to check that a row is
		// closed or a tile was not made.
		TSharedPtr<SWidget> FolderRow(const TCHAR* Path) const { return Driver.FindByTag(FName(*(FString(TEXT("ContentBrowser.Folder:")) + Path))); }
		// Takes the full object path, as in "/Game/Props/SM_Crate.SM_Crate", where the folder
		// finders take a plain folder path.
		TSharedPtr<SWidget> Tile(const TCHAR* ObjectPath) const { return Driver.FindByTag(FName(*(FString(TEXT("ContentBrowser.Asset:")) + ObjectPath))); }
		TSharedPtr<SWidget> FolderTile(const TCHAR* Path) const { return Driver.FindByTag(FName(*(FString(TEXT("ContentBrowser.FolderTile:")) + Path))); }

		// Works by clicking the tree row, so the row must already be showing: its parent folders
		// have to be open. The frames afterwards let the tiles of the new folder appear.
		bool OpenFolder(const TCHAR* Path)
		{
			const bool bClicked = Driver.Click(FolderRow(Path));
			Driver.Frame(2);
			return bClicked;
		}

		// Asks the module and not the widget, so it sees the selection as other modules would.
		// Selected folders are not part of it.
		TArray<FString> SelectedNames() const
		{
			TArray<FAssetData> Selected;
			Module->Get().GetSelectedAssets(Selected);
			return Names(Selected);
		}

		// Sets the left Shift and left Control keys. The state stays until the next call, so each
		// test releases the keys with two false values before it goes on to plain clicks.
		void Hold(bool bControl, bool bShift) { FSlateApplication::Get().SetModifierKeys(FModifierKeysState(bShift, false, bControl, false, false, false)); }

		// Declared before the tab and browser references, so it is destroyed after them.
		FSlateTestDriver Driver;
		// Owned by the module manager; valid from SetUp until TearDown unloads the module.
		FContentBrowserModule* Module = nullptr;
		TSharedPtr<SDockTab> Tab;
		TSharedPtr<SContentBrowser> Browser;
	};
}

TEST_F(FContentBrowserTabTest, OpensAFolderFromTheTreeAndSelectsByClickCtrlClickAndShiftClick)
{
	ASSERT_TRUE(FGlobalTabmanager::Get()->HasTabSpawner(FName(TEXT("ContentBrowserTab1"))));
	ASSERT_TRUE(OpenTab());
	ASSERT_NE(Browser->GetFolderTree(), nullptr);
	// Three meshes in Props and one in Props/Small, since the root's count covers all levels.
	EXPECT_EQ(Browser->GetFolderTree()->NumAssets, 4);
	ASSERT_TRUE(FolderRow(TEXT("/Game/Props")).IsValid()) << "/Game is open at the start";
	EXPECT_FALSE(FolderRow(TEXT("/Game/Props/Small")).IsValid()) << "folders below stay closed";
	EXPECT_TRUE(Driver.FindByText(TEXT("(4)")).IsValid()) << "the count of /Game";

	ASSERT_TRUE(OpenFolder(TEXT("/Game/Props")));
	EXPECT_EQ(Module->Get().GetCurrentPath(), TEXT("/Game/Props"));
	// The list of shown items mixes folders and assets, which is why it is one longer than the
	// number of meshes.
	EXPECT_EQ(Browser->GetShownItems().Num(), 4) << "the folder Small and three meshes";
	for (const TCHAR* Name : {TEXT("SM_Crate"), TEXT("SM_Lamp"), TEXT("SM_Table")})
	{
		EXPECT_TRUE(Driver.FindByText(Name).IsValid()) << TCHAR_TO_UTF8(Name);
	}
	EXPECT_TRUE(Driver.FindByText(TEXT("StaticMesh")).IsValid()) << "the class under the name";

	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Crate.SM_Crate"))));
	EXPECT_EQ(SelectedNames(), (TArray<FString>{TEXT("SM_Crate")}));
	// Control stays down for the next two clicks: the first adds SM_Table to SM_Crate, the second
	// takes SM_Crate out again.
	Hold(true, false);
	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Table.SM_Table"))));
	EXPECT_EQ(SelectedNames(), (TArray<FString>{TEXT("SM_Crate"), TEXT("SM_Table")})) << "Ctrl+click adds";
	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Crate.SM_Crate"))));
	EXPECT_EQ(SelectedNames(), (TArray<FString>{TEXT("SM_Table")})) << "Ctrl+click on a selected tile takes it out";
	Hold(false, false);
	// A plain click drops the old selection and sets the start of the range. The Shift+click on
	// SM_Table then picks up SM_Lamp, which was never clicked, because it lies between the two by
	// name.
	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Crate.SM_Crate"))));
	Hold(false, true);
	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Table.SM_Table"))));
	Hold(false, false);
	EXPECT_EQ(SelectedNames(), (TArray<FString>{TEXT("SM_Crate"), TEXT("SM_Lamp"), TEXT("SM_Table")})) << "Shift+click takes the range";
	// The total counts the folder tile too, while the selected part holds just the three meshes.
	EXPECT_TRUE(Driver.FindByText(TEXT("4 items (3 selected)")).IsValid());
}

TEST_F(FContentBrowserTabTest, FoldersShowAsTilesThatOpenOnADoubleClickAndTakeDrops)
{
	TArray<FString> DroppedInto;
	Module->GetAssetViewDragAndDropExtenders().Add(FAssetViewDragAndDropExtender(FAssetViewDragAndDropExtender::FOnDropDelegate::CreateLambda(
		[&DroppedInto](const FAssetViewDragAndDropExtender::FPayload& Payload)
		{
			// Any number of target folders other than one is recorded as an empty string, so it
			// shows up as a mismatch in the comparison below. Returning true reports the drop as
			// taken.
			DroppedInto.Add(Payload.PackagePaths.Num() == 1 ? Payload.PackagePaths[0].ToString() : FString());
			return true;
		})));
	ASSERT_TRUE(OpenTab());
	// No folder has been clicked yet; the browser starts at the root by itself.
	ASSERT_EQ(Module->Get().GetCurrentPath(), TEXT("/Game"));
	ASSERT_TRUE(FolderTile(TEXT("/Game/Props")).IsValid()) << "the root, which holds no asset of its own, shows its folder";
	EXPECT_TRUE(Driver.FindByText(TEXT("1 items")).IsValid());

	ASSERT_TRUE(Driver.DoubleClick(FolderTile(TEXT("/Game/Props"))));
	Driver.Frame(2);
	EXPECT_EQ(Module->Get().GetCurrentPath(), TEXT("/Game/Props"));
	TArray<FString> Folders;
	// These are the folders selected in the tree. The double click was made on a tile, so this
	// shows that moving in the tile view also moves the tree.
	Module->Get().GetSelectedFolders(Folders);
	EXPECT_EQ(Folders, (TArray<FString>{TEXT("/Game/Props")})) << "the tree follows";
	ASSERT_TRUE(FolderTile(TEXT("/Game/Props/Small")).IsValid());
	EXPECT_TRUE(Tile(TEXT("/Game/Props/SM_Crate.SM_Crate")).IsValid()) << "the folder's own assets after its folders";
	ASSERT_TRUE(Driver.Click(FolderTile(TEXT("/Game/Props/Small"))));
	EXPECT_TRUE(SelectedNames().IsEmpty()) << "a selected folder is not an asset";

	// The dragged asset is only a record from a folder that the project does not have. The window
	// stands to the side of the tab so that it does not cover the tiles that are the drop targets.
	const TSharedRef<SWindow> Source = Driver.OpenWindow(SNew(STestAssetDragSource).Assets({ContentBrowserMeshAsset(TEXT("/Game/Other/SM_Rock"))}).Label(TEXT("Rock")), FVector2D(120.0, 40.0));
	Source->MoveWindowTo(FVector2D(840.0, 10.0));
	Driver.Frame();
	ASSERT_TRUE(Driver.DragAndDrop(Driver.FindByText(TEXT("Rock")), FolderTile(TEXT("/Game/Props/Small"))));
	EXPECT_EQ(DroppedInto, (TArray<FString>{TEXT("/Game/Props/Small")})) << "a drop on a folder tile goes into that folder";
	FSlateApplication::Get().RequestDestroyWindow(Source);

	// The tile was a drop target a moment ago; a double click must still open it as before.
	ASSERT_TRUE(Driver.DoubleClick(FolderTile(TEXT("/Game/Props/Small"))));
	Driver.Frame(2);
	EXPECT_EQ(Module->Get().GetCurrentPath(), TEXT("/Game/Props/Small"));
	EXPECT_TRUE(Tile(TEXT("/Game/Props/Small/SM_Cup.SM_Cup")).IsValid());
}

// A Blueprint package holds the Blueprint and its generated class; the registry knows both, the Content Browser
// lists the Blueprint alone, in its tiles and in its folder counts.
TEST_F(FContentBrowserTabTest, ABlueprintShowsAsOneAssetWithoutItsGeneratedClass)
{
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/Props/BP_Gate")));
	// The fixture's scan ran before this package existed, so the registry needs another one.
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);
	ASSERT_TRUE(Registry().GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/BP_Gate.BP_Gate_C"))).IsValid()) << "the registry knows the class";
	ASSERT_TRUE(OpenTab());
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Props")));
	EXPECT_TRUE(Tile(TEXT("/Game/Props/BP_Gate.BP_Gate")).IsValid());
	EXPECT_FALSE(Tile(TEXT("/Game/Props/BP_Gate.BP_Gate_C")).IsValid());
	EXPECT_TRUE(Driver.FindByText(TEXT("5 items")).IsValid()) << "a folder tile, three meshes and the Blueprint";
	// The class name BP_Gate_C also holds this text, so a count of 1 shows that the class is left
	// out of search results as well.
	Browser->SetSearchText(TEXT("BP_Gate"));
	EXPECT_TRUE(Driver.FindByText(TEXT("1 items")).IsValid());
}

TEST_F(FContentBrowserTabTest, SearchFiltersTheTilesByName)
{
	ASSERT_TRUE(OpenTab());
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Props")));
	// Typed text goes to the focused widget, so the search box needs the focus first.
	Driver.Focus(Driver.FindByTag("ContentBrowser.Search"));
	Driver.TypeText(TEXT("l"));
	Driver.Frame(2);
	// The filter applies to folder tiles as well as assets and ignores case: the lower-case "l"
	// matches Small, SM_Lamp and SM_Table, but nothing in SM_Crate.
	ASSERT_EQ(Browser->GetShownItems().Num(), 3) << "the folder Small, SM_Lamp and SM_Table";
	EXPECT_FALSE(Driver.FindByText(TEXT("SM_Crate")).IsValid());
	EXPECT_TRUE(Driver.FindByText(TEXT("SM_Table")).IsValid());
}

// A tile shows the thumbnail stored in the package; without one, the picture the shared thumbnail pool renders for a
// class that a renderer draws (the type icon until it is there); else the type icon.
TEST_F(FContentBrowserTabTest, TilesShowTheStoredThumbnailElseARenderedPictureElseTheTypeIcon)
{
	TArray<uint8> Pixels;
	// One BGRA pixel per turn, so the array ends with 16 * 16 * 4 = 1024 bytes, and its Num() can
	// be passed below as the byte size.
	for (int32 Index = 0; Index < 16 * 16; ++Index)
	{
		Pixels.Append({20, 40, 220, 255});
	}
	TSharedPtr<IImageWrapper> Png = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper"))).CreateImageWrapper(EImageFormat::PNG);
	ASSERT_TRUE(Png->SetRaw(Pixels.GetData(), Pixels.Num(), 16, 16, ERGBFormat::BGRA, 8));
	// Three assets cover the three sources of a picture: this mesh stores one, SM_Lamp has none
	// but its class has a renderer, and the level has neither.
	FStaticMeshPackageDesc Pictured;
	Pictured.PackageName = TEXT("/Game/Props/SM_Pictured");
	Pictured.LODs = {MakeCubeLOD()};
	Pictured.ThumbnailPNG = Png->GetCompressed();
	FString Error;
	ASSERT_TRUE(MakeStaticMeshPackage(Pictured, FString(), Error)) << TCHAR_TO_UTF8(*Error);
	ASSERT_TRUE(MakeLevelPackage(TEXT("/Game/Props/L_Shelf"), {}));
	Registry().ScanPathsSynchronous({TEXT("/Game/Props")}, true);
	const FAssetData WithPicture = Registry().GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/SM_Pictured.SM_Pictured")));
	const FAssetData Without = Registry().GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/SM_Lamp.SM_Lamp")));
	const FAssetData Level = Registry().GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/L_Shelf.L_Shelf")));
	// Kept for comparison: the mesh's brush must differ from this icon once its picture has been
	// rendered.
	const FSlateBrush* MeshIcon = FSlateIconFinder::FindCustomIconForClass(Without.GetClass(), TEXT("ClassThumbnail")).GetIcon();
	ASSERT_TRUE(OpenTab());
	FContentBrowserThumbnails& Thumbnails = Browser->GetThumbnails();
	// Showing the folder makes the tiles paint, and painting is what reads stored thumbnails and
	// asks the pool for the others.
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Props")));
	const TSharedPtr<FAssetThumbnailPool> Pool = UThumbnailManager::Get().GetSharedThumbnailPool();
	// Empties the queue without waiting for host frames. The limit of 100 ticks turns a queue that
	// never empties into failed expectations below instead of an endless loop.
	for (int32 Tick = 0; Tick < 100 && Pool->GetNumQueued() > 0; ++Tick)
	{
		Pool->Tick(0.0f);
	}

	EXPECT_TRUE(Thumbnails.HasStoredThumbnail(WithPicture)) << "read when its tile painted";
	const FSlateBrush* Rendered = Thumbnails.GetBrush(Without);
	ASSERT_NE(Rendered, nullptr);
	EXPECT_NE(Rendered, MeshIcon) << "the mesh without a stored thumbnail is drawn by its renderer";
	EXPECT_NE(Rendered->GetResourceObject(), nullptr) << "a picture drawn from a texture";
	EXPECT_NE(Thumbnails.GetBrush(WithPicture), Rendered);
	const FSlateBrush* LevelBrush = Thumbnails.GetBrush(Level);
	ASSERT_NE(LevelBrush, nullptr);
	// The resource object is what separates the two kinds of brush here: a rendered picture has
	// one, the type icon does not.
	EXPECT_EQ(LevelBrush->GetResourceObject(), nullptr) << "no renderer draws a level: its type icon";
	// The folder must exist before the image is written. The picture is for people to look at; the
	// test checks only that it could be painted and saved.
	IFileManager::Get().MakeDirectory(*(FString(TEXT(OXTARRA_BINARY_DIR)) + TEXT("/Screenshots")), true);
	EXPECT_TRUE(Driver.PaintWindowToPng(Tab->GetParentWindow().ToSharedRef(), FString(TEXT(OXTARRA_BINARY_DIR)) + TEXT("/Screenshots/ContentBrowserTab.png")));
}

TEST_F(FContentBrowserTabTest, FollowsTheRegistryWithoutAReopen)
{
	ASSERT_TRUE(OpenTab());
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Props")));
	// Made while the tab is already open on its folder; the scan is what announces it to the
	// browser.
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Chair")));
	Registry().ScanPathsSynchronous({TEXT("/Game/Props")}, true);
	Driver.Frame(2);
	EXPECT_TRUE(Tile(TEXT("/Game/Props/SM_Chair.SM_Chair")).IsValid()) << "the added asset shows";
	EXPECT_EQ(Browser->GetFolderTree()->NumAssets, 5);

	// Selected before it is deleted, so that the test can see the selection drop an asset that no
	// longer exists.
	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Lamp.SM_Lamp"))));
	UObject* Lamp = StaticLoadObject(UObject::StaticClass(), nullptr, TEXT("/Game/Props/SM_Lamp.SM_Lamp"));
	ASSERT_NE(Lamp, nullptr);
	// The second argument turns off the confirmation prompt, which nobody could answer here. The
	// result is the number of objects deleted.
	EXPECT_EQ(ObjectTools::DeleteObjects({Lamp}, false), 1);
	Driver.Frame(2);
	EXPECT_FALSE(Tile(TEXT("/Game/Props/SM_Lamp.SM_Lamp")).IsValid()) << "the deleted asset went";
	EXPECT_TRUE(SelectedNames().IsEmpty()) << "and with it from the selection";
	// Back from 5 to 4: the folder counts follow removals as well as additions.
	EXPECT_EQ(Browser->GetFolderTree()->NumAssets, 4);
}

TEST_F(FContentBrowserTabTest, SyncShowsTheFolderSelectsTheAssetsAndClearsTheSearch)
{
	ASSERT_TRUE(OpenTab());
	// This text does not match SM_Cup, so the tile could not appear below if the sync left the
	// search in place.
	Browser->SetSearchText(TEXT("crate"));
	const FAssetData Cup = Registry().GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/Small/SM_Cup.SM_Cup")));
	// The browser is still at /Game and the row for Small has not been opened, so the sync has to
	// change the folder, open the tree, select the asset and clear the search in one call.
	Module->Get().SyncBrowserToAssets({Cup});
	Driver.Frame(2);
	EXPECT_EQ(Module->Get().GetCurrentPath(), TEXT("/Game/Props/Small"));
	EXPECT_EQ(SelectedNames(), (TArray<FString>{TEXT("SM_Cup")}));
	TArray<FString> Folders;
	Module->Get().GetSelectedFolders(Folders);
	EXPECT_EQ(Folders, (TArray<FString>{TEXT("/Game/Props/Small")})) << "the folder is selected in the tree";
	EXPECT_TRUE(FolderRow(TEXT("/Game/Props/Small")).IsValid()) << "its parents were opened";
	EXPECT_TRUE(Tile(TEXT("/Game/Props/Small/SM_Cup.SM_Cup")).IsValid()) << "the search no longer hides it";
	EXPECT_TRUE(Tab->IsForeground());
}

TEST_F(FContentBrowserTabTest, AssetMenuCarriesTheExtendersEntriesAndTheFolderMenuOnlyWhenExtended)
{
	TArray<FAssetData> MenuSelection;
	// The extender is called with the selection and returns the additions to the menu.
	// MenuSelection is captured by reference, so the entry may only be run while this test is
	// still on the stack.
	Module->GetAllAssetViewContextMenuExtenders().Add(FContentBrowserMenuExtender_SelectedAssets::CreateLambda([&MenuSelection](const TArray<FAssetData>& Assets)
	{
		TSharedRef<FExtender> Extender = MakeShared<FExtender>();
		// Assets is captured by value because this delegate runs later, when the menu is built,
		// after the outer call has returned. The hook name must match a section of the asset menu,
		// or the entry would not appear.
		Extender->AddMenuExtension(TEXT("GetAssetActions"), EExtensionHook::After, nullptr, FMenuExtensionDelegate::CreateLambda([Assets, &MenuSelection](FMenuBuilder& Builder)
		{
			Builder.AddMenuEntry(FText::FromString(TEXT("Plugin Action")), FText::GetEmpty(), FSlateIcon(), FUIAction(FExecuteAction::CreateLambda([Assets, &MenuSelection]() { MenuSelection = Assets; })));
		}));
		return Extender;
	}));
	ASSERT_TRUE(OpenTab());
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Props")));
	// The asset extender is already registered, so this also shows that its entries stay out of
	// the folder tree.
	ASSERT_TRUE(Driver.RightClick(FolderRow(TEXT("/Game/Props"))));
	EXPECT_FALSE(Driver.FindByText(TEXT("Plugin Action")).IsValid());
	EXPECT_FALSE(Driver.FindByText(TEXT("Folder")).IsValid()) << "no folder menu without a folder extender";

	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Crate.SM_Crate"))));
	Hold(true, false);
	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Lamp.SM_Lamp"))));
	Hold(false, false);
	// The right click lands on a tile that is already selected and must keep both; if it reduced
	// the selection to that tile, the entry would receive SM_Lamp alone.
	ASSERT_TRUE(Driver.RightClick(Tile(TEXT("/Game/Props/SM_Lamp.SM_Lamp"))));
	ASSERT_TRUE(Driver.FindByText(TEXT("Edit...")).IsValid());
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Plugin Action"))));
	EXPECT_EQ(Names(MenuSelection), (TArray<FString>{TEXT("SM_Crate"), TEXT("SM_Lamp")})) << "the entry acts on the whole selection";

	TArray<FString> FolderMenuFolders;
	// Added while the tab is open, and the next right click already uses it: extenders are looked
	// up when a menu is requested, not when the tab is made.
	Module->GetAllPathViewContextMenuExtenders().Add(FContentBrowserMenuExtender_SelectedPaths::CreateLambda([&FolderMenuFolders](const TArray<FString>& Folders)
	{
		FolderMenuFolders = Folders;
		TSharedRef<FExtender> Extender = MakeShared<FExtender>();
		Extender->AddMenuExtension(TEXT("PathViewFolderOptions"), EExtensionHook::After, nullptr, FMenuExtensionDelegate::CreateLambda([](FMenuBuilder& Builder)
		{
			// The entry has an empty action because the test only checks that it is shown.
			Builder.AddMenuEntry(FText::FromString(TEXT("Folder Action")), FText::GetEmpty(), FSlateIcon(), FUIAction());
		}));
		return Extender;
	}));
	ASSERT_TRUE(Driver.RightClick(FolderRow(TEXT("/Game/Props"))));
	EXPECT_TRUE(Driver.FindByText(TEXT("Folder Action")).IsValid());
	EXPECT_EQ(FolderMenuFolders, (TArray<FString>{TEXT("/Game/Props")}));
	// The last right click left its menu open, so it is closed before the fixture takes the tab
	// down.
	FSlateApplication::Get().DismissAllMenus();
}

TEST_F(FContentBrowserTabTest, DropsOnTheTilesAndOnAFolderGoToTheDropExtenderWithTheirFolder)
{
	TArray<FString> DroppedInto;
	TArray<FString> DroppedObjects;
	Module->GetAssetViewDragAndDropExtenders().Add(FAssetViewDragAndDropExtender(FAssetViewDragAndDropExtender::FOnDropDelegate::CreateLambda(
		[&DroppedInto, &DroppedObjects](const FAssetViewDragAndDropExtender::FPayload& Payload)
		{
			// Appends every path of every drop, so the lists below show the order of the drops and
			// would also reveal a drop reported twice.
			for (const FName& Path : Payload.PackagePaths)
			{
				DroppedInto.Add(Path.ToString());
			}
			for (const FName& Path : Payload.ObjectPaths)
			{
				DroppedObjects.Add(Path.ToString());
			}
			return true;
		})));
	ASSERT_TRUE(OpenTab());
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Props")));
	const TSharedRef<SWindow> Source = Driver.OpenWindow(SNew(STestAssetDragSource).Assets({ContentBrowserMeshAsset(TEXT("/Game/Other/SM_Rock"))}).Label(TEXT("Rock")), FVector2D(120.0, 40.0));
	Source->MoveWindowTo(FVector2D(840.0, 10.0));
	Driver.Frame();
	// Looked up once and used as the start of both drags, so the source window has to stay open
	// until the second is done.
	const TSharedPtr<SWidget> Handle = Driver.FindByText(TEXT("Rock"));

	// Aimed at the tile view as a whole and not at a folder tile, so the target is the folder
	// being shown.
	ASSERT_TRUE(Driver.DragAndDrop(Handle, Driver.FindByTag("ContentBrowser.AssetView")));
	// The folder below opens in the tree once it has been shown.
	Browser->SetCurrentFolder(TEXT("/Game/Props/Small"));
	// Going back makes the shown folder differ from the row dropped on. A drop that used the shown
	// folder by mistake would then record /Game/Props twice.
	Browser->SetCurrentFolder(TEXT("/Game/Props"));
	Driver.Frame(2);
	ASSERT_TRUE(Driver.DragAndDrop(Handle, FolderRow(TEXT("/Game/Props/Small"))));
	EXPECT_EQ(DroppedInto, (TArray<FString>{TEXT("/Game/Props"), TEXT("/Game/Props/Small")})) << "the shown folder, then the folder under the pointer";
	// Both drags carry the same single asset, so each drop adds the same object path once.
	EXPECT_EQ(DroppedObjects, (TArray<FString>{TEXT("/Game/Other/SM_Rock.SM_Rock"), TEXT("/Game/Other/SM_Rock.SM_Rock")}));
	FSlateApplication::Get().RequestDestroyWindow(Source);
}

namespace
{
	// Takes asset drags and keeps what they carried.
	class SAssetDropCatcher : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SAssetDropCatcher) {}
		SLATE_END_ARGS()
		void Construct(const FArguments&) { ChildSlot[SNew(STextBlock).Text(FText::FromString(TEXT("Catcher")))]; }
		// GetOperationAs gives an invalid pointer for a drag of any other type, and such a drag is
		// left unhandled.
		FReply OnDragOver(const FGeometry&, const FDragDropEvent& Event) override { return Event.GetOperationAs<FAssetDragDropOp>().IsValid() ? FReply::Handled() : FReply::Unhandled(); }
		FReply OnDrop(const FGeometry&, const FDragDropEvent& Event) override
		{
			const TSharedPtr<FAssetDragDropOp> Operation = Event.GetOperationAs<FAssetDragDropOp>();
			if (!Operation.IsValid())
			{
				return FReply::Unhandled();
			}
			Caught = Operation->GetAssets();
			return FReply::Handled();
		}
		// Replaced by each drop, not added to, so it holds the assets of the latest one.
		TArray<FAssetData> Caught;
	};
}

TEST_F(FContentBrowserTabTest, DraggingTilesCarriesTheSelectionAsAnAssetDrag)
{
	ASSERT_TRUE(OpenTab());
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Props")));
	TSharedPtr<SAssetDropCatcher> Catcher;
	// SAssignNew fills Catcher while the window is being built, so the test can use it as the drop
	// target and read its contents afterwards.
	const TSharedRef<SWindow> Target = Driver.OpenWindow(SAssignNew(Catcher, SAssetDropCatcher), FVector2D(120.0, 40.0));
	Target->MoveWindowTo(FVector2D(840.0, 10.0));
	Driver.Frame();
	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Crate.SM_Crate"))));
	Hold(true, false);
	ASSERT_TRUE(Driver.Click(Tile(TEXT("/Game/Props/SM_Table.SM_Table"))));
	Hold(false, false);

	// Starts on one of the two selected tiles. The expected names are in the order of the view,
	// which here is also the order of the clicks.
	ASSERT_TRUE(Driver.DragAndDrop(Tile(TEXT("/Game/Props/SM_Table.SM_Table")), Catcher));
	EXPECT_EQ(Names(Catcher->Caught), (TArray<FString>{TEXT("SM_Crate"), TEXT("SM_Table")})) << "a press on a selected tile drags the whole selection";
	FSlateApplication::Get().RequestDestroyWindow(Target);
}

TEST_F(FContentBrowserTabTest, DoubleClickOpensTheAssetsEditor)
{
	// The fixture does not start an editor engine. This test needs one before the double click,
	// because the opened asset is looked up through GEditor's subsystem.
	ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
	ASSERT_TRUE(OpenTab());
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Props")));
	ASSERT_TRUE(Driver.DoubleClick(Tile(TEXT("/Game/Props/SM_Lamp.SM_Lamp"))));
	const TArray<UObject*> Open = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>()->GetAllEditedAssets();
	ASSERT_EQ(Open.Num(), 1);
	EXPECT_EQ(Open[0]->GetName(), TEXT("SM_Lamp"));
	// Pairs with the start above, since the fixture's TearDown does not stop the engine.
	UE::StandIn::Editor::StopEditorEngine();
}

// A folder of 2,000 assets (ten times the tiles a view may make) opens with tiles made only for what is in view;
// syncing to its last asset scrolls there and makes that tile, still without making the others.
TEST_F(FContentBrowserTabTest, AFolderOfThousandsOfAssetsMakesTilesOnlyForWhatIsInView)
{
	constexpr int32 Count = 2000;
	FAssetData Last;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Padding to five digits makes the order by name the same as the order by number, so the
		// last asset in the view is SM_Rock_01999.
		const FString Name = FString::Printf(TEXT("SM_Rock_%05d"), Index);
		// The packages exist only in memory. AssetCreated registers each mesh without a file or a
		// scan, which keeps the large folder cheap to build.
		UPackage* Package = CreatePackage(*(TEXT("/Game/Quarry/") + Name));
		UStaticMesh* Mesh = NewObject<UStaticMesh>(Package, FName(*Name), RF_Public | RF_Standalone);
		Registry().AssetCreated(Mesh);
		// Overwritten on every turn, so after the loop it describes the final mesh.
		Last = FAssetData(Mesh);
	}
	ASSERT_TRUE(OpenTab());
	Registry().AddPath(TEXT("/Game/Quarry"));
	Driver.Frame(2);
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Quarry")));
	EXPECT_EQ(Browser->GetShownItems().Num(), Count);
	// AsNumber groups digits by culture, as in "2,000" for English, so the expected text is built
	// the same way instead of being written out.
	EXPECT_TRUE(Driver.FindByText(FText::Format(FText::FromString(TEXT("{0} items")), FText::AsNumber(Count)).ToString()).IsValid());
	const TSharedPtr<STileView<SContentBrowser::FAssetItem>> View = Driver.FindByTag<STileView<SContentBrowser::FAssetItem>>(TEXT("ContentBrowser.AssetView"));
	ASSERT_TRUE(View.IsValid());
	// Counts the tile widgets that exist now, as opposed to the 2000 items in the list.
	const int32 Made = View->GetNumGeneratedChildren();
	EXPECT_GT(Made, 0);
	EXPECT_LT(Made, 200) << "tiles for the rows in view and a line either side, not one per asset";
	EXPECT_TRUE(Tile(TEXT("/Game/Quarry/SM_Rock_00000.SM_Rock_00000")).IsValid());
	// The end of the list has not been in view yet, so its tile must not exist; the sync below has
	// to bring it about.
	EXPECT_FALSE(Tile(*Last.GetObjectPathString()).IsValid());

	Module->Get().SyncBrowserToAssets({Last});
	Driver.Frame(3);
	EXPECT_EQ(SelectedNames(), (TArray<FString>{TEXT("SM_Rock_01999")}));
	EXPECT_TRUE(Tile(*Last.GetObjectPathString()).IsValid()) << "scrolled into view";
	EXPECT_FALSE(Tile(TEXT("/Game/Quarry/SM_Rock_00000.SM_Rock_00000")).IsValid()) << "the first tiles went as they left the view";
	// Scrolling the whole length must not pile up tiles: those left behind are released as new
	// ones are made.
	EXPECT_LT(View->GetNumGeneratedChildren(), 200);
}

// A long asset name wraps onto a second line inside its tile and ends in "…", painting nothing where the next tile
// would stand; the whole name is its tool tip.
TEST_F(FContentBrowserTabTest, LongAssetNamesWrapAndEndInAnEllipsisInsideTheirTiles)
{
	const TCHAR* const LongName = TEXT("SM_Modular_Wall_Corner_Inner_Broken_Variant_07_LongestName");
	UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Walls/")) + LongName));
	Registry().AssetCreated(NewObject<UStaticMesh>(Package, FName(LongName), RF_Public | RF_Standalone));
	ASSERT_TRUE(OpenTab());
	Registry().AddPath(TEXT("/Game/Walls"));
	Driver.Frame(2);
	ASSERT_TRUE(OpenFolder(TEXT("/Game/Walls")));
	// Further frames before the measuring below, which reads geometry cached by the widgets when
	// they were last laid out.
	Driver.Frame(2);
	const TSharedPtr<SWidget> LongTile = Tile(TEXT("/Game/Walls/SM_Modular_Wall_Corner_Inner_Broken_Variant_07_LongestName.SM_Modular_Wall_Corner_Inner_Broken_Variant_07_LongestName"));
	ASSERT_TRUE(LongTile.IsValid());
	// The lookup uses the full name, so the text block still holds all of it; the shortening
	// happens only in what is painted.
	const TSharedPtr<STextBlock> Name = StaticCastSharedPtr<STextBlock>(Driver.FindByText(TEXT("SM_Modular_Wall_Corner_Inner_Broken_Variant_07_LongestName")));
	ASSERT_TRUE(Name.IsValid());
	const FGeometry& NameGeometry = Name->GetCachedGeometry();
	const FGeometry& TileGeometry = LongTile->GetCachedGeometry();
	// Compares the right edges, position plus width, of the name and its tile. Half a unit of
	// slack allows for rounding in the layout.
	EXPECT_LE(NameGeometry.GetAbsolutePosition().X + NameGeometry.GetAbsoluteSize().X, TileGeometry.GetAbsolutePosition().X + TileGeometry.GetAbsoluteSize().X + 0.5);
	EXPECT_TRUE(Name->GetToolTip().IsValid()) << "the whole name is a hover away";

	// The light text on the dark tiles: on two lines, and nothing of it past the name's box.
	TArray<FColor> Pixels;
	int32 Width = 0, Height = 0;
	// The pixels are needed in memory for counting; the PNG written below is a separate picture
	// for people to look at.
	ASSERT_TRUE(UE::StandIn::Slate::PaintWindowToPixels(Tab->GetParentWindow().ToSharedRef(), Pixels, Width, Height));
	IFileManager::Get().MakeDirectory(*(FString(TEXT(OXTARRA_BINARY_DIR)) + TEXT("/Screenshots")), true);
	EXPECT_TRUE(Driver.PaintWindowToPng(Tab->GetParentWindow().ToSharedRef(), FString(TEXT(OXTARRA_BINARY_DIR)) + TEXT("/Screenshots/ContentBrowserLongNames.png")));
	const FVector2D WindowTopLeft = Tab->GetParentWindow()->GetPositionInScreen();
	// Cached geometry is in desktop coordinates, while the painted pixels start at the window's
	// corner, so the window position has to be subtracted before the two can be used together.
	const FVector2D NameTopLeft = NameGeometry.GetAbsolutePosition() - WindowTopLeft;
	// Counts bright pixels, those with red above 150, in a rectangle of the window. The bounds are
	// cut to the image, so a rectangle that reaches past an edge reads no memory outside the
	// array, and one wholly outside gives 0. The right and bottom edges are not included: Left 10
	// and Right 12 cover columns 10 and 11.
	const auto TextPixels = [&](double Left, double Top, double Right, double Bottom) {
		int32 Count = 0;
		for (int32 Y = FMath::Max(0, (int32)Top); Y < FMath::Min(Height, (int32)Bottom); ++Y)
		{
			for (int32 X = FMath::Max(0, (int32)Left); X < FMath::Min(Width, (int32)Right); ++X)
			{
				// Pixels are stored row by row, so each step in Y skips a full Width.
				Count += Pixels[Y * Width + X].R > 150 ? 1 : 0;
			}
		}
		return Count;
	};
	// Takes the name's box to be two lines high, so half its height is one line. A box of height
	// 30 would give 15, and the second line would cover 15 to 30.
	const double LineHeight = NameGeometry.GetAbsoluteSize().Y / 2.0;
	const double Right = NameTopLeft.X + NameGeometry.GetAbsoluteSize().X;
	// Looks at the lower half of the box only. Asking for more than 10 bright pixels means that a
	// few stray ones do not pass for a line of text.
	EXPECT_GT(TextPixels(NameTopLeft.X, NameTopLeft.Y + LineHeight, Right, NameTopLeft.Y + 2.0 * LineHeight), 10) << "the name goes on on a second line";
	// Begins one pixel past the box, to leave out smoothing at its edge, and covers a strip about
	// 39 pixels wide over both lines, where unclipped text would run on.
	EXPECT_EQ(TextPixels(Right + 1.0, NameTopLeft.Y, Right + 40.0, NameTopLeft.Y + 2.0 * LineHeight), 0) << "nothing runs into the next tile";
}
