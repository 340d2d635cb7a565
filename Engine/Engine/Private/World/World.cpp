/*
 * Creates worlds, spawns and destroys their actors, and turns a map into export data and back.
 * Saving writes the live, non-transient actors of the persistent level. Loading takes two steps:
 * LoadStandInData only parses the records into PendingActors, and PostLoad later resolves their
 * classes and meshes and spawns them. SpawnActor and DestroyActor share the level's Actors array,
 * where a destroyed actor leaves a null slot, so code that walks the array has to expect null. In
 * editor worlds both also notify GEngine's listeners.
 */
#include "Engine/World.h"

#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/Blueprint.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "GameFramework/Actor.h"
#include "StandInAssetHelpers.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/StandInExportData.h"
#include "UObject/UObjectGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogWorld, Log, All);

IMPLEMENT_STANDIN_CLASS(ULevel, "/Script/Engine.Level")

// A map's export data, as the test asset factory writes it and SaveStandInData keeps it: "Actors" (count) and per
// actor N "Actor<N>" (its static mesh's object path, may be empty), "Actor<N>.Location" (x, y, z) and, when they
// differ from the defaults, "Actor<N>.Rotation" (pitch, yaw, roll), "Actor<N>.Scale", "Actor<N>.Class" (default
// StaticMeshActor) and "Actor<N>.Label".
namespace
{
	const TCHAR* const ActorCountKey = TEXT("Actors");
	const TCHAR* const DefaultActorClass = TEXT("/Script/Engine.StaticMeshActor");

	FString ActorKey(int32 Index, const TCHAR* Field = nullptr)
	{
		return Field ? FString::Printf(TEXT("Actor%d.%s"), Index, Field) : FString::Printf(TEXT("Actor%d"), Index);
	}

	// Takes exactly three floats; on a missing key or another count it returns false and leaves
	// Out as it was, so a caller must test the result before using Out.
	bool ReadVector(const FStandInExportData& In, const FString& Key, FVector& Out)
	{
		const TArray<float>* Values = In.GetFloats(Key);
		if (!Values || Values->Num() != 3)
		{
			return false;
		}
		Out = FVector((*Values)[0], (*Values)[1], (*Values)[2]);
		return true;
	}

	void WriteVector(FStandInExportData& Out, const FString& Key, const FVector& Value)
	{
		// Components narrow to float, so a coordinate of 16777217 is stored as 16777216.
		Out.SetFloats(Key, {(float)Value.X, (float)Value.Y, (float)Value.Z});
	}

	UStaticMesh* MeshOf(const AActor* Actor)
	{
		const AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Actor);
		return MeshActor && MeshActor->GetStaticMeshComponent() ? MeshActor->GetStaticMeshComponent()->GetStaticMesh() : nullptr;
	}

	// The actors a saved map keeps: the engine does not save transient actors (previews, ghosts).
	TArray<AActor*> SavedActors(const ULevel* Level)
	{
		TArray<AActor*> Result;
		if (Level)
		{
			for (AActor* Actor : Level->Actors)
			{
				// DestroyActor's null slots fail IsValid here, so saved indices close up: slots A,
				// null, B are written as Actor0 and Actor1.
				if (IsValid(Actor) && !Actor->IsActorBeingDestroyed() && !Actor->HasAnyFlags(RF_Transient))
				{
					Result.Add(Actor);
				}
			}
		}
		return Result;
	}
}

namespace UE::StandIn::EngineClasses::Private
{
	bool RegisterWorldClasses()
	{
		// Building this list calls StaticClass() on each class, and that happens even where check
		// compiles to nothing.
		for (UClass* Class : {ULevel::StaticClass(), AActor::StaticClass(), AStaticMeshActor::StaticClass(), UActorComponent::StaticClass(),
				 USceneComponent::StaticClass(), UPrimitiveComponent::StaticClass(), UMeshComponent::StaticClass(),
				 UStaticMeshComponent::StaticClass(), USkeletalMeshComponent::StaticClass(), UEngine::StaticClass()})
		{
			check(Class);
		}
		return true;
	}
}

bool ULevel::IsPersistentLevel() const
{
	return OwningWorld && OwningWorld->PersistentLevel.Get() == this;
}

UWorld* UWorld::CreateWorld(EWorldType::Type InWorldType, bool bInformEngineOfWorld, FName WorldName, UPackage* InWorldPackage, bool bAddToRoot)
{
	if (WorldName.IsNone())
	{
		WorldName = MakeUniqueObjectName(nullptr, UWorld::StaticClass(), FName(TEXT("Untitled")));
	}
	// Without a given package the world gets one named after itself: a world called Arena goes
	// into /Temp/Arena.
	UPackage* Package = InWorldPackage ? InWorldPackage : CreatePackage(*(FString(TEXT("/Temp/")) + WorldName.ToString()));
	UWorld* World = NewObject<UWorld>(Package, WorldName, RF_Public | RF_Standalone | RF_Transactional);
	if (!World)
	{
		return nullptr;
	}
	World->WorldType = InWorldType;
	World->PersistentLevel = NewObject<ULevel>(World, FName(TEXT("PersistentLevel")), RF_Transactional);
	// SpawnActor refuses a level whose OwningWorld is not this world, so without this link nothing
	// could be spawned here.
	World->PersistentLevel->OwningWorld = World;
	if (bInformEngineOfWorld && GEngine)
	{
		GEngine->CreateNewWorldContext(InWorldType).SetCurrentWorld(World);
	}
	return World;
}

