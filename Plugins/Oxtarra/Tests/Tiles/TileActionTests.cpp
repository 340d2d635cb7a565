/*
 * Drives what a tile does when the user acts on it: delete, select all, open by double-click,
 * import, copy the path and regenerate the thumbnail. Most tests save or build an entry, wrap it
 * in a tile and call the tile's handler directly. They then read the outcome from the manager, the
 * captured log, the notifications and the list of assets open in editors. Dialog answers are
 * queued before the action that asks for them. Imports finish over later frames, so those tests
 * pump frames before they look at the result.
 */
#include "TileTestSupport.h"
#include "OxtarraThumbRepair.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Framework/Notifications/NotificationManager.h"
#include "HAL/PlatformTime.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "Testing/EngineVersionOverride.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/MessageDialogHooks.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZellvaneUtils.h"

namespace
{
	// The engine's modifier state takes left and right Shift, left and right Control, left and
	// right Alt, left and right Command and Caps Lock, in that order. The flags this helper does
	// not expose are passed as false, so KeyWith(Key, false, false, true) means right Control
	// alone.
	FKeyEvent KeyWith(FKey Key, bool bLeftShift = false, bool bLeftControl = false, bool bRightControl = false, bool bLeftAlt = false)
	{
		return FKeyEvent(Key, FModifierKeysState(bLeftShift, false, bLeftControl, bRightControl, bLeftAlt, false, false, false, false));
	}

	// The button is put both in the pressed set and in the event as the one that caused it, as a
	// real click would carry it. The two positions are equal, so the event has no cursor movement.
	FPointerEvent DoubleClickWith(FKey Button)
	{
		TSet<FKey> Pressed;
		Pressed.Add(Button);
		return FPointerEvent(FVector2D(10.0, 10.0), FVector2D(10.0, 10.0), Pressed, Button, 0.0f, FModifierKeysState());
	}
}

// Adds a running editor engine to the tile fixture, which the asset editor subsystem needs. The
// engine starts after the base set-up and stops before the base tear-down, so it lives entirely
// inside the state the base provides. The dialog hooks are reset at both ends, which keeps a
// queued answer or a recorded question from reaching the next test.
class FTileActionTest : public FTileTest
{
protected:
	void SetUp() override
	{
		FTileTest::SetUp();
		ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
		FMessageDialogTestHooks::Reset();
	}

	void TearDown() override
	{
		FMessageDialogTestHooks::Reset();
		UE::StandIn::Editor::StopEditorEngine();
		FTileTest::TearDown();
	}

	// Reads through GEditor without a null check, so it may be called only between SetUp and
	// TearDown. The result is empty while no asset editor is open, which is what the pumping tests
	// wait on.
	static TArray<FString> EditedAssetPaths()
	{
		TArray<FString> Paths;
		for (UObject* Asset : GEditor->GetEditorSubsystem<UAssetEditorSubsystem>()->GetAllEditedAssets())
		{
			Paths.Add(Asset->GetPathName());
		}
		return Paths;
	}

	TArray<FString> NotificationTexts() const
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			Texts.Add(Item->GetText().ToString());
		}
		return Texts;
	}
};

