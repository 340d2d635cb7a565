/*
 * Saves sample assets into a library and works on their tiles in a running editor: one test drags
 * a blueprint into the level viewport, the other converts an entry through its tile's menu. Each
 * test begins with OpenDockedEditorWith, because the tile, the viewport and the loaded map that
 * the later steps use come from it. Input goes in through the host window, and its effects appear
 * some frames later, so the tests run frames until a condition holds before they read actors,
 * widgets or notifications. The small lookup helpers read the state of that moment and keep
 * nothing.
 */
#include "WindowedEditorFixture.h"
#include "SZellvaneTile.h"

#include "Components/StaticMeshComponent.h"
#include "Editor.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "FileHelpers.h"
#include "GameFramework/Actor.h"
#include "Framework/Docking/TabManager.h"
#include "Framework/Notifications/NotificationManager.h"
#include "HAL/FileManager.h"
#include "LevelEditor.h"
#include "SLevelViewport.h"
#include "Slate/SceneViewport.h"
#include "UObject/Class.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Text/STextBlock.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The sample project's entries in the library and the editor frame with the level viewport and the Oxtarra
	// panel docked beside it; every action a click or a drag through SDL as a person makes it.
	class FWindowedLibraryEntryTest : public FOxtarraWindowedEditorTest
	{
	protected:
		// Both flags have to be set before SetUp, which reads them while it copies the content,
		// loads the asset tools and starts the engine; a test body would be too late.
		FWindowedLibraryEntryTest()
		{
			bSampleContent = true;
			Session.Options.bEditorEngine = true;
		}

		// ObjectPaths must not be empty, since the final wait looks for the tile of its last path.
		// False means that a save, the tab, the click or the wait failed.
		bool OpenDockedEditorWith(const TArray<FString>& ObjectPaths)
		{
			TArray<FZellvaneEntryPtr> Saved;
			// The saves come before the panel opens, so its first listing already has the entries.
			// A partial save counts as failure.
			if (SaveSampleAssets(ObjectPaths, true, Saved) != ObjectPaths.Num())
			{
				return false;
			}
			FEditorFileUtils::LoadMap(TEXT("/Game/Maps/L_Showroom"));
			if (!FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid())
			{
				return false;
			}
			RunHostFrames(3);
			// The object name is the part after the dot, so "/Game/Props/SM_Crate.SM_Crate" waits
			// for the tile shown as "SM_Crate".
			return ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open"))
				&& RunHostFramesUntil([this, &ObjectPaths]() { return PanelTile(FPackageName::ObjectPathToObjectName(ObjectPaths.Last())).IsValid(); }, 60.0);
		}

		// The text on screen now: menus and panels hold texts of the same wording in parts that are not shown.
		TSharedPtr<SWidget> ShownText(const FString& Text) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("STextBlock"))
			{
				// The cached geometry dates from the last layout, so a text that has just appeared
				// is found only after a frame has run.
				if (StaticCastSharedRef<STextBlock>(Widget)->GetText().ToString() == Text && Widget->GetCachedGeometry().GetLocalSize().X > 0.0)
				{
					return Widget;
				}
			}
			return nullptr;
		}

		// Only the beginning is compared, so the rest of a toast's wording can change without
		// breaking the tests. Null when none matches.
		TSharedPtr<SNotificationItem> NotificationStartingWith(const FString& Start) const
		{
			for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
			{
				if (Item->GetText().ToString().StartsWith(Start))
				{
					return Item;
				}
			}
			return nullptr;
		}

		// The transient flag tells a drag preview (true) from an actor that belongs to the level
		// (false); both have the same class name.
		static TArray<AActor*> LevelActorsOf(const FString& ClassName, bool bTransient)
		{
			TArray<AActor*> Found;
			for (AActor* Actor : GEditor->GetEditorWorldContext().World()->PersistentLevel->Actors)
			{
				// A level's actor array can hold null entries where actors were deleted, hence the
				// first check.
				if (Actor && Actor->GetClass()->GetName() == ClassName && Actor->HasAnyFlags(RF_Transient) == bTransient)
				{
					Found.Add(Actor);
				}
			}
			return Found;
		}

		static int32 MeshComponentsOf(const AActor* Actor)
		{
			TArray<UStaticMeshComponent*> Components;
			Actor->GetComponents(Components);
			// Components without a mesh are left out, so the count is of parts that can be seen.
			return Components.FilterByPredicate([](const UStaticMeshComponent* Component) { return Component->GetStaticMesh() != nullptr; }).Num();
		}
	};
}

