#pragma once

#include "CoreMinimal.h"
#include "Textures/SlateIcon.h"
#include "Framework/Docking/WorkspaceItem.h"
#include "Misc/Attribute.h"

class SDockTab;
class SWindow;
class SVerticalBox;

enum class ETabActivationCause : uint8
{
	UserClickedOnTab,
	SetDirectly
};

namespace ETabSpawnerMenuType
{
	enum Type : uint8
	{
		Enabled,
		Disabled,
		Hidden
	};
}

struct FTabId
{
	FTabId() = default;
	FTabId(const FName& InTabType) : TabType(InTabType) {}
	FTabId(const FName& InTabType, int32 InInstanceId) : TabType(InTabType), InstanceId(InInstanceId) {}
	bool operator==(const FTabId& Other) const { return TabType == Other.TabType && InstanceId == Other.InstanceId; }
	FString ToString() const { return InstanceId == INDEX_NONE ? TabType.ToString() : FString::Printf(TEXT("%s : %d"), *TabType.ToString(), InstanceId); }

	FName TabType;
	int32 InstanceId = INDEX_NONE;
};

class FSpawnTabArgs
{
public:
	FSpawnTabArgs(const TSharedPtr<SWindow>& InOwnerWindow, const FTabId& InTabBeingSpawenedId) : OwnerWindow(InOwnerWindow), TabIdBeingSpawned(InTabBeingSpawenedId) {}
	const TSharedPtr<SWindow>& GetOwnerWindow() const { return OwnerWindow; }
	const FTabId& GetTabId() const { return TabIdBeingSpawned; }

private:
	TSharedPtr<SWindow> OwnerWindow;
	FTabId TabIdBeingSpawned;
};

DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<SDockTab>, FOnSpawnTab, const FSpawnTabArgs&)
DECLARE_DELEGATE_RetVal_OneParam(bool, FCanSpawnTab, const FSpawnTabArgs&)

// How to make one kind of tab, and how the Window menu shows it.
class FTabSpawnerEntry
{
public:
	FTabSpawnerEntry(const FName& InTabType, const FOnSpawnTab& InSpawnTabMethod, const FCanSpawnTab& InCanSpawnTab)
		: TabType(InTabType), OnSpawnTab(InSpawnTabMethod), CanSpawnTab(InCanSpawnTab)
	{
	}
	FTabSpawnerEntry& SetDisplayName(const FText& InLegibleName) { DisplayName = InLegibleName; return *this; }
	FTabSpawnerEntry& SetTooltipText(const FText& InTooltipText) { TooltipText = InTooltipText; return *this; }
	FTabSpawnerEntry& SetGroup(const TSharedRef<FWorkspaceItem>& InGroup) { Group = InGroup; return *this; }
	FTabSpawnerEntry& SetIcon(const FSlateIcon& InIcon) { Icon = InIcon; return *this; }
	FTabSpawnerEntry& SetMenuType(const TAttribute<ETabSpawnerMenuType::Type>& InMenuType) { MenuType = InMenuType.Get(); return *this; }
	FTabSpawnerEntry& SetReuseTabMethod(const TFunction<TSharedPtr<SDockTab>(const FTabId&)>&) { return *this; }

	FName GetTabType() const { return TabType; }
	const FText& GetDisplayName() const { return DisplayName; }
	const FText& GetTooltipText() const { return TooltipText; }
	const FSlateIcon& GetIcon() const { return Icon; }
	TSharedPtr<FWorkspaceItem> GetGroup() const { return Group; }
	ETabSpawnerMenuType::Type GetMenuType() const { return MenuType; }

private:
	friend class FGlobalTabmanager;

	FName TabType;
	FOnSpawnTab OnSpawnTab;
	FCanSpawnTab CanSpawnTab;
	FText DisplayName;
	FText TooltipText;
	FSlateIcon Icon;
	TSharedPtr<FWorkspaceItem> Group;
	ETabSpawnerMenuType::Type MenuType = ETabSpawnerMenuType::Enabled;
};

class FTabManager : public TSharedFromThis<FTabManager>
{
public:
	virtual ~FTabManager() = default;
	virtual TSharedPtr<SDockTab> TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive = false) = 0;
	virtual TSharedPtr<SDockTab> FindExistingLiveTab(const FTabId& TabId) const = 0;
};

// The editor's tab manager for nomad tabs. A tab is made once by its spawner and then found again while it is
// open; it opens in the host's main tab area when there is one, else in a window of its own.
class FGlobalTabmanager : public FTabManager
{
public:
	static const TSharedRef<FGlobalTabmanager>& Get();

	FTabSpawnerEntry& RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab = FCanSpawnTab());
	bool UnregisterNomadTabSpawner(const FName TabId);
	bool HasTabSpawner(FName TabId) const;
	// The entry of a registered spawner, or null.
	TSharedPtr<FTabSpawnerEntry> FindTabSpawnerFor(FName TabId) const;

	TSharedPtr<SDockTab> TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive = false) override;
	TSharedPtr<SDockTab> FindExistingLiveTab(const FTabId& TabId) const override;

	void SetRootWindow(const TSharedRef<SWindow> InRootWindow) { RootWindow = InRootWindow; }
	TSharedPtr<SWindow> GetRootWindow() const { return RootWindow.Pin(); }
	// The host frame's area for tabs; UE::StandIn::Slate::MakeMainFrameWindow registers its own.
	void SetMainTabArea(const TSharedPtr<SVerticalBox>& InTabArea, const TSharedPtr<SWindow>& InAreaWindow);

private:
	friend class SDockTab;
	friend class FSlateApplication;

	struct FLiveTab
	{
		TSharedRef<SDockTab> Tab;
		TSharedPtr<SWindow> OwnWindow;
		bool bInMainArea = false;
	};

	bool IsLive(const FLiveTab& Live) const;
	bool IsMainAreaUsable() const;
	void PlaceTab(FLiveTab& Live, bool bInvokeAsInactive);
	void BringToForeground(const FLiveTab& Live, bool bInvokeAsInactive);
	void CloseTab(SDockTab& Tab);
	const FLiveTab* FindLive(const SDockTab& Tab) const;
	bool IsForeground(const SDockTab& Tab) const;
	TSharedPtr<SWindow> GetTabWindow(const SDockTab& Tab) const;
	// Slate is shutting down and has taken down every window: the tabs end with them, telling no one.
	void ReleaseLiveTabs();

	TMap<FName, TSharedRef<FTabSpawnerEntry>> NomadSpawners;
	TArray<FLiveTab> LiveTabs;
	TWeakPtr<SWindow> RootWindow;
	TWeakPtr<SVerticalBox> MainTabArea;
	TWeakPtr<SWindow> MainTabAreaWindow;
	TWeakPtr<SDockTab> MainAreaForeground;
};