TEST_F(FTileActionTest, DeleteAsksWithAnyModifierAndDeletesOnlyOnYes)
{
	const FZellvaneEntryPtr Entry = SaveProjectMesh(TEXT("/Game/Props/SM_Oak"));
	ASSERT_TRUE(Entry.IsValid());
	const FString Id = Entry->Id;
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
	// Shift+Delete and Alt+Delete in turn. Each pass queues its own No, since each key press asks
	// its own question.
	for (const FKeyEvent& Key : {KeyWith(EKeys::Delete, true), KeyWith(EKeys::Delete, false, false, false, true)})
	{
		FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
		EXPECT_TRUE(Tile->OnKeyDown(FGeometry(), Key).IsEventHandled());
	}
	const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
	ASSERT_EQ(Questions.Num(), 2) << "Shift and Alt do not keep the question away";
	EXPECT_EQ(Questions[0].Type, EAppMsgType::YesNo);
	// The expected text tells the user that only the library's copy goes and that assets already
	// in the project are not affected.
	EXPECT_EQ(Questions[0].Message.ToString(), TEXT("把 \"SM_Oak\" 从Oxtarra删除？\n\n只删库里的副本 —— 已经在工程里的资产不受影响。"));
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(Id).IsValid()) << "No leaves the library as it was";

	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	EXPECT_TRUE(Tile->OnKeyDown(FGeometry(), KeyWith(EKeys::Delete)).IsEventHandled());
	EXPECT_FALSE(FZellvaneManager::Get().FindEntryById(Id).IsValid());
	// Exactly one notification is expected, so neither the save nor the two refused deletes may
	// have left one showing.
	const TArray<TSharedRef<SNotificationItem>> Shown = Driver->GetNotifications();
	ASSERT_EQ(Shown.Num(), 1);
	EXPECT_EQ(Shown[0]->GetText().ToString(), TEXT("已从Oxtarra删除 \"SM_Oak\""));
	EXPECT_EQ(Shown[0]->GetExpireDuration(), 5.0f);
}

TEST_F(FTileActionTest, AFailedDeleteAddsNothingOfTheTilesOwn)
{
	const FZellvaneEntryPtr Entry = SaveProjectMesh(TEXT("/Game/Props/SM_Oak"));
	ASSERT_TRUE(Entry.IsValid());
	// Another entry inside this one's folder: the manager keeps the folder and reports that itself.
	WriteText(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("Nested__12345678"), TEXT("entry.json")), TEXT("{}"));
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	MakeTile(Entry)->ConfirmAndDeleteEntry();
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(Entry->Id).IsValid());
	// The texts are searched instead of counted, because the manager may show a notification of
	// its own about the folder it kept. Only the tile's success message must be absent.
	for (const FString& Text : NotificationTexts())
	{
		EXPECT_FALSE(Text.Contains(TEXT("已从Oxtarra删除"))) << TCHAR_TO_UTF8(*Text);
	}
}

TEST_F(FTileActionTest, ControlASelectsAllAndOtherKeysAreLeftToTheView)
{
	int32 SelectAllCount = 0;
	const TSharedRef<SZellvaneTile> Tile = SNew(SZellvaneTile).Entry(MakeEntry(TEXT("Oak"), TEXT("0A0A0A0A000000000000000000000001")))
		.OnSelectAll_Lambda([&SelectAllCount]() { ++SelectAllCount; });
	EXPECT_TRUE(Tile->OnKeyDown(FGeometry(), KeyWith(EKeys::A, false, true)).IsEventHandled());
	EXPECT_TRUE(Tile->OnKeyDown(FGeometry(), KeyWith(EKeys::A, false, false, true)).IsEventHandled());
	EXPECT_EQ(SelectAllCount, 2) << "either Control key";
	// A without Control, and Control with another letter, come back unhandled so that Slate can
	// pass the key on to the parent widgets.
	EXPECT_FALSE(Tile->OnKeyDown(FGeometry(), KeyWith(EKeys::A)).IsEventHandled());
	EXPECT_FALSE(Tile->OnKeyDown(FGeometry(), KeyWith(EKeys::B, false, true)).IsEventHandled());
	EXPECT_EQ(SelectAllCount, 2);

	// With no select-all delegate bound the tile still consumes Control+A.
	const TSharedRef<SZellvaneTile> Unbound = MakeTile(MakeEntry(TEXT("Oak"), TEXT("0A0A0A0A000000000000000000000001")));
	EXPECT_TRUE(Unbound->OnKeyDown(FGeometry(), KeyWith(EKeys::A, false, true)).IsEventHandled());
	EXPECT_TRUE(Unbound->SupportsKeyboardFocus());
}

