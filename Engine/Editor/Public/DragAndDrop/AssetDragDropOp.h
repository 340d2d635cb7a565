#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"
#include "DragAndDrop/DecoratedDragDropOp.h"

class UActorFactory;

// The Content Browser's drag of assets (and of asset folders, as paths). Viewports and asset views recognise
// it by its type id and read its asset records. The decorator names the first item and how many follow; the
// stand-in renders no thumbnail into it.
class FAssetDragDropOp : public FDecoratedDragDropOp
{
public:
	DRAG_DROP_OPERATOR_TYPE(FAssetDragDropOp, FDecoratedDragDropOp)

	static TSharedRef<FAssetDragDropOp> New(const FAssetData& InAssetData, UActorFactory* ActorFactory = nullptr);
	static TSharedRef<FAssetDragDropOp> New(TArray<FAssetData> InAssetData, UActorFactory* ActorFactory = nullptr);
	static TSharedRef<FAssetDragDropOp> New(FString InAssetPath);
	static TSharedRef<FAssetDragDropOp> New(TArray<FString> InAssetPaths);
	static TSharedRef<FAssetDragDropOp> New(const FAssetData& InAssetData, FString InAssetPath, UActorFactory* ActorFactory = nullptr);
	static TSharedRef<FAssetDragDropOp> New(TArray<FAssetData> InAssetData, TArray<FString> InAssetPaths, UActorFactory* ActorFactory = nullptr);

	virtual ~FAssetDragDropOp() override;

	virtual TSharedPtr<SWidget> GetDefaultDecorator() const override;
	virtual FText GetDecoratorText() const;

	const TArray<FAssetData>& GetAssets() const { return AssetData; }
	const TArray<FString>& GetAssetPaths() const { return AssetPaths; }
	bool HasAssets() const { return AssetData.Num() > 0; }
	bool HasAssetPaths() const { return AssetPaths.Num() > 0; }
	virtual bool HasFiles() const { return HasAssets(); }
	virtual bool HasFolders() const { return HasAssetPaths(); }
	UActorFactory* GetActorFactory() const { return ActorFactory; }

	// Replaces what the drag carries; a live drag's decorator follows at its next paint.
	void Init(TArray<FAssetData> InAssetData, TArray<FString> InAssetPaths, UActorFactory* InActorFactory);

protected:
	virtual void InitThumbnail();
	virtual int32 GetTotalCount() const { return AssetData.Num() + AssetPaths.Num(); }
	virtual FText GetFirstItemText() const;

	TArray<FAssetData> AssetData;
	TArray<FString> AssetPaths;
	UActorFactory* ActorFactory = nullptr;
	int32 ThumbnailSize = 64;
};