int32 UWorld::GetActorCount() const
{
	int32 Count = 0;
	if (PersistentLevel)
	{
		for (AActor* Actor : PersistentLevel->Actors)
		{
			// Destroyed actors leave null slots, so Actors.Num() would count too many.
			Count += Actor ? 1 : 0;
		}
	}
	return Count;
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& SpawnParameters)
{
	FTransform Transform;
	if (Location)
	{
		Transform.SetLocation(*Location);
	}
	if (Rotation)
	{
		Transform.SetRotation(Rotation->Quaternion());
	}
	// The transform is passed even when both pointers are null, so such an actor is explicitly
	// placed at the origin, unrotated; a null Transform in the other overload skips that
	// placement.
	return SpawnActor(Class, &Transform, SpawnParameters);
}

AActor* UWorld::SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters)
{
	ULevel* Level = SpawnParameters.OverrideLevel ? SpawnParameters.OverrideLevel : PersistentLevel.Get();
	if (!Class || !Class->IsChildOf(AActor::StaticClass()) || Class->HasAnyClassFlags(CLASS_Abstract))
	{
		UE_LOG(LogWorld, Warning, TEXT("SpawnActor failed because %s is not a placeable actor class"), Class ? *Class->GetName() : TEXT("no class"));
		return nullptr;
	}
	// An OverrideLevel that belongs to another world is refused, so the actor cannot end up in a
	// level this world does not own.
	if (!Level || Level->OwningWorld.Get() != this)
	{
		UE_LOG(LogWorld, Warning, TEXT("SpawnActor failed because the world %s has no level to spawn %s into"), *GetName(), *Class->GetName());
		return nullptr;
	}
	AActor* Actor = NewObject<AActor>(Level, Class, SpawnParameters.Name, SpawnParameters.ObjectFlags);
	if (!Actor)
	{
		UE_LOG(LogWorld, Warning, TEXT("SpawnActor failed because the name %s is already used in %s"), *SpawnParameters.Name.ToString(), *Level->GetPathName());
		return nullptr;
	}
	// The transform is set again after construction, so the requested placement is the last one
	// applied before the actor joins the level.
	Actor->ExecuteConstruction(Transform ? *Transform : FTransform());
	if (Transform)
	{
		Actor->SetActorTransform(*Transform);
	}
	// Joins the level before the broadcast, so listeners already find the actor in Actors.
	Level->Actors.Add(Actor);
	if (GEngine && WorldType == EWorldType::Editor)
	{
		GEngine->BroadcastLevelActorAdded(Actor);
	}
	return Actor;
}

bool UWorld::DestroyActor(AActor* Actor, bool bNetForce, bool bShouldModifyLevel)
{
	if (!Actor || Actor->IsActorBeingDestroyed() || Actor->GetWorld() != this)
	{
		return false;
	}
	// Set before the listeners run: one that calls DestroyActor on the same actor gets false from
	// the check above instead of destroying it twice.
	Actor->bActorIsBeingDestroyed = true;
	// Listeners (the editor's selection) see the actor before it becomes garbage.
	if (GEngine && WorldType == EWorldType::Editor)
	{
		GEngine->BroadcastLevelActorDeleted(Actor);
	}
	ULevel* Level = Actor->GetLevel();
	const int32 Slot = Level->Actors.IndexOfByPredicate([Actor](const TObjectPtr<AActor>& Entry) { return Entry.Get() == Actor; });
	if (Slot != INDEX_NONE)
	{
		// The slot is emptied rather than removed, so other actors keep their indices and a loop
		// over Actors that destroys as it goes does not skip one.
		Level->Actors[Slot] = nullptr;
	}
	// Transient actors are not written by SaveStandInData, so their removal leaves the saved map
	// unchanged.
	if (bShouldModifyLevel && !Actor->HasAnyFlags(RF_Transient))
	{
		Level->MarkPackageDirty();
	}
	TArray<UActorComponent*> Components;
	Actor->GetComponents(Components);
	for (UActorComponent* Component : Components)
	{
		Component->DestroyComponent();
	}
	Actor->MarkAsGarbage();
	return true;
}

