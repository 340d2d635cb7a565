/*
 * Keeps the state of the current tile drag in file-local globals and hands it out through the
 * ZellvaneTileDrag functions. Callers store the cursor position and the viewport client; the
 * client pointer is checked against the editor's list when it is read, so a closed viewport comes
 * back as null. The scene view cache is filled by its users through the returned reference and
 * emptied here. Work that outlasts the drag uses FHeldViewportClient, which listens for changes of
 * the list and does not rely on comparing addresses later.
 */
#include "ZellvaneTileDragState.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "HAL/IConsoleManager.h"
#include "LevelEditorViewport.h"
#include "SceneView.h"

namespace
{
	FVector2D GLastDragScreenPosition(-1.0, -1.0);
	FLevelEditorViewportClient* GLastDragViewportClient = nullptr;
	ZellvaneTileDrag::FSceneViewCache GSceneViewCache;
	int32 GSceneViewBuildCount = 0;
	FVector GLastGhostLocation(0, 0, 0);
	IConsoleVariable* GDragDiagVariable = nullptr;
	const TCHAR* const DragDiagName = TEXT("Oxtarra.DragDiag");
}

FVector2D ZellvaneTileDrag::GetLastDragScreenPosition()
{
	return GLastDragScreenPosition;
}

void ZellvaneTileDrag::SetLastDragScreenPosition(const FVector2D& Position)
{
	GLastDragScreenPosition = Position;
}

bool ZellvaneTileDrag::IsOffScreenPosition(const FVector2D& Position)
{
	// The start value (-1, -1) gives true, as does (500, -3); (0, 0) gives false.
	return Position.X < 0.0 || Position.Y < 0.0;
}

bool ZellvaneTileDrag::IsLiveViewportClient(const FLevelEditorViewportClient* Client)
{
	if (!Client || !GEditor)
	{
		return false;
	}
	for (const FLevelEditorViewportClient* Listed : GEditor->GetLevelViewportClients())
	{
		// Addresses are compared and the client is not dereferenced, so a pointer to a destroyed
		// client can be passed in.
		if (Listed == Client)
		{
			return true;
		}
	}
	return false;
}

TSharedRef<ZellvaneTileDrag::FHeldViewportClient> ZellvaneTileDrag::FHeldViewportClient::Hold(FLevelEditorViewportClient* Client)
{
	// The constructor is private, so MakeShared cannot reach it. The shared reference must exist
	// before AddSP below can bind weakly to it.
	const TSharedRef<FHeldViewportClient> Held = MakeShareable(new FHeldViewportClient());
	if (!IsLiveViewportClient(Client))
	{
		// An empty hold: Get gives null and IsGone gives false, since bHeldOne stayed false.
		return Held;
	}
	Held->Client = Client;
	Held->bHeldOne = true;
	Held->ListChangedHandle = GEditor->OnLevelViewportClientListChanged().AddSP(Held, &FHeldViewportClient::ForgetIfUnlisted);
	return Held;
}

ZellvaneTileDrag::FHeldViewportClient::~FHeldViewportClient()
{
	if (GEditor && ListChangedHandle.IsValid())
	{
		GEditor->OnLevelViewportClientListChanged().Remove(ListChangedHandle);
	}
}

FLevelEditorViewportClient* ZellvaneTileDrag::FHeldViewportClient::Get() const
{
	// The list is asked again too: an editor engine replaced meanwhile told this hold nothing.
	return IsLiveViewportClient(Client) ? Client : nullptr;
}

void ZellvaneTileDrag::FHeldViewportClient::ForgetIfUnlisted()
{
	if (!IsLiveViewportClient(Client))
	{
		// bHeldOne stays true, which is how IsGone tells a lost client from a hold that began
		// empty.
		Client = nullptr;
	}
}

FLevelEditorViewportClient* ZellvaneTileDrag::GetLastDragViewportClient()
{
	return IsLiveViewportClient(GLastDragViewportClient) ? GLastDragViewportClient : nullptr;
}

void ZellvaneTileDrag::SetLastDragViewportClient(FLevelEditorViewportClient* Client)
{
	GLastDragViewportClient = Client;
}

void ZellvaneTileDrag::ClearDragTracking()
{
	GLastDragScreenPosition = FVector2D(-1.0, -1.0);
	GLastDragViewportClient = nullptr;
}

UWorld* ZellvaneTileDrag::GetEditorWorld()
{
	return GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
}

ZellvaneTileDrag::FSceneViewCache& ZellvaneTileDrag::GetSceneViewCache()
{
	return GSceneViewCache;
}

void ZellvaneTileDrag::ClearSceneViewCache()
{
	// The view belongs to the family: both go together.
	GSceneViewCache.View = nullptr;
	GSceneViewCache.Family.Reset();
	GSceneViewCache.Client = nullptr;
	GSceneViewCache.Size = FIntPoint(0, 0);
}

int32 ZellvaneTileDrag::GetSceneViewBuildCount()
{
	return GSceneViewBuildCount;
}

void ZellvaneTileDrag::NoteSceneViewBuilt()
{
	++GSceneViewBuildCount;
}

FVector ZellvaneTileDrag::GetLastGhostLocation()
{
	return GLastGhostLocation;
}

void ZellvaneTileDrag::SetLastGhostLocation(const FVector& Location)
{
	GLastGhostLocation = Location;
}

IConsoleVariable* ZellvaneTileDrag::FindDragDiagVariable()
{
	return GDragDiagVariable;
}

IConsoleVariable* ZellvaneTileDrag::FindOrCreateDragDiagVariable()
{
	if (!GDragDiagVariable)
	{
		GDragDiagVariable = IConsoleManager::Get().RegisterConsoleVariable(DragDiagName, 0, TEXT("1 = log drag-drop diagnostics"), ECVF_Default);
	}
	return GDragDiagVariable;
}

void ZellvaneTileDrag::UnregisterDragDiagVariable()
{
	if (GDragDiagVariable)
	{
		// False means that the console manager keeps no state for a later registration. The
		// pointer is cleared next, so that a later FindOrCreateDragDiagVariable registers the
		// variable anew.
		IConsoleManager::Get().UnregisterConsoleObject(GDragDiagVariable, false);
		GDragDiagVariable = nullptr;
	}
}
