/*
 * Keeps dockable tabs in trees of splitters and tab stacks, opens them through registered spawner
 * callbacks, and turns the trees into layouts to save and back again. A manager holds a list of
 * live areas, each with one tree at its root. Invoking a tab looks for a shown stack that already
 * lists it, first in the manager asked and then through the global manager, which also knows the
 * managers made for major tabs. A closed tab leaves its entry behind, so it can reopen in the same
 * place. Layouts must be saved before the tabs are released, because a manager without areas saves
 * nothing.
 */
#include "Framework/Docking/TabManager.h"
#include "DockingTabStack.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

DEFINE_LOG_CATEGORY_STATIC(LogTabManager, Log, All);

namespace
{
	const FVector2D FloatingTabClientSize(800.0, 600.0);
	// The stack of the host frame's main area.
	const FName MainTabAreaStackId(TEXT("MainTabArea"));
	// Shared by all managers and raised before use, so the first stamp is 1 and a larger one means
	// a later activation. An entry that still has 0 has not been stamped yet.
	uint64 GActivationCounter = 0;
}

const FName FTabManager::NomadTabStackId(TEXT("NomadTabs"));

// Base of the live tree, which has two kinds of node: FLiveStack and FLiveSplitter. The helpers
// below test for a splitter with dynamic_cast and treat the rest as stacks with static_cast, so a
// third kind would be miscast unless each of them learns about it.
struct FTabManager::FLiveNode
{
	// Besides letting a shared base pointer delete the derived node, this makes the type
	// polymorphic, which dynamic_cast needs.
	virtual ~FLiveNode() = default;
	TSharedPtr<SWidget> Widget;
	float SizeCoefficient = 1.0f;
	bool bVisible = true;
};

struct FTabManager::FLiveTab
{
	FTabId TabId;
	// Null while the tab is closed: the entry keeps the tab's place in the stack.
	TSharedPtr<SDockTab> Tab;
	// The layout has the tab open, but no spawner for it is registered yet.
	bool bWaitingForSpawner = false;
	// CloseTab compares these stamps to choose which tab comes to the front next.
	uint64 LastActivated = 0;
};

// One group of tabs that share a place. Entries are unique by TabId, as both Find overloads return
// the first match; whoever adds an entry has to check for an existing one first.
struct FTabManager::FLiveStack : FTabManager::FLiveNode
{
	TArray<FLiveTab> Tabs;
	TSharedPtr<SDockingTabStack> StackWidget;
	// Weak, so the stack does not keep a tab alive by showing it. When nothing is in front,
	// SpawnInto and BringForward put the next tab forward even if it was invoked as inactive.
	TWeakPtr<SDockTab> Foreground;
	// Names the stack's role for FindStackByExtension, which is how tabs without a place yet reach
	// the nomad stack or the main area.
	FName ExtensionId;
	bool bHideTabWell = false;

	bool HasOpenTabs() const
	{
		return Tabs.ContainsByPredicate([](const FLiveTab& Entry) { return Entry.Tab.IsValid(); });
	}
	FLiveTab* Find(const FTabId& TabId)
	{
		return Tabs.FindByPredicate([&TabId](const FLiveTab& Entry) { return Entry.TabId == TabId; });
	}
	// Matches by object, not by id: once an entry has been given a new tab, the old tab object is
	// no longer found under the same id.
	FLiveTab* Find(const SDockTab& Tab)
	{
		return Tabs.FindByPredicate([&Tab](const FLiveTab& Entry) { return Entry.Tab.Get() == &Tab; });
	}
	// Pushes the open tabs and the foreground tab to the widget. Changes to Tabs or Foreground do
	// not reach the screen until this runs.
	void Refresh()
	{
		TArray<TSharedRef<SDockTab>> Open;
		for (const FLiveTab& Entry : Tabs)
		{
			if (Entry.Tab.IsValid())
			{
				Open.Add(Entry.Tab.ToSharedRef());
			}
		}
		// The frame's main area shows its tab well only when there is a choice of tabs: a lone major tab fills it.
		const bool bLoneInMainArea = ExtensionId == MainTabAreaStackId && Open.Num() <= 1;
		StackWidget->ShowTabs(Open, Foreground.Pin(), bHideTabWell || bLoneInMainArea);
	}
};

namespace
{
	// Children and the slots of Splitter run in parallel: child N sits in slot N. PersistNode
	// relies on that when it reads sizes back.
	struct FLiveSplitter : FTabManager::FLiveNode
	{
		TSharedPtr<SSplitter> Splitter;
		TArray<TSharedPtr<FTabManager::FLiveNode>> Children;
		EOrientation Orientation = Orient_Horizontal;
		// Set for a node that came from an area of the layout, so that PersistNode writes an area
		// again and not a plain splitter.
		bool bIsArea = false;
	};

