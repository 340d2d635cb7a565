/*
 * Checks what the module adds to the Content Browser: two entries in the asset context menu and a
 * handler for tiles dropped on the asset view. The menu tests start the module, open the menu and
 * click or inspect its rows. Drops are sent as payloads, either through the registered extenders
 * or straight to the handler, and the recorded browser syncs and notifications show the effect.
 * The last two tests follow registration itself, from a Content Browser that loads late to a
 * shutdown and restart of the module.
 */
#include "MenuTestSupport.h"
#include "ZellvaneTileDragDropOp.h"

#include "DragAndDrop/AssetDragDropOp.h"
#include "ToolMenus.h"

namespace
{
	using namespace UE::StandIn::Testing;

	// Compared with the whole text of the shown tooltip, so a change of wording in the module has
	// to be made here as well.
	const TCHAR* SaveTip = TEXT("把选中的素材**连同全部依赖**收进Oxtarra（一个工程外的目录）。里面有 <素材名>.uasset 以及按依赖类型分的文件夹")
		TEXT("（Materials / Textures / StaticMeshes…）。之后可以在Oxtarra面板里浏览、搜索、一键导回。");
	const TCHAR* PackTip = TEXT("把选中的素材及其全部依赖写进你指定目录下的一个自包含文件夹里 —— 适合归档或发给别人");
	// Ends before the yes or no, so the prefix finds the line whatever the answer is.
	const TCHAR* DiagnosticsStart = TEXT("Asset context menu hook \"GetAssetActions\" found in base menu: ");

	using FContentBrowserMenu = FZellvaneMenuTest;

	// The drop folder differs from the folder of the assets, so a message that names Content/Props
	// must come from the assets and not from the drop target.
	FAssetViewDragAndDropExtender::FPayload PayloadOf(const TSharedPtr<FDragDropOperation>& Operation)
	{
		return FAssetViewDragAndDropExtender::FPayload(Operation, {FName(TEXT("/Game/Elsewhere"))}, {});
	}

	// Returns false from its drop delegate, which leaves a drop to others; it stands for an
	// extender of another module.
	FAssetViewDragAndDropExtender OtherDropExtender()
	{
		return FAssetViewDragAndDropExtender(FAssetViewDragAndDropExtender::FOnDropDelegate::CreateLambda([](const auto&) { return false; }));
	}
}

TEST_F(FContentBrowserMenu, EntriesFollowTheAssetActionsWithTheSaveIconAndTooltips)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Menu"), 1);
	StartInEditor();
	OpenAssetMenu(Assets);

	const TArray<FString> Expected = {TEXT("Edit..."), TEXT("Duplicate"), TEXT("导出到Oxtarra"), TEXT("打包.zip"), TEXT("Show in Folder View"),
		TEXT("Reference Viewer...")};
	EXPECT_EQ(MenuLabels(), Expected);
	const FSlateBrush* SaveIcon = FZellvaneStyle::GetBrush("Oxtarra.Save");
	ASSERT_NE(SaveIcon, nullptr);
	// The first pair spells out its type; the second, a bare braced list, takes its type from it.
	for (const TPair<const TCHAR*, const TCHAR*>& Entry : {TPair<const TCHAR*, const TCHAR*>(TEXT("导出到Oxtarra"), SaveTip), {TEXT("打包.zip"), PackTip}})
	{
		const TSharedPtr<SWidget> Row = MenuRow(Entry.Key);
		ASSERT_TRUE(Row.IsValid()) << TCHAR_TO_UTF8(Entry.Key);
		EXPECT_TRUE(Row->IsEnabled()) << TCHAR_TO_UTF8(Entry.Key);
		EXPECT_TRUE(ShowsBrush(Row.ToSharedRef(), SaveIcon)) << TCHAR_TO_UTF8(Entry.Key);
		ASSERT_TRUE(Row->GetToolTip().IsValid());
		EXPECT_EQ(TextBelow(Row->GetToolTip()->GetContentWidget()), Entry.Value);
	}
	EXPECT_FALSE(ShowsBrush(MenuRow(TEXT("Edit...")).ToSharedRef(), SaveIcon));
	ASSERT_TRUE(Driver->PaintWindowToPng(MenuWindow.ToSharedRef(), ReviewPngPath(TEXT("ContentBrowserAssetMenu.png"))));
}

