#pragma once

#include "CoreMinimal.h"
#include "Math/IntPoint.h"

class FLevelEditorViewportClient;
class FSceneView;
class FSceneViewFamilyContext;
class IConsoleVariable;
class UWorld;

// What one tile drag remembers across frames, module-wide because the editor runs one drag at a time: where the
// cursor was, the level viewport under it, and the scene view the ghost deprojects through.
namespace ZellvaneTileDrag
{
	OXTARRA_API FVector2D GetLastDragScreenPosition();
	OXTARRA_API void SetLastDragScreenPosition(const FVector2D& Position);
	// A position with a negative coordinate: either none was seen yet (they start at -1, -1) or it lies left of or
	// above the desktop, where no viewport can be.
	OXTARRA_API bool IsOffScreenPosition(const FVector2D& Position);
	// The remembered client, or null once the editor no longer lists it (its viewport was closed).
	OXTARRA_API FLevelEditorViewportClient* GetLastDragViewportClient();
	OXTARRA_API void SetLastDragViewportClient(FLevelEditorViewportClient* Client);
	OXTARRA_API void ClearDragTracking();
	// The editor's world; null without the editor.
	OXTARRA_API UWorld* GetEditorWorld();
	// Whether the editor still lists the client among its level viewport clients.
	OXTARRA_API bool IsLiveViewportClient(const FLevelEditorViewportClient* Client);

	// A level viewport client held past the frame that found it, for work a later frame does (a drop placed once
	// its import has ended): it reads as null from the moment the client leaves the editor's list (its viewport
	// closed, the layout changed), so a client made later at the same address is never taken for it.
	class OXTARRA_API FHeldViewportClient : public TSharedFromThis<FHeldViewportClient>
	{
	public:
		static TSharedRef<FHeldViewportClient> Hold(FLevelEditorViewportClient* Client);
		~FHeldViewportClient();
		FHeldViewportClient(const FHeldViewportClient&) = delete;
		FHeldViewportClient& operator=(const FHeldViewportClient&) = delete;

		// The client while the editor still lists it; null once it has left or when none was held.
		FLevelEditorViewportClient* Get() const;
		// A client was held and has gone since.
		bool IsGone() const { return bHeldOne && !Get(); }

	private:
		FHeldViewportClient() = default;
		void ForgetIfUnlisted();

		FLevelEditorViewportClient* Client = nullptr;
		bool bHeldOne = false;
		FDelegateHandle ListChangedHandle;
	};

	// The scene view built for a client at a view size, location and rotation; null when none is cached.
	struct FSceneViewCache
	{
		const FLevelEditorViewportClient* Client = nullptr;
		FIntPoint Size = FIntPoint(0, 0);
		FVector Location = FVector(0, 0, 0);
		FRotator Rotation = FRotator(0, 0, 0);
		TUniquePtr<FSceneViewFamilyContext> Family;
		const FSceneView* View = nullptr;
	};
	OXTARRA_API FSceneViewCache& GetSceneViewCache();
	OXTARRA_API void ClearSceneViewCache();
	// How many times the cache was (re)built since load; diagnostics and tests.
	OXTARRA_API int32 GetSceneViewBuildCount();
	OXTARRA_API void NoteSceneViewBuilt();

	// Where the ghost stood when a drop took it away, for the placement log.
	OXTARRA_API FVector GetLastGhostLocation();
	OXTARRA_API void SetLastGhostLocation(const FVector& Location);

	// "Oxtarra.DragDiag": made by the first drag that may start, withdrawn when the module unloads.
	OXTARRA_API IConsoleVariable* FindOrCreateDragDiagVariable();
	OXTARRA_API IConsoleVariable* FindDragDiagVariable();
	OXTARRA_API void UnregisterDragDiagVariable();
}