	// A stack, or a splitter, is shown while it holds an open tab (a tab waiting for its spawner holds its place
	// in the layout but not on screen).
	bool UpdateVisibility(FTabManager::FLiveNode& Node)
	{
		bool bVisible = false;
		if (FLiveSplitter* Splitter = dynamic_cast<FLiveSplitter*>(&Node))
		{
			for (const TSharedPtr<FTabManager::FLiveNode>& Child : Splitter->Children)
			{
				// The |= does not short-circuit, so children after the first visible one are
				// updated too. With || they would keep an outdated visibility.
				bVisible |= UpdateVisibility(*Child);
			}
		}
		else
		{
			bVisible = static_cast<FTabManager::FLiveStack&>(Node).HasOpenTabs();
		}
		Node.bVisible = bVisible;
		// Collapsed, not Hidden, so an empty branch takes up no room. In a splitter of two stacks
		// where just one has an open tab, the splitter stays visible and that stack gets the
		// space.
		Node.Widget->SetVisibility(bVisible ? EVisibility::Visible : EVisibility::Collapsed);
		return bVisible;
	}

	// Walks the tree depth first in child order and calls Visit for stacks alone. A null root is
	// accepted and visits nothing.
	void VisitStacks(const TSharedPtr<FTabManager::FLiveNode>& Node, TFunctionRef<void(FTabManager::FLiveStack&)> Visit)
	{
		if (!Node.IsValid())
		{
			return;
		}
		if (FLiveSplitter* Splitter = dynamic_cast<FLiveSplitter*>(Node.Get()))
		{
			for (const TSharedPtr<FTabManager::FLiveNode>& Child : Splitter->Children)
			{
				VisitStacks(Child, Visit);
			}
			return;
		}
		Visit(static_cast<FTabManager::FLiveStack&>(*Node));
	}

	TSharedRef<FTabManager::FLiveStack> MakeLiveStack(FName ExtensionId, bool bHideTabWell)
	{
		TSharedRef<FTabManager::FLiveStack> Stack = MakeShared<FTabManager::FLiveStack>();
		Stack->ExtensionId = ExtensionId;
		Stack->bHideTabWell = bHideTabWell;
		Stack->StackWidget = SNew(SDockingTabStack);
		Stack->Widget = Stack->StackWidget;
		return Stack;
	}

	// Writes the live tree back as layout nodes, recursively. A node's size is passed in by the
	// caller because it is the parent's splitter slot that knows it.
	TSharedRef<FTabManager::FLayoutNode> PersistNode(const FTabManager::FLiveNode& Node, float SizeCoefficient)
	{
		if (const FLiveSplitter* Live = dynamic_cast<const FLiveSplitter*>(&Node))
		{
			TSharedRef<FTabManager::FSplitter> Splitter = Live->bIsArea ? StaticCastSharedRef<FTabManager::FSplitter>(FTabManager::NewPrimaryArea())
																		: FTabManager::NewSplitter();
			Splitter->SetOrientation(Live->Orientation)->SetSizeCoefficient(SizeCoefficient);
			for (int32 Index = 0; Index < Live->Children.Num(); ++Index)
			{
				// The size is read from the slot and not from the loaded layout, so a splitter the
				// user has dragged is saved as it stands now. Slots at 0.3 and 0.7 give children
				// with those coefficients.
				Splitter->Split(PersistNode(*Live->Children[Index], Live->Splitter->SlotAt(Index).GetSizeValue()));
			}
			return Splitter;
		}
		const FTabManager::FLiveStack& Live = static_cast<const FTabManager::FLiveStack&>(Node);
		TSharedRef<FTabManager::FStack> Stack = FTabManager::NewStack()->SetSizeCoefficient(SizeCoefficient)->SetHideTabWell(Live.bHideTabWell)->SetExtensionId(Live.ExtensionId);
		for (const FTabManager::FLiveTab& Entry : Live.Tabs)
		{
			// A tab still waiting for its spawner is saved as open. Otherwise, saving before its
			// spawner is registered would turn it into a closed tab for the next start.
			Stack->AddTab(FTabManager::FTab(Entry.TabId, Entry.Tab.IsValid() || Entry.bWaitingForSpawner ? ETabState::OpenedTab : ETabState::ClosedTab));
		}
		if (const TSharedPtr<SDockTab> Front = Live.Foreground.Pin())
		{
			Stack->SetForegroundTab(Front->GetLayoutIdentifier());
		}
		return Stack;
	}
}

FTabManager::FTabManager() = default;
FTabManager::~FTabManager() = default;

// The returned entry is owned by the TabSpawners map, so the reference holds until the spawner is
// unregistered or replaced, unless something else shares the entry.
FTabSpawnerEntry& FTabManager::RegisterTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab)
{
	if (TabSpawners.Contains(TabId))
	{
		UE_LOG(LogTabManager, Warning, TEXT("A tab spawner for %s was registered already; the new one replaces it."), *TabId.ToString());
	}
	TSharedRef<FTabSpawnerEntry> Entry = MakeShared<FTabSpawnerEntry>(TabId, OnSpawnTab, CanSpawnTab);
	TabSpawners.Add(TabId, Entry);
	// Comes after the entry is in the map, since SpawnTab looks the spawner up there.
	SpawnWaitingTabs(TabId);
	return Entry.Get();
}

bool FTabManager::UnregisterTabSpawner(const FName TabId)
{
	return TabSpawners.Remove(TabId) > 0;
}

bool FTabManager::HasTabSpawner(FName TabId) const
{
	return TabSpawners.Contains(TabId);
}

