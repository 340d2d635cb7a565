#pragma once

#include "PanelTestSupport.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "Testing/DesktopPlatformTestHooks.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/TestClock.h"
#include "Widgets/Notifications/SNotificationList.h"

// A docked panel over two registered libraries, "Test" (active, LibraryDir) and "Team" (TeamDir), with the clock
// frozen so that the deferred dialogs open exactly when the frames say, and scripted dialogs and answers.
class FZellvaneLibraryPanelTest : public FZellvanePanelTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelTest::SetUp();
		TeamDir = FPaths::Combine(RootDir, TEXT("Team"));
		IFileManager::Get().MakeDirectory(*TeamDir, true);
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}, {\"Name\": \"Team\", \"Path\": \"%s\"}],")
			TEXT(" \"ActiveLibrary\": \"Test\"}"), *LibraryDir, *TeamDir));
		RestartPluginIfStartedBefore();
		FTestClock::Freeze();
		UE::StandIn::Testing::ResetDesktopDialogs();
		FMessageDialogTestHooks::Reset();
		FPlatformProcessTestHooks::Reset();
	}

	void TearDown() override
	{
		UE::StandIn::Testing::ResetDesktopDialogs();
		FMessageDialogTestHooks::Reset();
		FZellvanePanelTest::TearDown();
		FTestClock::Unfreeze();
	}

	// An entry.json under the library root, as a save leaves it; the manager sees it after its next scan.
	void WriteLibraryEntry(const FString& Root, const FString& Name, const FString& Id)
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.EntryFolder = FPaths::Combine(Root, TEXT("Assets"), TEXT("Props"), Name + TEXT("__") + Id.Left(8));
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}

	// The texts of the notifications shown now, oldest first.
	TArray<FString> NotificationTexts() const
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			Texts.Add(Item->GetText().ToString());
		}
		return Texts;
	}

	TSharedPtr<SNotificationItem> FindNotification(const FString& Text) const
	{
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			if (Item->GetText().ToString() == Text)
			{
				return Item;
			}
		}
		return nullptr;
	}

	static int32 CountFolderDialogs()
	{
		int32 Count = 0;
		for (const UE::StandIn::Testing::FDesktopDialogRecord& Record : UE::StandIn::Testing::GetDesktopDialogRecords())
		{
			Count += Record.Kind == UE::StandIn::Testing::EDesktopDialogKind::OpenDirectory ? 1 : 0;
		}
		return Count;
	}

	static void AnswerFolderDialog(const FString& Folder)
	{
		UE::StandIn::Testing::PushDesktopDialogAnswer({true, {Folder}});
	}

	static TArray<FString> LibraryNames(const TArray<TSharedPtr<FString>>& Options)
	{
		TArray<FString> Names;
		for (const TSharedPtr<FString>& Option : Options)
		{
			Names.Add(Option.IsValid() ? *Option : FString(TEXT("<null>")));
		}
		return Names;
	}

	FString TeamDir;
};
