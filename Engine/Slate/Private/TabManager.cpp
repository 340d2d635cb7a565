#include "Framework/Docking/TabManager.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

DEFINE_LOG_CATEGORY_STATIC(LogTabManager, Log, All);

namespace
{
	const FVector2D FloatingTabClientSize(800.0, 600.0);
}

const TSharedRef<FGlobalTabmanager>& FGlobalTabmanager::Get()
{
	static const TSharedRef<FGlobalTabmanager> Instance = MakeShareable(new FGlobalTabmanager());
	return Instance;
}

FTabSpawnerEntry& FGlobalTabmanager::RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab)
{
	if (NomadSpawners.Contains(TabId))
	{
		UE_LOG(LogTabManager, Warning, TEXT("A nomad tab spawner for %s was registered already; the new one replaces it."), *TabId.ToString());
	}
	TSharedRef<FTabSpawnerEntry> Entry = MakeShared<FTabSpawnerEntry>(TabId, OnSpawnTab, CanSpawnTab);
	NomadSpawners.Add(TabId, Entry);
	return Entry.Get();
}

bool FGlobalTabmanager::UnregisterNomadTabSpawner(const FName TabId)
{
	return NomadSpawners.Remove(TabId) > 0;
}

bool FGlobalTabmanager::HasTabSpawner(FName TabId) const
{
	return NomadSpawners.Contains(TabId);
}

TSharedPtr<FTabSpawnerEntry> FGlobalTabmanager::FindTabSpawnerFor(FName TabId) const
{
	const TSharedRef<FTabSpawnerEntry>* Entry = NomadSpawners.Find(TabId);
	return Entry != nullptr ? TSharedPtr<FTabSpawnerEntry>(*Entry) : nullptr;
}

void FGlobalTabmanager::SetMainTabArea(const TSharedPtr<SVerticalBox>& InTabArea, const TSharedPtr<SWindow>& InAreaWindow)
{
	MainTabArea = InTabArea;
	MainTabAreaWindow = InAreaWindow;
}

bool FGlobalTabmanager::IsLive(const FLiveTab& Live) const
{
	if (!FSlateApplication::IsInitialized() || Live.Tab->bIsClosing)
	{
		return false;
	}
	// A tab lives while the window that shows it is open; shutting Slate down or closing a window ends it.
	const TSharedPtr<SWindow> Window = Live.bInMainArea ? MainTabAreaWindow.Pin() : Live.OwnWindow;
	return Window.IsValid() && FSlateApplication::Get().GetTopLevelWindows().Contains(Window.ToSharedRef());
}

bool FGlobalTabmanager::IsMainAreaUsable() const
{
	TSharedPtr<SWindow> Window = MainTabAreaWindow.Pin();
	return MainTabArea.IsValid() && Window.IsValid() && FSlateApplication::Get().GetTopLevelWindows().Contains(Window.ToSharedRef());
}

TSharedPtr<SDockTab> FGlobalTabmanager::FindExistingLiveTab(const FTabId& TabId) const
{
	for (const FLiveTab& Live : LiveTabs)
	{
		if (Live.Tab->GetLayoutIdentifier() == TabId && IsLive(Live))
		{
			return Live.Tab;
		}
	}
	return nullptr;
}

TSharedPtr<SDockTab> FGlobalTabmanager::TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive)
{
	LiveTabs.RemoveAll([this](const FLiveTab& Live) { return !IsLive(Live); });
	for (const FLiveTab& Live : LiveTabs)
	{
		if (Live.Tab->GetLayoutIdentifier() == TabId)
		{
			BringToForeground(Live, bInvokeAsInactive);
			return Live.Tab;
		}
	}
	if (!FSlateApplication::IsInitialized())
	{
		UE_LOG(LogTabManager, Warning, TEXT("Cannot open tab %s: Slate is not running."), *TabId.ToString());
		return nullptr;
	}
	const TSharedRef<FTabSpawnerEntry>* Entry = NomadSpawners.Find(TabId.TabType);
	if (Entry == nullptr || !(*Entry)->OnSpawnTab.IsBound())
	{
		UE_LOG(LogTabManager, Warning, TEXT("Cannot open tab %s: no tab spawner is registered for it."), *TabId.ToString());
		return nullptr;
	}
	const FSpawnTabArgs Args(RootWindow.Pin(), TabId);
	if ((*Entry)->CanSpawnTab.IsBound() && !(*Entry)->CanSpawnTab.Execute(Args))
	{
		UE_LOG(LogTabManager, Log, TEXT("Tab %s may not be opened now."), *TabId.ToString());
		return nullptr;
	}
	TSharedRef<SDockTab> Tab = (*Entry)->OnSpawnTab.Execute(Args);
	Tab->SetLayoutIdentifier(TabId);
	if (Tab->GetTabLabel().IsEmpty())
	{
		Tab->SetLabel((*Entry)->GetDisplayName());
	}
	FLiveTab& Live = LiveTabs.Add_GetRef(FLiveTab{ Tab, nullptr, false });
	PlaceTab(Live, bInvokeAsInactive);
	return Tab;
}