// A manager's own spawner wins over a global one of the same name. The comparison with the global
// instance ends the search there; without it the global manager would call itself without end for
// an unknown type.
TSharedPtr<FTabSpawnerEntry> FTabManager::FindSpawnerFor(FName TabType) const
{
	if (const TSharedRef<FTabSpawnerEntry>* Entry = TabSpawners.Find(TabType))
	{
		return *Entry;
	}
	// A layout of a major tab may hold nomad tabs, which the global manager makes.
	if (this != &FGlobalTabmanager::Get().Get())
	{
		return FGlobalTabmanager::Get()->FindSpawnerFor(TabType);
	}
	return nullptr;
}

// Finds the window an area stands in: its own floating window, then the host frame window, then
// the window of the major tab that owns this manager. The last case climbs from manager to manager
// through GetTabWindow until an area with a window is met. Null means the area is not placed
// anywhere at present.
TSharedPtr<SWindow> FTabManager::GetAreaWindow(const FLiveArea& Area) const
{
	if (Area.OwnWindow.IsValid())
	{
		return Area.OwnWindow;
	}
	if (const TSharedPtr<SWindow> Host = Area.HostWindow.Pin())
	{
		return Host;
	}
	// The layout of a major tab stands where that tab is, while it is open.
	const TSharedPtr<SDockTab> Owner = OwnerTabPtr.Pin();
	const TSharedPtr<FTabManager> OwnerManager = Owner.IsValid() ? Owner->GetTabManagerPtr() : nullptr;
	// The base version is named explicitly because the global override also searches the sub
	// managers. Those would test whether their areas are shown, which leads back into this
	// function and would recurse without end.
	if (!OwnerManager.IsValid() || OwnerManager->FTabManager::FindExistingLiveTab(Owner->GetLayoutIdentifier()) != Owner)
	{
		return nullptr;
	}
	return OwnerManager->GetTabWindow(*Owner);
}

// The FindStack functions skip areas that fail this test. A layout whose major tab is closed, or
// whose window is gone, therefore does not attract tabs, and without Slate nothing is found.
bool FTabManager::IsAreaShown(const FLiveArea& Area) const
{
	if (!FSlateApplication::IsInitialized())
	{
		return false;
	}
	const TSharedPtr<SWindow> Window = GetAreaWindow(Area);
	return Window.IsValid() && FSlateApplication::Get().GetTopLevelWindows().Contains(Window.ToSharedRef());
}

void FTabManager::ForEachStack(TFunctionRef<void(FLiveStack&, const FLiveArea&)> Visit) const
{
	for (const FLiveArea& Area : LiveAreas)
	{
		VisitStacks(Area.Root, [&Visit, &Area](FLiveStack& Stack) { Visit(Stack, Area); });
	}
}

// Returns the first shown stack that lists the tab. With bLiveOnly the tab must also be open and
// not closing; without it a closed entry is enough, which finds the place to reopen at. OutArea is
// written on success alone and points into LiveAreas, so it must not be used after that array
// changes.
FTabManager::FLiveStack* FTabManager::FindStackWith(const FTabId& TabId, bool bLiveOnly, const FLiveArea** OutArea) const
{
	FLiveStack* Found = nullptr;
	ForEachStack([&](FLiveStack& Stack, const FLiveArea& Area) {
		// ForEachStack cannot be stopped early, so after a hit the remaining stacks are passed
		// over here.
		const FLiveTab* Entry = Found == nullptr ? Stack.Find(TabId) : nullptr;
		if (Entry != nullptr && (!bLiveOnly || (Entry->Tab.IsValid() && !Entry->Tab->bIsClosing)) && IsAreaShown(Area))
		{
			Found = &Stack;
			if (OutArea != nullptr)
			{
				*OutArea = &Area;
			}
		}
	});
	return Found;
}

FTabManager::FLiveStack* FTabManager::FindStackByExtension(FName ExtensionId) const
{
	FLiveStack* Found = nullptr;
	ForEachStack([&](FLiveStack& Stack, const FLiveArea& Area) {
		if (Found == nullptr && Stack.ExtensionId == ExtensionId && IsAreaShown(Area))
		{
			Found = &Stack;
		}
	});
	return Found;
}

TSharedPtr<SDockTab> FTabManager::FindExistingLiveTab(const FTabId& TabId) const
{
	FLiveStack* Stack = FindStackWith(TabId, true);
	return Stack != nullptr ? Stack->Find(TabId)->Tab : nullptr;
}

