/*
 * Checks how assets become actors in a level viewport, first by calling the viewport client
 * directly and then through real Slate drags. FLevelViewportTest starts the editor over a
 * temporary project and writes the assets; FLevelViewportWidgetTest adds a window with three drag
 * sources and two viewports on top of it. Both paths end in the same level, whose actor list,
 * flags and selection the tests read back. Viewport clients register with the editor, so the
 * fixtures must release viewports before the editor stops.
 */
#include "EditorTestProject.h"
#include "LevelViewportTestWidgets.h"

#include "Editor.h"
#include "Engine/Blueprint.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "LevelEditor.h"
#include "LevelEditorViewport.h"
#include "Materials/Material.h"
#include "Modules/ModuleManager.h"
#include "SLevelViewport.h"
#include "Slate/SceneViewport.h"
#include "SnappingUtils.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Testing/LevelEditorTestHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SViewport.h"
#include "Widgets/SWindow.h"

using namespace UE::StandIn::Testing;

namespace
{
	// An object path: the package name, a dot, then the object's name. The package itself is made
	// in SetUp under the part before the dot.
	const TCHAR* const CratePath = TEXT("/Game/Props/SM_Crate.SM_Crate");

	// The editor and a project with a crate (an 80-unit cube centred on its pivot), its material, a texture and
	// a Blueprint; a camera 1234 units above the origin looking straight down.
	class FLevelViewportTest : public FEditorTestProject
	{
	protected:
		void SetUp() override
		{
			// The base class mounts /Game/, which the package makers below write into, so it has
			// to run first. A fatal assertion in this function makes the test framework skip the
			// test body but still call TearDown.
			FEditorTestProject::SetUp();
			Editor = UE::StandIn::Editor::StartEditorEngine();
			ASSERT_NE(Editor, nullptr);
			ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Wood"), FLinearColor(0.42f, 0.25f, 0.11f, 1.0f)));
			FStaticMeshPackageDesc Crate;
			Crate.PackageName = TEXT("/Game/Props/SM_Crate");
			Crate.LODs = {MakeCubeLOD(80.0f)};
			Crate.Materials = {TEXT("/Game/Materials/M_Wood.M_Wood")};
			FString Error;
			ASSERT_TRUE(MakeStaticMeshPackage(Crate, FString(), Error)) << TCHAR_TO_UTF8(*Error);
			ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/Textures/T_Grain"), 4, 4));
		}
		void TearDown() override
		{
			// The viewport's client leaves the editor's client list when it is destroyed, so it
			// has to go while the editor is still running.
			Viewport.Reset();
			UE::StandIn::Editor::StopEditorEngine();
			FEditorTestProject::TearDown();
		}

		FLevelEditorViewportClient& MakeTopDownViewport()
		{
			// Looking straight down, up on the screen is +X and right is +Y. One pixel covers 1234
			// / 200 = 6.17 ground units, 200 being half the image width, and the centre pixel
			// (200, 150) lies over the origin.
			Viewport = MakeTestLevelViewport(FIntPoint(400, 300), FVector(0, 0, 1234), FRotator(-90, 0, 0));
			return *Viewport->Client;
		}
		UWorld* World() const { return Editor->GetEditorWorldContext().World(); }
		// Collects the level's valid actors. Drop previews carry RF_Transient and are left out by
		// default; passing true counts them too, which is how the tests notice a preview left
		// behind. The pointers are not owned and go stale when an actor is destroyed.
		TArray<AActor*> PlacedActors(bool bIncludeTransient = false) const
		{
			TArray<AActor*> Actors;
			for (AActor* Actor : World()->PersistentLevel->Actors)
			{
				if (IsValid(Actor) && (bIncludeTransient || !Actor->HasAnyFlags(RF_Transient)))
				{
					Actors.Add(Actor);
				}
			}
			return Actors;
		}
		UObject* Load(const TCHAR* Path) const { return StaticLoadObject(UObject::StaticClass(), nullptr, Path); }

		UEditorEngine* Editor = nullptr;
		TSharedPtr<FTestLevelViewport> Viewport;
	};
}

