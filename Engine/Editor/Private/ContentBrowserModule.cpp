#include "ContentBrowserModule.h"

#include "Modules/ModuleManager.h"
#include "Testing/ContentBrowserTestHooks.h"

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

void FContentBrowserModule::StartupModule()
{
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

	void ResetContentBrowser()
	{
		GetBrowser() = FStandInContentBrowser();
	}
}
