/*
 * Exercises a running editor engine: its start and stop, actors and selection in the editor world,
 * console commands, the viewport context menu and syncing assets to the Content Browser. The
 * fixture starts the engine before each test and stops it afterwards, and the tests reach it
 * through its own pointers or through GEditor and GEngine. Most checks hook a lambda into an
 * event, command or menu, act on the engine, then compare what the lambda noted down.
 */
#include "Editor.h"
#include "Engine/Level.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "HAL/IConsoleManager.h"
#include "LevelEditor.h"
#include "Modules/ModuleManager.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Testing/LevelEditorTestHooks.h"
#include "Testing/ContentBrowserTestHooks.h"
#include "Materials/Material.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	class FEditorEngineTest : public ::testing::Test
	{
	protected:
		// A failed ASSERT here makes gtest skip the test body, so the tests can use Editor and
		// World without checking them again.
		void SetUp() override
		{
			Editor = UE::StandIn::Editor::StartEditorEngine();
			ASSERT_NE(Editor, nullptr);
			World = Editor->GetEditorWorldContext().World();
			ASSERT_NE(World, nullptr);
		}
		void TearDown() override { UE::StandIn::Editor::StopEditorEngine(); }

		// Keeps the iterator's order, which the tests compare. A selected object that is no actor
		// would appear as a null entry, because Cast returns null for it.
		TArray<AActor*> Selected() const
		{
			TArray<AActor*> Result;
			for (FSelectionIterator It(*GEditor->GetSelectedActors()); It; ++It)
			{
				Result.Add(Cast<AActor>(*It));
			}
			return Result;
		}

		// Neither pointer owns anything; both are usable only until the engine is stopped.
		UEditorEngine* Editor = nullptr;
		UWorld* World = nullptr;
	};
}

TEST_F(FEditorEngineTest, EditorEngineIsGEngineWithAnEditorWorld)
{
	EXPECT_EQ(GEditor, Editor);
	EXPECT_EQ(GEngine, static_cast<UEngine*>(Editor));
	EXPECT_TRUE(GIsEditor);
	EXPECT_EQ(UE::StandIn::Editor::StartEditorEngine(), Editor) << "a second start returns the running engine";
	EXPECT_EQ(World->WorldType, EWorldType::Editor);
	EXPECT_EQ(Editor->GetEditorWorldContext().WorldType, EWorldType::Editor);
	// Compares addresses, so the lookup has to return the engine's own context and not an equal
	// copy.
	EXPECT_EQ(Editor->GetWorldContextFromWorld(World), &Editor->GetEditorWorldContext());
	ASSERT_NE(World->PersistentLevel, nullptr);
	EXPECT_EQ(World->GetActorCount(), 0);

	// From here on Editor and World belong to a stopped engine. Editor is only compared as a
	// pointer value, never followed.
	UE::StandIn::Editor::StopEditorEngine();
	EXPECT_EQ(GEditor, nullptr);
	EXPECT_EQ(GEngine, nullptr);

	// Left running on purpose: TearDown stops this second engine.
	UEditorEngine* const Again = UE::StandIn::Editor::StartEditorEngine();
	ASSERT_NE(Again, nullptr) << "an engine stopped in this process can be started again";
	EXPECT_NE(Again, Editor);
	EXPECT_EQ(GEditor, Again);
	EXPECT_EQ(Again->GetEditorWorldContext().WorldType, EWorldType::Editor);
}

