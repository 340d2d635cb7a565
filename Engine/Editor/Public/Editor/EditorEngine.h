#pragma once

#include "CoreMinimal.h"
#include "Engine/Engine.h"
#include "Selection.h"
#include "AssetRegistry/AssetData.h"

class AActor;
class UAssetEditorSubsystem;
class FLevelEditorViewportClient;
class UWorld;

// The editor's engine object (GEditor, also GEngine): the editor world the level editor shows, and the
// selections of actors and of other objects.
class UEditorEngine : public UEngine
{
	DECLARE_STANDIN_CLASS(UEditorEngine, UEngine)

public:
	// The context of the editor world (an untitled map until one is opened).
	FWorldContext& GetEditorWorldContext(bool bEnsureIsGWorld = false);

	USelection* GetSelectedActors() const { return SelectedActors; }
	USelection* GetSelectedObjects() const { return SelectedObjects; }
	FSelectionIterator GetSelectedActorIterator() const { return FSelectionIterator(*SelectedActors); }
	int32 GetSelectedActorCount() const;

	// Actors of the editor world only (and none being destroyed), as the level editor allows.
	virtual bool CanSelectActor(AActor* Actor, bool bInSelected, bool bSelectEvenIfHidden = false, bool bWarnIfLevelLocked = false) const;
	virtual void SelectActor(AActor* Actor, bool bInSelected, bool bNotify, bool bSelectEvenIfHidden = false, bool bForceRefresh = false);
	virtual void SelectNone(bool bNoteSelectionChange, bool bDeselectBSPSurfs, bool WarnAboutManyActors = true);
	// Tells listeners that the actor selection changed.
	virtual void NoteSelectionChange(bool bNotify = true);

	// The level editor viewport clients, in the order they were made.
	const TArray<FLevelEditorViewportClient*>& GetLevelViewportClients() const { return LevelViewportClients; }
	void AddLevelViewportClients(FLevelEditorViewportClient* ViewportClient);
	void RemoveLevelViewportClients(FLevelEditorViewportClient* ViewportClient);
	// Broadcast after a client joined or left the list (a viewport opened or closed, a layout changed).
	DECLARE_EVENT(UEditorEngine, FViewportClientListChangedEvent);
	FViewportClientListChangedEvent& OnLevelViewportClientListChanged() { return LevelViewportClientListChangedEvent; }

	// The location grid: its size (one of the editor's steps 1, 5, 10, 50, ... 10000; 10 at start) and whether
	// placing snaps to it (on at start, as the level editor's viewport settings have it).
	float GetGridSize() const;
	void SetGridSize(int32 InIndex);
	bool IsGridSnappingEnabled() const { return bGridEnabled; }
	void SetGridSnappingEnabled(bool bEnabled) { bGridEnabled = bEnabled; }

	// The editor subsystem of the class (the stand-in has the asset editor subsystem); null for others.
	template <typename TSubsystemClass>
	TSubsystemClass* GetEditorSubsystem() const
	{
		return static_cast<TSubsystemClass*>(GetEditorSubsystemBase(TSubsystemClass::StaticClass()));
	}
	UObject* GetEditorSubsystemBase(UClass* SubsystemClass) const;

	// Selects the objects' assets in the Content Browser (the objects that are not assets are left out).
	void SyncBrowserToObjects(const TArray<UObject*>& InObjectsToSync, bool bFocusContentBrowser = true);
	void SyncBrowserToObjects(const TArray<FAssetData>& InAssetsToSync, bool bFocusContentBrowser = true);

	// A console line with the editor world when none is given.
	bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar = *GLog) override;

	// Makes the editor world and the selection sets (called once, by StartEditorEngine).
	void InitEditor();
	void ShutdownEditor();

private:
	FWorldContext* EditorWorldContext = nullptr;
	USelection* SelectedActors = nullptr;
	USelection* SelectedObjects = nullptr;
	FDelegateHandle ActorDeletedHandle;
	UAssetEditorSubsystem* AssetEditorSubsystem = nullptr;
	TArray<FLevelEditorViewportClient*> LevelViewportClients;
	FViewportClientListChangedEvent LevelViewportClientListChangedEvent;
	int32 CurrentPosGridSize = 2;
	bool bGridEnabled = true;
};
