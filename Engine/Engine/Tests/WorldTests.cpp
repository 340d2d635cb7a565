/*
 * Tests worlds end to end: spawning and destroying actors, mesh components and their materials,
 * maps loaded from and saved to disk, and actors made from Blueprint classes. The fixture gives
 * each test a game world and a temporary folder mounted as /Game/, so the package factories write
 * files there that LoadObject then finds by package path. Save tests copy the written file to a
 * second package name before loading it, because the saved world is still in memory under the
 * first. Actors are mostly compared in spawn order through ActorsOf.
 */
#include "Components/StaticMeshComponent.h"
#include "Engine/Blueprint.h"
#include "Engine/SCS_Node.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "Materials/Material.h"
#include "Misc/PackageName.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"
#include "UObject/Package.h"
#include "UObject/PackageFileInfo.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace UE::StandIn::Testing;

namespace
{
	// The package functions take FString, while the tests build their paths with std::filesystem;
	// the path's bytes are read as UTF-8.
	FString ToF(const std::filesystem::path& Path)
	{
		return UE::StandIn::Utf8ToFString(Path.string());
	}

	// Collects through TActorIterator and not from the level's Actors array, so the null slots of
	// destroyed actors are left out. Callers compare the result by index, so it must keep the
	// iteration order.
	TArray<AActor*> ActorsOf(const UWorld* World)
	{
		TArray<AActor*> Result;
		for (TActorIterator<AActor> It(World); It; ++It)
		{
			Result.Add(*It);
		}
		return Result;
	}

	// A fresh world and a content folder mounted as /Game/ for each test.
	class FWorldTest : public ::testing::Test
	{
	protected:
		// The mount has to exist before a test makes or loads a /Game/ package. A failed ASSERT_NE
		// here keeps the test body from running with a null World.
		void SetUp() override
		{
			// mkdtemp overwrites the X characters in place, so the template must be a writable
			// array and not a string literal. It returns a pointer into that array, which Dir
			// copies before the array goes out of scope.
			char Template[] = "/tmp/oxtarra-world-XXXXXX";
			Dir = mkdtemp(Template);
			// Maps, for example, /Game/Maps/L_Room to Dir/Content/Maps/L_Room.umap.
			FPackageName::RegisterMountPoint(TEXT("/Game/"), ToF(Dir / "Content"));
			World = UWorld::CreateWorld(EWorldType::Game, false);
			ASSERT_NE(World, nullptr);
		}
		// Unregisters the same root and folder pair that SetUp registered, then deletes the files.
		// Loaded packages are not unloaded here, so a new test should use package names of its
		// own, as the present ones do.
		void TearDown() override
		{
			FPackageName::UnRegisterMountPoint(TEXT("/Game/"), ToF(Dir / "Content"));
			std::filesystem::remove_all(Dir);
		}

		std::filesystem::path Dir;
		UWorld* World = nullptr;
	};
}

