#include "Editor.h"

// The editor modules register with the module manager from their headers; naming them here links them into
// every program that starts the editor engine, so the host can load them by name.
#include "AssetToolsModule.h"
#include "ContentBrowserModule.h"
#include "LevelEditor.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Modules/ModuleManager.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogEditor, Log, All);

IMPLEMENT_STANDIN_CLASS(UEditorEngine, "/Script/UnrealEd.EditorEngine")

UEditorEngine* GEditor = nullptr;

FWorldContext& UEditorEngine::GetEditorWorldContext(bool bEnsureIsGWorld)
{
	check(EditorWorldContext);
	return *EditorWorldContext;
}

int32 UEditorEngine::GetSelectedActorCount() const
{
	return SelectedActors ? SelectedActors->CountSelections<AActor>() : 0;
}

void UEditorEngine::AddLevelViewportClients(FLevelEditorViewportClient* ViewportClient)
{
	if (ViewportClient && !LevelViewportClients.Contains(ViewportClient))
	{
		LevelViewportClients.Add(ViewportClient);
		LevelViewportClientListChangedEvent.Broadcast();
	}
}

void UEditorEngine::RemoveLevelViewportClients(FLevelEditorViewportClient* ViewportClient)
{
	if (LevelViewportClients.Remove(ViewportClient) > 0)
	{
		LevelViewportClientListChangedEvent.Broadcast();
	}
}

bool UEditorEngine::CanSelectActor(AActor* Actor, bool bInSelected, bool bSelectEvenIfHidden, bool bWarnIfLevelLocked) const
{
	if (!IsValid(Actor) || !EditorWorldContext)
	{
		return false;
	}
	// Deselecting is always allowed, so a destroyed or foreign actor can still leave the selection.
	return !bInSelected || (!Actor->IsActorBeingDestroyed() && Actor->GetWorld() == EditorWorldContext->World());
}

void UEditorEngine::SelectActor(AActor* Actor, bool bInSelected, bool bNotify, bool bSelectEvenIfHidden, bool bForceRefresh)
{
	if (!CanSelectActor(Actor, bInSelected, bSelectEvenIfHidden))
	{
		UE_LOG(LogEditor, Verbose, TEXT("SelectActor: %s cannot be selected"), Actor ? *Actor->GetName() : TEXT("null"));
		return;
	}
	if (SelectedActors->IsSelected(Actor) == bInSelected && !bForceRefresh)
	{
		return;
	}
	SelectedActors->Select(Actor, bInSelected);
	if (bNotify)
	{
		NoteSelectionChange();
	}
}

void UEditorEngine::SelectNone(bool bNoteSelectionChange, bool bDeselectBSPSurfs, bool WarnAboutManyActors)
{
	if (!SelectedActors || SelectedActors->Num() == 0)
	{
		return;
	}
	SelectedActors->DeselectAll();
	if (bNoteSelectionChange)
	{
		NoteSelectionChange();
	}
}

void UEditorEngine::NoteSelectionChange(bool bNotify)
{
	if (bNotify && SelectedActors)
	{
		USelection::SelectionChangedEvent.Broadcast(SelectedActors);
	}
}

namespace
{
	const float PositionGridSizes[] = {1.0f, 5.0f, 10.0f, 50.0f, 100.0f, 500.0f, 1000.0f, 5000.0f, 10000.0f};
}

float UEditorEngine::GetGridSize() const
{
	return PositionGridSizes[FMath::Clamp(CurrentPosGridSize, 0, (int32)UE_ARRAY_COUNT(PositionGridSizes) - 1)];
}

void UEditorEngine::SetGridSize(int32 InIndex)
{
	CurrentPosGridSize = FMath::Clamp(InIndex, 0, (int32)UE_ARRAY_COUNT(PositionGridSizes) - 1);
}

bool UEditorEngine::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
	UWorld* World = InWorld ? InWorld : (EditorWorldContext ? EditorWorldContext->World() : nullptr);
	return UEngine::Exec(World, Cmd, Ar);
}

namespace
{
	// The stand-in keeps objects until the process ends: an object of a stopped editor gives up its fixed name, so
	// that an editor started later in the same process can make its own.
	void RetireEditorObject(UObject* Object)
	{
		static int32 Retired = 0;
		Object->Rename(*FString::Printf(TEXT("%s_Stopped%d"), *Object->GetName(), ++Retired));
		Object->MarkAsGarbage();
	}
}