void UWorld::SaveStandInData(FStandInExportData& Out) const
{
	const TArray<AActor*> Actors = SavedActors(PersistentLevel);
	Out.SetInt(ActorCountKey, Actors.Num());
	for (int32 Index = 0; Index < Actors.Num(); ++Index)
	{
		const AActor* Actor = Actors[Index];
		const UStaticMesh* Mesh = MeshOf(Actor);
		Out.SetString(ActorKey(Index), Mesh ? Mesh->GetPathName() : FString());
		WriteVector(Out, ActorKey(Index, TEXT("Location")), Actor->GetActorLocation());
		const FRotator Rotation = Actor->GetActorRotation();
		if (!Rotation.IsNearlyZero())
		{
			WriteVector(Out, ActorKey(Index, TEXT("Rotation")), FVector(Rotation.Pitch, Rotation.Yaw, Rotation.Roll));
		}
		if (!Actor->GetActorScale3D().Equals(FVector(1, 1, 1)))
		{
			WriteVector(Out, ActorKey(Index, TEXT("Scale")), Actor->GetActorScale3D());
		}
		// Compares the exact class, so a subclass of AStaticMeshActor is written with its path. An
		// omitted key is read back as DefaultActorClass, which has to name the class tested here.
		if (Actor->GetClass() != AStaticMeshActor::StaticClass())
		{
			Out.SetString(ActorKey(Index, TEXT("Class")), Actor->GetClass()->GetPathName());
		}
		Out.SetString(ActorKey(Index, TEXT("Label")), Actor->GetActorLabel());
	}
}

void UWorld::LoadStandInData(const FStandInExportData& In)
{
	PendingActors.Reset();
	int64 Count = 0;
	In.GetInt(ActorCountKey, Count);
	// Clamping happens in 64 bits before the cast: 4294967297 becomes 100000, where a plain cast
	// would give 1, and a negative count gives no actors.
	for (int32 Index = 0; Index < (int32)FMath::Clamp<int64>(Count, 0, 100000); ++Index)
	{
		FPendingActor& Pending = PendingActors.AddDefaulted_GetRef();
		In.GetString(ActorKey(Index), Pending.StaticMesh);
		if (!In.GetString(ActorKey(Index, TEXT("Class")), Pending.ClassPath))
		{
			Pending.ClassPath = DefaultActorClass;
		}
		In.GetString(ActorKey(Index, TEXT("Label")), Pending.Label);
		FVector Vector;
		if (ReadVector(In, ActorKey(Index, TEXT("Location")), Vector))
		{
			Pending.Transform.SetLocation(Vector);
		}
		if (ReadVector(In, ActorKey(Index, TEXT("Rotation")), Vector))
		{
			Pending.Transform.SetRotation(FRotator(Vector.X, Vector.Y, Vector.Z).Quaternion());
		}
		if (ReadVector(In, ActorKey(Index, TEXT("Scale")), Vector))
		{
			Pending.Transform.SetScale3D(Vector);
		}
	}
}

void UWorld::GetStandInReferences(TArray<const UObject*>& OutObjects) const
{
	// Uses the same filter as SaveStandInData, so references come just from actors that are
	// written; two actors sharing a mesh add it once.
	for (const AActor* Actor : SavedActors(PersistentLevel))
	{
		if (const UStaticMesh* Mesh = MeshOf(Actor))
		{
			OutObjects.AddUnique(Mesh);
		}
		// An actor of a Blueprint's class needs that Blueprint to be loaded again.
		const UBlueprintGeneratedClass* Generated = Cast<UBlueprintGeneratedClass>(Actor->GetClass());
		if (Generated && Generated->ClassGeneratedBy)
		{
			OutObjects.AddUnique(Generated->ClassGeneratedBy);
		}
	}
}

void UWorld::PostLoad()
{
	Super::PostLoad();
	if (WorldType == EWorldType::None)
	{
		WorldType = EWorldType::Inactive;
	}
	if (!PersistentLevel)
	{
		// Must exist before the loop below, since SpawnActor places into PersistentLevel and fails
		// without one.
		PersistentLevel = NewObject<ULevel>(this, FName(TEXT("PersistentLevel")), RF_Transactional);
		PersistentLevel->OwningWorld = this;
	}
	for (const FPendingActor& Pending : PendingActors)
	{
		// A Blueprint's class lives in its package, which loading brings in.
		UClass* Class = UE::StandIn::FindClassByPath(Pending.ClassPath);
		Class = Class ? Class : UE::StandIn::AssetHelpers::ResolveReference<UClass>(Pending.ClassPath);
		AActor* Actor = SpawnActor(Class, &Pending.Transform);
		if (!Actor)
		{
			UE_LOG(LogWorld, Warning, TEXT("%s: an actor of class %s is not placed"), *GetPathName(), *Pending.ClassPath);
			continue;
		}
		if (!Pending.Label.IsEmpty())
		{
			Actor->SetActorLabel(Pending.Label, false);
		}
		AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Actor);
		if (MeshActor && !Pending.StaticMesh.IsEmpty())
		{
			UStaticMesh* Mesh = UE::StandIn::AssetHelpers::ResolveReference<UStaticMesh>(Pending.StaticMesh);
			UE_CLOG(!Mesh, LogWorld, Warning, TEXT("%s: %s places the missing static mesh %s"), *GetPathName(), *Actor->GetName(), *Pending.StaticMesh);
			MeshActor->GetStaticMeshComponent()->SetStaticMesh(Mesh);
		}
	}
	// Emptied so that another PostLoad would not spawn the same actors again.
	PendingActors.Reset();
}