// Covers the links between actor, level, root component and owner, and what moving an actor does
// with and without a root component.
TEST_F(FWorldTest, SpawnedActorsLiveInThePersistentLevelWithTheirTransform)
{
	ASSERT_NE(World->PersistentLevel, nullptr);
	EXPECT_TRUE(World->PersistentLevel->IsPersistentLevel());
	// The colon in a path name separates the package's top-level object, here the world, from an
	// object inside it.
	EXPECT_EQ(World->PersistentLevel->GetPathName(), World->GetPathName() + TEXT(":PersistentLevel"));

	// FRotator takes pitch, yaw and roll in that order, so the 90 is the yaw checked below.
	AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(FVector(10, 20, 30), FRotator(0, 90, 0));
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Actor->GetWorld(), World);
	EXPECT_EQ(Actor->GetLevel(), World->PersistentLevel.Get());
	EXPECT_TRUE(Actor->GetActorLocation().Equals(FVector(10, 20, 30)));
	EXPECT_NEAR(Actor->GetActorRotation().Yaw, 90.0, 1e-3);
	ASSERT_NE(Actor->GetStaticMeshComponent(), nullptr);
	// The mesh component is itself the root, which is why SetActorLocation below is seen in the
	// component's own location.
	EXPECT_EQ(Actor->GetRootComponent(), Actor->GetStaticMeshComponent());
	EXPECT_EQ(Actor->GetStaticMeshComponent()->GetOwner(), Actor);
	TArray<UStaticMeshComponent*> MeshComponents;
	Actor->GetComponents(MeshComponents);
	EXPECT_EQ(MeshComponents.Num(), 1);
	// The lookup goes by base class: a UStaticMeshComponent is found when asked for as
	// UPrimitiveComponent.
	EXPECT_EQ(Actor->FindComponentByClass<UPrimitiveComponent>(), Actor->GetStaticMeshComponent());

	EXPECT_TRUE(Actor->SetActorLocation(FVector(1, 2, 3)));
	EXPECT_TRUE(Actor->GetStaticMeshComponent()->GetComponentLocation().Equals(FVector(1, 2, 3)));

	AActor* Plain = World->SpawnActor<AActor>();
	ASSERT_NE(Plain, nullptr);
	// Neither spawn gave a name, so the world has to pick names that differ.
	EXPECT_NE(Plain->GetFName(), Actor->GetFName());
	EXPECT_FALSE(Plain->SetActorLocation(FVector(1, 0, 0))) << "an actor without root component has no place";
	EXPECT_EQ(ActorsOf(World), (TArray<AActor*>{Actor, Plain}));
	TArray<AStaticMeshActor*> MeshActors;
	// The typed iterator filters by class: Plain is in the same level but is passed over.
	for (TActorIterator<AStaticMeshActor> It(World); It; ++It)
	{
		MeshActors.Add(*It);
	}
	EXPECT_EQ(MeshActors, (TArray<AStaticMeshActor*>{Actor}));
}

TEST_F(FWorldTest, SpawnRefusesNonActorClassesAndTakenNames)
{
	// The capture has to be in place before the refused spawns, since the warning is looked up in
	// it afterwards.
	FLogCapture Log;
	// The cast gives the null a type, which selects the overload that takes a pointer to a
	// location.
	EXPECT_EQ(World->SpawnActor(UStaticMesh::StaticClass(), (const FVector*)nullptr), nullptr);
	EXPECT_EQ(World->SpawnActor(nullptr, (const FVector*)nullptr), nullptr);
	EXPECT_TRUE(Log.Contains(TEXT("is not a placeable actor class")));

	FActorSpawnParameters Params;
	Params.Name = FName(TEXT("Chair"));
	ASSERT_NE(World->SpawnActor<AStaticMeshActor>(Params), nullptr);
	// The same Params ask for the name Chair a second time. The spawn returns null instead of
	// renaming or replacing, so the count stays at 1.
	EXPECT_EQ(World->SpawnActor<AStaticMeshActor>(Params), nullptr);
	EXPECT_EQ(World->GetActorCount(), 1);
}

