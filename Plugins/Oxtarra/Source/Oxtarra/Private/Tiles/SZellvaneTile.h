#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "ZellvaneTypes.h"

class FAssetThumbnail;
class FAssetThumbnailPool;
class FZellvaneManager;
class SBox;
struct FSlateBrush;

// The card of one library entry on the panel's tile wall: a square thumbnail area with its overlays (library or
// project thumbnail, type icon or status text, favourite star, in-project dot, missing-files mark), a strip in
// the asset type's colour, and the name with the class line under it. The tile view makes and drops tiles all
// the time, so whatever is costly to show is kept in module-wide caches rather than in the tile.
class OXTARRA_API SZellvaneTile : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SZellvaneTile) : _Manager(nullptr) {}
		SLATE_ARGUMENT(FZellvaneEntryPtr, Entry)
		SLATE_ARGUMENT(FZellvaneManager*, Manager)
		SLATE_EVENT(FSimpleDelegate, OnDoubleClicked)
		SLATE_EVENT(FSimpleDelegate, OnClicked)
		SLATE_EVENT(FSimpleDelegate, OnSelectAll)
		SLATE_ATTRIBUTE(float, ThumbnailSize)
		SLATE_ATTRIBUTE(bool, IsSelected)
		// How many entries the panel's commands would act on (at least 1).
		SLATE_ATTRIBUTE(int32, SelectedCount)
	SLATE_END_ARGS()

	SZellvaneTile() = default;
	~SZellvaneTile() override;

	void Construct(const FArguments& InArgs);

	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent) override;
	bool SupportsKeyboardFocus() const override { return true; }

	// Opening and deleting the entry.
	void OpenEntry();
	// The import's completion: opens the project copy that the import made. Holds the manager and the entry, never
	// the tile, which the refresh after the import may already have destroyed.
	static TFunction<void(bool, bool, int32)> OpenImportedCopyLambda(FZellvaneManager* InManager, const FZellvaneEntryPtr& InEntry,
		const FString& DisplayName);
	void ConfirmAndDeleteEntry();
	void ImportEntry();
	void CopyEntryPath();
	void ShowInExplorer();

	// The tooltip's body, built from the tile's state when the tooltip opens.
	TSharedRef<SWidget> BuildTooltipContent();
	TSharedRef<SWidget> BuildRegistryTooltip();
	FString BuildPlainTooltipText() const;
	static FText GetTagDisplayName(const FName& TagName);

	bool IsInProjectCached();
	FLinearColor GetTypeColor() const;
	static FLinearColor ComputeTypeColor(const FString& ClassName);
	static FText GetClassText(const FZellvaneEntryPtr& InEntry);

	// Bound attributes of the card.
	const FSlateBrush* GetThumbnailAreaBrush() const;
	FOptionalSize GetThumbnailSize() const;
	FOptionalSize GetTypeIconBoxSize() const;
	EVisibility GetNameAreaVisibility() const;
	const FSlateBrush* GetContentBrush() const;
	FSlateFontInfo GetNameFont() const;
	// The style name behind GetNameFont (the three names map to one application font today).
	FName GetNameFontName() const;
	FSlateFontInfo GetClassLineFont() const;
	FSlateColor GetClassLineColor() const;
	FSlateColor GetNameColor() const;
	FText GetNameText() const;
	EVisibility GetFavoriteVisibility() const;
	EVisibility GetInProjectDotVisibility() const;
	const FSlateBrush* GetInProjectDotBrush() const;
	EVisibility GetMissingFilesVisibility() const;

	// Twins of the getters above that the card does not bind; kept for other looks of the card.
	const FSlateBrush* GetTileBrush() const;
	const FSlateBrush* GetBorderBrush() const;
	FSlateColor GetRecessedColor() const;

	// Thumbnail layers.
	const FSlateBrush* GetFallbackThumbnailBrush() const;
	bool ShouldShowProjectThumbnail() const;
	bool IsThumbnailGenerationPending() const;
	FText GetStatusText() const;
	EVisibility GetProjectThumbnailVisibility() const;
	EVisibility GetTypeIconVisibility() const;
	EVisibility GetStatusVisibility() const;
	void MakeThumbnailWidget();
	static TSharedPtr<FAssetThumbnailPool> GetSharedThumbnailPool();
	static void TrimThumbnailMap();
	static void ParkThumbnailWidget(const FString& Key, const TSharedPtr<SWidget>& Widget);

	// The module-wide thumbnail maps, for diagnostics and tests.
	static bool IsThumbnailShared(const FString& Key);
	static TSharedPtr<SWidget> FindParkedThumbnailWidget(const FString& Key);

	FZellvaneEntryPtr Entry;
	FZellvaneManager* Manager = nullptr;
	FSimpleDelegate OnDoubleClicked;
	FSimpleDelegate OnClicked;
	FSimpleDelegate OnSelectAll;
	TAttribute<float> ThumbnailSize;

	TSharedPtr<FAssetThumbnail> SharedThumbnail;
	TSharedPtr<SWidget> ThumbnailWidget;
	FString ThumbnailKey;
	FAssetData PendingThumbnailAsset;
	FString PendingThumbnailKey;

	bool bHasProjectCopy = false;
	TAttribute<bool> IsSelected;
	TAttribute<int32> SelectedCount;
	bool bInProject = false;
	// The manager's availability revision that bInProject belongs to; -1 until it was computed against one.
	int32 InProjectStamp = -1;
	bool bHasMissingFiles = false;
	bool bThumbnailFileMissing = false;
	double LastThumbnailCheckTime = 0.0;
	FAssetData ProjectAssetData;

private:
	bool IsSelectedNow() const { return IsSelected.IsSet() && IsSelected.Get(); }
	bool ShowsTypeIcon() const;
	bool HasTypeIcon() const;
	void FindProjectAssetData();
	void ComputeHasProjectCopy();
	void SetUpProjectThumbnail();
	void RecheckThumbnailFile(double CurrentTime);
	void InstallToolTip();
	TSharedRef<SWidget> BuildCard();
	TSharedRef<SWidget> BuildThumbnailArea();
	TSharedRef<SWidget> BuildNameArea();

	// The box of the project thumbnail layer; a widget made after construction goes into it.
	TSharedPtr<SBox> ProjectThumbnailBox;
};