TEST_F(FLevelViewportTest, SnapPointToGridRoundsEachAxisWhileSnappingIsOn)
{
	// GridIndex picks an entry in the editor's list of grid sizes and is not a size itself: the
	// expected points below follow from grids of 1, 10 and 50 for indices 0, 2 and 3.
	struct FCase
	{
		int32 GridIndex;
		FVector Point;
		FVector Base;
		FVector Expected;
	};
	// Halves round upwards, so 5.0 becomes 10 on a grid of 10 and -2.5 becomes -2 on a grid of 1.
	// A base shifts the whole grid: with base 3, the point 12 is 9 away, 9 rounds to 10, and the
	// result is 13.
	const FCase Cases[] = {
		{2, FVector(14.9, -14.9, 5.0), FVector(0, 0, 0), FVector(10, -10, 10)},
		{2, FVector(-4.9, 25.1, 0.4), FVector(0, 0, 0), FVector(0, 30, 0)},
		{2, FVector(12.0, 12.0, 12.0), FVector(3, 3, 3), FVector(13, 13, 13)},
		{3, FVector(74.0, 76.0, -26.0), FVector(0, 0, 0), FVector(50, 100, -50)},
		{0, FVector(1.4, 1.6, -2.5), FVector(0, 0, 0), FVector(1, 2, -2)},
	};
	EXPECT_FLOAT_EQ(Editor->GetGridSize(), 10.0f) << "the editor starts with a grid of 10";
	for (const FCase& Case : Cases)
	{
		Editor->SetGridSize(Case.GridIndex);
		FVector Point = Case.Point;
		EXPECT_TRUE(FSnappingUtils::SnapPointToGrid(Point, Case.Base));
		EXPECT_TRUE(Point.Equals(Case.Expected, 1e-9)) << TCHAR_TO_UTF8(*Point.ToString()) << " for grid " << Editor->GetGridSize();
	}
	// With snapping off the call reports false and must leave the point as it was, so callers can
	// use the point either way.
	Editor->SetGridSnappingEnabled(false);
	FVector Point(14.9, 3.3, 7.7);
	EXPECT_FALSE(FSnappingUtils::SnapPointToGrid(Point, FVector(0, 0, 0)));
	EXPECT_TRUE(Point.Equals(FVector(14.9, 3.3, 7.7)));
}

TEST_F(FLevelViewportTest, DroppedMeshStandsOnTheSnappedGroundPointAndIsSelected)
{
	FLevelEditorViewportClient& Client = MakeTopDownViewport();
	UStaticMesh* Crate = Cast<UStaticMesh>(Load(CratePath));
	ASSERT_NE(Crate, nullptr);
	// Pixel (206, 142) lies over world (49.36, 37.02, 0) under this camera: the grid snaps it to (50, 40, 0).
	TArray<AActor*> NewActors;
	// The pixel is 6 to the right of the centre and 8 above it, which gives 8 * 6.17 = 49.36 along
	// X and 6 * 6.17 = 37.02 along Y.
	ASSERT_TRUE(Client.DropObjectsAtCoordinates(206, 142, {Crate}, NewActors));
	ASSERT_EQ(NewActors.Num(), 1);
	AStaticMeshActor* Actor = Cast<AStaticMeshActor>(NewActors[0]);
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Actor->GetStaticMeshComponent()->GetStaticMesh(), Crate);
	EXPECT_FALSE(Actor->HasAnyFlags(RF_Transient));
	// X and Y come from the grid, while Z is the ground plus half the crate's 80 units, because
	// its pivot is at its centre.
	EXPECT_TRUE(Actor->GetActorLocation().Equals(FVector(50, 40, 40), 1e-6))
		<< "its bottom on the snapped point: " << TCHAR_TO_UTF8(*Actor->GetActorLocation().ToString());
	EXPECT_EQ(Actor->GetActorLabel(), FString(TEXT("SM_Crate")));
	EXPECT_TRUE(Editor->GetSelectedActors()->IsSelected(Actor));
	EXPECT_EQ(Editor->GetSelectedActorCount(), 1);
	EXPECT_FALSE(Client.HasDropPreviewActors());

	// A second crate dropped onto the first stands on its top face.
	TArray<AActor*> Stacked;
	ASSERT_TRUE(Client.DropObjectsAtCoordinates(206, 142, {Crate}, Stacked));
	// The first crate's top face is at 80, and half a crate more gives 120. Only Z is compared: at
	// that height a pixel covers 5.77 units, so the same ray meets the face at about (46, 35)
	// instead of the earlier ground point.
	EXPECT_NEAR(Stacked[0]->GetActorLocation().Z, 120.0, 1e-6);
	EXPECT_TRUE(Editor->GetSelectedActors()->IsSelected(Stacked[0]));
	EXPECT_FALSE(Editor->GetSelectedActors()->IsSelected(Actor)) << "the new actors replace the selection";
}

