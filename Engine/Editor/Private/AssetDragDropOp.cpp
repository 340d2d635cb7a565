/*
 * Carries dragged assets, asset paths or both, and supplies the label shown beside the cursor. The
 * New overloads fill in whatever their caller left out and end in the one that takes both arrays,
 * which creates, fills and constructs the operation. The label is worked out anew whenever the
 * decorator asks for it, so a hover text set during the drag replaces the item text.
 */
#include "DragAndDrop/AssetDragDropOp.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/AppStyle.h"

#define LOCTEXT_NAMESPACE "AssetDragDropOp"

TSharedRef<FAssetDragDropOp> FAssetDragDropOp::New(const FAssetData& InAssetData, UActorFactory* InActorFactory)
{
	return New(TArray<FAssetData>{ InAssetData }, TArray<FString>(), InActorFactory);
}

TSharedRef<FAssetDragDropOp> FAssetDragDropOp::New(TArray<FAssetData> InAssetData, UActorFactory* InActorFactory)
{
	return New(MoveTemp(InAssetData), TArray<FString>(), InActorFactory);
}

TSharedRef<FAssetDragDropOp> FAssetDragDropOp::New(FString InAssetPath)
{
	return New(TArray<FAssetData>(), TArray<FString>{ MoveTemp(InAssetPath) }, nullptr);
}

TSharedRef<FAssetDragDropOp> FAssetDragDropOp::New(TArray<FString> InAssetPaths)
{
	return New(TArray<FAssetData>(), MoveTemp(InAssetPaths), nullptr);
}

TSharedRef<FAssetDragDropOp> FAssetDragDropOp::New(const FAssetData& InAssetData, FString InAssetPath, UActorFactory* InActorFactory)
{
	return New(TArray<FAssetData>{ InAssetData }, TArray<FString>{ MoveTemp(InAssetPath) }, InActorFactory);
}

// The operation has to be owned by a shared reference, because GetDefaultDecorator calls AsShared.
// Init runs before Construct so that the items are in place when the base class sets itself up.
TSharedRef<FAssetDragDropOp> FAssetDragDropOp::New(TArray<FAssetData> InAssetData, TArray<FString> InAssetPaths, UActorFactory* InActorFactory)
{
	TSharedRef<FAssetDragDropOp> Operation = MakeShared<FAssetDragDropOp>();
	Operation->Init(MoveTemp(InAssetData), MoveTemp(InAssetPaths), InActorFactory);
	Operation->Construct();
	return Operation;
}

FAssetDragDropOp::~FAssetDragDropOp() = default;

void FAssetDragDropOp::Init(TArray<FAssetData> InAssetData, TArray<FString> InAssetPaths, UActorFactory* InActorFactory)
{
	AssetData = MoveTemp(InAssetData);
	AssetPaths = MoveTemp(InAssetPaths);
	ActorFactory = InActorFactory;
	InitThumbnail();
}

void FAssetDragDropOp::InitThumbnail()
{
	// Thumbnails in the decorator need the editor's thumbnail pool, which the stand-in does not run.
	ThumbnailSize = 64;
}

// Assets come before paths, whatever order the caller had in mind. An asset shows its short name,
// a path its full text, and an operation without items gives empty text.
FText FAssetDragDropOp::GetFirstItemText() const
{
	if (AssetData.Num() > 0)
	{
		return FText::FromName(AssetData[0].AssetName);
	}
	if (AssetPaths.Num() > 0)
	{
		return FText::FromString(AssetPaths[0]);
	}
	return FText::GetEmpty();
}

// Hover text wins over the items. Otherwise a single item shows its own text, and a total of 3
// with Chair first reads "Chair and 2 more".
FText FAssetDragDropOp::GetDecoratorText() const
{
	if (!CurrentHoverText.IsEmpty())
	{
		return CurrentHoverText;
	}
	const int32 Total = GetTotalCount();
	if (Total <= 1)
	{
		return GetFirstItemText();
	}
	return FText::Format(LOCTEXT("FirstItemAndMore", "{0} and {1} more"), GetFirstItemText(), FText::AsNumber(Total - 1));
}

TSharedPtr<SWidget> FAssetDragDropOp::GetDefaultDecorator() const
{
	// The text lambda holds the operation weakly, so the widget does not prolong its life; once
	// the operation is gone the label turns empty.
	TWeakPtr<const FAssetDragDropOp> Weak = StaticCastSharedRef<const FAssetDragDropOp>(AsShared());
	return SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush("Menu.Background"))
		.Padding(FMargin(6.0f, 4.0f))
		[
			SNew(STextBlock)
			.Text(MakeAttributeLambda([Weak]() { TSharedPtr<const FAssetDragDropOp> Op = Weak.Pin(); return Op.IsValid() ? Op->GetDecoratorText() : FText::GetEmpty(); }))
		];
}

#undef LOCTEXT_NAMESPACE
