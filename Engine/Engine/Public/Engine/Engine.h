#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"

#include "Misc/OutputDevice.h"
#include "SceneViewExtension.h"

class AActor;

// One world the engine runs (the editor's world, a preview world...).
struct FWorldContext
{
	EWorldType::Type WorldType = EWorldType::None;
	FName ContextHandle;

	UWorld* World() const { return ThisCurrentWorld; }
	void SetCurrentWorld(UWorld* World) { ThisCurrentWorld = World; }

private:
	UWorld* ThisCurrentWorld = nullptr;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FLevelActorAddedEvent, AActor*);
DECLARE_MULTICAST_DELEGATE_OneParam(FLevelActorDeletedEvent, AActor*);

// The engine object (GEngine). In the host it is the editor engine (see Editor/EditorEngine.h).
class UEngine : public UObject
{
	DECLARE_STANDIN_CLASS(UEngine, UObject)

public:
	// Runs a console line: the console manager's commands and variables ("Oxtarra.Open", "r.Foo 2"). False when
	// nothing recognised it.
	virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar = *GLog);

	FWorldContext& CreateNewWorldContext(EWorldType::Type WorldType);
	void DestroyWorldContext(UWorld* InWorld);
	FWorldContext* GetWorldContextFromWorld(const UWorld* InWorld);
	const TArray<TSharedRef<FWorldContext>>& GetWorldContexts() const { return WorldContexts; }

	FLevelActorAddedEvent& OnLevelActorAdded() { return LevelActorAddedEvent; }
	FLevelActorDeletedEvent& OnLevelActorDeleted() { return LevelActorDeletedEvent; }
	void BroadcastLevelActorAdded(AActor* Actor) { LevelActorAddedEvent.Broadcast(Actor); }
	void BroadcastLevelActorDeleted(AActor* Actor) { LevelActorDeletedEvent.Broadcast(Actor); }

	// The view extensions that renders gather for their view families.
	TSharedRef<FSceneViewExtensions> ViewExtensions = MakeShared<FSceneViewExtensions>();

private:
	TArray<TSharedRef<FWorldContext>> WorldContexts;
	FLevelActorAddedEvent LevelActorAddedEvent;
	FLevelActorDeletedEvent LevelActorDeletedEvent;
};

// Null until the host (or a test) starts the editor engine.
extern UEngine* GEngine;

// Whether messages may be drawn on screen; renderers that must not show them turn it off for a while.
extern bool GAreScreenMessagesEnabled;