TEST_F(FTileActionTest, ACopyUnderTheProductFolderOpensAtOnce)
{
	FLogCapture Log;
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), TEXT("0A0A0A0A000000000000000000000001"));
	Entry->PrimaryPackage = TEXT("/Game/Props/SM_Oak");
	// The part of the recorded package after /Game/ is kept below the copy folder, so
	// /Game/Props/SM_Oak is looked for as Props/SM_Oak inside it. The folder name depends on both
	// the display name and the id, so both must come from the entry under test.
	const FString CopyPackage = TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(Entry->DisplayName, Entry->Id) + TEXT("/Props/SM_Oak");
	// The mesh is added through a throwaway entry, so the recorded paths of the entry under test
	// stay as set above.
	AddProjectMesh(MakeEntry(TEXT("Copy"), TEXT("C")), CopyPackage);
	int32 DoubleClicks = 0;
	const TSharedRef<SZellvaneTile> Tile = SNew(SZellvaneTile).Entry(Entry).Manager(&FZellvaneManager::Get())
		.OnDoubleClicked_Lambda([&DoubleClicks]() { ++DoubleClicks; });

	EXPECT_FALSE(Tile->OnMouseButtonDoubleClick(FGeometry(), DoubleClickWith(EKeys::RightMouseButton)).IsEventHandled());
	EXPECT_TRUE(EditedAssetPaths().IsEmpty()) << "a right double-click opens nothing";
	EXPECT_EQ(DoubleClicks, 0);

	EXPECT_TRUE(Tile->OnMouseButtonDoubleClick(FGeometry(), DoubleClickWith(EKeys::LeftMouseButton)).IsEventHandled());
	EXPECT_EQ(EditedAssetPaths(), TArray<FString>({CopyPackage + TEXT(".SM_Oak")}));
	// One [open] line in the whole capture also proves that the right double-click before it
	// logged none.
	EXPECT_EQ(Log.Count(TEXT("[open]")), 1);
	EXPECT_EQ(Log.Count(TEXT("-> open Oxtarra-internal copy: ") + CopyPackage + TEXT(".SM_Oak")), 1);
	EXPECT_FALSE(Log.Contains(TEXT("import then open")));
	EXPECT_EQ(DoubleClicks, 1);
}

