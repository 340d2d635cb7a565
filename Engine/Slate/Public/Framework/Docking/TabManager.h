#pragma once

#include "CoreMinimal.h"
#include "Textures/SlateIcon.h"
#include "Framework/Docking/WorkspaceItem.h"
#include "Misc/Attribute.h"
#include "Types/SlateEnums.h"

class SDockTab;
class SDockingTabStack;
class SWidget;
class SWindow;
class SVerticalBox;
struct FSlateBrush;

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

namespace ETabState
{
	enum Type : uint8
	{
		OpenedTab = 0x1 << 0,
		ClosedTab = 0x1 << 1,
		SidebarTab = 0x1 << 2,
		InvalidTab = 0x1 << 3
	};
}

struct FTabId
{
	FTabId() = default;
	FTabId(const FName& InTabType) : TabType(InTabType) {}
	FTabId(const FName& InTabType, int32 InInstanceId) : TabType(InTabType), InstanceId(InInstanceId) {}
	bool operator==(const FTabId& Other) const { return TabType == Other.TabType && InstanceId == Other.InstanceId; }
	bool operator!=(const FTabId& Other) const { return !(*this == Other); }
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
	friend class FTabManager;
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

// A set of tabs laid out in stacks and splitters, and the spawners that make them. A layout (FLayout) describes
// where each tab goes; RestoreFrom turns it into widgets; PersistLayout reads the live arrangement back (which tabs
// are open, in which stack, which one is in front, the splitter sizes). A closed tab keeps its place in its stack,
// so invoking it again opens it where it was.
class FTabManager : public TSharedFromThis<FTabManager>
{
public:
	struct FTab
	{
		FTab(const FTabId& InTabId, ETabState::Type InTabState) : TabId(InTabId), TabState(InTabState) {}
		bool operator==(const FTab& Other) const { return TabId == Other.TabId && TabState == Other.TabState; }

		FTabId TabId;
		ETabState::Type TabState;
	};

	class FStack;
	class FSplitter;
	class FArea;

	class FLayoutNode : public TSharedFromThis<FLayoutNode>
	{
	public:
		virtual ~FLayoutNode() = default;
		virtual TSharedPtr<FStack> AsStack() { return nullptr; }
		virtual TSharedPtr<FSplitter> AsSplitter() { return nullptr; }
		virtual TSharedPtr<FArea> AsArea() { return nullptr; }
		float GetSizeCoefficient() const { return SizeCoefficient; }

	protected:
		float SizeCoefficient = 1.0f;
	};

	class FStack : public FLayoutNode
	{
	public:
		TSharedRef<FStack> AddTab(const FName TabType, ETabState::Type InTabState) { Tabs.Add(FTab(FTabId(TabType), InTabState)); return SharedThis(this); }
		TSharedRef<FStack> AddTab(const FTab& Tab) { Tabs.Add(Tab); return SharedThis(this); }
		TSharedRef<FStack> SetSizeCoefficient(const float InSizeCoefficient) { SizeCoefficient = InSizeCoefficient; return SharedThis(this); }
		TSharedRef<FStack> SetHideTabWell(const bool InHideTabWell) { bHideTabWell = InHideTabWell; return SharedThis(this); }
		TSharedRef<FStack> SetForegroundTab(const FTabId& TabId) { ForegroundTabId = TabId; return SharedThis(this); }
		// A name other code finds this stack by; the stack named NomadTabStackId takes the nomad tabs that have no
		// place of their own yet.
		TSharedRef<FStack> SetExtensionId(const FName InExtensionId) { ExtensionId = InExtensionId; return SharedThis(this); }
		TSharedPtr<FStack> AsStack() override { return SharedThis(this); }

		TArray<FTab> Tabs;
		FTabId ForegroundTabId;
		FName ExtensionId;
		bool bHideTabWell = false;
	};

	class FSplitter : public FLayoutNode
	{
	public:
		TSharedRef<FSplitter> Split(const TSharedRef<FLayoutNode>& InNode) { ChildNodes.Add(InNode); return SharedThis(this); }
		TSharedRef<FSplitter> SetSizeCoefficient(const float InSizeCoefficient) { SizeCoefficient = InSizeCoefficient; return SharedThis(this); }
		TSharedRef<FSplitter> SetOrientation(const EOrientation InOrientation) { Orientation = InOrientation; return SharedThis(this); }
		EOrientation GetOrientation() const { return Orientation; }
		TSharedPtr<FSplitter> AsSplitter() override { return SharedThis(this); }

		TArray<TSharedRef<FLayoutNode>> ChildNodes;

	protected:
		EOrientation Orientation = Orient_Horizontal;
	};