void UEditorEngine::InitEditor()
{
	EditorWorldContext = &CreateNewWorldContext(EWorldType::Editor);
	EditorWorldContext->SetCurrentWorld(UWorld::CreateWorld(EWorldType::Editor, false));
	SelectedActors = NewObject<USelection>(GetTransientPackage(), FName(TEXT("SelectedActors")), RF_Transient);
	SelectedObjects = NewObject<USelection>(GetTransientPackage(), FName(TEXT("SelectedObjects")), RF_Transient);
	AssetEditorSubsystem = NewObject<UAssetEditorSubsystem>(GetTransientPackage(), FName(TEXT("AssetEditorSubsystem")), RF_Transient);
	// The engine drops a deleted actor from the selection before it goes away.
	ActorDeletedHandle = OnLevelActorDeleted().AddLambda([this](AActor* Actor) { SelectActor(Actor, false, true); });
}

void UEditorEngine::SyncBrowserToObjects(const TArray<UObject*>& InObjectsToSync, bool bFocusContentBrowser)
{
	TArray<FAssetData> Assets;
	for (UObject* Object : InObjectsToSync)
	{
		const FAssetData Asset = IsValid(Object) ? FAssetData(Object) : FAssetData();
		if (Asset.IsValid())
		{
			Assets.Add(Asset);
		}
	}
	SyncBrowserToObjects(Assets, bFocusContentBrowser);
}

void UEditorEngine::SyncBrowserToObjects(const TArray<FAssetData>& InAssetsToSync, bool bFocusContentBrowser)
{
	if (InAssetsToSync.IsEmpty())
	{
		return;
	}
	FContentBrowserModule& ContentBrowser = FModuleManager::LoadModuleChecked<FContentBrowserModule>(FName(TEXT("ContentBrowser")));
	ContentBrowser.Get().SyncBrowserToAssets(InAssetsToSync, false, bFocusContentBrowser);
}

UObject* UEditorEngine::GetEditorSubsystemBase(UClass* SubsystemClass) const
{
	return SubsystemClass && AssetEditorSubsystem && AssetEditorSubsystem->IsA(SubsystemClass) ? AssetEditorSubsystem : nullptr;
}

void UEditorEngine::ShutdownEditor()
{
	OnLevelActorDeleted().Remove(ActorDeletedHandle);
	if (AssetEditorSubsystem)
	{
		AssetEditorSubsystem->CloseAllAssetEditors();
	}
	for (UObject* Object : {(UObject*)SelectedActors, (UObject*)SelectedObjects, (UObject*)AssetEditorSubsystem})
	{
		if (Object)
		{
			RetireEditorObject(Object);
		}
	}
	SelectedActors = nullptr;
	SelectedObjects = nullptr;
	AssetEditorSubsystem = nullptr;
	// The editor's map closes with it: its package gives up its name, so that the next editor in the process
	// opens the map from its file again (a world only marked as garbage would still hold the map's name).
	if (EditorWorldContext && EditorWorldContext->World())
	{
		UWorld* World = EditorWorldContext->World();
		World->MarkAsGarbage();
		UE::StandIn::RetirePackage(World->GetOutermost());
	}
	EditorWorldContext = nullptr;
}

namespace UE::StandIn::Editor
{
	UEditorEngine* StartEditorEngine()
	{
		if (GEditor)
		{
			return GEditor;
		}
		UEditorEngine* Engine = NewObject<UEditorEngine>(GetTransientPackage(), FName(TEXT("EditorEngine")), RF_Transient);
		if (!Engine)
		{
			UE_LOG(LogEditor, Error, TEXT("The editor engine could not be made"));
			return nullptr;
		}
		GEngine = Engine;
		GEditor = Engine;
		GIsEditor = true;
		Engine->InitEditor();
		UE_LOG(LogEditor, Log, TEXT("Editor engine started; editor world %s"), *Engine->GetEditorWorldContext().World()->GetPathName());
		return Engine;
	}

	void StopEditorEngine()
	{
		if (!GEditor)
		{
			return;
		}
		UEditorEngine* Engine = GEditor;
		Engine->ShutdownEditor();
		GEditor = nullptr;
		if (GEngine == Engine)
		{
			GEngine = nullptr;
		}
		RetireEditorObject(Engine);
	}
}
