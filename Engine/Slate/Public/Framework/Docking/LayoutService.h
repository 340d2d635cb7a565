#pragma once

#include "CoreMinimal.h"
#include "Framework/Docking/TabManager.h"

// Keeps tab layouts in a layout file between runs: one line per layout, its name and its text, under the
// [EditorLayouts] heading.
class FLayoutSaveRestore
{
public:
	// The editor's layout file: Saved/Config/LinuxEditor/EditorLayout.ini of the open project.
	static const FString& GetAdditionalLayoutConfigIni();
	// Writes the layout under its name, keeping the file's other layouts. False, logged, when the file cannot be written.
	static bool SaveToConfig(const FString& InConfigFileName, const TSharedRef<FTabManager::FLayout>& InLayoutToSave);
	// The layout of the default layout's name as the file has it; the default layout when the file has none, or
	// when what it has is damaged (logged).
	static TSharedRef<FTabManager::FLayout> LoadFromConfig(const FString& InConfigFileName, const TSharedRef<FTabManager::FLayout>& InDefaultLayout);
};
