#pragma once

#include "PanelLibraryTestSupport.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSettings.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Testing/ContentBrowserTestHooks.h"
#include "Testing/DesktopPlatformTestHooks.h"
#include "Testing/EngineVersionOverride.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Views/STileView.h"

#include <cstdlib>

// A notification as the user saw it: its text and completion state.
struct FSeenNotification
{
	FString Text;
	SNotificationItem::ECompletionState State = SNotificationItem::CS_None;
};

// A panel over entries saved from real packages of the project, for the commands that copy, import and move
// them. Frames are pumped one at a time and every notification that showed in any of them is kept in order, so
// that notifications that fade at once are not missed.
class FZellvanePanelActionTest : public FZellvanePanelLibraryTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelLibraryTest::SetUp();
		// Saves ask nothing: no preview, no thumbnail render.
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\", ")
			TEXT("\"ShowSavePreview\": false, \"bShowDependencyPicker\": false, \"GenerateThumbnail\": false}"), *LibraryDir));
		RestartPluginIfStartedBefore();
		// The editor object the import hands its Content Browser sync to.
		ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
		EngineDir = FPaths::Combine(RootDir, TEXT("Engine"));
		IFileManager::Get().MakeDirectory(*FPaths::Combine(EngineDir, TEXT("Content")), true);
		setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*(EngineDir + TEXT("/"))), 1);
		FMessageDialogTestHooks::Reset();
		UE::StandIn::Testing::ResetContentBrowser();
		UE::StandIn::Testing::ResetDesktopDialogs();
	}

	void TearDown() override
	{
		UE::StandIn::Testing::ResetDesktopDialogs();
		UE::StandIn::Testing::ResetContentBrowser();
		unsetenv("OXTARRA_ENGINE_DIR");
		FZellvanePanelLibraryTest::TearDown();
		UE::StandIn::Editor::StopEditorEngine();
	}

	static IAssetRegistry& Registry() { return FAssetRegistryModule::GetRegistry(); }
	static void Scan() { Registry().ScanPathsSynchronous({TEXT("/Game/")}, true); }

	static FAssetData ProjectAsset(const FString& PackageName)
	{
		TArray<FAssetData> Assets;
		Registry().GetAssetsByPackageName(FName(*PackageName), Assets);
		return Assets.IsEmpty() ? FAssetData() : Assets[0];
	}

	// A material "/Game/Props/<Name>" written into the project and scanned.
	static FAssetData MakeProjectMaterial(const FString& Name)
	{
		const FString Package = TEXT("/Game/Props/") + Name;
		EXPECT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(Package, FLinearColor(0.3f, 0.6f, 0.2f, 1.0f)));
		Scan();
		return ProjectAsset(Package);
	}

	// Saves the material into the library (category empty: the default one) and returns its listed entry.
	FZellvaneEntryPtr SaveMaterialEntry(const FString& Name, const FString& Category = FString())
	{
		FZellvaneSaveOptions Options;
		Options.Category = Category;
		Options.bExplicitCategory = !Category.IsEmpty();
		Options.bGenerateThumbnail = false;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		TArray<FZellvaneEntryPtr> Saved;
		EXPECT_EQ(FZellvaneManager::Get().SaveAssetsToLibrary({MakeProjectMaterial(Name)}, Options, Saved), 1) << TCHAR_TO_UTF8(*Name);
		return Saved.IsEmpty() ? nullptr : FZellvaneManager::Get().FindEntryById(Saved[0]->Id);
	}

	// The manager's current record of the entry: a rescan lists new records.
	static FZellvaneEntryPtr Listed(const FZellvaneEntryPtr& Entry) { return Entry.IsValid() ? FZellvaneManager::Get().FindEntryById(Entry->Id) : nullptr; }

	// Rewrites the entry's engine version on disk and in the list.
	static void SetEngineVersion(const FZellvaneEntryPtr& Entry, const FString& Version)
	{
		const FZellvaneEntryPtr Record = Listed(Entry);
		ASSERT_TRUE(Record.IsValid());
		Record->EngineVersion = Version;
		EXPECT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Record));
	}

	// Shows the library's entries in the panel and selects these tiles.
	void SelectEntries(const TArray<FZellvaneEntryPtr>& Entries)
	{
		Panel->RefreshFromLibrary();
		Panel->TileView->ClearSelection();
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			Panel->TileView->SetItemSelection(Listed(Entry), true);
		}
		ASSERT_EQ(Panel->GetSelectedEntries().Num(), Entries.Num());
	}

	void Pump(int32 Frames = 1)
	{
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			FTestFrames::Pump(1);
			CollectNotifications();
		}
	}

	// Pumps until the condition holds or real time runs out (work on pool threads needs real time).
	bool PumpUntil(TFunction<bool()> Done, double TimeoutSeconds = FTestFrames::GenerousWaitSeconds)
	{
		return FTestFrames::PumpUntil(
			[this, &Done]() {
				CollectNotifications();
				return Done();
			},
			TimeoutSeconds);
	}

	void CollectNotifications()
	{
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			// Held, so that no later notification can take a shown one's address.
			if (!SeenItems.Contains(Item))
			{
				SeenItems.Add(Item);
				Seen.Add({Item->GetText().ToString(), Item->GetCompletionState()});
			}
		}
	}

	TArray<FString> SeenTexts() const
	{
		TArray<FString> Texts;
		for (const FSeenNotification& Notification : Seen)
		{
			Texts.Add(Notification.Text);
		}
		return Texts;
	}

	int32 CountSeen(const FString& Text) const
	{
		return SeenTexts().FilterByPredicate([&Text](const FString& Each) { return Each == Text; }).Num();
	}

	const FSeenNotification* FindSeen(const FString& Text) const
	{
		return Seen.FindByPredicate([&Text](const FSeenNotification& Each) { return Each.Text == Text; });
	}

	static std::string Joined(const TArray<FString>& Texts) { return TCHAR_TO_UTF8(*FString::Join(Texts, TEXT(" | "))); }

	FString EngineDir;
	TArray<FSeenNotification> Seen;
	TArray<TSharedRef<SNotificationItem>> SeenItems;
};
