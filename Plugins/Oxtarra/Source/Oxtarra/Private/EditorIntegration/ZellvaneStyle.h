#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/SlateTypes.h"

class FSlateStyleSet;
struct FSlateBrush;

// The style set "ZellvaneStyle": icons of the tab, toolbar and menu entries, and the brushes with which the
// panel, tiles and tooltips draw backgrounds, borders, selection and badges. Registered by module start-up and
// withdrawn at shut-down; every getter is safe to call at any time.
class OXTARRA_API FZellvaneStyle
{
public:
	// Builds and registers the set; does nothing while it is registered.
	static void Initialize();
	static void Shutdown();

	static FName GetStyleSetName();
	// Null while the set is not registered.
	static const FSlateBrush* GetBrush(FName PropertyName);
	// The application style's font that a tile font name stands for ("NormalFont" for any other name).
	static FSlateFontInfo GetFontStyle(FName PropertyName);
	// The tile view's row style: the tiles draw their own background, hover and selection, so the row draws
	// none of them. Built on first use and usable before Initialize.
	static const FTableRowStyle& GetTileRowStyle();

	FZellvaneStyle& operator=(const FZellvaneStyle&) { return *this; }
	FZellvaneStyle& operator=(FZellvaneStyle&&) { return *this; }

private:
	static TSharedPtr<FSlateStyleSet, ESPMode::ThreadSafe> StyleInstance;
};