TEST_F(FLevelViewportTest, BlueprintPlacesItsGeneratedClassAndOtherAssetsPlaceNothing)
{
	FLevelEditorViewportClient& Client = MakeTopDownViewport();
	UBlueprint* Blueprint = NewObject<UBlueprint>();
	// The blueprint is built in memory and has no package. Its generated class is what decides the
	// class of the placed actor.
	Blueprint->GeneratedClass = AStaticMeshActor::StaticClass();
	TArray<AActor*> NewActors;
	ASSERT_TRUE(Client.DropObjectsAtCoordinates(200, 150, {Blueprint}, NewActors));
	ASSERT_EQ(NewActors.Num(), 1);
	EXPECT_EQ(NewActors[0]->GetClass(), AStaticMeshActor::StaticClass());

	struct FCase
	{
		const char* Name;
		TArray<UObject*> Objects;
	};
	UBlueprint* WithoutClass = NewObject<UBlueprint>();
	const FCase Cases[] = {
		{"material", {Load(TEXT("/Game/Materials/M_Wood.M_Wood"))}},
		{"texture", {Load(TEXT("/Game/Textures/T_Grain.T_Grain"))}},
		{"nothing", {}},
		{"Blueprint without a generated class", {WithoutClass}},
	};
	// Transient actors are counted too, so a refused drop that left a preview in the level would
	// change the number.
	const int32 Before = PlacedActors(true).Num();
	for (const FCase& Case : Cases)
	{
		EXPECT_FALSE(Client.DropObjectsAtCoordinates(200, 150, Case.Objects, NewActors)) << Case.Name;
		// NewActors still holds the blueprint's actor when the loop starts, so this also proves
		// that a refused drop empties the caller's array.
		EXPECT_EQ(NewActors.Num(), 0) << Case.Name;
	}
	EXPECT_EQ(PlacedActors(true).Num(), Before);
}

TEST_F(FLevelViewportTest, PlacesNothingAboveTheHorizonOrWhenTheDropIsRefused)
{
	// A level camera puts the horizon at the middle row, 150. The ray through row 20 climbs and
	// never meets the ground, while row 290 is 140 pixels below the horizon and reaches it about
	// 100 / (140 / 200) = 143 units ahead.
	Viewport = MakeTestLevelViewport(FIntPoint(400, 300), FVector(0, 0, 100), FRotator(0, 0, 0));
	UObject* Crate = Load(CratePath);
	TArray<AActor*> NewActors;
	EXPECT_FALSE(Viewport->Client->DropObjectsAtCoordinates(200, 20, {Crate}, NewActors)) << "the sky above the horizon";
	EXPECT_TRUE(Viewport->Client->DropObjectsAtCoordinates(200, 290, {Crate}, NewActors)) << "the ground below it";
	// The hook refuses one drop and is then used up. The drop just before it succeeded, so the
	// empty array checked below must come from the refused call.
	FailNextDropObjectsAtCoordinates();
	EXPECT_FALSE(Viewport->Client->DropObjectsAtCoordinates(200, 290, {Crate}, NewActors));
	EXPECT_EQ(NewActors.Num(), 0);
	EXPECT_TRUE(Viewport->Client->DropObjectsAtCoordinates(200, 290, {Crate}, NewActors)) << "only the next drop is refused";
}

TEST_F(FLevelViewportTest, DropPreviewsAreTransientFollowTheCursorAndGoAway)
{
	FLevelEditorViewportClient& Client = MakeTopDownViewport();
	UObject* Crate = Load(CratePath);
	bool bVisible = false;
	// The return value says whether the previews were updated, and bVisible comes back separately
	// through the reference.
	ASSERT_TRUE(Client.UpdateDropPreviewActors(200, 150, {Crate}, bVisible));
	EXPECT_TRUE(bVisible);
	ASSERT_TRUE(Client.HasDropPreviewActors());
	TArray<AActor*> All = PlacedActors(true);
	ASSERT_EQ(All.Num(), 1);
	AActor* Preview = All[0];
	EXPECT_TRUE(Preview->HasAnyFlags(RF_Transient));
	EXPECT_FALSE(Preview->GetActorEnableCollision()) << "previews do not catch their own traces";
	EXPECT_EQ(Editor->GetSelectedActorCount(), 0);
	// A second update with the same asset must reuse the actor, so the pointer taken above stays
	// valid and shows the new place. The pixel is the one from the drop test, and the preview
	// snaps and rests on the ground exactly as a dropped crate does.
	Client.UpdateDropPreviewActors(206, 142, {Crate}, bVisible);
	EXPECT_TRUE(Preview->GetActorLocation().Equals(FVector(50, 40, 40), 1e-6)) << TCHAR_TO_UTF8(*Preview->GetActorLocation().ToString());
	EXPECT_EQ(PlacedActors(true).Num(), 1) << "moved, not made again";
	// Destroys the preview, so the Preview pointer must not be used from here on.
	Client.DestroyDropPreviewActors();
	EXPECT_FALSE(Client.HasDropPreviewActors());
	EXPECT_EQ(PlacedActors(true).Num(), 0);
}

