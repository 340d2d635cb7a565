#pragma once

#include "EditorIntegration/EditorIntegrationTestSupport.h"
#include "TileTestSupport.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneTile.h"
#include "Testing/XvfbServer.h"
#include "Zellvane.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "Widgets/Docking/SDockTab.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Framework/Application/SlateApplication.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Misc/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "ZellvaneThumbnailCache.h"
#include "StandIn/LevelEditorFrame.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/FramePump.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/WindowedHostTesting.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

#include <filesystem>

using namespace UE::StandIn::Slate::Testing;

// The editor frame on a virtual display, with a library saved from the sample project's assets.
class FWindowedTileTest : public FOxtarraTestEnvironment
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
		CopySampleContent();
		DiscoverOxtarraPlugin(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), {RepositoryPluginsDir()});
		Driver = MakeUnique<FSlateTestDriver>();
		// As in the editor, the asset tools are up before the panel: the type strips take their colours.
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

	void CopySampleContent() const
	{
		const std::filesystem::path From = TCHAR_TO_UTF8(*FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("Samples/DemoProject/Content")));
		const std::filesystem::path To = TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content")));
		std::filesystem::copy(From, To, std::filesystem::copy_options::recursive);
		FPackageName::RegisterMountPoint(TEXT("/Game/"), FPaths::ProjectContentDir());
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
	}

	// One entry per asset; returns the saved entries by display name.
	static TMap<FString, FZellvaneEntryPtr> SaveSamples(const TArray<FString>& ObjectPaths)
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
		TArray<FZellvaneEntryPtr> Saved;
		FZellvaneManager::Get().SaveAssetsToLibrary(Selection, Options, Saved);
		TMap<FString, FZellvaneEntryPtr> ByName;
		for (const FZellvaneEntryPtr& Entry : Saved)
		{
			ByName.Add(Entry->DisplayName, Entry);
		}
		return ByName;
	}

	// What the background thumbnail queue does for an entry: its rendered picture replaces the placeholder.
	static void RenderThumbnailNow(const FZellvaneEntryPtr& Entry)
	{
		FZellvaneManagerTestAccess::ThumbnailQueue().Remove(Entry);
		FZellvaneManagerTestAccess::PriorityThumbnailIds().Remove(Entry->Id);
		TArray<uint8> Png;
		// The queue's own fallback for an asset that renders nothing (a Blueprint without a stored picture).
		if (!ZellvaneThumbnails::RenderAssetThumbnailPng(ZellvaneThumbnails::LoadAssetByObjectPath(Entry->PrimaryObjectPath), 256, Png))
		{
			ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(Entry->PrimaryClass, 256, Png));
		}
		FZellvaneManager& Manager = FZellvaneManager::Get();
		ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Png, FPaths::Combine(Manager.GetLibraryRoot(), Entry->ThumbnailFile)));
		Entry->bThumbnailIsPlaceholder = false;
		Manager.SaveEntryMetadata(*Entry);
		FZellvaneThumbnailCache::Get().Invalidate(Entry->ThumbnailFile);
	}

	// The asset leaves the project: its file goes and its loaded object with it.
	static void RemoveFromProject(const FString& PackageName, const FString& AssetName)
	{
		IFileManager::Get().Delete(*FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset")));
		if (UObject* Loaded = StaticFindObject(UObject::StaticClass(), nullptr, *(PackageName + TEXT(".") + AssetName)))
		{
			Loaded->MarkAsGarbage();
		}
	}

	UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
	TUniquePtr<FSlateTestDriver> Driver;
	FZellvaneModule Module;
	bool bStarted = false;
	TSharedPtr<SWindow> Frame;
};
