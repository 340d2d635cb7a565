#pragma once

#include "EditorIntegrationTestSupport.h"
#include "Zellvane.h"

#include "Framework/Application/SlateApplication.h"
#include "Modules/ModuleManager.h"
#include "StandIn/LevelEditorFrame.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/XvfbServer.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

// The editor frame of the host on a virtual display, with the module started in it: what a windowed test of the
// panel needs before its first click, and the teardown in the reverse order.
class FWindowedEditorSession
{
public:
	// False with the reason when there is no X server (the test skips); a failure to open the window is an error.
	bool Start(const FString& ProjectFile, FString& OutReason, bool& bOutSkip)
	{
		bOutSkip = !Xvfb.Start(OutReason, 1400, 900);
		if (bOutSkip)
		{
			return false;
		}
		DiscoverOxtarraPlugin(ProjectFile, {RepositoryPluginsDir()});
		Driver = MakeUnique<FSlateTestDriver>();
		FModuleManager::Get().LoadModule("LevelEditor");
		Module.StartupModule();
		bStarted = true;
		TSharedPtr<SVerticalBox> TabArea;
		Frame = UE::StandIn::Editor::MakeLevelEditorFrame(FText::FromString(TEXT("TestProject - Oxtarra Editor")), FVector2D(1280.0, 800.0), TabArea);
		FSlateApplication::Get().AddWindow(Frame.ToSharedRef());
		if (!UE::StandIn::Slate::OpenHostWindow(Frame.ToSharedRef(), OutReason))
		{
			return false;
		}
		UE::StandIn::Slate::Testing::RunHostFrames(2);
		return true;
	}

	void Stop()
	{
		if (UE::StandIn::Slate::IsHostWindowOpen())
		{
			UE::StandIn::Slate::CloseHostWindow();
		}
		if (bStarted)
		{
			Module.ShutdownModule();
			bStarted = false;
		}
		Frame.Reset();
		Driver.Reset();
		FModuleManager::Get().UnloadModule("LevelEditor");
		FModuleManager::Get().UnloadModule("ToolMenus");
		Xvfb.Stop();
	}

	UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
	TUniquePtr<FSlateTestDriver> Driver;
	FZellvaneModule Module;
	bool bStarted = false;
	TSharedPtr<SWindow> Frame;
};
