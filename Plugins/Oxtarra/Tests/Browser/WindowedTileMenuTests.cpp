#include "EditorIntegration/EditorIntegrationTestSupport.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneTile.h"
#include "Zellvane.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Framework/Application/SlateApplication.h"
#include "Misc/PackageName.h"
#include "StandIn/LevelEditorFrame.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/WindowedHostTesting.h"
#include "Testing/XvfbServer.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Views/STileView.h"

#include <filesystem>

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The editor frame on a virtual display, with three sample assets saved into the library.
	class FWindowedTileMenuTest : public FOxtarraTestEnvironment
	{
	protected:
		void SetUp() override
		{
			FOxtarraTestEnvironment::SetUp();
			FString Reason;
			if (!Xvfb.Start(Reason, 1400, 900))
			{
				GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
			}
			WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"),
				*LibraryDir));
			const std::filesystem::path From = TCHAR_TO_UTF8(*FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("Samples/DemoProject/Content")));
			std::filesystem::copy(From, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))), std::filesystem::copy_options::recursive);
			FPackageName::RegisterMountPoint(TEXT("/Game/"), FPaths::ProjectContentDir());
			FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
			DiscoverOxtarraPlugin(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), {RepositoryPluginsDir()});
			Driver = MakeUnique<FSlateTestDriver>();
			FModuleManager::Get().LoadModule("AssetTools");
			FModuleManager::Get().LoadModule("LevelEditor");
			Module.StartupModule();
			bStarted = true;
			TSharedPtr<SVerticalBox> TabArea;
			Frame = UE::StandIn::Editor::MakeLevelEditorFrame(FText::FromString(TEXT("TestProject - Oxtarra Editor")), FVector2D(1280.0, 800.0), TabArea);
			FSlateApplication::Get().AddWindow(Frame.ToSharedRef());
			FString Error;
			ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(Frame.ToSharedRef(), Error)) << TCHAR_TO_UTF8(*Error);
			RunHostFrames(2);
		}

		void TearDown() override
		{
			if (UE::StandIn::Slate::IsHostWindowOpen())
			{
				UE::StandIn::Slate::CloseHostWindow();
			}
			if (bStarted)
			{
				Module.ShutdownModule();
			}
			Frame.Reset();
			Driver.Reset();
			FModuleManager::Get().UnloadModule("LevelEditor");
			FModuleManager::Get().UnloadModule("ToolMenus");
			FModuleManager::Get().UnloadModule("AssetTools");
			Xvfb.Stop();
			FOxtarraTestEnvironment::TearDown();
		}

		static void SaveSamples(const TArray<FString>& ObjectPaths)
		{
			IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
			TArray<FAssetData> Selection;
			for (const FString& Path : ObjectPaths)
			{
				Selection.Add(Registry.GetAssetByObjectPath(FSoftObjectPath(Path)));
			}
			FZellvaneSaveOptions Options;
			Options.bSkipSavePreview = true;
			Options.bSkipMissingDependencyPrompt = true;
			Options.bGenerateThumbnail = false;
			TArray<FZellvaneEntryPtr> Saved;
			EXPECT_EQ(FZellvaneManager::Get().SaveAssetsToLibrary(Selection, Options, Saved), ObjectPaths.Num());
		}

		UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
		TUniquePtr<FSlateTestDriver> Driver;
		FZellvaneModule Module;
		bool bStarted = false;
		TSharedPtr<SWindow> Frame;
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
	RunHostFrames(60);
	TArray<TSharedPtr<SZellvaneTile>> Tiles;
	for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
	{
		Tiles.Add(StaticCastSharedRef<SZellvaneTile>(Widget));
	}
	ASSERT_EQ(Tiles.Num(), 3);
	for (const TSharedPtr<SZellvaneTile>& Tile : Tiles)
	{
		Panel->TileView->SetItemSelection(Tile->Entry, true);
	}
	RunHostFrames(2);
	ASSERT_EQ(Panel->GetSelectedEntries().Num(), 3);

	ASSERT_TRUE(RightClickWidgetThroughHost(Tiles[1]));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return Driver->FindByText(TEXT("批量操作（已选 3 个）")).IsValid(); }, 10.0));
	RunHostFrames(4);
	EXPECT_EQ(Panel->GetSelectedEntries().Num(), 3) << "the right click kept the selection";
	for (const TCHAR* Text : {TEXT("素材"), TEXT("危险操作"), TEXT("导入到内容浏览器"), TEXT("导入选中项到当前工程"), TEXT("从Oxtarra删除")})
	{
		EXPECT_TRUE(Driver->FindByText(Text).IsValid()) << TCHAR_TO_UTF8(Text);
	}
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTileContextMenu.png")));
}