// Destroying leaves a null slot (as the engine's level does); iteration and counts skip it, and the level's package
// is marked modified unless the actor was transient.
TEST_F(FWorldTest, DestroyedActorsLeaveTheLevelAndBecomeGarbage)
{
	// Spawn order fixes the slots checked below: Kept is 0, Gone is 1 and Ghost is 2.
	AStaticMeshActor* Kept = World->SpawnActor<AStaticMeshActor>();
	AStaticMeshActor* Gone = World->SpawnActor<AStaticMeshActor>();
	FActorSpawnParameters TransientParams;
	TransientParams.ObjectFlags = RF_Transient;
	AStaticMeshActor* Ghost = World->SpawnActor<AStaticMeshActor>(TransientParams);
	ASSERT_TRUE(Kept && Gone && Ghost);
	UStaticMeshComponent* GoneComponent = Gone->GetStaticMeshComponent();
	// Clears the flag after the spawns, so that what is seen below comes from the destroy calls
	// alone.
	World->GetPackage()->SetDirtyFlag(false);

	// The transient actor must go first, while the package is still unmodified. After Gone is
	// destroyed the flag is set, and the check on Ghost would prove nothing.
	EXPECT_TRUE(Ghost->Destroy());
	EXPECT_FALSE(World->GetPackage()->IsDirty()) << "a transient actor does not modify the level";
	EXPECT_TRUE(World->DestroyActor(Gone));
	EXPECT_TRUE(World->GetPackage()->IsDirty());
	EXPECT_FALSE(World->DestroyActor(Gone)) << "an actor is destroyed once";

	// Destroying marks the actor and its component as garbage without freeing them at once, so
	// both pointers can still be read. A garbage collection placed before these checks would leave
	// them dangling.
	EXPECT_FALSE(IsValid(Gone));
	EXPECT_TRUE(Gone->IsActorBeingDestroyed());
	EXPECT_FALSE(IsValid(GoneComponent));
	// Three slots remain though only Kept is alive: the array does not shrink, so the indices of
	// the other actors hold.
	EXPECT_EQ(World->PersistentLevel->Actors.Num(), 3);
	EXPECT_EQ(World->PersistentLevel->Actors[1], nullptr);
	EXPECT_EQ(World->GetActorCount(), 1);
	EXPECT_EQ(ActorsOf(World), (TArray<AActor*>{Kept}));

	UWorld* Other = UWorld::CreateWorld(EWorldType::Game, false);
	EXPECT_FALSE(Other->DestroyActor(Kept)) << "a world destroys only its own actors";
	EXPECT_TRUE(IsValid(Kept));
}

// A material set on the component wins over the mesh's own for that slot; other slots fall back to
// the mesh.
TEST_F(FWorldTest, StaticMeshComponentTakesTheMeshMaterialsUnlessOverridden)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Red"), FLinearColor(1, 0, 0, 1)));
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Blue"), FLinearColor(0, 0, 1, 1)));
	// The package to make is given by package name, but the material by object path, which is the
	// package name, a dot and the object name.
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/SM/SM_Box"), {TEXT("/Game/M/M_Red.M_Red")}));
	UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/SM/SM_Box.SM_Box"));
	ASSERT_NE(Mesh, nullptr);
	UStaticMeshComponent* Component = World->SpawnActor<AStaticMeshActor>()->GetStaticMeshComponent();

	// Without a mesh there are no material slots; the count follows the mesh set next.
	EXPECT_EQ(Component->GetNumMaterials(), 0);
	EXPECT_TRUE(Component->SetStaticMesh(Mesh));
	EXPECT_FALSE(Component->SetStaticMesh(Mesh)) << "setting the same mesh changes nothing";
	EXPECT_EQ(Component->GetStaticMesh(), Mesh);
	ASSERT_EQ(Component->GetNumMaterials(), 1);
	EXPECT_EQ(Component->GetMaterial(0)->GetPathName(), TEXT("/Game/M/M_Red.M_Red"));
	UMaterialInterface* Blue = LoadObject<UMaterialInterface>(nullptr, TEXT("/Game/M/M_Blue.M_Blue"));
	Component->SetMaterial(0, Blue);
	EXPECT_EQ(Component->GetMaterial(0), Blue);
	// The mesh has one slot and the override covers only index 0, so index 1 gives null.
	EXPECT_EQ(Component->GetMaterial(1), nullptr);
}

