#include "EditorIntegration/EditorIntegrationTestSupport.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneTile.h"
#include "Testing/XvfbServer.h"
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
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

#include <filesystem>

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The editor frame on a virtual display with the panel open over two entries saved from the sample project.
	class FWindowedDetailsTest : public FOxtarraTestEnvironment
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

		static TArray<FZellvaneEntryPtr> SaveSamples(const TArray<FString>& ObjectPaths)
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
			TArray<FZellvaneEntryPtr> Saved;
			FZellvaneManager::Get().SaveAssetsToLibrary(Selection, Options, Saved);
			return Saved;
		}

		TSharedPtr<SWidget> TileOf(const FZellvaneEntryPtr& Entry) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
			{
				if (StaticCastSharedRef<SZellvaneTile>(Widget)->Entry->Id == Entry->Id)
				{
					return Widget;
				}
			}
			return nullptr;
		}

		// The first widget of that tag inside the details column (the only place these tags are used).
		TSharedPtr<SWidget> InDetails(FName Tag) const
		{
			TSharedPtr<SWidget> Found;
			TFunction<void(const TSharedRef<SWidget>&)> Walk = [&Found, &Walk, Tag](const TSharedRef<SWidget>& Widget)
			{
				if (Found.IsValid() || !Widget->GetVisibility().IsVisible())
				{
					return;
				}
				if (Widget->GetTag() == Tag)
				{
					Found = Widget;
					return;
				}
				FChildren* Children = Widget->GetChildren();
				for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
				{
					Walk(Children->GetChildAt(Index));
				}
			};
			Walk(Driver->FindByTag("Zellvane.DetailsColumn").ToSharedRef());
			return Found;
		}

		static FString StoredDescription(const FZellvaneEntryPtr& Entry)
		{
			FZellvaneEntry Stored;
			const FString Path = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("entry.json"));
			return FZellvaneManager::ReadEntryJson(Path, Stored) ? Stored.Description : FString(TEXT("<unreadable>"));
		}

		FXvfbServer Xvfb;
		TUniquePtr<FSlateTestDriver> Driver;
		FZellvaneModule Module;
		bool bStarted = false;
		TSharedPtr<SWindow> Frame;
	};
}

TEST_F(FWindowedDetailsTest, NotesTypedInTheDetailsSurviveASectionToggleAndAVisitToAnotherTile)
{
	const TArray<FZellvaneEntryPtr> Saved = SaveSamples({TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Lamp.SM_Lamp")});
	ASSERT_EQ(Saved.Num(), 2);
	const FZellvaneEntryPtr Crate = Saved[0];
	const FZellvaneEntryPtr Lamp = Saved[1];
	Crate->Tags.Append({TEXT("wood"), TEXT("Box")});
	FZellvaneManager::Get().SaveEntryMetadata(*Crate);

	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	RunHostFrames(30);
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate)));
	RunHostFrames(10);
	ASSERT_EQ(Panel->FocusedEntry->Id, Crate->Id);
	EXPECT_TRUE(InDetails("Zellvane.DetailsThumbnail").IsValid());
	EXPECT_TRUE(InDetails("Zellvane.TagChip").IsValid());
	EXPECT_TRUE(InDetails("Zellvane.FileListButton").IsValid());

	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.NotesEditor")));
	ASSERT_TRUE(TypeThroughHost(TEXT("rough planks")));
	RunHostFrames(5);
	EXPECT_EQ(Panel->PendingNotes, TEXT("rough planks"));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsNotes.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SectionHeader")));
	RunHostFrames(5);
	EXPECT_FALSE(Panel->bTagsSectionExpanded);
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Lamp)));
	RunHostFrames(5);
	EXPECT_EQ(Panel->FocusedEntry->Id, Lamp->Id);
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate)));
	RunHostFrames(60);

	const TSharedPtr<SMultiLineEditableTextBox> Editor = StaticCastSharedPtr<SMultiLineEditableTextBox>(InDetails("Zellvane.NotesEditor"));
	ASSERT_TRUE(Editor.IsValid());
	EXPECT_EQ(Editor->GetText().ToString(), TEXT("rough planks"));
	EXPECT_EQ(StoredDescription(Crate), TEXT("rough planks"));
	EXPECT_NE(StoredDescription(Lamp), TEXT("rough planks"));
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SectionHeader")));
	RunHostFrames(10);
	EXPECT_EQ(StoredDescription(Crate), TEXT("rough planks")) << "no later flush writes the old text";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsBack.png")));
}