void FGlobalTabmanager::PlaceTab(FLiveTab& Live, bool bInvokeAsInactive)
{
	if (IsMainAreaUsable())
	{
		Live.bInMainArea = true;
		MainTabArea.Pin()->AddSlot().FillHeight(1.0f)[Live.Tab];
		BringToForeground(Live, bInvokeAsInactive);
		return;
	}
	TWeakPtr<SDockTab> WeakTab = Live.Tab;
	Live.OwnWindow = SNew(SWindow).Title(MakeAttributeLambda([WeakTab]() { TSharedPtr<SDockTab> Tab = WeakTab.Pin(); return Tab.IsValid() ? Tab->GetTabLabel() : FText::GetEmpty(); }))
		.ClientSize(FloatingTabClientSize)[Live.Tab];
	// Closing the tab's window closes the tab.
	Live.OwnWindow->SetOnWindowClosed(FOnWindowClosed::CreateLambda([WeakTab](const TSharedRef<SWindow>&) {
		if (TSharedPtr<SDockTab> Tab = WeakTab.Pin())
		{
			Tab->RequestCloseTab();
		}
	}));
	if (TSharedPtr<SWindow> Root = RootWindow.Pin(); Root.IsValid() && FSlateApplication::Get().GetTopLevelWindows().Contains(Root.ToSharedRef()))
	{
		FSlateApplication::Get().AddWindowAsNativeChild(Live.OwnWindow.ToSharedRef(), Root.ToSharedRef(), true);
	}
	else
	{
		FSlateApplication::Get().AddWindow(Live.OwnWindow.ToSharedRef(), true);
	}
}

void FGlobalTabmanager::BringToForeground(const FLiveTab& Live, bool bInvokeAsInactive)
{
	if (Live.bInMainArea)
	{
		MainAreaForeground = Live.Tab;
	}
	else if (Live.OwnWindow.IsValid() && !bInvokeAsInactive)
	{
		Live.OwnWindow->BringToFront();
	}
	if (!bInvokeAsInactive && FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().SetKeyboardFocus(Live.Tab->GetContent(), EFocusCause::SetDirectly);
	}
}

const FGlobalTabmanager::FLiveTab* FGlobalTabmanager::FindLive(const SDockTab& Tab) const
{
	return LiveTabs.FindByPredicate([&Tab](const FLiveTab& Live) { return &Live.Tab.Get() == &Tab; });
}

bool FGlobalTabmanager::IsForeground(const SDockTab& Tab) const
{
	const FLiveTab* Live = FindLive(Tab);
	if (Live == nullptr || !IsLive(*Live))
	{
		return false;
	}
	return !Live->bInMainArea || MainAreaForeground.Pin().Get() == &Tab;
}

TSharedPtr<SWindow> FGlobalTabmanager::GetTabWindow(const SDockTab& Tab) const
{
	const FLiveTab* Live = FindLive(Tab);
	if (Live == nullptr)
	{
		return nullptr;
	}
	return Live->bInMainArea ? MainTabAreaWindow.Pin() : Live->OwnWindow;
}

void FGlobalTabmanager::CloseTab(SDockTab& Tab)
{
	const int32 Index = LiveTabs.IndexOfByPredicate([&Tab](const FLiveTab& Live) { return &Live.Tab.Get() == &Tab; });
	if (Index == INDEX_NONE)
	{
		return;
	}
	FLiveTab Closing = LiveTabs[Index];
	LiveTabs.RemoveAt(Index);
	if (Closing.bInMainArea)
	{
		if (TSharedPtr<SVerticalBox> Area = MainTabArea.Pin())
		{
			Area->RemoveSlot(Closing.Tab);
		}
		if (MainAreaForeground.Pin().Get() == &Tab)
		{
			// The most recently opened tab of the area comes forward.
			const int32 Next = LiveTabs.FindLastByPredicate([](const FLiveTab& Live) { return Live.bInMainArea; });
			MainAreaForeground = Next != INDEX_NONE ? TWeakPtr<SDockTab>(LiveTabs[Next].Tab) : TWeakPtr<SDockTab>();
		}
	}
	else if (Closing.OwnWindow.IsValid() && FSlateApplication::IsInitialized() && FSlateApplication::Get().GetTopLevelWindows().Contains(Closing.OwnWindow.ToSharedRef()))
	{
		FSlateApplication::Get().RequestDestroyWindow(Closing.OwnWindow.ToSharedRef());
	}
}

void FGlobalTabmanager::ReleaseLiveTabs()
{
	// Taken out first: the tabs' content may ask the manager about its tab while it is destroyed.
	TArray<FLiveTab> Released = MoveTemp(LiveTabs);
	LiveTabs.Empty();
	MainAreaForeground.Reset();
}