// A map written by the factory loads into a world whose persistent level holds its actors, with their meshes and
// places; a placement of a mesh that is not on disk still places the actor, without mesh, and says so.
TEST_F(FWorldTest, MapPackageLoadsWithItsActors)
{
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Chair")));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Table")));
	// The order matters: the table is placed between two chairs and is expected at index 1 below.
	ASSERT_TRUE(MakeLevelPackage(TEXT("/Game/Maps/L_Room"),
		{{TEXT("/Game/Props/SM_Chair.SM_Chair"), FVector3f(100, 0, 0)}, {TEXT("/Game/Props/SM_Table.SM_Table"), FVector3f(0, 200, 0)},
			{TEXT("/Game/Props/SM_Chair.SM_Chair"), FVector3f(-100, 0, 0)}}));
	EXPECT_TRUE(std::filesystem::exists(Dir / "Content/Maps/L_Room.umap"));
	// SM_Gone is deliberately never made, so this map refers to a mesh that cannot be loaded.
	ASSERT_TRUE(MakeLevelPackage(TEXT("/Game/Maps/L_Broken"), {{TEXT("/Game/Props/SM_Gone.SM_Gone"), FVector3f(5, 5, 5)}}));

	UWorld* Room = LoadObject<UWorld>(nullptr, TEXT("/Game/Maps/L_Room.L_Room"));
	ASSERT_NE(Room, nullptr);
	ASSERT_NE(Room->PersistentLevel, nullptr);
	const TArray<AActor*> Actors = ActorsOf(Room);
	ASSERT_EQ(Actors.Num(), 3);
	const AStaticMeshActor* Table = Cast<AStaticMeshActor>(Actors[1]);
	ASSERT_NE(Table, nullptr);
	ASSERT_NE(Table->GetStaticMeshComponent()->GetStaticMesh(), nullptr);
	EXPECT_EQ(Table->GetStaticMeshComponent()->GetStaticMesh()->GetPathName(), TEXT("/Game/Props/SM_Table.SM_Table"));
	EXPECT_TRUE(Table->GetActorLocation().Equals(FVector(0, 200, 0)));
	// Both chairs name the same mesh path, so they must share one loaded object and not hold a
	// copy each.
	EXPECT_EQ(Cast<AStaticMeshActor>(Actors[0])->GetStaticMeshComponent()->GetStaticMesh(),
		Cast<AStaticMeshActor>(Actors[2])->GetStaticMeshComponent()->GetStaticMesh());
	EXPECT_FALSE(Room->GetPackage()->IsDirty()) << "loading a map does not modify it";

	// Starts after L_Room has loaded, so the message found below comes from L_Broken.
	FLogCapture Log;
	UWorld* Broken = LoadObject<UWorld>(nullptr, TEXT("/Game/Maps/L_Broken.L_Broken"));
	ASSERT_NE(Broken, nullptr);
	ASSERT_EQ(ActorsOf(Broken).Num(), 1);
	EXPECT_EQ(Cast<AStaticMeshActor>(ActorsOf(Broken)[0])->GetStaticMeshComponent()->GetStaticMesh(), nullptr);
	EXPECT_TRUE(Log.Contains(TEXT("places the missing static mesh /Game/Props/SM_Gone.SM_Gone")));
}

