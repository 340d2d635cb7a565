#pragma once

#include "CoreMinimal.h"
#include "Textures/SlateIcon.h"

class UClass;

// Finds icons by style name among the registered style sets (the application style first), and class icons
// by walking a class and its superclasses for "ClassIcon.<ClassName>" names.
class FSlateIconFinder
{
public:
	// The icon of the first style set that defines InStyleName, else of InDefaultName; unset when neither exists.
	static FSlateIcon FindIcon(FName InStyleName, const FName InDefaultName = NAME_None);
	// "ClassIcon.<Name>" of the class or its nearest superclass that has one, else InDefaultName.
	static FSlateIcon FindIconForClass(const UClass* InClass, const FName& InDefaultName = FName());
	static const FSlateBrush* FindIconBrushForClass(const UClass* InClass, const FName& InDefaultName = FName());
	// The same walk with another prefix ("ClassThumbnail").
	static FSlateIcon FindCustomIconForClass(const UClass* InClass, const TCHAR* InStyleBasePath, const FName& InDefaultName = FName());
};