TEST_F(FContentBrowserMenu, SaveEntrySavesTheSelectionWithItsDependencies)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Save"), 2);
	StartInEditor();
	OpenAssetMenu(Assets);
	ASSERT_TRUE(Driver->Click(MenuRow(TEXT("导出到Oxtarra"))));

	// The library's settings may ask which dependencies to take along; the user keeps them all.
	ASSERT_TRUE(FTestFrames::PumpUntil(
		[this]() {
			if (const TSharedPtr<SWidget> Confirm = Driver->FindByText(TEXT("确定并保存")))
			{
				Driver->Click(Confirm);
			}
			return FZellvaneManager::Get().GetEntries().Num() == 2;
		},
		30.0, 0.02));
	TArray<FString> Names;
	for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
	{
		Names.Add(Entry->DisplayName);
		EXPECT_TRUE(Entry->Files.ContainsByPredicate([](const FZellvaneFileRecord& File) { return File.PackageName.StartsWith(TEXT("/Game/Props/M_")); }))
			<< "the material comes along: " << TCHAR_TO_UTF8(*Entry->DisplayName);
	}
	Names.Sort();
	EXPECT_EQ(Names, (TArray<FString>{TEXT("SM_Save00"), TEXT("SM_Save01")}));
}

// The line tells whether the hook is in the base menu; it is written on the first menu of the run only.
TEST_F(FContentBrowserMenu, DiagnosticsLineOncePerRunWithTheBaseMenuSections)
{
	StartInEditor();
	struct FCase
	{
		const TCHAR* Name;
		TFunction<void()> Arrange;
		FString Expected;
	};
	const FString Sections = TEXT("(base menu sections: AssetContextExploreMenuOptions, AssetContextReferences, AssetContextSourceControl)");
	// The cases build on one another: the section added to the base menu in the second is not
	// removed, and the third unloads ToolMenus altogether. Their order therefore matters.
	const TArray<FCase> Cases = {
		{TEXT("hook only in the class menus"), []() {}, FString(DiagnosticsStart) + TEXT("no - it comes from the class-specific menu ") + Sections},
		{TEXT("hook in the base menu"),
			[]() {
				UToolMenus::Get()->FindMenu("ContentBrowser.AssetContextMenu")->AddSection("GetAssetActions", FText::FromString(TEXT("Actions")), FToolMenuInsert(NAME_None, EToolMenuInsertType::First));
			},
			FString(DiagnosticsStart) + TEXT("yes (base menu sections: GetAssetActions, AssetContextExploreMenuOptions, AssetContextReferences, AssetContextSourceControl)")},
		{TEXT("no tool menus"), []() { FModuleManager::Get().UnloadModule("ToolMenus"); }, FString()},
	};
	for (const FCase& Case : Cases)
	{
		// Makes this case count as a new run; the two menus opened below may then give one line
		// between them at most, not two.
		FZellvaneModule::ResetAssetMenuDiagnostics();
		Case.Arrange();
		FLogCapture Log;
		OpenAssetMenu({});
		OpenAssetMenu({});
		TArray<FString> Lines;
		for (const FCapturedLogLine& Line : Log.GetLines())
		{
			if (Line.Message.StartsWith(DiagnosticsStart))
			{
				Lines.Add(Line.Message);
			}
		}
		EXPECT_EQ(Lines, Case.Expected.IsEmpty() ? TArray<FString>() : TArray<FString>{Case.Expected}) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_TRUE(MenuRow(TEXT("打包.zip")).IsValid()) << TCHAR_TO_UTF8(Case.Name);
	}
	// No reset here: the third case used up the single attempt without writing a line, so having
	// ToolMenus back does not bring one.
	FModuleManager::Get().LoadModule("ToolMenus");
	FLogCapture Log;
	OpenAssetMenu({});
	EXPECT_FALSE(Log.Contains(DiagnosticsStart)) << "a menu that could not be looked at the first time is not looked at later";
}

TEST_F(FContentBrowserMenu, TileDropSyncsTheBrowserToAllItsAssetsAndNamesTheFirst)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Drop"), 3);
	StartInEditor();
	FLogCapture Log;
	EXPECT_TRUE(DropOnContentBrowserAssetView(PayloadOf(FZellvaneTileDragDropOp::New(Assets))));

	ASSERT_EQ(GetContentBrowserSyncs().Num(), 1);
	const FContentBrowserSyncRecord& Sync = GetContentBrowserSyncs()[0];
	EXPECT_EQ(Sync.Assets, Assets);
	EXPECT_FALSE(Sync.bAllowLockedBrowsers);
	EXPECT_TRUE(Sync.bFocusContentBrowser);
	EXPECT_EQ(NotificationTexts(), TArray<FString>{TEXT("「SM_Drop00」已经在本工程里（Content/Props）—— 已在内容浏览器里定位它，而不是搬动资产")});
	EXPECT_TRUE(Log.Contains(TEXT("[cb-drop] took over the content-browser drop for \"SM_Drop00\" (no engine asset move)")));
	// Goes over the entries rather than checking for an empty list, so that a failure names what
	// was saved.
	for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
	{
		ADD_FAILURE() << "a drop saves nothing: " << TCHAR_TO_UTF8(*Entry->DisplayName);
	}
}

