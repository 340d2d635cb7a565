#include "Zellvane.h"

#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "SZellvaneTile.h"
#include "ZellvaneTileDragDropOp.h"
#include "ZellvaneUtils.h"
#include "ZellvaneZipPack.h"

#include "ContentBrowserModule.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Framework/MultiBox/MultiBoxExtender.h"
#include "ToolMenus.h"

#define LOCTEXT_NAMESPACE "ZellvaneModule"

namespace
{
	const FName ContentBrowserModuleName(TEXT("ContentBrowser"));
	const FName AssetActionsHook(TEXT("GetAssetActions"));
	const FName BaseAssetMenuName(TEXT("ContentBrowser.AssetContextMenu"));

	bool bAssetMenuDiagnosticsDone = false;

	// Where the asset is, as the user finds it on disk: the project's content folder for "/Game", else the mount path.
	FString ProjectFolderOf(const FAssetData& Asset)
	{
		const FString Path = Asset.PackagePath.ToString();
		if (Path.Equals(TEXT("/Game"), ESearchCase::IgnoreCase))
		{
			return TEXT("Content");
		}
		return Path.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase) ? TEXT("Content") + Path.Mid(5) : Path;
	}

	// Whether the hook the entries go after is a section of the base menu, or only of the class-specific menus that
	// the Content Browser builds on top of it: the first thing to look at when the entries do not show.
	void LogAssetMenuHookOnce()
	{
		if (bAssetMenuDiagnosticsDone)
		{
			return;
		}
		bAssetMenuDiagnosticsDone = true;
		UToolMenus* Menus = UToolMenus::TryGet();
		const UToolMenu* BaseMenu = Menus != nullptr ? Menus->FindMenu(BaseAssetMenuName) : nullptr;
		if (BaseMenu == nullptr)
		{
			return;
		}
		TArray<FString> SectionNames;
		bool bFound = false;
		for (const FToolMenuSection& Section : BaseMenu->GetSections())
		{
			SectionNames.Add(Section.Name.ToString());
			bFound |= Section.Name == AssetActionsHook;
		}
		UE_LOG(LogOxtarra, Log, TEXT("Asset context menu hook \"%s\" found in base menu: %s (base menu sections: %s)"), *AssetActionsHook.ToString(),
			bFound ? TEXT("yes") : TEXT("no - it comes from the class-specific menu"), *FString::Join(SectionNames, TEXT(", ")));
	}
}

void FZellvaneModule::RegisterContentBrowserMenu()
{
	if (bContentBrowserMenuRegistered)
	{
		return;
	}
	FContentBrowserModule* ContentBrowser = FModuleManager::GetModulePtr<FContentBrowserModule>(ContentBrowserModuleName);
	if (ContentBrowser == nullptr)
	{
		return;
	}
	const FContentBrowserMenuExtender_SelectedAssets MenuExtender =
		FContentBrowserMenuExtender_SelectedAssets::CreateRaw(this, &FZellvaneModule::OnExtendAssetContextMenu);
	AssetViewMenuExtenderHandle = MenuExtender.GetHandle();
	ContentBrowser->GetAllAssetViewContextMenuExtenders().Add(MenuExtender);
	bContentBrowserMenuRegistered = true;

	const FAssetViewDragAndDropExtender::FOnDropDelegate OnDrop =
		FAssetViewDragAndDropExtender::FOnDropDelegate::CreateStatic(&FZellvaneModule::OnContentBrowserDrop);
	AssetViewDropExtenderHandle = OnDrop.GetHandle();
	ContentBrowser->GetAssetViewDragAndDropExtenders().Add(FAssetViewDragAndDropExtender(OnDrop));
	UE_LOG(LogOxtarra, Verbose, TEXT("Registered Content Browser context menu: Save to Zellvane"));
}

// The flag and handles are reset even when the Content Browser went first: a later registration starts afresh.
void FZellvaneModule::UnregisterContentBrowserMenu()
{
	if (!bContentBrowserMenuRegistered)
	{
		return;
	}
	if (FContentBrowserModule* ContentBrowser = FModuleManager::GetModulePtr<FContentBrowserModule>(ContentBrowserModuleName))
	{
		const FDelegateHandle MenuHandle = AssetViewMenuExtenderHandle;
		ContentBrowser->GetAllAssetViewContextMenuExtenders().RemoveAll(
			[&MenuHandle](const FContentBrowserMenuExtender_SelectedAssets& Extender) { return Extender.GetHandle() == MenuHandle; });
		const FDelegateHandle DropHandle = AssetViewDropExtenderHandle;
		ContentBrowser->GetAssetViewDragAndDropExtenders().RemoveAll(
			[&DropHandle](const FAssetViewDragAndDropExtender& Extender) { return Extender.OnDropDelegate.GetHandle() == DropHandle; });
	}
	bContentBrowserMenuRegistered = false;
	AssetViewMenuExtenderHandle.Reset();
	AssetViewDropExtenderHandle.Reset();
}

