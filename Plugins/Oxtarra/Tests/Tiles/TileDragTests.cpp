/*
 * Drives whole drags of library tiles through Slate and judges them by their log lines, the files
 * in the project and the actors in the level. A test first saves an entry, then opens the panel,
 * which reads the library, and then begins the drag, moves the pointer and drops or cancels.
 * Frames are pumped between these steps because the drag's work runs on tickers and its file
 * copies on the pool. Together the tests hold the drag to a few rules: no writes while the pointer
 * stays inside the panel, one import on first leaving it, and no repeated import after the drop.
 */
#include "TileDragTestSupport.h"

#include "HAL/IConsoleManager.h"
#include "Misc/EngineVersion.h"
#include "Testing/EngineVersionOverride.h"
#include "Widgets/Notifications/SNotificationList.h"

namespace
{
	// Counts files in all subfolders, not the folders themselves. Equal counts before and after
	// show that no file was added on balance; a file rewritten in place would go unnoticed.
	int32 CountFiles(const FString& Folder)
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Folder, TEXT("*"), true, false);
		return Files.Num();
	}
}

TEST_F(FTileDragTest, ShiftControlAndOtherButtonsAreLeftToTheTileView)
{
	const TSharedRef<SZellvaneTile> Tile = MakeTile(MakeEntry(TEXT("SM_Rock"), TEXT("rock-1")));
	// The arguments go left before right in the order shift, control, alt, command, then caps
	// lock: the first is left shift, the fourth right control.
	FModifierKeysState Shift(true, false, false, false, false, false, false, false, false);
	FModifierKeysState RightControl(false, false, false, true, false, false, false, false, false);
	const struct
	{
		const char* What;
		FKey Button;
		FModifierKeysState Modifiers;
		bool bHandled;
	} Cases[] = {
		{"shift", EKeys::LeftMouseButton, Shift, false},
		{"right control", EKeys::LeftMouseButton, RightControl, false},
		{"right button", EKeys::RightMouseButton, FModifierKeysState(), false},
		{"middle button", EKeys::MiddleMouseButton, FModifierKeysState(), false},
		{"plain left", EKeys::LeftMouseButton, FModifierKeysState(), true},
	};
	for (const auto& Case : Cases)
	{
		const FPointerEvent Press(FVector2D(5, 5), FVector2D(5, 5), {Case.Button}, Case.Button, 0.0f, Case.Modifiers);
		const FReply Reply = Tile->OnMouseButtonDown(Tile->GetCachedGeometry(), Press);
		EXPECT_EQ(Reply.IsEventHandled(), Case.bHandled) << Case.What;
		// Both answers must agree: a press that the tile leaves alone is unhandled, so it can go
		// on to the parent widgets, and it asks for no drag detection either.
		EXPECT_EQ(Reply.GetDetectDragRequest().IsValid(), Case.bHandled) << Case.What;
	}
}

TEST_F(FTileDragTest, AnEntryOfANewerEngineWarnsForNineSecondsAndDoesNotDrag)
{
	const FZellvaneEntryPtr Entry = SaveThenRemoveFromProject(TEXT("/Game/Props/SM_Future"));
	ASSERT_TRUE(Entry.IsValid());
	Entry->EngineVersion = TEXT("5.4.1-0+++UE5+Release-5.4");
	// Written back before the panel opens, because the panel fills its tiles from the library.
	FZellvaneManager::Get().SaveEntryMetadata(*Entry);
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("SM_Future"));
	ASSERT_TRUE(Tile.IsValid());
	EXPECT_FALSE(Driver->BeginDrag(Tile));
	EXPECT_FALSE(FSlateApplication::Get().IsDragDropping());
	bool bWarned = false;
	for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
	{
		// Other notifications may be on show, so one match is enough. The text gives the short
		// version, 5.4.1, although the entry holds the full string 5.4.1-0+++UE5+Release-5.4.
		bWarned = bWarned || Item->GetText().ToString().Contains(TEXT("是 5.4.1 版本的素材；当前工程是"));
	}
	EXPECT_TRUE(bWarned);
	// The variable is registered by a drag that starts and removed in TearDown, so finding none
	// here shows that the refusal came before the registration.
	EXPECT_EQ(ZellvaneTileDrag::FindDragDiagVariable(), nullptr) << "a refused drag makes no variable";
	EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(TEXT("Oxtarra.DragDiag")), nullptr);
}