TEST_F(FContentBrowserMenu, OnlyTileDragsAreTakenAndAnEmptyOneDoesNothingElse)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_Other"), 1);
	StartInEditor();
	struct FCase
	{
		const TCHAR* Name;
		TSharedPtr<FDragDropOperation> Operation;
		bool bTaken;
	};
	// An empty tile drag is still claimed, which keeps the asset view from handling it itself, but
	// it causes neither a sync nor a notification.
	const TArray<FCase> Cases = {
		{TEXT("empty tile drag"), FZellvaneTileDragDropOp::New({}), true},
		{TEXT("Content Browser asset drag"), FAssetDragDropOp::New(Assets), false},
		{TEXT("some other drag"), MakeShared<FDragDropOperation>(), false},
		{TEXT("no operation"), nullptr, false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FZellvaneModule::OnContentBrowserDrop(PayloadOf(Case.Operation)), Case.bTaken) << TCHAR_TO_UTF8(Case.Name);
	}
	EXPECT_TRUE(GetContentBrowserSyncs().IsEmpty());
	EXPECT_TRUE(NotificationTexts().IsEmpty());
	// A tile drag is also an asset drag by type, so the handler has to test for the tile type
	// itself; testing for FAssetDragDropOp would take the browser's own drags too.
	EXPECT_TRUE(FZellvaneTileDragDropOp::New({})->IsOfType<FAssetDragDropOp>()) << "viewports still take tiles as asset drags";
}

TEST_F(FContentBrowserMenu, ContentBrowserLoadedAfterStartupRegistersOnceAndOnlyOnce)
{
	FModuleManager::Get().LoadModule(TEXT("ToolMenus"));
	// ToolMenus is there but the Content Browser is not, so starting leaves the menu unregistered
	// until that module loads.
	Start();
	EXPECT_FALSE(Module.IsContentBrowserMenuRegistered());

	FModuleManager::Get().LoadModule(TEXT("ContentBrowser"));
	EXPECT_TRUE(Module.IsContentBrowserMenuRegistered());
	// A repeated load notice and a direct call both come after the registration and must not add a
	// second extender.
	Module.OnModulesChanged("ContentBrowser", EModuleChangeReason::ModuleLoaded);
	Module.RegisterContentBrowserMenu();
	EXPECT_EQ(ContentBrowser().GetAllAssetViewContextMenuExtenders().Num(), 1);
	EXPECT_EQ(ContentBrowser().GetAssetViewDragAndDropExtenders().Num(), 1);
}

TEST_F(FContentBrowserMenu, ShutdownWithdrawsItsExtendersByHandleKeepingTheOthersInOrder)
{
	FModuleManager::Get().LoadModule(TEXT("ToolMenus"));
	FContentBrowserModule& Browser = ContentBrowser();
	const FContentBrowserMenuExtender_SelectedAssets Before =
		FContentBrowserMenuExtender_SelectedAssets::CreateLambda([](const TArray<FAssetData>&) { return MakeShared<FExtender>(); });
	Browser.GetAllAssetViewContextMenuExtenders().Add(Before);
	Browser.GetAssetViewDragAndDropExtenders().Add(OtherDropExtender());
	Start();
	const FContentBrowserMenuExtender_SelectedAssets After =
		FContentBrowserMenuExtender_SelectedAssets::CreateLambda([](const TArray<FAssetData>&) { return MakeShared<FExtender>(); });
	Browser.GetAllAssetViewContextMenuExtenders().Add(After);
	const FAssetViewDragAndDropExtender LaterDrop = OtherDropExtender();
	Browser.GetAssetViewDragAndDropExtenders().Add(LaterDrop);
	ASSERT_EQ(Browser.GetAllAssetViewContextMenuExtenders().Num(), 3);
	ASSERT_EQ(Browser.GetAssetViewDragAndDropExtenders().Num(), 3);

	Module.ShutdownModule();
	// The module was shut down by hand, so the fixture's flag has to follow before Start is called
	// again.
	bStarted = false;
	ASSERT_EQ(Browser.GetAllAssetViewContextMenuExtenders().Num(), 2);
	EXPECT_EQ(Browser.GetAllAssetViewContextMenuExtenders()[0].GetHandle(), Before.GetHandle());
	EXPECT_EQ(Browser.GetAllAssetViewContextMenuExtenders()[1].GetHandle(), After.GetHandle());
	ASSERT_EQ(Browser.GetAssetViewDragAndDropExtenders().Num(), 2);
	EXPECT_EQ(Browser.GetAssetViewDragAndDropExtenders()[1].OnDropDelegate.GetHandle(), LaterDrop.OnDropDelegate.GetHandle());
	EXPECT_FALSE(Module.IsContentBrowserMenuRegistered());
	// The two extenders left both decline, so the false result shows that the module's own handler
	// is gone.
	EXPECT_FALSE(DropOnContentBrowserAssetView(PayloadOf(FZellvaneTileDragDropOp::New({}))));

	Start();
	EXPECT_EQ(Browser.GetAllAssetViewContextMenuExtenders().Num(), 3) << "a restarted module registers again";
}
