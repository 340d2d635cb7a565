/*
 * Stores an icon as style names instead of a brush pointer, so the object itself holds no brush
 * and GetIcon or GetSmallIcon has to be asked for one.
 */
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"

// An icon named by its style set and style name.
class FSlateIcon
{
public:
	FSlateIcon() = default;
	FSlateIcon(const FName InStyleSetName, const FName InStyleName) : StyleSetName(InStyleSetName), StyleName(InStyleName), bIsSet(true) {}
	FSlateIcon(const FName InStyleSetName, const FName InStyleName, const FName InSmallStyleName)
		: StyleSetName(InStyleSetName), StyleName(InStyleName), SmallStyleName(InSmallStyleName), bIsSet(true)
	{
	}

	const FSlateBrush* GetIcon() const;
	const FSlateBrush* GetSmallIcon() const;
	const FName& GetStyleSetName() const { return StyleSetName; }
	const FName& GetStyleName() const { return StyleName; }
	bool IsSet() const { return bIsSet; }

private:
	FName StyleSetName;
	FName StyleName;
	FName SmallStyleName;
	// Becomes true in both naming constructors without looking at the names, so it does not prove
	// that a brush exists.
	bool bIsSet = false;
};