TEST_F(FTileDragTest, AnEntryInTheProjectDragsOneAssetAndWritesNothingAndDragDiagComesWithTheFirstDrag)
{
	// Unlike SaveThenRemoveFromProject, this leaves the asset in the project, so the drag has
	// something to carry from its first moment.
	const FZellvaneEntryPtr Saved = SaveProjectMesh(TEXT("/Game/Props/SM_Here"));
	ASSERT_TRUE(Saved.IsValid());
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("SM_Here"));
	ASSERT_TRUE(Tile.IsValid());
	EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(TEXT("Oxtarra.DragDiag")), nullptr);
	// Counted once the panel is open, so files written while opening it are not blamed on the
	// drag.
	const int32 ProjectFiles = CountFiles(ProjectDir);
	const int32 LibraryFiles = CountFiles(LibraryDir);

	ASSERT_TRUE(Driver->BeginDrag(Tile));
	const TSharedPtr<FZellvaneTileDragDropOp> Operation = StaticCastSharedPtr<FZellvaneTileDragDropOp>(FSlateApplication::Get().GetDragDroppingContent());
	ASSERT_TRUE(Operation.IsValid());
	EXPECT_EQ(Operation->GetAssets().Num(), 1);
	EXPECT_EQ(Operation->Entry, Tile->Entry);
	EXPECT_TRUE(Log.Contains(TEXT("Zellvane tile drag: \"SM_Here\" -> dragging 1 asset(s)")));
	IConsoleVariable* DragDiag = IConsoleManager::Get().FindConsoleVariable(TEXT("Oxtarra.DragDiag"));
	ASSERT_NE(DragDiag, nullptr) << "made by the first drag";
	// The variable exists now but is off until set, so the first drag leaves no diagnostic lines.
	EXPECT_FALSE(Log.Contains(TEXT("[dragdiag]")));
	// PanelPoint lies 40 units right of and below the tile's centre: far enough to move the
	// pointer, yet still inside the panel.
	Driver->DragTo(PanelPoint(Tile), 2);
	Pump(2);
	Driver->Drop();
	Pump(3);
	EXPECT_EQ(CountFiles(ProjectDir), ProjectFiles);
	EXPECT_EQ(CountFiles(LibraryDir), LibraryFiles);

	// Read by the next drag. The pointer stays good for this second drag because the variable is
	// unregistered in TearDown and not at the drop.
	DragDiag->Set(1);
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[dragdiag] drag started: entry=SM_Here library=%s"), *FZellvaneManager::Get().GetLibraryRoot())));
	Driver->Drop();
	Pump(2);
}

TEST_F(FTileDragTest, AssetsWhosePackageIsGoneFromDiskAreFilteredWithAWarning)
{
	const FZellvaneEntryPtr Saved = SaveProjectMesh(TEXT("/Game/Props/SM_Gone"));
	ASSERT_TRUE(Saved.IsValid());
	OpenPanelAndViewport();
	// The file goes while the registry still lists it.
	IFileManager::Get().Delete(*FPackageName::LongPackageNameToFilename(TEXT("/Game/Props/SM_Gone"), TEXT(".uasset")));
	// Deleting the file does not unload the asset. Marked as garbage, the object in memory can no
	// longer pass for the asset whose file is gone.
	if (UObject* Loaded = StaticFindObject(UObject::StaticClass(), nullptr, TEXT("/Game/Props/SM_Gone.SM_Gone")))
	{
		Loaded->MarkAsGarbage();
	}
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("SM_Gone"));
	ASSERT_TRUE(Tile.IsValid());
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	const TArray<FCapturedLogLine> Lines = Log.Find(TEXT("[drag] filtered out 1 asset(s) whose package file is missing on disk"));
	// Has to be an ASSERT, since the next line reads Lines[0].
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	// The one listed asset was filtered out, which leaves 0, so the drag goes on as for an entry
	// that is not in the project.
	EXPECT_EQ(StaticCastSharedPtr<FZellvaneTileDragDropOp>(FSlateApplication::Get().GetDragDroppingContent())->GetAssets().Num(), 0);
	EXPECT_TRUE(Log.Contains(TEXT("[drag] \"SM_Gone\": not in the project yet -> drag starts with **zero writes**")));
	Driver->Drop();
	Pump(2);
}