// Makes the tab and fills in what the callback left out, but puts it in no stack; SpawnInto and
// OpenInOwnWindow do that. Returns null if Slate is not running, no bound spawner exists or
// CanSpawnTab refuses. An unbound CanSpawnTab counts as permission.
TSharedPtr<SDockTab> FTabManager::SpawnTab(const FTabId& TabId, const TSharedPtr<SWindow>& Window)
{
	if (!FSlateApplication::IsInitialized())
	{
		UE_LOG(LogTabManager, Warning, TEXT("Cannot open tab %s: Slate is not running."), *TabId.ToString());
		return nullptr;
	}
	const TSharedPtr<FTabSpawnerEntry> Entry = FindSpawnerFor(TabId.TabType);
	if (!Entry.IsValid() || !Entry->OnSpawnTab.IsBound())
	{
		UE_LOG(LogTabManager, Warning, TEXT("Cannot open tab %s: no tab spawner is registered for it."), *TabId.ToString());
		return nullptr;
	}
	const FSpawnTabArgs Args(Window, TabId);
	if (Entry->CanSpawnTab.IsBound() && !Entry->CanSpawnTab.Execute(Args))
	{
		UE_LOG(LogTabManager, Log, TEXT("Tab %s may not be opened now."), *TabId.ToString());
		return nullptr;
	}
	TSharedRef<SDockTab> Tab = Entry->OnSpawnTab.Execute(Args);
	// The identifier ties the tab object to its entry: IsForeground, GetAreaWindow and PersistNode
	// all read it back to look the tab up or save it.
	Tab->SetLayoutIdentifier(TabId);
	Tab->MyTabManager = SharedThis(this);
	// A label or icon set by the spawner is kept and the entry's serves as a fallback. The tooltip
	// works the other way round: a text on the entry is applied regardless.
	if (Tab->GetTabLabel().IsEmpty())
	{
		Tab->SetLabel(Entry->GetDisplayName());
	}
	if (Tab->GetTabIcon() == nullptr && Entry->GetIcon().IsSet())
	{
		Tab->SetTabIcon(Entry->GetIcon().GetIcon());
	}
	if (!Entry->GetTooltipText().IsEmpty())
	{
		Tab->SetTabToolTipWidget(Entry->GetTooltipText());
	}
	return Tab;
}

// Opens the tab in the given stack, reusing its entry or adding one at the end. If spawning fails
// the stack is left as it was, so a waiting entry goes on waiting and a closed one keeps its
// place.
TSharedPtr<SDockTab> FTabManager::SpawnInto(FLiveStack& Stack, const FTabId& TabId, bool bInvokeAsInactive, const TSharedPtr<SWindow>& Window)
{
	const TSharedPtr<SDockTab> Tab = SpawnTab(TabId, Window);
	if (!Tab.IsValid())
	{
		return nullptr;
	}
	// Looked up after the spawn, because the callback may add tabs to this stack and move the
	// entries in memory.
	FLiveTab* Entry = Stack.Find(TabId);
	if (Entry == nullptr)
	{
		Entry = &Stack.Tabs.Add_GetRef(FLiveTab{TabId, nullptr, false, 0});
	}
	Entry->Tab = Tab;
	Entry->bWaitingForSpawner = false;
	// A tab opened behind the others still comes to the front of a stack that shows nothing.
	BringForward(Stack, Tab.ToSharedRef(), bInvokeAsInactive && Stack.Foreground.IsValid(), Window);
	return Tab;
}

// Shows the tab's stack as it now is and, unless invoked as inactive, makes the tab the front one
// and gives it the focus. Window may be null, which just means that no window is raised.
void FTabManager::BringForward(FLiveStack& Stack, const TSharedRef<SDockTab>& Tab, bool bInvokeAsInactive, const TSharedPtr<SWindow>& Window)
{
	if (!bInvokeAsInactive || !Stack.Foreground.IsValid())
	{
		Stack.Foreground = Tab;
		if (FLiveTab* Entry = Stack.Find(*Tab))
		{
			Entry->LastActivated = ++GActivationCounter;
		}
	}
	Stack.Refresh();
	for (const FLiveArea& Area : LiveAreas)
	{
		// Every area is walked, so each Root must be set before a tab is spawned; RestoreFrom
		// builds its whole tree first for this reason.
		UpdateVisibility(*Area.Root);
	}
	if (bInvokeAsInactive)
	{
		return;
	}
	if (Window.IsValid() && FSlateApplication::IsInitialized())
	{
		Window->BringToFront();
	}
	if (FSlateApplication::IsInitialized())
	{
		// Comes after Refresh and the visibility pass, since a widget under a collapsed stack
		// cannot be reached to take the focus.
		FSlateApplication::Get().SetKeyboardFocus(Tab->GetContent(), EFocusCause::SetDirectly);
	}
}

// Handles tabs that have a place in this manager, open or closed, and hands the rest to the global
// manager. A tab that is closing counts as closed: a new one is spawned into its entry.
TSharedPtr<SDockTab> FTabManager::TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive)
{
	const FLiveArea* Area = nullptr;
	if (FLiveStack* Stack = FindStackWith(TabId, false, &Area))
	{
		FLiveTab* Entry = Stack->Find(TabId);
		if (Entry->Tab.IsValid() && !Entry->Tab->bIsClosing)
		{
			const TSharedRef<SDockTab> Tab = Entry->Tab.ToSharedRef();
			// Passes the area's own window and not GetAreaWindow, so a floating window is raised
			// but a frame or major tab window is left where it is.
			BringForward(*Stack, Tab, bInvokeAsInactive, Area->OwnWindow);
			return Tab;
		}
		return SpawnInto(*Stack, TabId, bInvokeAsInactive, GetAreaWindow(*Area));
	}
	return FGlobalTabmanager::Get()->TryInvokeTab(TabId, bInvokeAsInactive);
}

