#pragma once

#include "EditorIntegration/WindowedEditorFixture.h"
#include "ThumbnailTestPictures.h"
#include "ZellvaneSettings.h"
#include "ZellvaneStyle.h"
#include "ZellvaneThumbnails.h"

#include "Framework/Docking/TabManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Testing/LogCapture.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"

// The editor frame on a virtual display with the panel open, over a library of the sample project's assets
// whose thumbnails are still generated placeholders.
class FWindowedThumbnailLibraryTest : public FOxtarraWindowedEditorTest
{
protected:
	FWindowedThumbnailLibraryTest()
	{
		Session.Options.bEditorEngine = true;
	}

	void PrepareProject() override
	{
		unsetenv("OXTARRA_ENGINE_DIR");
		const std::filesystem::path Sample = std::filesystem::path(OXTARRA_SOURCE_DIR) / "Samples/DemoProject/Content";
		if (!std::filesystem::exists(Sample / "Props"))
		{
			GTEST_SKIP() << "the sample project has no content";
		}
		std::filesystem::copy(Sample, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))),
			std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
		WritePlaceholderEntries();
	}

	void TearDown() override
	{
		if (Session.bStarted)
		{
			OxtarraThumbRepair::CancelScheduled();
		}
		Strip.Reset();
		FOxtarraWindowedEditorTest::TearDown();
	}

	// Entries as a large save leaves them: a generated placeholder each, the real render still to come.
	void WritePlaceholderEntries()
	{
		const TCHAR* Assets[][3] = {{TEXT("Crate"), TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("StaticMesh")},
			{TEXT("Lamp"), TEXT("/Game/Props/SM_Lamp.SM_Lamp"), TEXT("StaticMesh")}, {TEXT("Table"), TEXT("/Game/Props/SM_Table.SM_Table"), TEXT("StaticMesh")},
			{TEXT("Wood"), TEXT("/Game/Materials/M_Wood.M_Wood"), TEXT("Material")},
			{TEXT("Dark wood"), TEXT("/Game/Materials/MI_Wood_Dark.MI_Wood_Dark"), TEXT("MaterialInstanceConstant")}};
		int32 Number = 1;
		for (const auto& Asset : Assets)
		{
			FZellvaneEntry Entry;
			Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Number++);
			Entry.DisplayName = Asset[0];
			Entry.Category = TEXT("Props");
			Entry.PrimaryObjectPath = Asset[1];
			Entry.PrimaryPackage = FPackageName::ObjectPathToPackageName(Asset[1]);
			Entry.PrimaryClass = Asset[2];
			Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
			Entry.bThumbnailIsPlaceholder = true;
			Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets"), TEXT("Props"), Entry.DisplayName + TEXT("__") + Entry.Id.Left(8));
			TArray<uint8> Placeholder;
			ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(Entry.PrimaryClass, 256, Placeholder));
			ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Placeholder, FPaths::Combine(LibraryDir, Entry.ThumbnailFile)));
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
			Ids.Add(Entry.Id);
		}
	}

	// Opens the panel through the frame's toolbar button and the thumbnail strip beside it, and keeps both as they
	// look before any thumbnail work, under the given name prefix.
	void OpenPanelAndStrip(const FString& ShotPrefix)
	{
		using namespace UE::StandIn::Slate::Testing;
		ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
		RunHostFrames(3);
		ASSERT_TRUE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId("ZellvaneBrowserNext")).IsValid());
		ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 5);
		OpenThumbnailStrip();
		RunHostFrames(3);
		EXPECT_TRUE(KeepHostScreenshot(ShotPrefix + TEXT("-before.png")));
		EXPECT_TRUE(Driver->PaintWindowToPng(Strip.ToSharedRef(), ReviewPngPath(ShotPrefix + TEXT("-tiles-before.png"))));
		EXPECT_FALSE(AllDecoded(Ids)) << "placeholders draw their type icons";
	}

	// The entries' thumbnails as the tiles draw them, from the thumbnail cache, over the panel's background.
	void OpenThumbnailStrip()
	{
		TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox);
		for (const FString& Id : Ids)
		{
			Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(8.0f)
			[
				SNew(SBox).WidthOverride(128.0f).HeightOverride(128.0f)
				[
					SNew(SImage).Image_Lambda([Id]() -> const FSlateBrush* {
						const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Id);
						return Entry.IsValid() ? FZellvaneThumbnailCache::Get().GetBrushForEntry(*Entry, FZellvaneManager::Get().GetLibraryRoot()) : nullptr;
					})
				]
			];
		}
		Strip = Driver->OpenWindow(SNew(SBorder).BorderImage(FZellvaneStyle::GetBrush("Zellvane.PanelBackground")).Padding(8.0f)[Row],
			FVector2D(144.0 * Ids.Num() + 16.0, 176.0), FText::FromString(TEXT("Tiles")));
		// Over the empty lower part of the tile wall, clear of the frame's menus and the panel's tiles.
		Strip->MoveWindowTo(FSlateApplication::Get().GetDesktopRect().GetTopLeft() + FVector2D(200.0, 480.0));
	}

	static bool AllDecoded(const TArray<FString>& EntryIds)
	{
		for (const FString& Id : EntryIds)
		{
			const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Id);
			const FSlateBrush* Brush = Entry.IsValid() ? FZellvaneThumbnailCache::Get().GetBrushForEntry(*Entry, FZellvaneManager::Get().GetLibraryRoot()) : nullptr;
			if (!Brush || !Brush->GetResourceObject() || FZellvaneThumbnailCache::Get().UsesTypeIcon(*Entry))
			{
				return false;
			}
		}
		return true;
	}

	TSharedPtr<SWindow> Strip;
	TArray<FString> Ids;
};