namespace
{
	// Puts the drag sources in a column on the left and lets two level viewports share the
	// remaining width of a 900 by 400 window. EmptySource is given no assets, so its drag carries
	// an empty list. The second viewport lets the tests see which client becomes the current one.
	class FLevelViewportWidgetTest : public FLevelViewportTest
	{
	protected:
		void SetUp() override
		{
			FLevelViewportTest::SetUp();
			FAssetData Crate(FString(TEXT("/Game/Props/SM_Crate")), FString(CratePath), FTopLevelAssetPath(TEXT("/Script/Engine.StaticMesh")));
			FAssetData Wood(FString(TEXT("/Game/Materials/M_Wood")), FString(TEXT("/Game/Materials/M_Wood.M_Wood")), FTopLevelAssetPath(TEXT("/Script/Engine.Material")));
			Window = Driver.OpenWindow(
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth()
				[
					SNew(SVerticalBox)
					+ SVerticalBox::Slot().AutoHeight()[SAssignNew(CrateSource, STestAssetDragSource).Assets({Crate}).Label(TEXT("SM_Crate"))]
					+ SVerticalBox::Slot().AutoHeight()[SAssignNew(WoodSource, STestAssetDragSource).Assets({Wood}).Label(TEXT("M_Wood"))]
					+ SVerticalBox::Slot().AutoHeight()[SAssignNew(EmptySource, STestAssetDragSource).Label(TEXT("(empty)"))]
				]
				+ SHorizontalBox::Slot().FillWidth(1.0f)[SAssignNew(LevelViewport, SLevelViewport)]
				+ SHorizontalBox::Slot().FillWidth(1.0f)[SAssignNew(OtherViewport, SLevelViewport)],
				FVector2D(900, 400));
			// The orbit looks at the origin from 800 units away, so the middle of the viewport
			// lies over the world origin and well inside the ground.
			LevelViewport->GetLevelViewportClient().SetCameraOrbit(FVector(0, 0, 0), FRotator(-50, 0, 0), 800.0f);
			Driver.Frame();
		}
		void TearDown() override
		{
			// The window's content holds the viewports as well as the members do, so all of these
			// references are released before the base class stops the editor.
			Window.Reset();
			LevelViewport.Reset();
			OtherViewport.Reset();
			FLevelViewportTest::TearDown();
		}
		// Gives the middle of the first viewport in absolute Slate coordinates, which the driver's
		// drags and the raw pointer events expect. It is meaningful once a frame has laid out the
		// window.
		FVector2D ViewportCentre() const
		{
			const FGeometry& Geometry = LevelViewport->GetSceneViewport()->GetCachedGeometry();
			return Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * 0.5;
		}

		FSlateTestDriver Driver;
		TSharedPtr<SWindow> Window;
		TSharedPtr<STestAssetDragSource> CrateSource;
		TSharedPtr<STestAssetDragSource> WoodSource;
		TSharedPtr<STestAssetDragSource> EmptySource;
		TSharedPtr<SLevelViewport> LevelViewport;
		TSharedPtr<SLevelViewport> OtherViewport;
	};
}

