#pragma once

#include "EditorIntegrationTestSupport.h"
#include "SaveFlow/SaveFlowTestProject.h"
#include "Zellvane.h"
#include "ZellvaneStyle.h"

#include "ContentBrowserModule.h"
#include "Testing/ContentBrowserTestHooks.h"
#include "Testing/DesktopPlatformTestHooks.h"
#include "Widgets/Images/SImage.h"

// The module started in an editor with the tool menus and the Content Browser, over a project whose content the
// tests write and an active library "Test" that asks nothing when it saves.
class FZellvaneMenuTest : public FSaveFlowProject
{
protected:
	void SetUp() override
	{
		FSaveFlowProject::SetUp();
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\", ")
			TEXT("\"ShowSavePreview\": false, \"bShowDependencyPicker\": false, \"GenerateThumbnail\": false}"), *LibraryDir));
		RestartPluginIfStartedBefore();
		DiscoverOxtarraPlugin(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), {RepositoryPluginsDir()});
		UE::StandIn::Testing::ResetContentBrowser();
		UE::StandIn::Testing::ResetDesktopDialogs();
		FZellvaneModule::ResetAssetMenuDiagnostics();
	}

	void TearDown() override
	{
		if (bStarted)
		{
			Module.ShutdownModule();
		}
		for (const TCHAR* Name : {TEXT("LevelEditor"), TEXT("ContentBrowser"), TEXT("ToolMenus")})
		{
			FModuleManager::Get().UnloadModule(FName(Name));
		}
		UE::StandIn::Testing::ResetContentBrowser();
		UE::StandIn::Testing::ResetDesktopDialogs();
		Driver.Reset();
		FSaveFlowProject::TearDown();
	}

	void Start()
	{
		Module.StartupModule();
		bStarted = true;
	}

	static FContentBrowserModule& ContentBrowser() { return FModuleManager::LoadModuleChecked<FContentBrowserModule>(TEXT("ContentBrowser")); }

	// The editor as the user has it: tool menus, then the Content Browser (which registers its base menu).
	void StartInEditor()
	{
		FModuleManager::Get().LoadModule(TEXT("ToolMenus"));
		FModuleManager::Get().LoadModule(TEXT("ContentBrowser"));
		Start();
	}

	// The asset view's context menu for the selection, shown in a window.
	TSharedRef<SWidget> OpenAssetMenu(const TArray<FAssetData>& Selection)
	{
		const TSharedRef<SWidget> Menu = UE::StandIn::Testing::MakeAssetViewContextMenu(Selection);
		AssetMenu = Menu;
		MenuWindow = Driver->OpenWindow(Menu, FVector2D(360.0, 260.0), FText::FromString(TEXT("Asset menu")));
		Driver->Frame();
		return Menu;
	}

	// The labels of the menu's rows, top to bottom.
	TArray<FString> MenuLabels() const
	{
		TArray<FString> Labels;
		for (const TSharedRef<SWidget>& Button : MenuRows())
		{
			Labels.Add(TextBelow(Button));
		}
		return Labels;
	}

	TSharedPtr<SWidget> MenuRow(const FString& Label) const
	{
		for (const TSharedRef<SWidget>& Button : MenuRows())
		{
			if (TextBelow(Button) == Label)
			{
				return Button;
			}
		}
		return nullptr;
	}

	// The entry rows (buttons) of the menu opened last, top to bottom.
	TArray<TSharedRef<SWidget>> MenuRows() const
	{
		TArray<TSharedRef<SWidget>> Rows;
		if (AssetMenu.IsValid())
		{
			CollectButtons(AssetMenu.ToSharedRef(), Rows);
		}
		return Rows;
	}

	static void CollectButtons(const TSharedRef<SWidget>& Widget, TArray<TSharedRef<SWidget>>& OutButtons)
	{
		if (Widget->GetType() == FName(TEXT("SButton")))
		{
			OutButtons.Add(Widget);
			return;
		}
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			CollectButtons(Children->GetChildAt(Index), OutButtons);
		}
	}

	// Every text of a widget and its descendants, joined in order.
	static FString TextBelow(const TSharedRef<SWidget>& Widget)
	{
		FString Text = FSlateTestDriver::GetWidgetText(Widget);
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			Text += TextBelow(Children->GetChildAt(Index));
		}
		return Text;
	}

	// Whether an image below the widget shows the brush.
	static bool ShowsBrush(const TSharedRef<SWidget>& Widget, const FSlateBrush* Brush)
	{
		if (Widget->GetType() == FName(TEXT("SImage")) && StaticCastSharedRef<SImage>(Widget)->GetImage() == Brush)
		{
			return true;
		}
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			if (ShowsBrush(Children->GetChildAt(Index), Brush))
			{
				return true;
			}
		}
		return false;
	}

	TArray<FString> NotificationTexts() const
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Note : Driver->GetNotifications())
		{
			Texts.Add(Note->GetText().ToString());
		}
		return Texts;
	}

	TUniquePtr<FSlateTestDriver> Driver = MakeUnique<FSlateTestDriver>();
	TSharedPtr<SWindow> MenuWindow;
	TSharedPtr<SWidget> AssetMenu;
	FZellvaneModule Module;
	bool bStarted = false;
};
