/*
 * Registers the Content Browser's tab and asset menu, and answers other modules' questions about
 * selection and current path. One static singleton serves both the module and the test hooks. It
 * points weakly at the SContentBrowser of the open tab: while that lives, queries and syncs go to
 * it; otherwise the singleton's own stored values answer. Opening the tab runs SpawnTab, which
 * creates the browser and sets that pointer. StartupModule must have registered the tab's spawner
 * before a sync can open it.
 */
#include "ContentBrowserModule.h"

#include "ContentBrowser/ContentBrowserLog.h"
#include "ContentBrowser/ContentBrowserMenus.h"
#include "ContentBrowser/SContentBrowser.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Modules/ModuleManager.h"
#include "Testing/ContentBrowserTestHooks.h"
#include "ToolMenus.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/SWindow.h"

#define LOCTEXT_NAMESPACE "ContentBrowser"

// The category's one definition; SContentBrowser.cpp logs to it as well.
DEFINE_LOG_CATEGORY(LogContentBrowser);

namespace
{
	using namespace UE::StandIn::Testing;

	// The spawner is registered, invoked and unregistered under this name, so the three must
	// agree.
	const FName ContentBrowserTabId(TEXT("ContentBrowserTab1"));

	// The browser of the "ContentBrowserTab1" tab while it is open. Without one (headless, or before the tab
	// opened) it keeps the selection it was given and records what it was asked to show.
	class FContentBrowserSingleton : public IContentBrowserSingleton
	{
	public:
		void SyncBrowserToAssets(const TArray<FAssetData>& AssetDataList, bool bAllowLockedBrowsers, bool bFocusContentBrowser, const FName&, bool) override
		{
			// Recorded before anything is opened, so a test sees the call even when no browser can
			// be shown. bAllowLockedBrowsers has no other use here than in this record.
			Syncs.Add({AssetDataList, bAllowLockedBrowsers, bFocusContentBrowser});
			// Kept even when a browser is open: it answers GetSelectedAssets once the tab has
			// closed.
			Selection = AssetDataList;
			UE_LOG(LogContentBrowser, Log, TEXT("Content Browser synced to %d asset(s)"), AssetDataList.Num());
			TSharedPtr<SContentBrowser> Browser = Live.Pin();
			if (!Browser.IsValid() && bFocusContentBrowser && HasEditorFrame())
			{
				FGlobalTabmanager::Get()->TryInvokeTab(FTabId(ContentBrowserTabId));
				// Invoking the tab runs SpawnTab, which sets Live, so the pointer is pinned again
				// to reach the new browser. It stays null if no tab was made.
				Browser = Live.Pin();
			}
			else if (Browser.IsValid() && bFocusContentBrowser)
			{
				// The tab is already open, so this just brings it to the front. Without
				// bFocusContentBrowser an open browser is still synced, but no tab is opened or
				// raised.
				FGlobalTabmanager::Get()->TryInvokeTab(FTabId(ContentBrowserTabId));
			}
			if (Browser.IsValid())
			{
				Browser->SyncToAssets(AssetDataList);
			}
		}
		void ForceShowPluginContent(bool bEnginePlugin) override { PluginContentCalls.Add(bEnginePlugin); }
		void GetSelectedAssets(TArray<FAssetData>& OutAssets) override
		{
			const TSharedPtr<SContentBrowser> Browser = Live.Pin();
			// The live browser wins over the stored selection, so what the user clicks counts for
			// more than what the last sync asked for.
			OutAssets = Browser.IsValid() ? Browser->GetSelectedAssets() : Selection;
		}
		void GetSelectedFolders(TArray<FString>& OutFolders) override
		{
			const TSharedPtr<SContentBrowser> Browser = Live.Pin();
			OutFolders = Browser.IsValid() ? Browser->GetSelectedFolders() : Folders;
		}
		FString GetCurrentPath() override
		{
			const TSharedPtr<SContentBrowser> Browser = Live.Pin();
			return Browser.IsValid() ? Browser->GetCurrentFolder() : CurrentPath;
		}

		TSharedRef<SDockTab> SpawnTab(const FSpawnTabArgs&)
		{
			// Made with the default RootPath "/Game", the same value CurrentPath starts with, so
			// the path reads alike before and after the tab first opens.
			TSharedRef<SContentBrowser> Browser = SNew(SContentBrowser);
			Live = Browser;
			return SNew(SDockTab).TabRole(ETabRole::NomadTab).Label(LOCTEXT("ContentBrowserTabLabel", "Content Browser"))[Browser];
		}

		// A sync opens the tab only inside the editor's frame: headless callers (commandlets, tests without a
		// frame) get no window of a tab they never asked for.
		static bool HasEditorFrame()
		{
			// Tested first because FSlateApplication::Get may not be called before Slate is
			// initialised.
			if (!FSlateApplication::IsInitialized())
			{
				return false;
			}
			const TSharedPtr<SWindow> Root = FGlobalTabmanager::Get()->GetRootWindow();
			// A root window that is set does not suffice; it must also be among Slate's top-level
			// windows.
			return Root.IsValid() && FSlateApplication::Get().GetTopLevelWindows().Contains(Root.ToSharedRef());
		}

