/*
 * Resolves style names and classes to icons by finding a style set that has a brush of that name.
 * The app style is asked first, then the registered styles, and the first hit wins. A lookup
 * without a match yields an unset FSlateIcon, or null where a brush was requested.
 */
#include "Styling/SlateIconFinder.h"

#include "Styling/AppStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "UObject/Class.h"

namespace
{
	bool FindStyleSetFor(const FName& StyleName, FName& OutStyleSet)
	{
		const ISlateStyle& App = FAppStyle::Get();
		if (App.GetOptionalBrush(StyleName, nullptr, nullptr))
		{
			OutStyleSet = App.GetStyleSetName();
			return true;
		}
		// The callback returns false to stop at a match, which makes the iteration itself return
		// false; the negation turns that into "found".
		return !FSlateStyleRegistry::IterateAllStyles([&StyleName, &OutStyleSet](const ISlateStyle& Style) {
			if (Style.GetOptionalBrush(StyleName, nullptr, nullptr))
			{
				OutStyleSet = Style.GetStyleSetName();
				return false;
			}
			return true;
		});
	}
}

FSlateIcon FSlateIconFinder::FindIcon(FName InStyleName, const FName InDefaultName)
{
	FName StyleSet;
	if (!InStyleName.IsNone() && FindStyleSetFor(InStyleName, StyleSet))
	{
		return FSlateIcon(StyleSet, InStyleName);
	}
	if (!InDefaultName.IsNone() && FindStyleSetFor(InDefaultName, StyleSet))
	{
		return FSlateIcon(StyleSet, InDefaultName);
	}
	return FSlateIcon();
}

FSlateIcon FSlateIconFinder::FindCustomIconForClass(const UClass* InClass, const TCHAR* InStyleBasePath, const FName& InDefaultName)
{
	// Nearest class wins: with base path "ClassIcon", a Pawn tries "ClassIcon.Pawn" before
	// "ClassIcon.Actor". A null class goes straight to the default.
	for (const UClass* Class = InClass; Class; Class = Class->GetSuperClass())
	{
		const FName StyleName(*FString::Printf(TEXT("%s.%s"), InStyleBasePath, *Class->GetName()));
		FName StyleSet;
		if (FindStyleSetFor(StyleName, StyleSet))
		{
			return FSlateIcon(StyleSet, StyleName);
		}
	}
	// NAME_None skips FindIcon's first lookup, leaving just the default name to try.
	return FindIcon(NAME_None, InDefaultName);
}

FSlateIcon FSlateIconFinder::FindIconForClass(const UClass* InClass, const FName& InDefaultName)
{
	return FindCustomIconForClass(InClass, TEXT("ClassIcon"), InDefaultName);
}

const FSlateBrush* FSlateIconFinder::FindIconBrushForClass(const UClass* InClass, const FName& InDefaultName)
{
	const FSlateIcon Icon = FindIconForClass(InClass, InDefaultName);
	return Icon.IsSet() ? Icon.GetIcon() : nullptr;
}