TSharedRef<FExtender> FZellvaneModule::OnExtendAssetContextMenu(const TArray<FAssetData>& SelectedAssets)
{
	TSharedRef<FExtender> Extender = MakeShared<FExtender>();
	LogAssetMenuHookOnce();
	Extender->AddMenuExtension(AssetActionsHook, EExtensionHook::After, nullptr,
		FMenuExtensionDelegate::CreateStatic(&FZellvaneModule::AddAssetContextMenuEntries, SelectedAssets));
	return Extender;
}

void FZellvaneModule::AddAssetContextMenuEntries(FMenuBuilder& MenuBuilder, TArray<FAssetData> Assets)
{
	const FSlateIcon SaveIcon(FZellvaneStyle::GetStyleSetName(), "Oxtarra.Save");
	MenuBuilder.AddMenuEntry(LOCTEXT("ExportToZellvane", "导出到Oxtarra"),
		LOCTEXT("ExportToZellvaneTip",
			"把选中的素材**连同全部依赖**收进Oxtarra（一个工程外的目录）。里面有 <素材名>.uasset 以及按依赖类型分的文件夹（Materials / Textures / StaticMeshes…）。之后可以在Oxtarra面板里浏览、搜索、一键导回。"),
		SaveIcon, FUIAction(FExecuteAction::CreateLambda([Assets]() { FZellvaneManager::Get().SaveAssetsAndNotify(Assets); })), NAME_None,
		EUserInterfaceActionType::Button);
	MenuBuilder.AddMenuEntry(LOCTEXT("ExportToLocalFolder", "打包.zip"),
		LOCTEXT("ExportToLocalFolderTip", "把选中的素材及其全部依赖写进你指定目录下的一个自包含文件夹里 —— 适合归档或发给别人"), SaveIcon,
		FUIAction(FExecuteAction::CreateLambda([Assets]() { ExportSelectionAsZipBundle(Assets); })), NAME_None, EUserInterfaceActionType::Button);
}

bool FZellvaneModule::OnContentBrowserDrop(const FAssetViewDragAndDropExtender::FPayload& Payload)
{
	if (!Payload.DragDropOp.IsValid() || !Payload.DragDropOp->IsOfType<FZellvaneTileDragDropOp>())
	{
		return false;
	}
	const TSharedPtr<FZellvaneTileDragDropOp> Operation = StaticCastSharedPtr<FZellvaneTileDragDropOp>(Payload.DragDropOp);
	// Taken here whatever follows: the drag's own drop handling must not put the entry into the level as well.
	Operation->bDroppedOnContentBrowser = true;
	const TArray<FAssetData> Assets = Operation->GetAssets();
	if (Assets.IsEmpty())
	{
		// The drag has not brought the entry's assets (not imported yet, or a material or texture, which is never
		// handed to the drag): the tile brings them, to be shown once they are here.
		if (const TSharedPtr<SZellvaneTile> Tile = Operation->SourceTile.Pin())
		{
			Tile->BringEntryForContentBrowserDrop([](const TArray<FAssetData>& Brought) {
				if (!Brought.IsEmpty())
				{
					ShowDroppedInContentBrowser(Brought);
				}
			});
		}
		return true;
	}
	ShowDroppedInContentBrowser(Assets);
	return true;
}

void FZellvaneModule::ShowDroppedInContentBrowser(const TArray<FAssetData>& Assets)
{
	const FString FirstName = Assets[0].AssetName.ToString();
	UE_LOG(LogOxtarra, Display, TEXT("[cb-drop] took over the content-browser drop for \"%s\" (no engine asset move)"), *FirstName);
	if (FContentBrowserModule* ContentBrowser = FModuleManager::GetModulePtr<FContentBrowserModule>(ContentBrowserModuleName))
	{
		ContentBrowser->Get().SyncBrowserToAssets(Assets, false, true, NAME_None, false);
	}
	ZellvaneNotify::Info(FText::Format(LOCTEXT("DroppedInContentBrowserFmt", "「{0}」已经在本工程里（{1}）—— 已在内容浏览器里定位它，而不是搬动资产"),
		FText::FromString(FirstName), FText::FromString(ProjectFolderOf(Assets[0]))), 5.0f);
}

void FZellvaneModule::ResetAssetMenuDiagnostics()
{
	bAssetMenuDiagnosticsDone = false;
}

#undef LOCTEXT_NAMESPACE