// Last resort for a tab with no place in any layout: a new area with one stack in a floating
// window. The area is not primary, so PersistLayout does not save it.
TSharedPtr<SDockTab> FTabManager::OpenInOwnWindow(const FTabId& TabId, bool bInvokeAsInactive)
{
	// Spawned before the area is added, so a failure leaves no empty area behind. Success also
	// shows that Slate is running, which the unchecked FSlateApplication::Get() calls below depend
	// on.
	const TSharedPtr<SDockTab> Tab = SpawnTab(TabId, FGlobalTabmanager::Get()->GetRootWindow());
	if (!Tab.IsValid())
	{
		return nullptr;
	}
	TSharedRef<FLiveStack> Stack = MakeLiveStack(NAME_None, false);
	Stack->Tabs.Add(FLiveTab{TabId, Tab, false, 0});
	// The title and the closed callback live as long as the window; a shared pointer in them would
	// keep the tab alive with it.
	TWeakPtr<SDockTab> WeakTab = Tab;
	FLiveArea& Area = LiveAreas.Add_GetRef(FLiveArea());
	Area.Root = Stack;
	Area.OwnWindow = SNew(SWindow).Title(MakeAttributeLambda([WeakTab]() { TSharedPtr<SDockTab> Shown = WeakTab.Pin(); return Shown.IsValid() ? Shown->GetTabLabel() : FText::GetEmpty(); }))
		.ClientSize(FloatingTabClientSize)[Stack->StackWidget.ToSharedRef()];
	// Closing the tab's window closes the tab.
	Area.OwnWindow->SetOnWindowClosed(FOnWindowClosed::CreateLambda([WeakTab](const TSharedRef<SWindow>&) {
		if (TSharedPtr<SDockTab> Closing = WeakTab.Pin())
		{
			Closing->RequestCloseTab();
		}
	}));
	const TSharedPtr<SWindow> Root = FGlobalTabmanager::Get()->GetRootWindow();
	if (Root.IsValid() && FSlateApplication::Get().GetTopLevelWindows().Contains(Root.ToSharedRef()))
	{
		FSlateApplication::Get().AddWindowAsNativeChild(Area.OwnWindow.ToSharedRef(), Root.ToSharedRef(), true);
	}
	else
	{
		FSlateApplication::Get().AddWindow(Area.OwnWindow.ToSharedRef(), true);
	}
	BringForward(*Stack, Tab.ToSharedRef(), false, bInvokeAsInactive ? nullptr : Area.OwnWindow);
	return Tab;
}

bool FTabManager::IsForeground(const SDockTab& Tab) const
{
	const FLiveArea* Area = nullptr;
	FLiveStack* Stack = FindStackWith(Tab.GetLayoutIdentifier(), true, &Area);
	return Stack != nullptr && Stack->Foreground.Pin().Get() == &Tab;
}

// Searches by tab object and, unlike the FindStack functions, does not ask whether the area is
// shown. GetAreaWindow calls it, so testing that here would go round in a circle.
TSharedPtr<SWindow> FTabManager::GetTabWindow(const SDockTab& Tab) const
{
	for (const FLiveArea& Area : LiveAreas)
	{
		bool bHere = false;
		VisitStacks(Area.Root, [&Tab, &bHere](FLiveStack& Stack) { bHere |= Stack.Find(Tab) != nullptr; });
		if (bHere)
		{
			return GetAreaWindow(Area);
		}
	}
	return nullptr;
}

// Empties the tab's entry, picks the next front tab if this one was in front, and drops a floating
// area once its last tab is closed. A tab that is in no stack here is ignored.
void FTabManager::CloseTab(SDockTab& Tab)
{
	for (int32 AreaIndex = 0; AreaIndex < LiveAreas.Num(); ++AreaIndex)
	{
		FLiveStack* Found = nullptr;
		VisitStacks(LiveAreas[AreaIndex].Root, [&Tab, &Found](FLiveStack& Stack) { Found = Found ? Found : (Stack.Find(Tab) ? &Stack : nullptr); });
		if (Found == nullptr)
		{
			continue;
		}
		// The tab keeps its place in the stack, closed, so that it opens there again.
		Found->Find(Tab)->Tab.Reset();
		if (Found->Foreground.Pin().Get() == &Tab)
		{
			const FLiveTab* Next = nullptr;
			for (const FLiveTab& Entry : Found->Tabs)
			{
				// Picks the open tab activated last; >= lets the later entry win a tie. With
				// stamps 3, 5 and 0 the second tab is chosen; with 0 and 0, the last one.
				Next = Entry.Tab.IsValid() && (Next == nullptr || Entry.LastActivated >= Next->LastActivated) ? &Entry : Next;
			}
			Found->Foreground = Next != nullptr ? TWeakPtr<SDockTab>(Next->Tab) : TWeakPtr<SDockTab>();
		}
		Found->Refresh();
		UpdateVisibility(*LiveAreas[AreaIndex].Root);
		// Copied because RemoveAt destroys the area that holds it, while the window is still
		// needed below.
		const TSharedPtr<SWindow> OwnWindow = LiveAreas[AreaIndex].OwnWindow;
		if (OwnWindow.IsValid() && !Found->HasOpenTabs())
		{
			// The area goes before its window, so whatever the window's closing sets off no longer
			// finds it here. Found points into the removed tree and must not be used from here on.
			LiveAreas.RemoveAt(AreaIndex);
			// When the user closed the window it may have left the list already, and then no
			// second destruction is requested.
			if (FSlateApplication::IsInitialized() && FSlateApplication::Get().GetTopLevelWindows().Contains(OwnWindow.ToSharedRef()))
			{
				FSlateApplication::Get().RequestDestroyWindow(OwnWindow.ToSharedRef());
			}
		}
		return;
	}
}

