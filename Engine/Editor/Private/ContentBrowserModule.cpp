#include "ContentBrowserModule.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Modules/ModuleManager.h"
#include "Testing/ContentBrowserTestHooks.h"
#include "ToolMenus.h"

DEFINE_LOG_CATEGORY_STATIC(LogContentBrowser, Log, All);

namespace
{
	using namespace UE::StandIn::Testing;

	class FStandInContentBrowser : public IContentBrowserSingleton
	{
	public:
		void SyncBrowserToAssets(const TArray<FAssetData>& AssetDataList, bool bAllowLockedBrowsers, bool bFocusContentBrowser, const FName&, bool) override
		{
			Syncs.Add({AssetDataList, bAllowLockedBrowsers, bFocusContentBrowser});
			// Syncing selects the assets, as the browser does.
			Selection = AssetDataList;
			UE_LOG(LogContentBrowser, Log, TEXT("Content Browser synced to %d asset(s)"), AssetDataList.Num());
		}
		void ForceShowPluginContent(bool bEnginePlugin) override { PluginContentCalls.Add(bEnginePlugin); }
		void GetSelectedAssets(TArray<FAssetData>& OutAssets) override { OutAssets = Selection; }
		void GetSelectedFolders(TArray<FString>& OutFolders) override { OutFolders = Folders; }
		FString GetCurrentPath() override { return CurrentPath; }

		TArray<FContentBrowserSyncRecord> Syncs;
		TArray<bool> PluginContentCalls;
		TArray<FAssetData> Selection;
		TArray<FString> Folders;
		FString CurrentPath = TEXT("/Game");
	};

	FStandInContentBrowser& GetBrowser()
	{
		static FStandInContentBrowser Browser;
		return Browser;
	}
}

namespace
{
	const FName AssetContextMenuName(TEXT("ContentBrowser.AssetContextMenu"));
}

// The base of the asset view's context menu. The asset actions section is not part of it: the browser adds it
// per asset class when the menu opens.
void FContentBrowserModule::StartupModule()
{
	UToolMenus* Menus = UToolMenus::TryGet();
	if (Menus == nullptr || Menus->IsMenuRegistered(AssetContextMenuName))
	{
		return;
	}
	UToolMenu* Menu = Menus->RegisterMenu(AssetContextMenuName);
	Menu->AddSection(TEXT("AssetContextExploreMenuOptions"), FText::FromString(TEXT("Explore")));
	Menu->AddSection(TEXT("AssetContextReferences"), FText::FromString(TEXT("References")));
	Menu->AddSection(TEXT("AssetContextSourceControl"), FText::FromString(TEXT("Revision Control")));
}

void FContentBrowserModule::ShutdownModule()
{
	AssetViewContextMenuExtenders.Reset();
	PathViewContextMenuExtenders.Reset();
	AssetViewDragAndDropExtenders.Reset();
}

IContentBrowserSingleton& FContentBrowserModule::Get() const
{
	return GetBrowser();
}

namespace UE::StandIn::Editor::Private
{
	bool RegisterContentBrowserModule()
	{
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(TEXT("ContentBrowser")), []() -> IModuleInterface* { return new FContentBrowserModule(); });
		return true;
	}
}

namespace UE::StandIn::Testing
{
	const TArray<FContentBrowserSyncRecord>& GetContentBrowserSyncs()
	{
		return GetBrowser().Syncs;
	}

	const TArray<bool>& GetForceShowPluginContentCalls()
	{
		return GetBrowser().PluginContentCalls;
	}

	void SetContentBrowserSelection(const TArray<FAssetData>& Assets, const TArray<FString>& Folders)
	{
		GetBrowser().Selection = Assets;
		GetBrowser().Folders = Folders;
	}

	void SetContentBrowserCurrentPath(const FString& Path)
	{
		GetBrowser().CurrentPath = Path;
	}

	bool DropOnContentBrowserAssetView(const FAssetViewDragAndDropExtender::FPayload& Payload)
	{
		FContentBrowserModule* Module = FModuleManager::GetModulePtr<FContentBrowserModule>(FName(TEXT("ContentBrowser")));
		if (!Module)
		{
			return false;
		}
		for (const FAssetViewDragAndDropExtender& Extender : Module->GetAssetViewDragAndDropExtenders())
		{
			if (Extender.OnDropDelegate.IsBound() && Extender.OnDropDelegate.Execute(Payload))
			{
				return true;
			}
		}
		return false;
	}

	TSharedRef<SWidget> MakeAssetViewContextMenu(const TArray<FAssetData>& SelectedAssets)
	{
		TArray<TSharedPtr<FExtender>> Extenders;
		if (FContentBrowserModule* Module = FModuleManager::GetModulePtr<FContentBrowserModule>(FName(TEXT("ContentBrowser"))))
		{
			for (const FContentBrowserMenuExtender_SelectedAssets& Extender : Module->GetAllAssetViewContextMenuExtenders())
			{
				if (Extender.IsBound())
				{
					Extenders.Add(Extender.Execute(SelectedAssets));
				}
			}
		}
		FMenuBuilder Builder(true, nullptr, FExtender::Combine(Extenders));
		const FUIAction Nothing;
		Builder.BeginSection(TEXT("GetAssetActions"), FText::FromString(TEXT("Asset Actions")));
		Builder.AddMenuEntry(FText::FromString(TEXT("Edit...")), FText::GetEmpty(), FSlateIcon(), Nothing);
		Builder.AddMenuEntry(FText::FromString(TEXT("Duplicate")), FText::GetEmpty(), FSlateIcon(), Nothing);
		Builder.EndSection();
		Builder.BeginSection(TEXT("AssetContextExploreMenuOptions"), FText::FromString(TEXT("Explore")));
		Builder.AddMenuEntry(FText::FromString(TEXT("Show in Folder View")), FText::GetEmpty(), FSlateIcon(), Nothing);
		Builder.EndSection();
		Builder.BeginSection(TEXT("AssetContextReferences"), FText::FromString(TEXT("References")));
		Builder.AddMenuEntry(FText::FromString(TEXT("Reference Viewer...")), FText::GetEmpty(), FSlateIcon(), Nothing);
		Builder.EndSection();
		return Builder.MakeWidget();
	}

	void ResetContentBrowser()
	{
		GetBrowser() = FStandInContentBrowser();
	}
}