// The lamp post's tile dragged into the level viewport: while the button is held its preview, with the post and
// the lamps, follows the cursor; released, the lamp post stands where it was dropped.
TEST_F(FWindowedLibraryEntryTest, ABlueprintTileDraggedIntoTheViewportFollowsTheCursorAndLandsThere)
{
	ASSERT_TRUE(OpenDockedEditorWith({TEXT("/Game/Blueprints/BP_LampPost.BP_LampPost")}));
	const TSharedPtr<SLevelViewport> Viewport = FModuleManager::LoadModuleChecked<FLevelEditorModule>("LevelEditor").GetFirstActiveLevelViewport();
	ASSERT_TRUE(Viewport.IsValid());
	const TSharedPtr<SZellvaneTile> Tile = PanelTile(TEXT("BP_LampPost"));
	ASSERT_TRUE(Tile.IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("BlueprintDrag0_Tile.png")));
	// Its picture was rendered from its components when it was saved, so it can be shared.
	EXPECT_FALSE(Tile->Entry->bThumbnailIsPlaceholder);
	FString Error;
	EXPECT_TRUE(FZellvaneManager::Get().ExportEntryToZip(*Tile->Entry, FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("BP_LampPost.zip")), Error))
		<< TCHAR_TO_UTF8(*Error);

	// Slate's geometry is in desktop coordinates while the host's pointer calls count from the
	// desktop's top left corner, so each point has Origin taken off.
	const FVector2D Origin = FSlateApplication::Get().GetDesktopRect().GetTopLeft();
	const FVector2D From = WidgetCentre(Tile) - Origin;
	const FGeometry& Geometry = Viewport->GetSceneViewport()->GetCachedGeometry();
	// Both points are fractions of the viewport, so they stay inside it at any size. With a
	// viewport of 800 by 600 at (200, 100), Hover is (480, 520) and Drop is (680, 550).
	const FVector2D Hover = Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * FVector2D(0.35, 0.7) - Origin;
	const FVector2D Drop = Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * FVector2D(0.6, 0.75) - Origin;
	ASSERT_TRUE(PushHostMouseButton((int32)From.X, (int32)From.Y, true));
	RunHostFrames(1);
	// The way is cut into ten moves with a frame after each, so the editor handles a drag in
	// progress instead of one jump. Step 10 lands exactly on Hover.
	for (int32 Step = 1; Step <= 10; ++Step)
	{
		const FVector2D At = From + (Hover - From) * (Step / 10.0);
		PushHostPointerMove((int32)At.X, (int32)At.Y, true);
		RunHostFrames(1);
	}
	ASSERT_TRUE(RunHostFramesUntil([]() { return LevelActorsOf(TEXT("BP_LampPost_C"), true).Num() == 1; }, 30.0)) << "a preview follows the cursor";
	const AActor* Preview = LevelActorsOf(TEXT("BP_LampPost_C"), true)[0];
	EXPECT_EQ(MeshComponentsOf(Preview), 5) << "the foot, the post, the crossbar and the two lamps";
	// Copied now, because the preview actor is expected to be gone after the drop and Preview must
	// not be read then.
	const FVector HoverLocation = Preview->GetActorLocation();
	EXPECT_FALSE(HoverLocation.IsNearlyZero()) << "under the cursor, not at the world origin";
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("BlueprintDrag1_Preview.png")));

	// The last step ends on Drop, so the button is released where the pointer already is.
	for (int32 Step = 1; Step <= 6; ++Step)
	{
		const FVector2D At = Hover + (Drop - Hover) * (Step / 6.0);
		PushHostPointerMove((int32)At.X, (int32)At.Y, true);
		RunHostFrames(1);
	}
	ASSERT_TRUE(PushHostMouseButton((int32)Drop.X, (int32)Drop.Y, false));
	ASSERT_TRUE(RunHostFramesUntil([]() { return LevelActorsOf(TEXT("BP_LampPost_C"), false).Num() == 1; }, 30.0));
	RunHostFrames(4);
	EXPECT_EQ(LevelActorsOf(TEXT("BP_LampPost_C"), true).Num(), 0) << "no preview left";
	const AActor* Placed = LevelActorsOf(TEXT("BP_LampPost_C"), false)[0];
	EXPECT_EQ(MeshComponentsOf(Placed), 5);
	const FVector Location = Placed->GetActorLocation();
	EXPECT_FALSE(Location.IsNearlyZero()) << TCHAR_TO_UTF8(*Location.ToString());
	// Hover and Drop lie a quarter of the viewport's width apart, so an actor left at the
	// preview's earlier spot would fail this distance.
	EXPECT_GT(FVector::Dist(Location, HoverLocation), 20.0) << "it landed where it was dropped, not where it was picked up";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("BlueprintDrag2_Placed.png")));
}