// Opens the restored tabs of this type that had no spawner until now. They open as inactive, so a
// front tab the user already has stays in front.
void FTabManager::SpawnWaitingTabs(FName TabType)
{
	ForEachStack([this, TabType](FLiveStack& Stack, const FLiveArea& Area) {
		for (int32 Index = 0; Index < Stack.Tabs.Num(); ++Index)
		{
			if (Stack.Tabs[Index].bWaitingForSpawner && Stack.Tabs[Index].TabId.TabType == TabType)
			{
				SpawnInto(Stack, Stack.Tabs[Index].TabId, true, GetAreaWindow(Area));
			}
		}
	});
}

void FTabManager::ReleaseLiveTabs()
{
	// Taken out first: the tabs' content may ask the manager about its tab while it is destroyed.
	TArray<FLiveArea> Released = MoveTemp(LiveAreas);
	LiveAreas.Empty();
	for (FLiveArea& Area : Released)
	{
		VisitStacks(Area.Root, [](FLiveStack& Stack) {
			// The widget is emptied before the entries, so it is told to let go of the tabs even
			// if something else still holds the widget.
			Stack.StackWidget->ShowTabs({}, nullptr, true);
			Stack.Tabs.Empty();
		});
	}
}

// Builds the live tree of the primary area, opens the tabs whose spawners are known and returns
// the root widget for the caller to place. It returns null if the layout has no primary area.
TSharedPtr<SWidget> FTabManager::RestoreFrom(const TSharedRef<FLayout>& Layout, const TSharedPtr<SWindow>& ParentWindow, const bool bEmbedTitleAreaContent)
{
	LayoutName = Layout->GetLayoutName();
	const TSharedPtr<FArea> Primary = Layout->GetPrimaryArea().Pin();
	if (!Primary.IsValid())
	{
		UE_LOG(LogTabManager, Warning, TEXT("Layout %s has no primary area; nothing is restored."), *LayoutName.ToString());
		return nullptr;
	}
	for (const TSharedRef<FArea>& Area : Layout->Areas)
	{
		if (Area != Primary.ToSharedRef())
		{
			UE_LOG(LogTabManager, Log, TEXT("Layout %s: a floating area is not restored; its tabs open again where they are invoked."), *LayoutName.ToString());
		}
	}
	// First pass: makes nodes and widgets but spawns nothing. A spawn at this point would reach
	// BringForward while Area.Root is still null.
	TFunction<TSharedRef<FLiveNode>(const TSharedRef<FLayoutNode>&)> Build = [&](const TSharedRef<FLayoutNode>& Node) -> TSharedRef<FLiveNode>
	{
		if (const TSharedPtr<FStack> Stack = Node->AsStack())
		{
			TSharedRef<FLiveStack> Live = MakeLiveStack(Stack->ExtensionId, Stack->bHideTabWell);
			for (const FTab& Tab : Stack->Tabs)
			{
				// A tab listed twice in one stack gets a single entry, the first, whose open or
				// closed state is the one that counts.
				if (!Live->Find(Tab.TabId))
				{
					// Every open tab starts out as waiting, even if its spawner exists. The second
					// pass opens those it can, and the rest wait for SpawnWaitingTabs.
					Live->Tabs.Add(FLiveTab{Tab.TabId, nullptr, Tab.TabState == ETabState::OpenedTab, 0});
				}
			}
			return Live;
		}
		const TSharedPtr<FSplitter> Splitter = Node->AsSplitter();
		TSharedRef<FLiveSplitter> Live = MakeShared<FLiveSplitter>();
		Live->Orientation = Splitter->GetOrientation();
		Live->bIsArea = Node->AsArea().IsValid();
		Live->Splitter = SNew(SSplitter).Orientation(Live->Orientation);
		Live->Widget = Live->Splitter;
		for (const TSharedRef<FLayoutNode>& Child : Splitter->ChildNodes)
		{
			const TSharedRef<FLiveNode> LiveChild = Build(Child);
			Live->Children.Add(LiveChild);
			Live->Splitter->AddSlot().Value(Child->GetSizeCoefficient())[LiveChild->Widget.ToSharedRef()];
		}
		return Live;
	};
	FLiveArea& Area = LiveAreas.Add_GetRef(FLiveArea());
	Area.Root = Build(Primary.ToSharedRef());
	Area.bPrimary = true;
	const TSharedPtr<FLiveNode> Root = Area.Root;
	// Spawning may register more areas: the tabs are opened from the tree, not through the area reference.
	TFunction<void(const TSharedRef<FLayoutNode>&, const TSharedPtr<FLiveNode>&)> Open = [&](const TSharedRef<FLayoutNode>& Node, const TSharedPtr<FLiveNode>& LiveNode)
	{
		if (const TSharedPtr<FStack> Stack = Node->AsStack())
		{
			FLiveStack& LiveStack = static_cast<FLiveStack&>(*LiveNode);
			for (int32 Index = 0; Index < LiveStack.Tabs.Num(); ++Index)
			{
				// Copied, as the spawn callback may add to Tabs and move the entry a reference
				// would point at.
				const FTabId TabId = LiveStack.Tabs[Index].TabId;
				if (LiveStack.Tabs[Index].bWaitingForSpawner && FindSpawnerFor(TabId.TabType).IsValid())
				{
					SpawnInto(LiveStack, TabId, true, ParentWindow);
				}
			}
			// Done after the loop because the first tab to open comes forward by itself. If A, B
			// and C open and C was saved in front, A is put forward first and C replaces it here.
			// If C has no spawner yet, A stays.
			if (FLiveTab* Front = LiveStack.Find(Stack->ForegroundTabId); Front != nullptr && Front->Tab.IsValid())
			{
				LiveStack.Foreground = Front->Tab;
				Front->LastActivated = ++GActivationCounter;
			}
			return;
		}
		const FLiveSplitter& LiveSplitter = static_cast<const FLiveSplitter&>(*LiveNode);
		const TSharedPtr<FSplitter> Splitter = Node->AsSplitter();
		for (int32 Index = 0; Index < Splitter->ChildNodes.Num(); ++Index)
		{
			// The live tree was built from this same layout in the same order, so equal indices
			// are the same node.
			Open(Splitter->ChildNodes[Index], LiveSplitter.Children[Index]);
		}
	};
	Open(Primary.ToSharedRef(), Root);
	VisitStacks(Root, [](FLiveStack& Stack) { Stack.Refresh(); });
	UpdateVisibility(*Root);
	return Root->Widget;
}

