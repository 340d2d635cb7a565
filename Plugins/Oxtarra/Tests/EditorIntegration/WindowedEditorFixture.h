#pragma once

#include "EditorIntegrationTestSupport.h"
#include "SZellvaneTile.h"
#include "Zellvane.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Framework/Application/SlateApplication.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "StandIn/EditorEngineLifetime.h"
#include "StandIn/LevelEditorFrame.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/WindowedHostTesting.h"
#include "Testing/XvfbServer.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

#include <filesystem>

// What differs between the windowed tests in how the editor comes up around the panel.
struct FWindowedEditorOptions
{
	// The asset tools up before the panel, as in the editor: the type strips take their colours.
	bool bAssetTools = false;
	// A running editor engine, for the tests whose thumbnails render.
	bool bEditorEngine = false;
	// The module loaded by name through the module manager, as the host loads it, rather than started directly.
	bool bModuleByName = false;
	// Frames run once the window shows, before the test's first click.
	int32 SettleFrames = 2;
	// The virtual screen, and the frame's client area on it (the window is a title bar taller).
	FIntPoint DisplaySize = FIntPoint(1400, 900);
	FVector2D FrameClientSize = FVector2D(1280.0, 800.0);
};

// The editor frame of the host shown through SDL on a virtual display, with the module started in it: what a
// windowed test of the panel needs before its first click, and the teardown in the reverse order.
class FWindowedEditorSession
{
public:
	// False with the reason when there is no X server (the test skips).
	bool StartDisplay(FString& OutReason)
	{
		return Xvfb.Start(OutReason, Options.DisplaySize.X, Options.DisplaySize.Y);
	}

	// The module started and the frame shown in the host window; false with the reason when either fails.
	bool OpenFrame(const FString& ProjectFile, FString& OutError)
	{
		if (Options.bEditorEngine)
		{
			UE::StandIn::Editor::StartEditorEngine();
			bEngineStarted = true;
		}
		DiscoverOxtarraPlugin(ProjectFile, {RepositoryPluginsDir()});
		Driver = MakeUnique<FSlateTestDriver>();
		if (Options.bAssetTools)
		{
			FModuleManager::Get().LoadModule("AssetTools");
		}
		FModuleManager::Get().LoadModule("LevelEditor");
		if (!StartModule(OutError))
		{
			return false;
		}
		TSharedPtr<SVerticalBox> TabArea;
		Frame = UE::StandIn::Editor::MakeLevelEditorFrame(FText::FromString(TEXT("TestProject - Oxtarra Editor")), Options.FrameClientSize, TabArea);
		FSlateApplication::Get().AddWindow(Frame.ToSharedRef());
		if (!UE::StandIn::Slate::OpenHostWindow(Frame.ToSharedRef(), OutError))
		{
			return false;
		}
		UE::StandIn::Slate::Testing::RunHostFrames(Options.SettleFrames);
		return true;
	}

	// The display and the frame at once. False with the reason: bOutSkip when there is no X server (the test
	// skips); otherwise the window did not open, which is an error.
	bool Start(const FString& ProjectFile, FString& OutReason, bool& bOutSkip)
	{
		bOutSkip = !StartDisplay(OutReason);
		return !bOutSkip && OpenFrame(ProjectFile, OutReason);
	}

	void Stop()
	{
		if (UE::StandIn::Slate::IsHostWindowOpen())
		{
			UE::StandIn::Slate::CloseHostWindow();
		}
		StopModule();
		Frame.Reset();
		Driver.Reset();
		FModuleManager::Get().UnloadModule("LevelEditor");
		FModuleManager::Get().UnloadModule("ToolMenus");
		if (Options.bAssetTools)
		{
			FModuleManager::Get().UnloadModule("AssetTools");
		}
		if (bEngineStarted)
		{
			UE::StandIn::Editor::StopEditorEngine();
			bEngineStarted = false;
		}
		Xvfb.Stop();
	}

