#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"
#include "Templates/Function.h"

// The style sets known by name.
class FSlateStyleRegistry
{
public:
	static bool RegisterSlateStyle(const ISlateStyle& InSlateStyle);
	static bool UnRegisterSlateStyle(const ISlateStyle& InSlateStyle);
	static bool UnRegisterSlateStyle(const FName StyleSetName);
	static const ISlateStyle* FindSlateStyle(const FName& InSlateStyleName);
	static void GetAllResources(TArray<const FSlateBrush*>& OutResources);
	// Calls Iter for every registered style until it returns false; false when it stopped early.
	static bool IterateAllStyles(TFunctionRef<bool(const ISlateStyle&)> Iter);
};
