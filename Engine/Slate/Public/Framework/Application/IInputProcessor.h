#pragma once

#include "CoreMinimal.h"

class FSlateApplication;
class FKeyEvent;
class FCharacterEvent;

// Sees keyboard input before any widget does: the editor's global keys (the console key) live here. A processor
// that returns true has handled the event, and no widget hears of it.
class IInputProcessor
{
public:
	virtual ~IInputProcessor() = default;
	virtual bool HandleKeyDownEvent(FSlateApplication& SlateApp, const FKeyEvent& InKeyEvent) { return false; }
	virtual bool HandleKeyCharEvent(FSlateApplication& SlateApp, const FCharacterEvent& InCharacterEvent) { return false; }
	virtual const TCHAR* GetDebugName() const { return TEXT(""); }
};