TEST_F(FTileDragTest, ReleasingInsideThePanelWritesNothingAndLogsTheCancelTwice)
{
	const FZellvaneEntryPtr Entry = SaveThenRemoveFromProject(TEXT("/Game/Props/SM_Stay"));
	ASSERT_TRUE(Entry.IsValid());
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("SM_Stay"));
	ASSERT_TRUE(Tile.IsValid());
	const int32 ProjectFiles = CountFiles(ProjectDir);
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	// Gives the drag's tickers frames to run inside the panel; without them the file checks below
	// would pass even if a ticker wrote something.
	Pump(2);
	Driver->DragTo(PanelPoint(Tile), 3);
	Pump(2);
	Driver->Drop();
	Pump(3);
	EXPECT_FALSE(IsInProjectFolder(TEXT("/Game/Props/SM_Stay")));
	EXPECT_EQ(CountFiles(ProjectDir), ProjectFiles);
	EXPECT_EQ(Log.Count(TEXT("[drag] \"SM_Stay\": released inside the panel -> cancelled, zero writes")), 1);
	// Not a second count of the line above: that one has the entry's name after [drag], so this
	// text does not match it. Each of the two lines must come once.
	EXPECT_EQ(Log.Count(TEXT("[drag] released inside the panel -> cancelled, zero writes")), 1);
	EXPECT_EQ(LevelActors(true).Num(), 0) << "no ghost left behind";
	// The frames pumped after the drop would also show a background import that had started in
	// spite of the cancel.
	EXPECT_FALSE(Log.Contains(TEXT("background import finished")));
}

TEST_F(FTileDragTest, TheFirstLeaveImportsOnceAndHandsTheMeshToTheOpAndNoSecondImportFollowsTheDrop)
{
	const FZellvaneEntryPtr Entry = SaveThenRemoveFromProject(TEXT("/Game/Props/SM_Travel"));
	ASSERT_TRUE(Entry.IsValid());
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("SM_Travel"));
	ASSERT_TRUE(Tile.IsValid());
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	const TSharedPtr<FZellvaneTileDragDropOp> Operation = StaticCastSharedPtr<FZellvaneTileDragDropOp>(FSlateApplication::Get().GetDragDroppingContent());
	// The op starts empty. The test keeps this same op to see the import fill it during the drag,
	// from 0 assets to 1.
	EXPECT_EQ(Operation->GetAssets().Num(), 0);
	Pump(1);
	EXPECT_FALSE(IsInProjectFolder(TEXT("/Game/Props/SM_Travel"))) << "nothing is written inside the panel";

	Driver->DragTo(ViewportPoint(), 3);
	Pump(1);
	// The copies run on the pool, so the file and the op's assets are checked after the import has
	// ended, not after a fixed number of frames.
	ASSERT_TRUE(WaitForDragImport(Tile));
	EXPECT_TRUE(IsInProjectFolder(TEXT("/Game/Props/SM_Travel")));
	EXPECT_EQ(Operation->GetAssets().Num(), 1);
	EXPECT_EQ(Log.Count(TEXT("[drag] \"SM_Travel\": imported on leaving the panel -> 1 asset(s) ready to drop")), 1);
	EXPECT_EQ(Log.Count(TEXT("[drag] \"SM_Travel\": cursor left the library panel window")), 1);
	// Back over the panel and out again: no second import.
	Driver->DragTo(PanelPoint(Tile), 2);
	Pump(1);
	Driver->DragTo(ViewportPoint(0.4, 0.5), 2);
	Pump(1);
	EXPECT_EQ(Log.Count(TEXT("imported on leaving the panel")), 1);
	EXPECT_EQ(Log.Count(TEXT("cursor left the library panel window")), 1);

	// Taken right before the drop, so the one actor more can come from nothing but the drop.
	const int32 Before = SZellvaneTile::CountLevelActors(EditorWorld());
	Driver->Drop();
	EXPECT_EQ(SZellvaneTile::CountLevelActors(EditorWorld()), Before + 1) << "the viewport placed the mesh it was handed";
	EXPECT_FALSE(Log.Contains(TEXT("catch-up")));
	EXPECT_EQ(LevelActors(true).Num(), 0) << "previews and ghost are gone";
	// Whether to import after the drop is decided in a later frame, so the test waits for the line
	// that states the decision before it checks that nothing followed.
	EXPECT_TRUE(FTestFrames::PumpUntil([this]() { return Log.Contains(TEXT("[drag] \"SM_Travel\": the drag imported the whole entry -> no background import after the drop")); }));
	Pump(3);
	// A second import would find the file in place and log that it already exists, so the absence
	// of this text shows that there was none.
	EXPECT_FALSE(Log.Contains(TEXT("already exists in this project")));
}