// Spawning and destroying in the editor world is heard through the engine's level-actor events, and a destroyed
// actor leaves the selection before it goes.
TEST_F(FEditorEngineTest, ActorsSpawnAndDestroyInTheEditorWorld)
{
	TArray<AActor*> Added;
	TArray<AActor*> Deleted;
	const FDelegateHandle AddedHandle = GEngine->OnLevelActorAdded().AddLambda([&Added](AActor* Actor) { Added.Add(Actor); });
	const FDelegateHandle DeletedHandle = GEngine->OnLevelActorDeleted().AddLambda([&Deleted](AActor* Actor) { Deleted.Add(Actor); });

	AStaticMeshActor* First = World->SpawnActor<AStaticMeshActor>(FVector(0, 0, 0), FRotator(0, 0, 0));
	AStaticMeshActor* Second = World->SpawnActor<AStaticMeshActor>(FVector(100, 0, 0), FRotator(0, 0, 0));
	ASSERT_TRUE(First && Second);
	EXPECT_EQ(Added, (TArray<AActor*>{First, Second}));
	EXPECT_EQ(World->GetActorCount(), 2);

	// Selected first, so that destroying it has something to remove from the selection.
	GEditor->SelectActor(Second, true, true);
	EXPECT_TRUE(Second->Destroy());
	// Both lambdas hold references to local arrays, so they must be unhooked before the test
	// returns; a later event would write to dead stack memory.
	GEngine->OnLevelActorAdded().Remove(AddedHandle);
	GEngine->OnLevelActorDeleted().Remove(DeletedHandle);
	// Second is gone from the world by now, and only its pointer value is compared. The actor
	// count goes from 2 to 1.
	EXPECT_EQ(Deleted, (TArray<AActor*>{Second}));
	EXPECT_EQ(World->GetActorCount(), 1);
	EXPECT_EQ(GEditor->GetSelectedActorCount(), 0) << "the destroyed actor left the selection";
	int32 Visited = 0;
	for (TActorIterator<AActor> It(GEditor->GetEditorWorldContext().World()); It; ++It)
	{
		EXPECT_EQ(*It, First);
		++Visited;
	}
	EXPECT_EQ(Visited, 1);
}

TEST_F(FEditorEngineTest, SelectionFollowsSelectActorAndSelectNone)
{
	AStaticMeshActor* A = World->SpawnActor<AStaticMeshActor>();
	AStaticMeshActor* B = World->SpawnActor<AStaticMeshActor>();
	// A second world beside the editor's, so that Foreign is a valid actor which the editor must
	// still refuse to select.
	UWorld* Elsewhere = UWorld::CreateWorld(EWorldType::EditorPreview, false);
	AStaticMeshActor* Foreign = Elsewhere->SpawnActor<AStaticMeshActor>();
	int32 Changes = 0;
	const FDelegateHandle Counting = USelection::SelectionChangedEvent.AddLambda([&Changes](UObject*) { ++Changes; });

	// B, A, A again and Foreign are offered in that order, and only the first two count, which
	// gives {B, A}.
	GEditor->SelectActor(B, true, true);
	GEditor->SelectActor(A, true, true);
	GEditor->SelectActor(A, true, true);
	GEditor->SelectActor(Foreign, true, true);
	EXPECT_EQ(Selected(), (TArray<AActor*>{B, A})) << "selection order is kept; repeats and other worlds' actors are ignored";
	EXPECT_EQ(GEditor->GetSelectedActors()->Num(), 2);
	EXPECT_TRUE(GEditor->GetSelectedActors()->IsSelected(A));
	// The top is the actor selected first, B, not the latest one.
	EXPECT_EQ(GEditor->GetSelectedActors()->GetTop<AActor>(), B);
	USelection::SelectionChangedEvent.Remove(Counting);
	// Checks only that selecting is announced, not how often.
	EXPECT_GT(Changes, 0);

	// The false deselects B alone; A stays selected.
	GEditor->SelectActor(B, false, true);
	EXPECT_EQ(Selected(), (TArray<AActor*>{A}));
	GEditor->SelectNone(true, true);
	EXPECT_EQ(GEditor->GetSelectedActorCount(), 0);
	EXPECT_EQ(GEditor->GetSelectedActors()->Num(), 0);
}