// A world built in memory saves as a map whose header names its meshes as imports, and loads back with the
// same actors, places and labels; transient actors are not saved.
TEST_F(FWorldTest, SavedMapReadsBackWithItsActors)
{
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Lamp")));
	UStaticMesh* Lamp = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Props/SM_Lamp.SM_Lamp"));
	UPackage* Package = CreatePackage(TEXT("/Game/Maps/L_Saved"));
	// The world is created inside the package under the package's short name, which gives it the
	// path /Game/Maps/L_Saved.L_Saved.
	UWorld* Saved = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("L_Saved")), Package);
	ASSERT_NE(Saved, nullptr);
	AStaticMeshActor* Actor = Saved->SpawnActor<AStaticMeshActor>(FVector(1, 2, 3), FRotator(0, 45, 0));
	Actor->GetStaticMeshComponent()->SetStaticMesh(Lamp);
	// A label outside ASCII shows that the text survives saving and loading unharmed.
	Actor->SetActorLabel(TEXT("台灯"));
	FActorSpawnParameters TransientParams;
	TransientParams.ObjectFlags = RF_Transient;
	// This actor has to be missing from the copy, where a single actor is expected.
	Saved->SpawnActor<AStaticMeshActor>(TransientParams);

	const FString Filename = FPackageName::LongPackageNameToFilename(TEXT("/Game/Maps/L_Saved"), FPackageName::GetMapPackageExtension());
	FSavePackageArgs Args;
	Args.TopLevelFlags = RF_Public | RF_Standalone;
	ASSERT_TRUE(UPackage::SavePackage(Package, Saved, *Filename, Args));
	FPackageFileInfo Info;
	FString Error;
	// Reads the file's header on its own, so the export is checked without loading the world.
	ASSERT_TRUE(ReadPackageFileInfo(Filename, Info, Error)) << UE::StandIn::FStringToUtf8(Error);
	ASSERT_NE(Info.FindMainAssetExport(), nullptr);
	EXPECT_EQ(Info.FindMainAssetExport()->ClassPath, TEXT("/Script/Engine.World"));

	// The same file under another package name loads as a new world (the saved one stays in memory).
	std::filesystem::copy_file(Dir / "Content/Maps/L_Saved.umap", Dir / "Content/Maps/L_Copy.umap");
	// The package name follows the new file name, but the world inside is still called L_Saved.
	UWorld* Copy = LoadObject<UWorld>(nullptr, TEXT("/Game/Maps/L_Copy.L_Saved"));
	ASSERT_NE(Copy, nullptr);
	ASSERT_NE(Copy, Saved);
	const TArray<AActor*> Actors = ActorsOf(Copy);
	ASSERT_EQ(Actors.Num(), 1);
	const AStaticMeshActor* Loaded = Cast<AStaticMeshActor>(Actors[0]);
	ASSERT_NE(Loaded, nullptr);
	// The mesh is already in memory, so the loaded reference must resolve to the very object that
	// was assigned before saving.
	EXPECT_EQ(Loaded->GetStaticMeshComponent()->GetStaticMesh(), Lamp);
	EXPECT_TRUE(Loaded->GetActorLocation().Equals(FVector(1, 2, 3), 1e-4));
	EXPECT_NEAR(Loaded->GetActorRotation().Yaw, 45.0, 1e-3);
	EXPECT_EQ(Loaded->GetActorLabel(), TEXT("台灯"));
}

// Follows one Blueprint from its package to its generated class and on to a spawned actor. The
// actor's class is the generated one, while its C++ type is that of the native parent.
TEST_F(FWorldTest, ABlueprintsGeneratedClassSpawnsActorsThatNameTheirBlueprint)
{
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_Gate"), TEXT("/Script/Engine.StaticMeshActor")));
	UBlueprint* Blueprint = LoadObject<UBlueprint>(nullptr, TEXT("/Game/Blueprints/BP_Gate.BP_Gate"));
	ASSERT_NE(Blueprint, nullptr);
	UBlueprintGeneratedClass* Generated = Cast<UBlueprintGeneratedClass>(Blueprint->GeneratedClass);
	ASSERT_NE(Generated, nullptr) << "the class is generated when the Blueprint loads";
	// The generated class takes the Blueprint's name with _C added, so both can live in the same
	// package.
	EXPECT_EQ(Generated->GetName(), TEXT("BP_Gate_C"));
	EXPECT_EQ(Generated->ClassGeneratedBy, Blueprint);
	EXPECT_EQ(Generated->GetSuperClass(), AStaticMeshActor::StaticClass());
	EXPECT_FALSE(Generated->IsNative());

	AActor* Actor = World->SpawnActor(Generated);
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Actor->GetClass(), Generated);
	EXPECT_NE(Cast<AStaticMeshActor>(Actor), nullptr) << "made by its parent's C++ type";
	EXPECT_FALSE(UE::StandIn::InitGeneratedClass(AStaticMeshActor::StaticClass(), AActor::StaticClass())) << "native classes keep their place";
	EXPECT_FALSE(UE::StandIn::InitGeneratedClass(AActor::StaticClass(), Generated)) << "no cycles";
}

