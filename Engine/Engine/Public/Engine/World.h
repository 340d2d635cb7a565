#pragma once

#include "CoreMinimal.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"
#include "Engine/EngineTypes.h"
#include "UObject/ObjectPtr.h"
#include "CollisionQueryParams.h"
#include "Engine/HitResult.h"
#include "SceneInterface.h"

class AActor;
class ULevel;
class UPackage;

// How SpawnActor names and places a new actor (the members the stand-in honours).
struct FActorSpawnParameters
{
	// Empty: a unique name from the class ("StaticMeshActor_3"). A name in use makes the spawn fail.
	FName Name;
	AActor* Owner = nullptr;
	// Null: the world's persistent level.
	ULevel* OverrideLevel = nullptr;
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
	EObjectFlags ObjectFlags = RF_Transactional;
	bool bNoFail = false;
	bool bDeferConstruction = false;
};

// A map as an asset (a .umap package's main object). Levels and actors are added by the editor's world files.
class UWorld : public UObject
{
	DECLARE_STANDIN_CLASS(UWorld, UObject)

public:
	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

	TObjectPtr<ULevel> PersistentLevel;
	EWorldType::Type WorldType = EWorldType::None;
	// The world's render scene (viewports draw it); made with the world.
	FSceneInterface* Scene = nullptr;

	void PostInitProperties() override;

	// A world in InWorldPackage (a new transient "/Temp/<Name>" package when null) with its persistent level.
	static UWorld* CreateWorld(EWorldType::Type InWorldType, bool bInformEngineOfWorld, FName WorldName = NAME_None,
		UPackage* InWorldPackage = nullptr, bool bAddToRoot = true);
	ULevel* GetCurrentLevel() const { return PersistentLevel; }
	int32 GetActorCount() const;

	// Null (logged) for a class that is not an actor class, a name in use, or a world without level. Spawning
	// cannot collide here (no physics scene), so every collision handling method spawns.
	AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	template <typename T>
	T* SpawnActor(const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(T::StaticClass(), (const FVector*)nullptr, nullptr, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(T::StaticClass(), &Location, &Rotation, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class, &Location, &Rotation, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class, &Transform, SpawnParameters));
	}

	// Takes the actor out of its level (its slot in the actor list becomes null, as in the engine) and marks it
	// and its components as garbage; the level's package is marked dirty when bShouldModifyLevel and the actor
	// is not transient. False for an actor of another world or one already destroyed.
	bool DestroyActor(AActor* Actor, bool bNetForce = false, bool bShouldModifyLevel = true);

	// The nearest blocking hit on the segment. The stand-in's simple collision: the world bounding box of each
	// static mesh component whose actor and component have collision enabled, and, in an editor world, the ground
	// plane at Z = 0 seen from above. Every channel and complex tracing test the same shapes.
	bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;

	void SaveStandInData(FStandInExportData& Out) const override;
	void LoadStandInData(const FStandInExportData& In) override;
	void GetStandInReferences(TArray<const UObject*>& OutObjects) const override;
	// A loaded map places its actors here, once every object of its package exists.
	void PostLoad() override;

private:
	struct FPendingActor
	{
		FString ClassPath;
		FString StaticMesh;
		FString Label;
		FTransform Transform;
	};
	TArray<FPendingActor> PendingActors;
	TUniquePtr<FSceneInterface> SceneStorage;
};

namespace UE::StandIn
{
	// The box a trace tests for the actor: the union of the world bounding boxes of its static mesh components
	// with a mesh and collision enabled. False when the actor has none, or its own collision is off.
	bool GetActorQueryBox(const AActor* Actor, FBox& OutBox);
}

namespace UE::StandIn::EngineClasses::Private
{
	bool RegisterWorldClasses();
	inline const bool GWorldClassesRegistered = RegisterWorldClasses();
}