// Saves the first primary area; floating windows are left out. The size of 1 for the root has no
// sibling to be weighed against.
TSharedRef<FTabManager::FLayout> FTabManager::PersistLayout() const
{
	TSharedRef<FLayout> Layout = NewLayout(LayoutName);
	for (const FLiveArea& Area : LiveAreas)
	{
		if (Area.bPrimary)
		{
			const TSharedRef<FLayoutNode> Node = PersistNode(*Area.Root, 1.0f);
			if (const TSharedPtr<FArea> AsArea = Node->AsArea())
			{
				Layout->AddArea(AsArea.ToSharedRef());
			}
			else
			{
				// The global main area has a bare stack as its root, not an area, so it is wrapped
				// in one to be valid in a layout.
				Layout->AddArea(NewPrimaryArea()->Split(Node));
			}
			break;
		}
	}
	return Layout;
}

void FTabManager::SavePersistentLayout()
{
	// With no areas, as after ReleaseLiveTabs, nothing is handed over, so an empty layout does not
	// replace the one saved before.
	if (OnPersistLayout.IsBound() && !LiveAreas.IsEmpty())
	{
		OnPersistLayout.Execute(PersistLayout());
	}
}

const TSharedRef<FGlobalTabmanager>& FGlobalTabmanager::Get()
{
	static const TSharedRef<FGlobalTabmanager> Instance = MakeShareable(new FGlobalTabmanager());
	return Instance;
}

FTabSpawnerEntry& FGlobalTabmanager::RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab)
{
	FTabSpawnerEntry& Entry = RegisterTabSpawner(TabId, OnSpawnTab, CanSpawnTab);
	// RegisterTabSpawner opens waiting tabs in the global manager's own areas alone. Layouts of
	// major tabs may wait for the same nomad tab, and their lookup falls back to the spawner just
	// registered.
	for (const TSharedRef<FTabManager>& Sub : LiveSubManagers())
	{
		Sub->SpawnWaitingTabs(TabId);
	}
	return Entry;
}

bool FGlobalTabmanager::UnregisterNomadTabSpawner(const FName TabId)
{
	return UnregisterTabSpawner(TabId);
}

bool FGlobalTabmanager::HasTabSpawner(FName TabId) const
{
	return TabSpawners.Contains(TabId);
}

TSharedPtr<FTabSpawnerEntry> FGlobalTabmanager::FindTabSpawnerFor(FName TabId) const
{
	const TSharedRef<FTabSpawnerEntry>* Entry = TabSpawners.Find(TabId);
	return Entry != nullptr ? TSharedPtr<FTabSpawnerEntry>(*Entry) : nullptr;
}

TArray<TSharedRef<FTabSpawnerEntry>> FGlobalTabmanager::GetNomadTabSpawners() const
{
	TArray<TSharedRef<FTabSpawnerEntry>> Entries;
	for (const TPair<FName, TSharedRef<FTabSpawnerEntry>>& Pair : TabSpawners)
	{
		Entries.Add(Pair.Value);
	}
	return Entries;
}