	// The editor quits as the host ends it once its loop has seen the exit asked for (File > Exit): open menus close,
	// typed text is committed by the loss of focus, and the modules shut down while the window still shows, so that a
	// question one of them asks at quit is seen and answered there.
	void QuitWhileTheWindowShows()
	{
		FSlateApplication& App = FSlateApplication::Get();
		App.DismissAllMenus();
		App.ClearKeyboardFocus(EFocusCause::SetDirectly);
		StopModule();
	}

	FWindowedEditorOptions Options;
	UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
	TUniquePtr<FSlateTestDriver> Driver;
	FZellvaneModule Module;
	bool bStarted = false;
	bool bEngineStarted = false;
	TSharedPtr<SWindow> Frame;

private:
	bool StartModule(FString& OutError)
	{
		if (!Options.bModuleByName)
		{
			Module.StartupModule();
			bStarted = true;
			return true;
		}
		bStarted = FModuleManager::Get().LoadModule("Oxtarra") != nullptr;
		if (!bStarted)
		{
			OutError = TEXT("the Oxtarra module did not load");
		}
		return bStarted;
	}

	void StopModule()
	{
		if (!bStarted)
		{
			return;
		}
		bStarted = false;
		if (Options.bModuleByName)
		{
			FModuleManager::Get().UnloadModule("Oxtarra");
		}
		else
		{
			Module.ShutdownModule();
		}
	}
};

// A test over the windowed editor with a fresh library "Test" in the settings; with bSampleContent the sample
// project's assets are in the project and scanned, and the asset tools are up as in the editor (the saved
// samples' type strips take their colours). A fixture prepares its project and library in PrepareProject, before
// the module starts. Skips without an X server.
class FOxtarraWindowedEditorTest : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		FString Reason;
		if (!Session.StartDisplay(Reason))
		{
			GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
		}
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
		if (bSampleContent)
		{
			CopySampleContent();
		}
		PrepareProject();
		if (IsSkipped() || HasFatalFailure())
		{
			return;
		}
		// The library as the fixture left it: in a fresh process the manager first reads it when the module
		// starts, after the entries are written; a restart before them would have read none.
		RestartPluginIfStartedBefore();
		Session.Options.bAssetTools |= bSampleContent;
		FString Error;
		ASSERT_TRUE(Session.OpenFrame(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), Error)) << TCHAR_TO_UTF8(*Error);
	}

	void TearDown() override
	{
		Session.Stop();
		FOxtarraTestEnvironment::TearDown();
	}

	virtual void PrepareProject()
	{
	}

	void CopySampleContent() const
	{
		const std::filesystem::path From = TCHAR_TO_UTF8(*FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("Samples/DemoProject/Content")));
		std::filesystem::copy(From, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))), std::filesystem::copy_options::recursive);
		FPackageName::RegisterMountPoint(TEXT("/Game/"), FPaths::ProjectContentDir());
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
	}

	// The assets saved into the library as a selection in the content browser, without the save dialogs; the
	// number saved.
	static int32 SaveSampleAssets(const TArray<FString>& ObjectPaths, bool bGenerateThumbnail, TArray<FZellvaneEntryPtr>& OutSaved)
	{
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		TArray<FAssetData> Selection;
		for (const FString& Path : ObjectPaths)
		{
			const FAssetData Data = Registry.GetAssetByObjectPath(FSoftObjectPath(Path));
			EXPECT_TRUE(Data.IsValid()) << TCHAR_TO_UTF8(*Path);
			Selection.Add(Data);
		}
		FZellvaneSaveOptions Options;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		Options.bGenerateThumbnail = bGenerateThumbnail;
		return FZellvaneManager::Get().SaveAssetsToLibrary(Selection, Options, OutSaved);
	}

	// The panel's tile of the entry shown under Name, while it is made (in view).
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

	bool bSampleContent = false;
	FWindowedEditorSession Session;
	TUniquePtr<FSlateTestDriver>& Driver = Session.Driver;
	TSharedPtr<SWindow>& Frame = Session.Frame;
};
