// Content Browser assets dropped anywhere on the panel are saved into the library, with their dependencies, into
// the category the panel shows. Library tiles are asset drags too and are told apart first: they never drop here.
#include "SZellvaneBrowser.h"

#include "ZellvaneLog.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTileDragDropOp.h"
#include "ZellvaneUtils.h"

#include "DragAndDrop/AssetDragDropOp.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	bool IsPanelAssetDrag(const TSharedPtr<FDragDropOperation>& Operation)
	{
		return Operation.IsValid() && !Operation->IsOfType<FZellvaneTileDragDropOp>() && Operation->IsOfType<FAssetDragDropOp>();
	}

	// Fixed options, not the settings': a drop is a quick gesture that asks nothing but the dependency dialog.
	FZellvaneSaveOptions MakePanelDropOptions(const FString& SelectedCategory)
	{
		FZellvaneSaveOptions Options;
		Options.bIncludeEngineContent = false;
		Options.bOneEntryPerAsset = true;
		Options.bShallowDependencies = false;
		Options.bGenerateThumbnail = true;
		Options.ThumbnailSize = 256;
		// The flag lets an entry that the save only updates move into the shown category as well.
		if (!SelectedCategory.IsEmpty() && !SelectedCategory.Equals(TEXT("__ALL__"), ESearchCase::IgnoreCase))
		{
			Options.Category = SelectedCategory;
			Options.bExplicitCategory = true;
		}
		return Options;
	}

	void NotifyPanelDropFinished(int32 SavedCount, bool bCancelled)
	{
		if (bCancelled)
		{
			ZellvaneNotify::Info(LOCTEXT("PanelDropCancelled", "已取消：没有加进Oxtarra"), 9.0f);
		}
		else if (SavedCount > 0)
		{
			ZellvaneNotify::Success(FText::Format(LOCTEXT("PanelDropSucceededFmt", "已把 {0} 个素材加进Oxtarra"), FText::AsNumber(SavedCount)), 5.0f);
		}
		else
		{
			ZellvaneNotify::Error(LOCTEXT("PanelDropFailed", "无法把拖入的素材加进Oxtarra"), 12.0f);
		}
	}
}

FReply SZellvaneBrowser::OnDragOver(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	(void)MyGeometry;
	return IsPanelAssetDrag(DragDropEvent.GetOperation()) ? FReply::Handled() : FReply::Unhandled();
}

FReply SZellvaneBrowser::OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	(void)MyGeometry;
	const TSharedPtr<FDragDropOperation> Operation = DragDropEvent.GetOperation();
	if (!IsPanelAssetDrag(Operation))
	{
		return FReply::Unhandled();
	}
	TArray<FAssetData> Assets;
	for (const FAssetData& Asset : StaticCastSharedPtr<FAssetDragDropOp>(Operation)->GetAssets())
	{
		if (Asset.IsValid())
		{
			Assets.Add(Asset);
		}
	}
	if (Assets.IsEmpty())
	{
		return FReply::Handled();
	}
	const FZellvaneSaveOptions Options = MakePanelDropOptions(FilterState.SelectedCategory);
	UE_LOG(LogOxtarra, Log, TEXT("Zellvane panel: dropped %d asset(s) - copying them (with all dependencies) into the library, category \"%s\""), Assets.Num(),
		*Options.Category);
	FZellvaneManager::Get().SaveAssetsToLibraryAsync(Assets, Options, &NotifyPanelDropFinished);
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