// The list holds managers weakly, so the caller must keep the returned one alive. New managers go
// to the end, an order TryInvokeTab uses to find the newest layout.
TSharedRef<FTabManager> FGlobalTabmanager::NewTabManager(const TSharedRef<SDockTab>& InOwnerTab)
{
	SubManagers.RemoveAll([](const TWeakPtr<FTabManager>& Sub) { return !Sub.IsValid(); });
	TSharedRef<FTabManager> Manager = MakeShared<FTabManager>();
	Manager->OwnerTabPtr = InOwnerTab;
	SubManagers.Add(Manager);
	return Manager;
}

// Returns strong references in a separate array, so the managers stay alive and the loop stays
// valid if a spawner adds or drops a manager meanwhile.
TArray<TSharedRef<FTabManager>> FGlobalTabmanager::LiveSubManagers() const
{
	TArray<TSharedRef<FTabManager>> Live;
	for (const TWeakPtr<FTabManager>& Weak : SubManagers)
	{
		if (const TSharedPtr<FTabManager> Sub = Weak.Pin())
		{
			Live.Add(Sub.ToSharedRef());
		}
	}
	return Live;
}

// Replaces the main area, so there is at most one here. Passing a null box or window just removes
// it.
void FGlobalTabmanager::SetMainTabArea(const TSharedPtr<SVerticalBox>& InTabArea, const TSharedPtr<SWindow>& InAreaWindow)
{
	LiveAreas.RemoveAll([](const FLiveArea& Area) { return Area.bPrimary; });
	if (!InTabArea.IsValid() || !InAreaWindow.IsValid())
	{
		return;
	}
	TSharedRef<FLiveStack> Stack = MakeLiveStack(MainTabAreaStackId, false);
	FLiveArea& Area = LiveAreas.Add_GetRef(FLiveArea());
	Area.Root = Stack;
	// The main area stands in the frame window, which is not a window of the area's own to close with its tabs.
	Area.HostWindow = InAreaWindow;
	Area.bPrimary = true;
	InTabArea->AddSlot().FillHeight(1.0f)[Stack->StackWidget.ToSharedRef()];
}

TSharedPtr<SDockTab> FGlobalTabmanager::FindExistingLiveTab(const FTabId& TabId) const
{
	if (const TSharedPtr<SDockTab> Tab = FTabManager::FindExistingLiveTab(TabId))
	{
		return Tab;
	}
	for (const TSharedRef<FTabManager>& Sub : LiveSubManagers())
	{
		if (const TSharedPtr<SDockTab> Tab = Sub->FindExistingLiveTab(TabId))
		{
			return Tab;
		}
	}
	return nullptr;
}

// Tries the possible places in order: an open tab in this manager, a sub manager that lists it,
// the tab's closed place here, and then the defaults for a tab without a place.
TSharedPtr<SDockTab> FGlobalTabmanager::TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive)
{
	// Open somewhere already: brought forward where it is.
	const FLiveArea* Area = nullptr;
	if (FLiveStack* Stack = FindStackWith(TabId, true, &Area))
	{
		const TSharedRef<SDockTab> Tab = Stack->Find(TabId)->Tab.ToSharedRef();
		BringForward(*Stack, Tab, bInvokeAsInactive, Area->OwnWindow);
		return Tab;
	}
	const TArray<TSharedRef<FTabManager>> Subs = LiveSubManagers();
	for (const TSharedRef<FTabManager>& Sub : Subs)
	{
		if (FindStackWith(TabId, false) == nullptr && Sub->FindStackWith(TabId, false) != nullptr)
		{
			// This call cannot bounce back here: the sub manager was just seen to list the tab in
			// a shown area, so it handles the tab itself.
			return Sub->TryInvokeTab(TabId, bInvokeAsInactive);
		}
	}
	// Closed: opened again where it was.
	if (FLiveStack* Stack = FindStackWith(TabId, false, &Area))
	{
		return SpawnInto(*Stack, TabId, bInvokeAsInactive, GetAreaWindow(*Area));
	}
	// Never placed: the newest layout's nomad stack, else the frame's main area, else a window of its own.
	for (int32 Index = Subs.Num() - 1; Index >= 0; --Index)
	{
		if (FLiveStack* Nomad = Subs[Index]->FindStackByExtension(NomadTabStackId))
		{
			return Subs[Index]->SpawnInto(*Nomad, TabId, bInvokeAsInactive, GetRootWindow());
		}
	}
	if (FLiveStack* Main = FindStackByExtension(MainTabAreaStackId))
	{
		return SpawnInto(*Main, TabId, bInvokeAsInactive, GetRootWindow());
	}
	return OpenInOwnWindow(TabId, bInvokeAsInactive);
}

void FGlobalTabmanager::SaveAllVisualState()
{
	SavePersistentLayout();
	for (const TSharedRef<FTabManager>& Sub : LiveSubManagers())
	{
		Sub->SavePersistentLayout();
	}
}

void FGlobalTabmanager::ReleaseLiveTabs()
{
	for (const TSharedRef<FTabManager>& Sub : LiveSubManagers())
	{
		Sub->FTabManager::ReleaseLiveTabs();
	}
	// Sub managers may outlive this call if others hold them, but from here on the global manager
	// no longer searches or saves them.
	SubManagers.Empty();
	FTabManager::ReleaseLiveTabs();
}