// GEngine->Exec runs console commands with the world and output device; without a world the editor's is used.
TEST_F(FEditorEngineTest, ExecRunsConsoleCommands)
{
	TArray<FString> SeenArgs;
	UWorld* SeenWorld = nullptr;
	IConsoleManager::Get().RegisterConsoleCommand(TEXT("Test.Echo"), TEXT("echoes"),
		FConsoleCommandWithWorldArgsAndOutputDeviceDelegate::CreateLambda([&](const TArray<FString>& Args, UWorld* InWorld, FOutputDevice& Ar)
		{
			SeenArgs = Args;
			SeenWorld = InWorld;
			Ar.Log(TEXT("echo done"));
		}));
	FStringOutputDevice Output;
	// The first word names the command and the rest is split at the blanks, so the arguments are
	// "one" and "two" without the name. The null world is replaced by the editor's, which
	// SeenWorld shows below.
	EXPECT_TRUE(GEngine->Exec(nullptr, TEXT("Test.Echo one two"), Output));
	EXPECT_EQ(SeenArgs, (TArray<FString>{TEXT("one"), TEXT("two")}));
	EXPECT_EQ(SeenWorld, World);
	EXPECT_TRUE(Output.Contains(TEXT("echo done")));

	// An unknown name and a line of blanks both report false, meaning nothing handled them.
	EXPECT_FALSE(GEngine->Exec(nullptr, TEXT("Test.NoSuchCommand"), Output));
	EXPECT_FALSE(GEngine->Exec(nullptr, TEXT("   "), Output));
	IConsoleManager::Get().RegisterConsoleVariable(TEXT("test.Level"), 1, TEXT("a level"));
	// A variable's name followed by a value sets it, here from 1 to 3.
	EXPECT_TRUE(GEngine->Exec(World, TEXT("test.Level 3")));
	EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(TEXT("test.Level"))->GetInt(), 3);
}

// The level viewport's context menu is built over the editor's selected actors.
TEST_F(FEditorEngineTest, LevelViewportMenuGetsTheSelectedActors)
{
	FLevelEditorModule& LevelEditor = FModuleManager::LoadModuleChecked<FLevelEditorModule>(FName(TEXT("LevelEditor")));
	TArray<AActor*> MenuActors;
	// Registering only stores the delegate. It runs when the menu is built below, so MenuActors
	// stays empty until then.
	LevelEditor.GetAllLevelViewportContextMenuExtenders().Add(FLevelViewportMenuExtender_SelectedActors::CreateLambda(
		[&MenuActors](const TSharedRef<FUICommandList>, const TArray<AActor*> Actors)
		{
			MenuActors = Actors;
			return MakeShared<FExtender>();
		}));
	AStaticMeshActor* A = World->SpawnActor<AStaticMeshActor>();
	AStaticMeshActor* B = World->SpawnActor<AStaticMeshActor>();
	// A third actor that is never selected: the menu must get {A, B}, not every actor in the
	// world.
	World->SpawnActor<AStaticMeshActor>();
	GEditor->SelectActor(A, true, true);
	GEditor->SelectActor(B, true, true);

	// Building has to come before the check of MenuActors, since this call fills it. One
	// registered delegate gives one extender.
	EXPECT_EQ(UE::StandIn::Testing::BuildLevelViewportContextMenuExtenders().Num(), 1);
	EXPECT_EQ(MenuActors, (TArray<AActor*>{A, B}));
}

// The editor hands the assets of the objects to the Content Browser; objects that are no asset are left out, and
// nothing at all is asked of the browser when none is left.
TEST_F(FEditorEngineTest, SyncBrowserToObjectsSelectsTheObjectsAssets)
{
	// Syncs are recorded outside the fixture, so leftovers from other tests would spoil the counts
	// below.
	UE::StandIn::Testing::ResetContentBrowser();
	UPackage* Package = CreatePackage(TEXT("/Game/Sync/M_Synced"));
	UMaterial* Material = NewObject<UMaterial>(Package, FName(TEXT("M_Synced")), EObjectFlags(RF_Public | RF_Standalone));
	ASSERT_NE(Material, nullptr);

	GEditor->SyncBrowserToObjects(TArray<UObject*>{nullptr});
	EXPECT_TRUE(UE::StandIn::Testing::GetContentBrowserSyncs().IsEmpty()) << "no asset: no sync";

	// The null entry is dropped and the material remains, giving one sync with one asset. The
	// second argument arrives as bFocusContentBrowser.
	GEditor->SyncBrowserToObjects(TArray<UObject*>{Material, nullptr}, true);
	const auto& Syncs = UE::StandIn::Testing::GetContentBrowserSyncs();
	ASSERT_EQ(Syncs.Num(), 1);
	ASSERT_EQ(Syncs[0].Assets.Num(), 1);
	EXPECT_EQ(Syncs[0].Assets[0].PackageName, FName(TEXT("/Game/Sync/M_Synced")));
	EXPECT_TRUE(Syncs[0].bFocusContentBrowser);
	UE::StandIn::Testing::ResetContentBrowser();
}