// An actor Blueprint's components come from its construction script: each spawned actor gets them from their
// templates, placed below their parents, and a save keeps the templates; a Blueprint saved without any loads
// without components.
TEST_F(FWorldTest, ABlueprintsActorsGetTheComponentsOfItsConstructionScript)
{
	// The material and mesh packages come first, since the Blueprint's components refer to the
	// mesh by path.
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Wood"), FLinearColor(0.5f, 0.3f, 0.1f)));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/M/SM_Post"), {TEXT("/Game/M/M_Wood.M_Wood")}));
	FBlueprintComponentDesc Root;
	Root.Name = TEXT("DefaultSceneRoot");
	FBlueprintComponentDesc Post;
	Post.Name = TEXT("Post");
	Post.Parent = TEXT("DefaultSceneRoot");
	Post.StaticMesh = TEXT("/Game/M/SM_Post.SM_Post");
	Post.Location = FVector3f(0.0f, 0.0f, 150.0f);
	Post.Scale = FVector3f(0.2f, 0.2f, 3.0f);
	// Cap starts as a copy of Post and so keeps its mesh; the name, parent, location and scale are
	// replaced. The chain is DefaultSceneRoot, then Post, then Cap.
	FBlueprintComponentDesc Cap = Post;
	Cap.Name = TEXT("Cap");
	Cap.Parent = TEXT("Post");
	Cap.Location = FVector3f(0.0f, 0.0f, 60.0f);
	Cap.Scale = FVector3f(1.0f, 1.0f, 1.0f);
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/B/BP_Post"), TEXT("/Script/Engine.Actor"), {}, FString(), nullptr, {}, {Root, Post, Cap}));
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/B/BP_Empty")));

	struct FCase
	{
		const TCHAR* Path;
		int32 Components;
	};
	// The counts include the scene root: BP_Post has three components and BP_Empty none.
	for (const FCase& Case : {FCase{TEXT("/Game/B/BP_Post.BP_Post"), 3}, FCase{TEXT("/Game/B/BP_Empty.BP_Empty"), 0}})
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Path));
		UBlueprint* Blueprint = LoadObject<UBlueprint>(nullptr, Case.Path);
		ASSERT_NE(Blueprint, nullptr);
		const FVector Spot(100.0, 200.0, 0.0);
		AActor* Actor = World->SpawnActor(Blueprint->GeneratedClass, &Spot);
		ASSERT_NE(Actor, nullptr);
		TArray<UActorComponent*> Components;
		Actor->GetComponents(Components);
		EXPECT_EQ(Components.Num(), Case.Components);
		// With no components there is no root, hence no location or mesh to check, and the rest of
		// the loop is for BP_Post only.
		if (Case.Components == 0)
		{
			EXPECT_EQ(Actor->GetRootComponent(), nullptr);
			continue;
		}
		EXPECT_TRUE(Actor->GetActorLocation().Equals(Spot)) << TCHAR_TO_UTF8(*Actor->GetActorLocation().ToString());
		TArray<UStaticMeshComponent*> Meshes;
		Actor->GetComponents(Meshes);
		// Two and not three, because DefaultSceneRoot is not a static mesh component.
		ASSERT_EQ(Meshes.Num(), 2);
		EXPECT_EQ(Meshes[0]->GetStaticMesh()->GetPathName(), TEXT("/Game/M/SM_Post.SM_Post"));
		EXPECT_EQ(Meshes[1]->GetAttachParent(), Meshes[0]);
		// The root takes the spawn location, and Post's own offset of 150 is added to it.
		EXPECT_TRUE(Meshes[0]->GetComponentLocation().Equals(FVector(100.0, 200.0, 150.0)));
		// Cap's offset of 60 is stretched by Post's Z scale of 3 to 180, so it sits at 150 + 180 =
		// 330.
		EXPECT_TRUE(Meshes[1]->GetComponentLocation().Equals(FVector(100.0, 200.0, 150.0 + 60.0 * 3.0))) << "the cap moves and scales with the post";
		Actor->SetActorLocation(FVector(0.0, 0.0, 10.0));
		// With the root at Z 10, the cap is at 10 + 150 + 180 = 340.
		EXPECT_TRUE(Meshes[1]->GetComponentLocation().Equals(FVector(0.0, 0.0, 340.0))) << "children follow the root";

		// Saved again (as a copy does), the templates and their mesh reference stay.
		const FString Copy = ToF(Dir / "Content/B/BP_Resaved.uasset");
		// Only the file name is new. The Blueprint keeps its object name, so the export is looked
		// up as BP_Post below.
		ASSERT_TRUE(UPackage::SavePackage(Blueprint->GetOutermost(), Blueprint, EObjectFlags(RF_Public | RF_Standalone), *Copy));
		FPackageFileInfo Info;
		FString Error;
		ASSERT_TRUE(ReadPackageFileInfo(Copy, Info, Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(Info.GetHardPackageDependencies().Contains(TEXT("/Game/M/SM_Post")));
		const FPackageFileExport* Export = Info.FindAssetExport(TEXT("BP_Post"));
		ASSERT_NE(Export, nullptr);
		int64 Nodes = 0;
		EXPECT_TRUE(Export->StandInData.GetInt(TEXT("ComponentNodes"), Nodes));
		// All three templates are counted, the scene root included.
		EXPECT_EQ(Nodes, 3);
	}

	// A map that places one keeps it: the Blueprint is loaded with the map, and the actor gets its components.
	UPackage* MapPackage = CreatePackage(TEXT("/Game/Maps/L_Posts"));
	UWorld* Map = UWorld::CreateWorld(EWorldType::Editor, false, FName(TEXT("L_Posts")), MapPackage);
	const FVector Spot(10.0, 20.0, 0.0);
	// The spawned actor makes the map depend on the Blueprint's package, which the header check
	// below looks for.
	ASSERT_NE(Map->SpawnActor(LoadObject<UBlueprint>(nullptr, TEXT("/Game/B/BP_Post.BP_Post"))->GeneratedClass, &Spot), nullptr);
	const FString MapFile = FPackageName::LongPackageNameToFilename(TEXT("/Game/Maps/L_Posts"), FPackageName::GetMapPackageExtension());
	ASSERT_TRUE(UPackage::SavePackage(MapPackage, Map, EObjectFlags(RF_Public | RF_Standalone), *MapFile));
	FPackageFileInfo MapInfo;
	FString MapError;
	ASSERT_TRUE(ReadPackageFileInfo(MapFile, MapInfo, MapError)) << TCHAR_TO_UTF8(*MapError);
	EXPECT_TRUE(MapInfo.GetHardPackageDependencies().Contains(TEXT("/Game/B/BP_Post")));
	// Loading under the old package name would find the map still in memory, so the file is copied
	// to a new one.
	std::filesystem::copy_file(Dir / "Content/Maps/L_Posts.umap", Dir / "Content/Maps/L_PostsCopy.umap");
	UWorld* Reloaded = LoadObject<UWorld>(nullptr, TEXT("/Game/Maps/L_PostsCopy.L_Posts"));
	ASSERT_NE(Reloaded, nullptr);
	const TArray<AActor*> Actors = ActorsOf(Reloaded);
	ASSERT_EQ(Actors.Num(), 1);
	EXPECT_EQ(Actors[0]->GetClass()->GetName(), TEXT("BP_Post_C"));
	TArray<UStaticMeshComponent*> Meshes;
	Actors[0]->GetComponents(Meshes);
	// The map's actor has both mesh components again, as when it was spawned directly.
	EXPECT_EQ(Meshes.Num(), 2);
	EXPECT_TRUE(Actors[0]->GetActorLocation().Equals(Spot));
}