TEST_F(FTileActionTest, AnEntryOnlyAtItsOwnPathsIsImportedThenOpenedAlsoWithoutItsTile)
{
	FLogCapture Log;
	const FZellvaneEntryPtr Saved = SaveProjectMesh(TEXT("/Game/Props/SM_Oak"));
	ASSERT_TRUE(Saved.IsValid());
	// A self-contained entry: its packages live under its own product folder, which the project does not have.
	const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Saved->Id);
	ASSERT_TRUE(Entry.IsValid());
	FString Error;
	// This moves the entry's recorded package below /Game/Oxtarra/, as asserted further down. The
	// copy it may leave in the project is then deleted from disk, and the forced rescan makes the
	// asset registry forget it. Without the rescan the tile could still find the old asset data
	// and open it instead of importing.
	ASSERT_TRUE(FZellvaneManager::Get().MakeEntrySelfContained(*Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	IFileManager::Get().DeleteDirectory(*FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Oxtarra")), false, true);
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
	ASSERT_TRUE(Entry->PrimaryPackage.StartsWith(TEXT("/Game/Oxtarra/"))) << TCHAR_TO_UTF8(*Entry->PrimaryPackage);
	TArray<FAssetData> Copies;
	ASSERT_FALSE(FZellvaneManager::Get().GetProjectCopyAssets(*Entry, Copies)) << "only the original paths are in the project";
	// Held by a nullable pointer so that the test can drop its tile right after OpenEntry, while
	// the import is still to finish. The completion therefore has to work from the entry and the
	// manager and must not touch the tile.
	TSharedPtr<SZellvaneTile> Tile = MakeTile(Entry);
	Tile->OpenEntry();
	Tile.Reset();
	EXPECT_TRUE(Log.Contains(TEXT("[open] \"SM_Oak\" not inside Oxtarra yet -> import then open")));
	ASSERT_TRUE(FTestFrames::PumpUntil([]() { return EditedAssetPaths().Num() > 0; }));
	const TArray<FString> Opened = EditedAssetPaths();
	EXPECT_TRUE(Opened[0].StartsWith(TEXT("/Game/Oxtarra/"))) << TCHAR_TO_UTF8(*Opened[0]);
	EXPECT_EQ(Log.Count(TEXT("[open] \"SM_Oak\" -> open after import: ")), 1);
}

// The tile a double-click imports from was made with nothing of the entry in the project: once the import has brought
// it, the tile shows the project's picture, as a tile made then would, where it showed the type icon (the entry has no
// library picture here; a level keeps its type icon the same way).
TEST_F(FTileActionTest, ADoubleClickImportGivesItsTileTheProjectPicture)
{
	const FZellvaneEntryPtr Saved = SaveProjectMesh(TEXT("/Game/Props/SM_Oak"));
	ASSERT_TRUE(Saved.IsValid());
	// The repair pass the save queued would render the library picture again while the import runs, and a library
	// picture shows before the project's: the entry stays without one here.
	OxtarraThumbRepair::CancelScheduled();
	const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Saved->Id);
	ASSERT_TRUE(Entry.IsValid());
	FString Error;
	ASSERT_TRUE(FZellvaneManager::Get().MakeEntrySelfContained(*Entry, Error, true)) << TCHAR_TO_UTF8(*Error);
	IFileManager::Get().DeleteDirectory(*FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Oxtarra")), false, true);
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
	// An entry may have no thumbnail file recorded. Combining an empty name with the root would
	// give the library folder itself, so the delete is skipped then.
	if (!Entry->ThumbnailFile.IsEmpty())
	{
		IFileManager::Get().Delete(*FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), Entry->ThumbnailFile));
	}
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
	// The tile sits in no window here, so nothing ticks it except this lambda.
	const auto TickTile = [&Tile]() { Tile->Tick(FGeometry(), FPlatformTime::Seconds(), 1.0f / 60.0f); };
	TickTile();
	ASSERT_TRUE(IsShown(Tile->GetTypeIconVisibility()));
	ASSERT_FALSE(IsShown(Tile->GetProjectThumbnailVisibility()));

	EXPECT_TRUE(Tile->OnMouseButtonDoubleClick(FGeometry(), DoubleClickWith(EKeys::LeftMouseButton)).IsEventHandled());
	ASSERT_TRUE(FTestFrames::PumpUntil([]() { return EditedAssetPaths().Num() > 0; }));
	// The asset editor can open before the tile has noticed the new asset, so the tile is ticked
	// on every pumped frame until its picture changes.
	EXPECT_TRUE(FTestFrames::PumpUntil([&]() {
		TickTile();
		return IsShown(Tile->GetProjectThumbnailVisibility());
	})) << "the project's picture once the entry is in the project";
	EXPECT_FALSE(IsShown(Tile->GetTypeIconVisibility()));
}

TEST_F(FTileActionTest, AnImportWithoutACopyOpensNothing)
{
	FLogCapture Log;
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), TEXT("0A0A0A0A000000000000000000000001"));
	// The completion is made by a static function, so no tile is needed to call it. Its arguments
	// are success, cancelled and the imported count. The three calls stand for a failure, a cancel
	// and a success with one asset whose copy is not in the project, and only the last may log.
	const TFunction<void(bool, bool, int32)> Completion = SZellvaneTile::OpenImportedCopyLambda(&FZellvaneManager::Get(), Entry, TEXT("Oak"));
	Completion(false, false, 0);
	Completion(true, true, 0);
	EXPECT_FALSE(Log.Contains(TEXT("[open]"))) << "a failed or cancelled import is reported by the import";
	Completion(true, false, 1);
	const TArray<FCapturedLogLine> Lines = Log.Find(TEXT("[open] \"Oak\": import finished but no Oxtarra-internal copy was found - nothing opened"));
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_TRUE(EditedAssetPaths().IsEmpty());
}