TEST_F(FLevelViewportWidgetTest, AssetDragShowsPreviewsAndTheDropPlacesOneSelectedActor)
{
	FLevelEditorViewportClient& Client = LevelViewport->GetLevelViewportClient();
	ASSERT_TRUE(Driver.BeginDrag(CrateSource));
	ASSERT_TRUE(Driver.DragTo(ViewportCentre()));
	EXPECT_TRUE(Client.HasDropPreviewActors());
	ASSERT_EQ(PlacedActors(true).Num(), 1);
	EXPECT_TRUE(PlacedActors(true)[0]->HasAnyFlags(RF_Transient));
	EXPECT_EQ(GCurrentLevelEditingViewportClient, &Client) << "the viewport under the drag becomes the current one";
	Driver.DragTo(ViewportCentre() + FVector2D(30, 10));
	EXPECT_EQ(PlacedActors(true).Num(), 1) << "the preview follows the cursor";

	Driver.Drop();
	EXPECT_FALSE(Client.HasDropPreviewActors());
	// The count includes transient actors, so a single entry shows both that the crate was placed
	// once and that the preview is gone.
	const TArray<AActor*> Placed = PlacedActors(true);
	ASSERT_EQ(Placed.Num(), 1) << "one actor and no preview";
	AStaticMeshActor* Actor = Cast<AStaticMeshActor>(Placed[0]);
	ASSERT_NE(Actor, nullptr);
	EXPECT_FALSE(Actor->HasAnyFlags(RF_Transient));
	// Loading a path that is already loaded returns the same object, so comparing pointers is
	// enough.
	EXPECT_EQ(Actor->GetStaticMeshComponent()->GetStaticMesh(), Load(CratePath));
	const FVector Location = Actor->GetActorLocation();
	EXPECT_NEAR(Location.Z, 40.0, 1e-6) << "standing on the ground";
	// The absolute value keeps the remainder from being negative: -30 gives 30, whose remainder by
	// 10 is 0.
	EXPECT_NEAR(FMath::Fmod(FMath::Abs(Location.X), 10.0), 0.0, 1e-6) << "on the grid";
	EXPECT_NEAR(FMath::Fmod(FMath::Abs(Location.Y), 10.0), 0.0, 1e-6) << "on the grid";
	EXPECT_TRUE(Editor->GetSelectedActors()->IsSelected(Actor));
}

TEST_F(FLevelViewportWidgetTest, MaterialTextureAndEmptyDragsPlaceNothingAndLeavingRemovesPreviews)
{
	FLevelEditorViewportClient& Client = LevelViewport->GetLevelViewportClient();
	// A material can't be placed as an actor and an empty drag has nothing to place, so neither
	// may show a preview on the way or leave an actor at the end.
	for (const TSharedPtr<STestAssetDragSource>& Source : {WoodSource, EmptySource})
	{
		ASSERT_TRUE(Driver.BeginDrag(Source));
		Driver.DragTo(ViewportCentre());
		EXPECT_FALSE(Client.HasDropPreviewActors());
		Driver.Drop();
		EXPECT_EQ(PlacedActors(true).Num(), 0);
	}
	ASSERT_TRUE(Driver.BeginDrag(CrateSource));
	Driver.DragTo(ViewportCentre());
	ASSERT_TRUE(Client.HasDropPreviewActors());
	// Five pixels inside the crate's own tile is outside both viewports, so the drag leaves the
	// viewport while the button is still held.
	Driver.DragTo(CrateSource->GetCachedGeometry().GetAbsolutePosition() + FVector2D(5, 5));
	EXPECT_FALSE(Client.HasDropPreviewActors()) << "leaving the viewport removes the previews";
	EXPECT_EQ(PlacedActors(true).Num(), 0);
	// Ends the drag over the tile. The crate was hovering over a viewport earlier, but a release
	// elsewhere must not place it.
	Driver.Drop();
	EXPECT_EQ(PlacedActors(true).Num(), 0);
}

