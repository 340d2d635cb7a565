#pragma once

#include "PanelLibraryTestSupport.h"
#include "Thumbnails/ThumbnailTestPictures.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "HAL/PlatformProcess.h"
#include "Testing/DesktopPlatformTestHooks.h"
#include "Testing/MessageDialogHooks.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Views/STileView.h"

// A docked panel over entries on disk that can be packed: each has one file and a real thumbnail, so a ".zip"
// export of it succeeds. Dialog answers, message boxes and notifications are scripted and recorded.
class FZellvaneEntryCommandTest : public FZellvanePanelLibraryTest
{
protected:
	struct FSeenNotification
	{
		FString Text;
		float Seconds = 0.0f;
		SNotificationItem::ECompletionState State = SNotificationItem::CS_None;
	};

	void SetUp() override
	{
		FZellvanePanelLibraryTest::SetUp();
		UE::StandIn::Testing::ResetDesktopDialogs();
		FMessageDialogTestHooks::Reset();
	}

	void TearDown() override
	{
		UE::StandIn::Testing::ResetDesktopDialogs();
		FMessageDialogTestHooks::Reset();
		FZellvanePanelLibraryTest::TearDown();
	}

	// Writes the entry (category Props unless given) with "Files/mesh.uasset" and a noisy thumbnail, without rescanning.
	void WritePackableEntry(const FString& Name, const FString& Id, const FString& Category = TEXT("Props"), const FString& PrimaryPackage = FString(),
		int32 FileBytes = 5)
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = Category;
		Entry.PrimaryObjectPath = FString::Printf(TEXT("/Game/Props/%s.%s"), *Id, *Id);
		Entry.PrimaryPackage = PrimaryPackage;
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Category, Name, Id);
		FZellvaneFileRecord Record;
		Record.RelativePath = TEXT("mesh.uasset");
		Record.SizeBytes = FileBytes;
		Entry.Files.Add(Record);
		WriteText(FPaths::Combine(Entry.EntryFolder, TEXT("Files"), TEXT("mesh.uasset")), FString::ChrN(FileBytes, TEXT('x')));
		Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Id);
		const TArray<uint8> Png = NoisyPng();
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Png, *FPaths::Combine(LibraryDir, Entry.ThumbnailFile)));
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}

	// Entries named as given (ids "e0", "e1", ...), scanned and shown in a fresh panel.
	TArray<FZellvaneEntryPtr> OpenPanelWith(const TArray<FString>& Names)
	{
		for (int32 Index = 0; Index < Names.Num(); ++Index)
		{
			WritePackableEntry(Names[Index], FString::Printf(TEXT("e%d"), Index));
		}
		FZellvaneManager::Get().RefreshLibrary();
		OpenPanel(true);
		Panel->RefreshFromLibrary();
		TArray<FZellvaneEntryPtr> Entries;
		for (int32 Index = 0; Index < Names.Num(); ++Index)
		{
			Entries.Add(FZellvaneManager::Get().FindEntryById(FString::Printf(TEXT("e%d"), Index)));
			EXPECT_TRUE(Entries.Last().IsValid()) << "entry " << Index;
		}
		return Entries;
	}

	void Select(const TArray<FZellvaneEntryPtr>& Entries)
	{
		Panel->TileView->ClearSelection();
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			Panel->TileView->SetItemSelection(Entry, true, ESelectInfo::Direct);
		}
		Panel->FocusedEntry = Entries.Num() > 0 ? Entries[0] : nullptr;
	}

	// Notifications shown now that were not seen before, in order; collected after every frame so that the
	// short-lived progress notifications are seen too.
	void CollectNotifications()
	{
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			if (!SeenItems.Contains(Item))
			{
				SeenItems.Add(Item);
				Seen.Add({Item->GetText().ToString(), Item->GetExpireDuration(), Item->GetCompletionState()});
			}
		}
	}

	// One game-thread frame (core ticker and Slate), then the new notifications.
	void Tick()
	{
		FTestFrames::Pump(1);
		CollectNotifications();
	}

	TArray<FString> SeenTexts()
	{
		CollectNotifications();
		TArray<FString> Texts;
		for (const FSeenNotification& Item : Seen)
		{
			Texts.Add(Item.Text);
		}
		return Texts;
	}

	static TArray<uint8> NoisyPng()
	{
		uint32 State = 12345u;
		const TArray<uint8> Bgra = ThumbnailTestPictures::Fill(96, 96, [&State](int32 X, int32 Y)
		{
			State = State * 1664525u + 1013904223u;
			return FColor((uint8)(State >> 24), (uint8)(X * 2), (uint8)(Y * 2), 255);
		});
		return ThumbnailTestPictures::EncodePng(Bgra, 96, 96);
	}

	static int32 UnzipTest(const FString& ZipPath, FString& OutText)
	{
		int32 ReturnCode = -1;
		FString StdErr;
		FPlatformProcess::ExecProcess(TEXT("/usr/bin/unzip"), *(TEXT("-t ") + ZipPath), &ReturnCode, &OutText, &StdErr);
		OutText += StdErr;
		return ReturnCode;
	}

	TArray<TSharedRef<SNotificationItem>> SeenItems;
	TArray<FSeenNotification> Seen;
};