// "设为自包含" on the split crate through the tile menu: the conversion finishes, and the toast that said it began
// says so.
TEST_F(FWindowedLibraryEntryTest, MakingTheSplitCrateSelfContainedFromTheTileMenuShowsTheResult)
{
	ASSERT_TRUE(OpenDockedEditorWith({TEXT("/Game/Props/SM_Crate.SM_Crate")}));
	const TSharedPtr<SZellvaneTile> Tile = PanelTile(TEXT("SM_Crate"));
	ASSERT_TRUE(Tile.IsValid());
	ASSERT_TRUE(RightClickWidgetThroughHost(Tile));
	const FString MenuText = TEXT("设为自包含（首次较慢，之后导入秒级）");
	// The menu's text has to be laid out before it can be clicked, so the wait is for its shown
	// width and not just for the widget.
	ASSERT_TRUE(RunHostFramesUntil([this, &MenuText]() { return ShownText(MenuText).IsValid(); }, 30.0));
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("SelfContained0_Menu.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(ShownText(MenuText)));

	ASSERT_TRUE(RunHostFramesUntil([this]() { return NotificationStartingWith(TEXT("「SM_Crate」现在是自包含的了")).IsValid(); }, 60.0))
		<< "the result is shown";
	// A toast still carrying the start text would mean that the result came up as a second
	// notification.
	EXPECT_FALSE(NotificationStartingWith(TEXT("正在把「SM_Crate」")).IsValid()) << "the start toast became the result";
	EXPECT_EQ(NotificationStartingWith(TEXT("「SM_Crate」现在是自包含的了"))->GetCompletionState(), SNotificationItem::CS_Success);
	const FZellvaneEntryPtr Crate = Tile->Entry;
	EXPECT_TRUE(FZellvaneManager::Get().IsEntrySelfContained(*Crate));
	// The package name is turned into a file path with the extension given, so this looks on disk
	// beside the entry's main package.
	EXPECT_TRUE(FPaths::FileExists(FPackageName::LongPackageNameToFilename(Crate->PrimaryPackage, TEXT(".uexp")))) << "the copy has its exports file";
	const TSharedPtr<SNotificationItem> Done = NotificationStartingWith(TEXT("「SM_Crate」现在是自包含的了"));
	// The wait's result is not checked: it only gives the toast time to become opaque for the
	// screenshot.
	RunHostFramesUntil([&Done]() { return Done->GetFadeOpacity() >= 1.0f; }, 10.0);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("SelfContained1_Done.png")));
}