	class FArea : public FSplitter
	{
	public:
		enum EWindowPlacement : uint8
		{
			Placement_NoWindow,
			Placement_Automatic,
			Placement_Specified
		};

		FArea(const float InWidth, const float InHeight) : UnscaledWindowSize(InWidth, InHeight) {}
		TSharedRef<FArea> Split(const TSharedRef<FLayoutNode>& InNode) { ChildNodes.Add(InNode); return SharedThis(this); }
		TSharedRef<FArea> SetOrientation(const EOrientation InOrientation) { Orientation = InOrientation; return SharedThis(this); }
		TSharedRef<FArea> SetWindow(FVector2D InPosition, bool bInIsMaximized)
		{
			WindowPlacement = Placement_Specified;
			UnscaledWindowPosition = InPosition;
			bIsMaximized = bInIsMaximized;
			return SharedThis(this);
		}
		TSharedPtr<FArea> AsArea() override { return SharedThis(this); }

		EWindowPlacement WindowPlacement = Placement_NoWindow;
		FVector2D UnscaledWindowPosition = FVector2D(0.0, 0.0);
		FVector2D UnscaledWindowSize;
		bool bIsMaximized = false;
	};

	class FLayout : public TSharedFromThis<FLayout>
	{
	public:
		explicit FLayout(const FName& InLayoutName) : LayoutName(InLayoutName) {}
		TSharedRef<FLayout> AddArea(const TSharedRef<FArea>& InArea)
		{
			Areas.Add(InArea);
			if (!PrimaryArea.IsValid() && InArea->WindowPlacement == FArea::Placement_NoWindow)
			{
				PrimaryArea = InArea;
			}
			return SharedThis(this);
		}
		FName GetLayoutName() const { return LayoutName; }
		TWeakPtr<FArea> GetPrimaryArea() const { return PrimaryArea; }
		// The layout as JSON text, and back; NewFromString gives null for text that is not a layout.
		FString ToString() const;
		static TSharedPtr<FLayout> NewFromString(const FString& LayoutAsText);

		TArray<TSharedRef<FArea>> Areas;
		TWeakPtr<FArea> PrimaryArea;
		FName LayoutName;
	};

	DECLARE_DELEGATE_OneParam(FOnPersistLayout, const TSharedRef<FLayout>&)

	static TSharedRef<FLayout> NewLayout(const FName LayoutName) { return MakeShared<FLayout>(LayoutName); }
	static TSharedRef<FArea> NewPrimaryArea() { return MakeShared<FArea>(0.0f, 0.0f); }
	static TSharedRef<FArea> NewArea(const float Width, const float Height)
	{
		TSharedRef<FArea> Area = MakeShared<FArea>(Width, Height);
		Area->WindowPlacement = FArea::Placement_Automatic;
		return Area;
	}
	static TSharedRef<FArea> NewArea(const FVector2D& WindowSize) { return NewArea((float)WindowSize.X, (float)WindowSize.Y); }
	static TSharedRef<FStack> NewStack() { return MakeShared<FStack>(); }
	static TSharedRef<FSplitter> NewSplitter() { return MakeShared<FSplitter>(); }

	// The extension id of the stack where a nomad tab opens the first time it is invoked.
	static const FName NomadTabStackId;

	FTabManager();
	virtual ~FTabManager();

	FTabSpawnerEntry& RegisterTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab = FCanSpawnTab());
	bool UnregisterTabSpawner(const FName TabId);
	void UnregisterAllTabSpawners() { TabSpawners.Empty(); }
	bool HasTabSpawner(FName TabId) const;

	// Makes the widgets of the layout's primary area, with its open tabs spawned, and gives them back for the
	// caller to place. Tabs without a spawner keep their place, closed. Areas with a window of their own open as
	// windows. Null when the layout has no primary area.
	TSharedPtr<SWidget> RestoreFrom(const TSharedRef<FLayout>& Layout, const TSharedPtr<SWindow>& ParentWindow, const bool bEmbedTitleAreaContent = false);
	// The live arrangement as a layout of the name last restored.
	TSharedRef<FLayout> PersistLayout() const;
	void SetOnPersistLayout(const FOnPersistLayout& InHandler) { OnPersistLayout = InHandler; }
	// Hands the live arrangement to the persist handler.
	void SavePersistentLayout();

	// Brings an open tab forward; opens a closed one where it last was; a tab never seen opens in the nomad stack,
	// else in the main tab area, else in a window of its own. Null when there is no spawner or it may not spawn.
	virtual TSharedPtr<SDockTab> TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive = false);
	virtual TSharedPtr<SDockTab> FindExistingLiveTab(const FTabId& TabId) const;
	// The major tab whose content this manager lays out (null for the global manager).
	TSharedPtr<SDockTab> GetOwnerTab() const { return OwnerTabPtr.Pin(); }

	// The live layout tree (private).
	struct FLiveNode;
	struct FLiveStack;
	struct FLiveTab;