		// Weak, so the dock tab owns the browser. When the tab closes and the widget goes, Pin
		// gives null and the stored values below answer again.
		TWeakPtr<SContentBrowser> Live;
		TArray<FContentBrowserSyncRecord> Syncs;
		TArray<bool> PluginContentCalls;
		TArray<FAssetData> Selection;
		TArray<FString> Folders;
		FString CurrentPath = TEXT("/Game");
	};

	FContentBrowserSingleton& GetContentBrowserSingleton()
	{
		// Created at the first call, so it does not depend on the order in which files are
		// initialised, and it outlives the module object.
		static FContentBrowserSingleton Browser;
		return Browser;
	}

	const FName ContentBrowserAssetMenuName(TEXT("ContentBrowser.AssetContextMenu"));

	// The base of the asset view's context menu. The asset actions section is not part of it: the browser adds
	// it per asset class when the menu opens.
	void RegisterAssetContextMenu()
	{
		UToolMenus* Menus = UToolMenus::TryGet();
		// Leaves early without the menu system, and when the menu is there already, so a second
		// start of the module does not register it twice.
		if (Menus == nullptr || Menus->IsMenuRegistered(ContentBrowserAssetMenuName))
		{
			return;
		}
		UToolMenu* Menu = Menus->RegisterMenu(ContentBrowserAssetMenuName);
		// The section names are what other code uses to put entries into this menu; renaming one
		// cuts those entries off from their heading.
		Menu->AddSection(TEXT("AssetContextExploreMenuOptions"), FText::FromString(TEXT("Explore")));
		Menu->AddSection(TEXT("AssetContextReferences"), FText::FromString(TEXT("References")));
		Menu->AddSection(TEXT("AssetContextSourceControl"), FText::FromString(TEXT("Revision Control")));
	}
}

void FContentBrowserModule::StartupModule()
{
	RegisterAssetContextMenu();
	// The lambda captures nothing and asks for the singleton when a tab is spawned, so the spawner
	// holds no pointer to the module.
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(ContentBrowserTabId, FOnSpawnTab::CreateLambda([](const FSpawnTabArgs& Args) { return GetContentBrowserSingleton().SpawnTab(Args); }))
		.SetDisplayName(LOCTEXT("ContentBrowserTabTitle", "Content Browser 1"))
		.SetTooltipText(LOCTEXT("ContentBrowserTabTip", "Browse the project's content: folders, assets, and what can be done with them"));
}

void FContentBrowserModule::ShutdownModule()
{
	// Takes back the spawner that StartupModule registered, so the tab cannot be opened once the
	// module is down. The extender lists are emptied to release the delegates that others bound.
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(ContentBrowserTabId);
	AssetViewContextMenuExtenders.Reset();
	PathViewContextMenuExtenders.Reset();
	AssetViewDragAndDropExtenders.Reset();
}

IContentBrowserSingleton& FContentBrowserModule::Get() const
{
	return GetContentBrowserSingleton();
}

namespace UE::StandIn::Editor::Private
{
	bool RegisterContentBrowserModule()
	{
		// Only the factory is registered here; the module object is made when the lambda runs.
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(TEXT("ContentBrowser")), []() -> IModuleInterface* { return new FContentBrowserModule(); });
		return true;
	}
}

namespace UE::StandIn::Testing
{
	// The reference is to the live array: later syncs grow it and ResetContentBrowser empties it,
	// so a test that compares before and after needs a copy.
	const TArray<FContentBrowserSyncRecord>& GetContentBrowserSyncs()
	{
		return GetContentBrowserSingleton().Syncs;
	}

	const TArray<bool>& GetForceShowPluginContentCalls()
	{
		return GetContentBrowserSingleton().PluginContentCalls;
	}

	// Sets the stored values alone. With a browser open the queries answer from its widgets, and
	// these values do not show.
	void SetContentBrowserSelection(const TArray<FAssetData>& Assets, const TArray<FString>& Folders)
	{
		GetContentBrowserSingleton().Selection = Assets;
		GetContentBrowserSingleton().Folders = Folders;
	}

	void SetContentBrowserCurrentPath(const FString& Path)
	{
		GetContentBrowserSingleton().CurrentPath = Path;
	}

	bool DropOnContentBrowserAssetView(const FAssetViewDragAndDropExtender::FPayload& Payload)
	{
		FContentBrowserModule* Module = FModuleManager::GetModulePtr<FContentBrowserModule>(FName(TEXT("ContentBrowser")));
		if (!Module)
		{
			return false;
		}
		// Offers the payload as SContentBrowser::OnDropInFolder does, in array order until one
		// extender returns true, but takes it ready-made and needs no widget.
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
		return UE::StandIn::Editor::ContentBrowser::MakeAssetContextMenu(SelectedAssets);
	}

	void ResetContentBrowser()
	{
		// The new singleton would have an empty Live, and a browser still open in its tab could no
		// longer be reached. So the pointer is saved and put back, while records, selection and
		// folders are emptied and the path returns to "/Game".
		const TWeakPtr<SContentBrowser> Live = GetContentBrowserSingleton().Live;
		GetContentBrowserSingleton() = FContentBrowserSingleton();
		GetContentBrowserSingleton().Live = Live;
	}
}

#undef LOCTEXT_NAMESPACE