namespace
{
	// What of the stand a project holds before the drag: the packages that are there (the notes must name these and
	// no other), and of them the one that the user changed since, which must stay as the user left it.
	struct FStandInProject
	{
		// The name becomes the end of the test's name, so it may hold letters and digits but no
		// spaces or dashes.
		const char* Name;
		TArray<FString> There;
		FString ChangedByUser;
	};

	// GoogleTest calls this when it prints the parameter; without it a failure would show the raw
	// bytes of the struct.
	void PrintTo(const FStandInProject& Project, std::ostream* Out) { *Out << Project.Name; }

	// A new case must leave out SM_Leg, because the test checks that this file is still absent
	// while the pointer is over the panel. ChangedByUser must be empty or a texture that is also
	// in There, since ChangeByUser writes a texture package.
	const FStandInProject StandInProjects[] = {
		{"OneMeshThere", {TEXT("/Game/Props/SM_Top")}, FString()},
		// The Blueprint alone, as an earlier drag that copied only the main package left it, and a texture of the user.
		{"TheBlueprintAndAChangedTextureThere", {TEXT("/Game/Blueprints/BP_Stand"), TEXT("/Game/Textures/T_Oak")}, TEXT("/Game/Textures/T_Oak")},
	};

	class FTileDragLackingFilesTest : public FTileDragTest, public testing::WithParamInterface<FStandInProject>
	{
	protected:
		// The user's own version of a package of the stand: another size, so other bytes than the library's.
		static TArray<uint8> ChangeByUser(const FString& PackageName)
		{
			// 16 by 16 where the saved texture was 8 by 8, so an import that overwrote the file
			// would change its bytes.
			EXPECT_TRUE(UE::StandIn::Testing::MakeTexturePackage(PackageName, 16, 16));
			// Forget the loaded packages and scan again, so that neither memory nor the registry
			// still answers with the old texture.
			RetireProjectPackages();
			FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
			TArray<uint8> Bytes;
			FFileHelper::LoadFileToArray(Bytes, *FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset")));
			return Bytes;
		}
	};
}

// A Blueprint of which the project holds only some packages: leaving the panel brings every missing file before the
// Blueprint loads, so the placed actor shows its meshes and their material; files that were there stay as they are,
// the notes name only those, and nothing is imported a second time after the drop. A later drag of the entry, now
// whole in the project, imports nothing while dragging and runs the background import after the drop.
TEST_P(FTileDragLackingFilesTest, ADragIntoAProjectLackingTheDependenciesBringsTheWholeEntryBeforeThePlacedActorLoads)
{
	const FStandInProject& Project = GetParam();
	const FZellvaneEntryPtr Entry = SaveStandThenRemoveFromProject(Project.There);
	ASSERT_TRUE(Entry.IsValid());
	// The entry must hold all five packages; otherwise a file absent after the import could be the
	// fault of the save and not of the drag.
	ASSERT_EQ(Entry->Files.Num(), StandPackages().Num());
	// Done after the save, so the library keeps its own version while the project holds the
	// user's, and an overwrite can be told from a kept file.
	const TArray<uint8> UsersBytes = Project.ChangedByUser.IsEmpty() ? TArray<uint8>() : ChangeByUser(Project.ChangedByUser);
	// True when the case changes no file. Otherwise the file must be readable and equal byte for
	// byte, so a deleted file counts as changed too.
	const auto UsersFileIsUnchanged = [&Project, &UsersBytes]()
	{
		TArray<uint8> Bytes;
		return Project.ChangedByUser.IsEmpty()
			|| (FFileHelper::LoadFileToArray(Bytes, *FPackageName::LongPackageNameToFilename(Project.ChangedByUser, TEXT(".uasset"))) && Bytes == UsersBytes);
	};
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("BP_Stand"));
	ASSERT_TRUE(Tile.IsValid());
	// Saving the entry logs as well; from here on the counts cover the drag alone.
	Log.Clear();

