/*
 * Identifies keys and mouse buttons by name and declares the shared constants for them. FKey wraps
 * one FName, and its validity, comparison, hash and text all come from that name. EKeys is a list
 * of static FKey constants to compare against, so input code need not spell the names itself.
 */
#pragma once

#include "CoreMinimal.h"

// A key or mouse button, named as the engine names it.
struct FKey
{
	FKey() = default;
	// Not explicit on purpose of use: a name or a literal can be passed wherever an FKey is
	// expected.
	FKey(const FName& InName) : KeyName(InName) {}
	FKey(const TCHAR* InName) : KeyName(InName) {}

	// A default-constructed key has the name None and is therefore invalid.
	bool IsValid() const { return !KeyName.IsNone(); }
	FName GetFName() const { return KeyName; }
	FString ToString() const { return KeyName.ToString(); }
	FText GetDisplayName(bool bLongDisplayName = true) const { return FText::FromName(KeyName); }
	bool IsMouseButton() const;
	bool IsModifierKey() const;

	bool operator==(const FKey& Other) const { return KeyName == Other.KeyName; }
	bool operator!=(const FKey& Other) const { return KeyName != Other.KeyName; }
	// Hashes the same field that operator== compares, as TSet<FKey> needs; the two must change
	// together.
	friend uint32 GetTypeHash(const FKey& Key) { return GetTypeHash(Key.KeyName); }

private:
	FName KeyName;
};

// These are declarations only, so a new constant also needs one definition outside the class.
struct EKeys
{
	static const FKey Invalid;
	static const FKey AnyKey;
	static const FKey LeftMouseButton;
	static const FKey RightMouseButton;
	static const FKey MiddleMouseButton;
	static const FKey ThumbMouseButton;
	static const FKey ThumbMouseButton2;
	static const FKey MouseScrollUp;
	static const FKey MouseScrollDown;
	static const FKey MouseWheelAxis;
	static const FKey BackSpace;
	static const FKey Tab;
	static const FKey Enter;
	static const FKey Pause;
	static const FKey CapsLock;
	static const FKey Escape;
	static const FKey SpaceBar;
	static const FKey PageUp;
	static const FKey PageDown;
	static const FKey End;
	static const FKey Home;
	static const FKey Left;
	static const FKey Up;
	static const FKey Right;
	static const FKey Down;
	static const FKey Insert;
	static const FKey Delete;
	static const FKey Tilde;
	static const FKey Zero, One, Two, Three, Four, Five, Six, Seven, Eight, Nine;
	static const FKey A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z;
	static const FKey F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12;
	static const FKey LeftShift;
	static const FKey RightShift;
	static const FKey LeftControl;
	static const FKey RightControl;
	static const FKey LeftAlt;
	static const FKey RightAlt;
	static const FKey LeftCommand;
	static const FKey RightCommand;
};
