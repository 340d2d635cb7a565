#pragma once

#include "CoreMinimal.h"
#include "Widgets/SToolTip.h"

class SVerticalBox;
class SZellvaneTile;

// A tile's tooltip. It is made empty with its tile and builds its body each time it opens, from the tile's state
// at that moment, so a wall of many tiles pays only for the tooltips that are looked at. It never keeps its
// tile alive: once the tile is gone it reports itself empty and is never shown.
class OXTARRA_API SZellvaneTileToolTip : public SToolTip
{
public:
	SLATE_BEGIN_ARGS(SZellvaneTileToolTip) {}
		SLATE_ARGUMENT(TWeakPtr<SZellvaneTile>, OwnerTile)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	bool IsEmpty() const override;
	void OnOpening() override;

	// Appends one "key: value" row; important rows are drawn in the highlight colour.
	static void MakeInfoRow(const TSharedRef<SVerticalBox>& InfoBox, const FText& KeyText, const FText& ValueText, bool bImportant);

	// The frame (first brush of the chain that its style defines) and the body's two brushes; the application
	// style may be any style set, so each name falls back on its own.
	static const FSlateBrush* GetFrameBrush(float& OutTextMargin);
	static const FSlateBrush* GetContentBrush();
	static const FSlateBrush* GetNonContentBrush();

	TWeakPtr<SZellvaneTile> OwnerTile;
};