TEST_F(FTileActionTest, AnEntryOfANewerEngineOnlyWarns)
{
	FLogCapture Log;
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), TEXT("0A0A0A0A000000000000000000000001"));
	// The display form drops everything from the first dash, so this string is shown as 5.4.0. The
	// test holds as long as the running engine's version is lower than that.
	Entry->EngineVersion = TEXT("5.4.0-12345+++UE5+Release-5.4");
	int32 DoubleClicks = 0;
	const TSharedRef<SZellvaneTile> Tile = SNew(SZellvaneTile).Entry(Entry).Manager(&FZellvaneManager::Get())
		.OnDoubleClicked_Lambda([&DoubleClicks]() { ++DoubleClicks; });
	EXPECT_TRUE(Tile->OnMouseButtonDoubleClick(FGeometry(), DoubleClickWith(EKeys::LeftMouseButton)).IsEventHandled());
	EXPECT_EQ(DoubleClicks, 1) << "the double-click delegate still runs";
	const TArray<TSharedRef<SNotificationItem>> Shown = Driver->GetNotifications();
	ASSERT_EQ(Shown.Num(), 1);
	EXPECT_EQ(Shown[0]->GetText().ToString(), FString::Printf(TEXT("「Oak」是 5.4.0 版本的素材；当前工程是 %s。素材版本比当前工程**新**，只能查看（低版本素材可以导入到高版本工程）。"),
		*ZellvanePaths::FormatEngineVersionForDisplay(ZellvanePaths::GetEngineVersionString())));
	EXPECT_EQ(Shown[0]->GetExpireDuration(), 9.0f);
	EXPECT_FALSE(Log.Contains(TEXT("[open]")));
}

TEST_F(FTileActionTest, UnreachedMembersDoTheirOneThing)
{
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), TEXT("0A0A0A0A000000000000000000000001"));
	Entry->PrimaryPackage = TEXT("/Game/Props/SM_Oak");
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
	Tile->CopyEntryPath();
	// MakeEntry leaves the object path empty and only the package was set, so the package is what
	// gets copied.
	EXPECT_EQ(NotificationTexts(), TArray<FString>({TEXT("Copied: /Game/Props/SM_Oak")})) << "the package when there is no object path";
	Tile->ShowInExplorer();

	const FZellvaneEntryPtr Saved = SaveProjectMesh(TEXT("/Game/Props/SM_Pine"));
	ASSERT_TRUE(Saved.IsValid());
	const TSharedRef<SZellvaneTile> SavedTile = MakeTile(Saved);
	SavedTile->ImportEntry();
	// The import reports its end by a notification, and other notifications may come first, so the
	// wait looks for the one that begins with the finished-import text.
	ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return NotificationTexts().ContainsByPredicate([](const FString& Text) { return Text.StartsWith(TEXT("已导入 SM_Pine")); }); }));
	EXPECT_TRUE(SavedTile->bInProject);
}

TEST_F(FTileActionTest, RegenerateThumbnailHandsTheEntryToTheManager)
{
	const FZellvaneEntryPtr Saved = SaveProjectMesh(TEXT("/Game/Props/SM_Birch"));
	ASSERT_TRUE(Saved.IsValid());
	const FString Target = FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), TEXT("Thumbnails"), Saved->Id + TEXT(".png"));
	// The picture, its recorded name and the placeholder flag are all cleared first, so the values
	// checked below can only come from the regeneration. No frames are pumped after the call: the
	// result must be there when it returns.
	IFileManager::Get().Delete(*Target);
	Saved->ThumbnailFile.Reset();
	Saved->bThumbnailIsPlaceholder = true;
	MakeTile(Saved)->RegenerateThumbnail();
	EXPECT_EQ(Saved->ThumbnailFile, FString::Printf(TEXT("Thumbnails/%s.png"), *Saved->Id));
	EXPECT_FALSE(Saved->bThumbnailIsPlaceholder);
	EXPECT_TRUE(FPaths::FileExists(Target));

	const FZellvaneEntryPtr Loose = MakeEntry(TEXT("Loose"), TEXT("0A0A0A0A000000000000000000000002"));
	// The manager argument is left out, so the tile has nobody to hand the entry to and must leave
	// it unchanged.
	const TSharedRef<SZellvaneTile> Unmanaged = SNew(SZellvaneTile).Entry(Loose);
	Unmanaged->RegenerateThumbnail();
	EXPECT_TRUE(Loose->ThumbnailFile.IsEmpty()) << "a tile without a manager does nothing";
}
