#pragma once

#include "CoreMinimal.h"
#include "Framework/MultiBox/MultiBoxExtender.h"

class AActor;

// Test-only: the level viewport's context menu as a right click over the given actors would build it.
namespace UE::StandIn::Testing
{
	// The extender of every bound level-viewport extender, in list order; empty when the module is not loaded.
	TArray<TSharedRef<FExtender>> BuildLevelViewportContextMenuExtenders(const TArray<AActor*>& SelectedActors);
	// The same over the editor's selected actors (GEditor->GetSelectedActors()), as a right click in the viewport
	// passes them; no actors without the editor engine.
	TArray<TSharedRef<FExtender>> BuildLevelViewportContextMenuExtenders();
}
