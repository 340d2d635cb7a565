#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"

// The style sets known by name.
class FSlateStyleRegistry
{
public:
	static bool RegisterSlateStyle(const ISlateStyle& InSlateStyle);
	static bool UnRegisterSlateStyle(const ISlateStyle& InSlateStyle);
	static bool UnRegisterSlateStyle(const FName StyleSetName);
	static const ISlateStyle* FindSlateStyle(const FName& InSlateStyleName);
	static void GetAllResources(TArray<const FSlateBrush*>& OutResources);
};
