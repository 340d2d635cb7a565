#pragma once

#include "EditorIntegrationTestSupport.h"
#include "Testing/XvfbServer.h"
#include "Zellvane.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Framework/Application/SlateApplication.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "StandIn/LevelEditorFrame.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/WindowedHostTesting.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

#include <filesystem>

// The editor frame of the host shown through SDL on a virtual display, with the module started in it and a fresh
// library; with bSampleContent the sample project's assets are in the project and scanned. Skips without an X server.
class FOxtarraWindowedEditorTest : public FOxtarraTestEnvironment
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
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		if (bSampleContent)
		{
			CopySampleContent();
		}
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
		UE::StandIn::Slate::Testing::RunHostFrames(2);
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

	void CopySampleContent() const
	{
		const std::filesystem::path From = TCHAR_TO_UTF8(*FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("Samples/DemoProject/Content")));
		std::filesystem::copy(From, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))), std::filesystem::copy_options::recursive);
		FPackageName::RegisterMountPoint(TEXT("/Game/"), FPaths::ProjectContentDir());
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
	}

	bool bSampleContent = false;
	UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
	TUniquePtr<FSlateTestDriver> Driver;
	FZellvaneModule Module;
	bool bStarted = false;
	TSharedPtr<SWindow> Frame;
};