	ASSERT_TRUE(Driver->BeginDrag(Tile));
	Pump(1);
	EXPECT_FALSE(IsInProjectFolder(TEXT("/Game/Props/SM_Leg"))) << "nothing is written while the cursor is over the panel";
	Driver->DragTo(ViewportPoint(), 3);
	Pump(1);
	ASSERT_TRUE(WaitForDragImport(Tile));
	// Checked before the drop, because the Blueprint loads its meshes and material when it is
	// placed and would come up without those whose files are absent.
	for (const FString& Package : StandPackages())
	{
		EXPECT_TRUE(IsInProjectFolder(Package)) << TCHAR_TO_UTF8(*Package) << " is there once the cursor left the panel";
	}
	// Actors that are not transient, so previews and the ghost stay out. The placed actor is then
	// found as the one that is not in this list.
	const TArray<AActor*> Before = LevelActors(false);
	Driver->Drop();
	// Either way the drag ends in one of these two lines; only the first is right.
	const FString NoSecondImport = TEXT("[drag] \"BP_Stand\": the drag imported the whole entry -> no background import after the drop");
	// Waiting for either line lets the wrong outcome fail at the next check right away instead of
	// running until the wait gives up.
	ASSERT_TRUE(FTestFrames::PumpUntil([this, &NoSecondImport]() { return Log.Contains(NoSecondImport) || Log.Contains(TEXT("background import finished")); }));
	EXPECT_TRUE(Log.Contains(NoSecondImport));
	const TArray<AActor*> Placed = LevelActors(false).FilterByPredicate([&Before](AActor* Actor) { return !Before.Contains(Actor); });
	ASSERT_EQ(Placed.Num(), 1);
	EXPECT_EQ(ShownMeshesAndMaterials(Placed[0]), StandAsPlaced);
	EXPECT_FALSE(Log.Contains(TEXT("is missing")));
	TArray<FString> Kept;
	for (const FCapturedLogLine& Line : Log.Find(TEXT("already exists in this project - kept as is")))
	{
		// Keeps the message up to its first space, which is the package name: "/Game/Props/SM_Top
		// already exists..." gives /Game/Props/SM_Top.
		Kept.Add(Line.Message.Left(Line.Message.Find(TEXT(" "))));
	}
	// The order in which files are noted is not part of the rule, so both lists are sorted before
	// they are compared.
	Kept.Sort();
	TArray<FString> There = Project.There;
	There.Sort();
	EXPECT_EQ(FString::Join(Kept, TEXT(" ")), FString::Join(There, TEXT(" ")));
	// The number follows the case: 1 where one mesh was there, 2 where the Blueprint and the
	// texture were.
	EXPECT_EQ(Log.Count(FString::Printf(TEXT("%d asset(s) were skipped because they already exist"), There.Num())), 1);
	EXPECT_FALSE(Log.Contains(TEXT("background import finished")));
	EXPECT_TRUE(UsersFileIsUnchanged()) << "the user's file stays as the user left it";

	// The first drag's lines must go, or its skip notes and the line of its pool copy would be
	// counted for the second drag.
	Log.Clear();
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	// With the entry whole in the project, the op carries its asset from the start and leaving the
	// panel has nothing to import.
	EXPECT_EQ(StaticCastSharedPtr<FZellvaneTileDragDropOp>(FSlateApplication::Get().GetDragDroppingContent())->GetAssets().Num(), 1);
	Driver->DragTo(ViewportPoint(0.3, 0.5), 3);
	Pump(1);
	Driver->Drop();
	ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return Log.Contains(TEXT("background import finished for \"BP_Stand\"")); }));
	EXPECT_FALSE(Log.Contains(TEXT("import-to-project (copied on the pool)"))) << "the drag itself imported nothing";
	// The background import meets all five packages of the stand in the project and skips each of
	// them, the user's changed one included.
	EXPECT_EQ(Log.Count(TEXT("5 asset(s) were skipped because they already exist")), 1);
	// One actor from each of the two drops, counted from the list taken before the first.
	EXPECT_EQ(LevelActors(false).Num(), Before.Num() + 2);
	EXPECT_TRUE(UsersFileIsUnchanged());
}

