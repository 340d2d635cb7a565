/*
 * Describes one key press, character, pointer action or focus change as a value that handlers can
 * query. The key, character and pointer events share FInputEvent, which holds the modifiers, user
 * index, repeat flag and event path and forwards modifier questions to FModifierKeysState. The
 * data is given at construction and then only read, except for the path, which SetEventPath
 * supplies separately. FFocusEvent stands outside that hierarchy and carries just a cause and a
 * user.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "InputCoreTypes.h"
#include "Types/SlateEnums.h"

class FWidgetPath;

// Which modifier keys are held.
class FModifierKeysState
{
public:
	FModifierKeysState() = default;
	// The flags are positional bools in left and right pairs, so a swapped argument still
	// compiles. The last three may be left out and then count as not held.
	FModifierKeysState(bool bInLeftShift, bool bInRightShift, bool bInLeftControl, bool bInRightControl, bool bInLeftAlt, bool bInRightAlt,
		bool bInLeftCommand = false, bool bInRightCommand = false, bool bInCapsLocked = false)
		: bLeftShift(bInLeftShift), bRightShift(bInRightShift), bLeftControl(bInLeftControl), bRightControl(bInRightControl), bLeftAlt(bInLeftAlt),
		  bRightAlt(bInRightAlt), bLeftCommand(bInLeftCommand), bRightCommand(bInRightCommand), bCapsLocked(bInCapsLocked)
	{
	}
	bool IsShiftDown() const { return bLeftShift || bRightShift; }
	bool IsLeftShiftDown() const { return bLeftShift; }
	bool IsControlDown() const { return bLeftControl || bRightControl; }
	bool IsLeftControlDown() const { return bLeftControl; }
	bool IsAltDown() const { return bLeftAlt || bRightAlt; }
	bool IsCommandDown() const { return bLeftCommand || bRightCommand; }
	bool AreCapsLocked() const { return bCapsLocked; }
	// Caps Lock does not count: with only bCapsLocked set this returns false.
	bool AnyModifiersDown() const { return IsShiftDown() || IsControlDown() || IsAltDown() || IsCommandDown(); }

private:
	bool bLeftShift = false, bRightShift = false, bLeftControl = false, bRightControl = false;
	bool bLeftAlt = false, bRightAlt = false, bLeftCommand = false, bRightCommand = false, bCapsLocked = false;
};

// Polymorphic base of the input events. Passing a derived event by value as FInputEvent would cut
// off its key or pointer data, so hand it on by reference.
class FInputEvent
{
public:
	FInputEvent() = default;
	explicit FInputEvent(const FModifierKeysState& InModifierKeys, uint32 InUserIndex = 0, bool bInIsRepeat = false)
		: ModifierKeys(InModifierKeys), UserIndex(InUserIndex), bIsRepeat(bInIsRepeat)
	{
	}
	virtual ~FInputEvent() = default;

	bool IsRepeat() const { return bIsRepeat; }
	bool IsShiftDown() const { return ModifierKeys.IsShiftDown(); }
	bool IsLeftShiftDown() const { return ModifierKeys.IsLeftShiftDown(); }
	bool IsControlDown() const { return ModifierKeys.IsControlDown(); }
	bool IsLeftControlDown() const { return ModifierKeys.IsLeftControlDown(); }
	bool IsAltDown() const { return ModifierKeys.IsAltDown(); }
	bool IsCommandDown() const { return ModifierKeys.IsCommandDown(); }
	const FModifierKeysState& GetModifierKeys() const { return ModifierKeys; }
	uint32 GetUserIndex() const { return UserIndex; }
	// The path of widgets the event is routed along (null outside routing).
	const FWidgetPath* GetEventPath() const { return EventPath; }
	// Keeps only the address. The path must outlive every use of GetEventPath on this event and on
	// copies of it, since a copy carries the same pointer.
	void SetEventPath(const FWidgetPath& InEventPath) { EventPath = &InEventPath; }

protected:
	FModifierKeysState ModifierKeys;
	uint32 UserIndex = 0;
	bool bIsRepeat = false;
	const FWidgetPath* EventPath = nullptr;
};

class FKeyEvent : public FInputEvent
{
public:
	FKeyEvent() = default;
	// The character and key codes are stored as given and not derived from InKey; a caller that
	// leaves them out gets 0 for both.
	FKeyEvent(const FKey InKey, const FModifierKeysState& InModifierKeys, uint32 InUserIndex = 0, bool bInIsRepeat = false, uint32 InCharacterCode = 0, uint32 InKeyCode = 0)
		: FInputEvent(InModifierKeys, InUserIndex, bInIsRepeat), Key(InKey), CharacterCode(InCharacterCode), KeyCode(InKeyCode)
	{
	}
	FKey GetKey() const { return Key; }
	uint32 GetCharacter() const { return CharacterCode; }
	uint32 GetKeyCode() const { return KeyCode; }

private:
	FKey Key;
	uint32 CharacterCode = 0;
	uint32 KeyCode = 0;
};

class FCharacterEvent : public FInputEvent
{
public:
	FCharacterEvent() = default;
	FCharacterEvent(const TCHAR InCharacter, const FModifierKeysState& InModifierKeys, uint32 InUserIndex = 0, bool bInIsRepeat = false)
		: FInputEvent(InModifierKeys, InUserIndex, bInIsRepeat), Character(InCharacter)
	{
	}
	TCHAR GetCharacter() const { return Character; }

private:
	TCHAR Character = 0;
};

// Pointer state at one moment: the position, the buttons held, the button that caused the event
// and the wheel movement.
class FPointerEvent : public FInputEvent
{
public:
	FPointerEvent() = default;
	// CursorDelta is the new position minus the last one: a move from (100, 50) to (110, 45) gives
	// (10, -5). The user index and repeat flag cannot be passed here, so they keep the base
	// defaults of 0 and false.
	FPointerEvent(const FVector2D& InScreenSpacePosition, const FVector2D& InLastScreenSpacePosition, const TSet<FKey>& InPressedButtons,
		FKey InEffectingButton, float InWheelDelta, const FModifierKeysState& InModifierKeys)
		: FInputEvent(InModifierKeys), ScreenSpacePosition(InScreenSpacePosition), LastScreenSpacePosition(InLastScreenSpacePosition),
		  CursorDelta(InScreenSpacePosition - InLastScreenSpacePosition), PressedButtons(InPressedButtons), EffectingButton(InEffectingButton), WheelDelta(InWheelDelta)
	{
	}

	const FVector2D& GetScreenSpacePosition() const { return ScreenSpacePosition; }
	const FVector2D& GetLastScreenSpacePosition() const { return LastScreenSpacePosition; }
	const FVector2D& GetCursorDelta() const { return CursorDelta; }
	// Asks about the buttons held, which is a different question from GetEffectingButton, the
	// single button the event is about.
	bool IsMouseButtonDown(FKey MouseButton) const { return PressedButtons.Contains(MouseButton); }
	FKey GetEffectingButton() const { return EffectingButton; }
	float GetWheelDelta() const { return WheelDelta; }
	const TSet<FKey>& GetPressedButtons() const { return PressedButtons; }
	// There is one pointer, so its index is constant and no event counts as touch.
	uint32 GetPointerIndex() const { return 0; }
	bool IsTouchEvent() const { return false; }

private:
	FVector2D ScreenSpacePosition = FVector2D(0, 0);
	FVector2D LastScreenSpacePosition = FVector2D(0, 0);
	FVector2D CursorDelta = FVector2D(0, 0);
	TSet<FKey> PressedButtons;
	FKey EffectingButton;
	float WheelDelta = 0.0f;
};

class FFocusEvent
{
public:
	FFocusEvent() = default;
	explicit FFocusEvent(EFocusCause InCause, uint32 InUserIndex = 0) : Cause(InCause), UserIndex(InUserIndex) {}
	EFocusCause GetCause() const { return Cause; }
	uint32 GetUser() const { return UserIndex; }

private:
	EFocusCause Cause = EFocusCause::SetDirectly;
	uint32 UserIndex = 0;
};
