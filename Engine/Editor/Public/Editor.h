#pragma once

#include "CoreMinimal.h"
#include "Editor/EditorEngine.h"

// The editor engine; null until the host (or a test) starts it with UE::StandIn::Editor::StartEditorEngine.
extern UEditorEngine* GEditor;
