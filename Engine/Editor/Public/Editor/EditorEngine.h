#pragma once

#include "CoreMinimal.h"
#include "Engine/Engine.h"
#include "Selection.h"

class AActor;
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
};