INSTANTIATE_TEST_SUITE_P(Project, FTileDragLackingFilesTest, testing::ValuesIn(StandInProjects),
	[](const testing::TestParamInfo<FStandInProject>& Info) { return std::string(Info.param.Name); });

TEST_F(FTileDragTest, AMaterialIsImportedOnLeavingButNeverHandedToTheViewport)
{
	ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Materials/M_Red"), FLinearColor(0.8f, 0.1f, 0.1f, 1.0f)));
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Under")));
	const FZellvaneEntryPtr Entry = SaveThenRemoveFromProject(TEXT("/Game/Materials/M_Red"));
	ASSERT_TRUE(Entry.IsValid());
	OpenPanelAndViewport();
	// An actor under the cursor whose material must stay as it is.
	TArray<AActor*> Placed;
	// Loaded by hand and placed below with the viewport's own drop call, so the level has a mesh
	// for the material to land on.
	UObject* Under = LoadObject<UObject>(nullptr, TEXT("/Game/Props/SM_Under.SM_Under"));
	const FVector2D Target = ViewportPoint();
	FIntPoint Pixel;
	// The same Target serves the placing and the drag, converted from screen to viewport pixels
	// here, so the mesh really lies under the pointer.
	ASSERT_TRUE(SZellvaneTile::ScreenToViewportPixel(&Viewport->GetLevelViewportClient(), Target, Pixel));
	ASSERT_TRUE(Viewport->GetLevelViewportClient().DropObjectsAtCoordinates(Pixel.X, Pixel.Y, {Under}, Placed));
	AStaticMeshActor* Actor = Cast<AStaticMeshActor>(Placed[0]);
	// Dropping a material on a mesh in a level viewport would put it into the slot under the
	// pointer, so slot 0 is kept for comparison after the drop.
	const UMaterialInterface* MaterialBefore = Actor->GetStaticMeshComponent()->GetMaterial(0);

	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("M_Red"));
	ASSERT_TRUE(Tile.IsValid());
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	const TSharedPtr<FZellvaneTileDragDropOp> Operation = StaticCastSharedPtr<FZellvaneTileDragDropOp>(FSlateApplication::Get().GetDragDroppingContent());
	Driver->DragTo(Target, 3);
	Pump(1);
	ASSERT_TRUE(WaitForDragImport(Tile));
	EXPECT_TRUE(IsInProjectFolder(TEXT("/Game/Materials/M_Red")));
	// The file has arrived but the op stays empty, so at the drop the viewport has nothing to
	// place or to assign.
	EXPECT_EQ(Operation->GetAssets().Num(), 0);
	EXPECT_TRUE(Log.Contains(TEXT("[drag] \"M_Red\": material/texture -> import only (NOT handed to the viewport")));
	const int32 Before = SZellvaneTile::CountLevelActors(EditorWorld());
	Driver->Drop();
	Pump(5);
	EXPECT_EQ(SZellvaneTile::CountLevelActors(EditorWorld()), Before);
	EXPECT_EQ(Actor->GetStaticMeshComponent()->GetMaterial(0), MaterialBefore);
	EXPECT_TRUE(Log.Contains(TEXT("[drag] \"M_Red\": material/texture -> imported only, not dropped into the viewport")));
	EXPECT_EQ(LevelActors(true).Num(), 0);
}

namespace
{
	// Where the pointer is when Escape calls the drag off.
	struct FEscapeCase
	{
		// The name ends the test's name. The two flags choose whether the asset stays in the
		// project and where the pointer rests when the key is pressed.
		const char* Name;
		bool bEntryInProject;
		bool bOverViewport;
	};

	void PrintTo(const FEscapeCase& Case, std::ostream* Out) { *Out << Case.Name; }

	const FEscapeCase EscapeCases[] = {
		{"NotInTheProjectOverTheViewport", false, true},
		{"InTheProjectOverTheViewport", true, true},
		{"NotInTheProjectOverThePanel", false, false},
	};