protected:
	friend class SDockTab;
	friend class SDockingTabStack;
	friend class FGlobalTabmanager;
	friend class FSlateApplication;

	// One restored area: its tree of live nodes, and the window it stands in when it has one of its own.
	struct FLiveArea
	{
		TSharedPtr<FLiveNode> Root;
		TSharedPtr<SWindow> OwnWindow;
		// The window the area stands in without owning it (the host frame's main area).
		TWeakPtr<SWindow> HostWindow;
		bool bPrimary = false;
	};

	TSharedPtr<FTabSpawnerEntry> FindSpawnerFor(FName TabType) const;
	TSharedPtr<SWindow> GetAreaWindow(const FLiveArea& Area) const;
	bool IsAreaShown(const FLiveArea& Area) const;
	FLiveStack* FindStackWith(const FTabId& TabId, bool bLiveOnly, const FLiveArea** OutArea = nullptr) const;
	FLiveStack* FindStackByExtension(FName ExtensionId) const;
	TSharedPtr<SDockTab> SpawnInto(FLiveStack& Stack, const FTabId& TabId, bool bInvokeAsInactive, const TSharedPtr<SWindow>& Window);
	TSharedPtr<SDockTab> SpawnTab(const FTabId& TabId, const TSharedPtr<SWindow>& Window);
	void BringForward(FLiveStack& Stack, const TSharedRef<SDockTab>& Tab, bool bInvokeAsInactive, const TSharedPtr<SWindow>& Window);
	TSharedPtr<SDockTab> OpenInOwnWindow(const FTabId& TabId, bool bInvokeAsInactive);
	void CloseTab(SDockTab& Tab);
	bool IsForeground(const SDockTab& Tab) const;
	TSharedPtr<SWindow> GetTabWindow(const SDockTab& Tab) const;
	// Opens, in their places, the tabs of the layout that wait for this spawner.
	void SpawnWaitingTabs(FName TabType);
	void ForEachStack(TFunctionRef<void(FLiveStack&, const FLiveArea&)> Visit) const;
	// Slate is shutting down and has taken down every window: the tabs end with them, telling no one.
	void ReleaseLiveTabs();

	TMap<FName, TSharedRef<FTabSpawnerEntry>> TabSpawners;
	TArray<FLiveArea> LiveAreas;
	FName LayoutName;
	FOnPersistLayout OnPersistLayout;
	TWeakPtr<SDockTab> OwnerTabPtr;
};

// The editor's tab manager for nomad tabs and major tabs. It owns the host frame's main tab area, keeps the tab
// managers of major tabs (such as the level editor's), and finds a nomad tab's place among all of them.
class FGlobalTabmanager : public FTabManager
{
public:
	static const TSharedRef<FGlobalTabmanager>& Get();

	FTabSpawnerEntry& RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab = FCanSpawnTab());
	bool UnregisterNomadTabSpawner(const FName TabId);
	bool HasTabSpawner(FName TabId) const;
	// The entry of a registered nomad spawner, or null.
	TSharedPtr<FTabSpawnerEntry> FindTabSpawnerFor(FName TabId) const;
	// The registered nomad spawners, in registration order.
	TArray<TSharedRef<FTabSpawnerEntry>> GetNomadTabSpawners() const;

	// A tab manager for the content of a major tab; the global manager finds nomad tabs' places in it.
	TSharedRef<FTabManager> NewTabManager(const TSharedRef<SDockTab>& InOwnerTab);
	// Every tab manager hands its live layout to its persist handler (the editor does this as it quits).
	void SaveAllVisualState();

	TSharedPtr<SDockTab> TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive = false) override;
	TSharedPtr<SDockTab> FindExistingLiveTab(const FTabId& TabId) const override;

	void SetRootWindow(const TSharedRef<SWindow> InRootWindow) { RootWindow = InRootWindow; }
	TSharedPtr<SWindow> GetRootWindow() const { return RootWindow.Pin(); }
	// The host frame's area for tabs; UE::StandIn::Slate::MakeMainFrameWindow registers its own. It holds one
	// stack, where major tabs and tabs without a better place open.
	void SetMainTabArea(const TSharedPtr<SVerticalBox>& InTabArea, const TSharedPtr<SWindow>& InAreaWindow);

private:
	friend class SDockTab;
	friend class FSlateApplication;

	// The managers of live major tabs, most recently made last.
	TArray<TSharedRef<FTabManager>> LiveSubManagers() const;
	void ReleaseLiveTabs();

	TWeakPtr<SWindow> RootWindow;
	TArray<TWeakPtr<FTabManager>> SubManagers;
};