TEST_F(FLevelViewportWidgetTest, ClientsAreListedAndTheCurrentOneFollowsTheHoveredViewport)
{
	const TArray<FLevelEditorViewportClient*>& Clients = Editor->GetLevelViewportClients();
	ASSERT_EQ(Clients.Num(), 2);
	EXPECT_TRUE(Clients.Contains(&LevelViewport->GetLevelViewportClient()));
	EXPECT_TRUE(Clients.Contains(&OtherViewport->GetLevelViewportClient()));
	Driver.MoveMouseTo(OtherViewport);
	EXPECT_EQ(GCurrentLevelEditingViewportClient, &OtherViewport->GetLevelViewportClient());
	Driver.MoveMouseTo(LevelViewport);
	EXPECT_EQ(GCurrentLevelEditingViewportClient, &LevelViewport->GetLevelViewportClient());
	const FIntPoint Size = LevelViewport->GetSceneViewport()->GetSizeXY();
	EXPECT_GT(Size.X, 100);
	// The driver points at the middle of the widget, so the reported pixel is half the size, with
	// one pixel allowed for rounding.
	EXPECT_NEAR(LevelViewport->GetSceneViewport()->GetMouseX(), Size.X / 2, 1) << "the viewport reports the pointer's pixel";
	EXPECT_NEAR(LevelViewport->GetSceneViewport()->GetMouseY(), Size.Y / 2, 1);
	int32 ListChanges = 0;
	const FDelegateHandle Handle = Editor->OnLevelViewportClientListChanged().AddLambda([&ListChanges]() { ++ListChanges; });
	// Both the member and the window's content keep the second viewport alive. Its client is
	// destroyed, and leaves the list, only after both let go; the first viewport survives through
	// its own member.
	OtherViewport.Reset();
	Window->SetContent(SNullWidget::NullWidget);
	Driver.Frame();
	EXPECT_EQ(Editor->GetLevelViewportClients().Num(), 1) << "a closed viewport's client leaves the list";
	EXPECT_EQ(ListChanges, 1) << "and its leaving is told";
	{
		// The scope counts three moments: the new client joins (2), adding it again is ignored
		// (still 2), and its destruction at the closing brace removes it (3).
		const TSharedRef<UE::StandIn::Testing::FTestLevelViewport> Opened = UE::StandIn::Testing::MakeTestLevelViewport(FIntPoint(64, 64), FVector(0, 0, 300), FRotator(-90, 0, 0));
		EXPECT_EQ(ListChanges, 2) << "a new client joining is told";
		Editor->AddLevelViewportClients(Opened->Client.Get());
		EXPECT_EQ(ListChanges, 2) << "a client listed already changes nothing";
	}
	EXPECT_EQ(ListChanges, 3);
	// The first call removes the client and raises the count to 4; the second finds nothing to
	// remove and must not broadcast.
	Editor->RemoveLevelViewportClients(&LevelViewport->GetLevelViewportClient());
	Editor->RemoveLevelViewportClients(&LevelViewport->GetLevelViewportClient());
	EXPECT_EQ(ListChanges, 4) << "removing a client not listed changes nothing";
	// Puts the client back so that the list matches the living viewport again before teardown.
	Editor->AddLevelViewportClients(&LevelViewport->GetLevelViewportClient());
	// The lambda refers to the local ListChanges, and teardown changes the list after this
	// function has returned, so the handler has to go first.
	Editor->OnLevelViewportClientListChanged().Remove(Handle);
}

TEST_F(FLevelViewportWidgetTest, MouseOrbitsAndTheWheelDolliesTheCamera)
{
	FLevelEditorViewportClient& Client = LevelViewport->GetLevelViewportClient();
	const FRotator Before = Client.GetViewRotation();
	const double Distance = (Client.GetViewLocation() - Client.GetViewTransform().GetLookAt()).Size();
	FSlateApplication& App = FSlateApplication::Get();
	const FVector2D Centre = ViewportCentre();
	// Events are sent to Slate by hand to fix the exact pointer travel. This first move brings the
	// pointer over the viewport before the button goes down.
	App.ProcessMouseMoveEvent(FPointerEvent(Centre, Centre, {}, FKey(), 0.0f, FModifierKeysState()));
	App.ProcessMouseButtonDownEvent(nullptr, FPointerEvent(Centre, Centre, {EKeys::RightMouseButton}, EKeys::RightMouseButton, 0.0f, FModifierKeysState()));
	// The event's second position is the previous one, so the travel is 40 pixels to the right
	// with the right button held.
	App.ProcessMouseMoveEvent(FPointerEvent(Centre + FVector2D(40, 0), Centre, {EKeys::RightMouseButton}, FKey(), 0.0f, FModifierKeysState()));
	App.ProcessMouseButtonUpEvent(FPointerEvent(Centre + FVector2D(40, 0), Centre, {}, EKeys::RightMouseButton, 0.0f, FModifierKeysState()));
	// Forty pixels turn the camera by 10 degrees, a quarter of a degree per pixel. Releasing at
	// the same point must add nothing.
	EXPECT_NEAR(Client.GetViewRotation().Yaw, Before.Yaw + 10.0, 1e-6);
	EXPECT_NEAR((Client.GetViewLocation() - Client.GetViewTransform().GetLookAt()).Size(), Distance, 1e-6) << "orbiting keeps the distance";
	ASSERT_TRUE(Driver.Scroll(LevelViewport, 1.0f));
	EXPECT_LT((Client.GetViewLocation() - Client.GetViewTransform().GetLookAt()).Size(), Distance) << "the wheel moves the camera closer";
}