	class FTileDragEscapeTest : public FTileDragTest, public testing::WithParamInterface<FEscapeCase>
	{
	};
}

// Escape ends the drag as a cancelled drop wherever the pointer is: the ghost and the viewport's own previews go,
// nothing is placed then or at the release, and no import follows; what leaving the panel imported stays.
TEST_P(FTileDragEscapeTest, EscapeCancelsTheDragPlacingNothingNowOrAtTheRelease)
{
	const FEscapeCase& Case = GetParam();
	const FZellvaneEntryPtr Entry = Case.bEntryInProject ? SaveProjectMesh(TEXT("/Game/Props/SM_Esc")) : SaveThenRemoveFromProject(TEXT("/Game/Props/SM_Esc"));
	ASSERT_TRUE(Entry.IsValid());
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("SM_Esc"));
	ASSERT_TRUE(Tile.IsValid());
	const int32 Before = SZellvaneTile::CountLevelActors(EditorWorld());
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	// Moving to the viewport is what starts an import for an entry that is not in the project; at
	// the panel point none begins.
	Driver->DragTo(Case.bOverViewport ? ViewportPoint() : PanelPoint(Tile), 3);
	Pump(3);
	// Exactly one transient actor over the viewport: the ghost gives way to the viewport's
	// preview, and the two are not shown together. Over the panel there is neither.
	EXPECT_EQ(LevelActors(true).Num(), Case.bOverViewport ? 1 : 0) << "the ghost, or the viewport's own preview";

	EXPECT_TRUE(Driver->PressKey(EKeys::Escape));
	EXPECT_FALSE(FSlateApplication::Get().IsDragDropping());
	EXPECT_EQ(LevelActors(true).Num(), 0) << "no ghost and no preview after the cancel";
	EXPECT_EQ(SZellvaneTile::CountLevelActors(EditorWorld()), Before);
	// The mouse button is still down after Escape, so the user's later move and release are played
	// as well; they must not act as a drop.
	Driver->DragTo(ViewportPoint(0.4, 0.5), 2);
	Driver->Drop();
	ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return Log.Contains(TEXT("[drag] \"SM_Esc\": the drag was cancelled -> no background import after it")); }));
	// The cancel does not undo an import begun on leaving the panel, so its end is awaited before
	// the project is checked.
	ASSERT_TRUE(WaitForDragImport(Tile));
	Pump(5);
	EXPECT_EQ(SZellvaneTile::CountLevelActors(EditorWorld()), Before) << "the release after the cancel places nothing";
	EXPECT_EQ(LevelActors(true).Num(), 0);
	// One line for the whole drag: the release after the cancel must not report it a second time.
	EXPECT_EQ(Log.Count(TEXT("[drag] \"SM_Esc\": drag cancelled -> nothing placed")), 1);
	EXPECT_FALSE(Log.Contains(TEXT("drop point")));
	EXPECT_FALSE(Log.Contains(TEXT("import-to-project (async)")));
	// The file is there if it was before or if leaving the panel imported it. In the third case
	// both flags are false, so it must still be absent.
	EXPECT_EQ(IsInProjectFolder(TEXT("/Game/Props/SM_Esc")), Case.bEntryInProject || Case.bOverViewport) << "what the drag imported stays";
}

INSTANTIATE_TEST_SUITE_P(Where, FTileDragEscapeTest, testing::ValuesIn(EscapeCases),
	[](const testing::TestParamInfo<FEscapeCase>& Info) { return std::string(Info.param.Name); });

namespace
{
	// A drag into a project where one file of the entry cannot be written (a folder has its name).
	struct FBlockedFileCase
	{
		const char* Name;
		FString Dragged;
		// The package whose file name is taken by a folder; it is the dragged asset itself or one
		// that the asset depends on.
		FString Blocked;
		FString Notification;
		// Imports of the drag, each a try of the blocked file.
		int32 Tries;
	};

	void PrintTo(const FBlockedFileCase& Case, std::ostream* Out) { *Out << Case.Name; }

	// The numbers in the notifications follow from the entry's files: the stand has 5, of which 1
	// is blocked and 4 succeed; the single mesh has 1, which is blocked, so 0 succeed.
	const FBlockedFileCase BlockedFileCases[] = {
		// The Blueprint arrives without one of its meshes; the viewport places it.
		{"ADependency", TEXT("BP_Stand"), TEXT("/Game/Props/SM_Top"), TEXT("复制结束，有 1 个错误（成功 4 个）—— 详见 Output Log"), 1},
		// Nothing arrives: the import is tried again with overwriting, and once more by the drop's catch-up.
		{"TheOnlyFile", TEXT("SM_Late"), TEXT("/Game/Props/SM_Late"), TEXT("复制结束，有 1 个错误（成功 0 个）—— 详见 Output Log"), 4},
	};

	// The tests read the notifications from the window as a user would see them, since the rule is
	// about how often the failure is shown and not how often it is logged.
	class FTileDragBlockedFileTest : public FTileDragTest, public testing::WithParamInterface<FBlockedFileCase>
	{
	protected:
		// The copy notifications shown now, each with whether it shows as failed, one a line.
		std::string CopyNotifications() const
		{
			// One line per notification, so a single comparison checks text, state and number: a
			// second notification would add a line and break the match. UTF-8 keeps the Chinese
			// text readable in a failure message.
			TArray<FString> Texts;
			for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
			{
				// Copy notifications are told from others by how their text begins, so this prefix
				// must change together with the text.
				if (Item->GetText().ToString().StartsWith(TEXT("复制")))
				{
					Texts.Add(Item->GetText().ToString() + (Item->GetCompletionState() == SNotificationItem::CS_Fail ? TEXT(" [fail]") : TEXT(" [not fail]")));
				}
			}
			return TCHAR_TO_UTF8(*FString::Join(Texts, TEXT("\n")));
		}
	};
}

// A copy that fails during a drag shows the notification a background import's copy ends with, the same text and
// state, once for the drag however often it imports; no background import repeats the failure after the drop.
TEST_P(FTileDragBlockedFileTest, AFileTheDragCannotCopyIsReportedOnceInTheWindow)
{
	const FBlockedFileCase& Case = GetParam();
	// Any name but BP_Stand saves SM_Late, so a further case that drags another asset needs its
	// own branch here.
	const FZellvaneEntryPtr Entry = Case.Dragged == TEXT("BP_Stand") ? SaveStandThenRemoveFromProject() : SaveThenRemoveFromProject(TEXT("/Game/Props/SM_Late"));
	ASSERT_TRUE(Entry.IsValid());
	// Made after the entry is saved, because the save needs the real file at this path. A folder
	// with the file's full name, extension included, makes the copy fail.
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*FPackageName::LongPackageNameToFilename(Case.Blocked, TEXT(".uasset")), true));
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(Case.Dragged);
	ASSERT_TRUE(Tile.IsValid());
	const std::string Expected = TCHAR_TO_UTF8(*(Case.Notification + TEXT(" [fail]")));

	ASSERT_TRUE(Driver->BeginDrag(Tile));
	Driver->DragTo(ViewportPoint(), 3);
	Pump(1);
	ASSERT_TRUE(WaitForDragImport(Tile));
	EXPECT_TRUE(Log.Contains(TEXT("Copy failed")));
	// Compared before the drop, to show that the failure is reported during the drag and does not
	// wait for its end.
	EXPECT_EQ(CopyNotifications(), Expected) << "shown as the cursor leaves the panel";
	Driver->Drop();
	ASSERT_TRUE(FTestFrames::PumpUntil([this, &Case]()
		{ return Log.Contains(FString::Printf(TEXT("[drag] \"%s\": the drag's import could not copy every file -> no background import after the drop"), *Case.Dragged)); }));
	Pump(5);
	// The same single line after the drop and five more frames: neither the drop nor a further try
	// has added a notification.
	EXPECT_EQ(CopyNotifications(), Expected) << "once per drag";
	// The log has one line for each failed try, 1 or 4 by the case, while the window shows a
	// single notification for the whole drag.
	EXPECT_EQ(Log.Count(TEXT("Copy failed")), Case.Tries);
	EXPECT_FALSE(Log.Contains(TEXT("import-to-project (async)")));
}

INSTANTIATE_TEST_SUITE_P(Blocked, FTileDragBlockedFileTest, testing::ValuesIn(BlockedFileCases),
	[](const testing::TestParamInfo<FBlockedFileCase>& Info) { return std::string(Info.param.Name); });
