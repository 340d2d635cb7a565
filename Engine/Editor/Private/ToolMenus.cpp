/*
 * Holds the editor's menus by name and lets any code register, extend or trim them in any order. A
 * menu is a list of named sections, and a section a list of entries, some of which are delegates
 * expanded only when the menu is shown. Adding or removing sections and entries passes through
 * MarkMenusChanged, which tells generated widgets to rebuild. The registry lives inside its
 * module, so it exists only while that module is loaded.
 */
#include "ToolMenus.h"

#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY_STATIC(LogToolMenus, Log, All);

// Owns the menus: unloading the module drops them, as the editor's shut-down does.
class FToolMenusModule : public IModuleInterface
{
public:
	void StartupModule() override {}
	// Menu pointers handed out earlier must not be used after this.
	void ShutdownModule() override { Menus.Menus.Reset(); }

	UToolMenus Menus;
};

namespace UE::StandIn::Editor::Private
{
	bool RegisterToolMenusModule()
	{
		// Registers a factory, not an instance; the module object is made by calling it.
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(TEXT("ToolMenus")), []() -> IModuleInterface* { return new FToolMenusModule(); });
		return true;
	}
}

namespace
{
	// Entries made for a menu being shown change no registered menu: generated widgets need not rebuild.
	int32 GGeneratingDynamicEntries = 0;

	void MarkMenusChanged()
	{
		// TryGet keeps an edit to a section from loading the module as a side effect.
		if (UToolMenus* Menus = UToolMenus::TryGet(); Menus != nullptr && GGeneratingDynamicEntries == 0)
		{
			Menus->RefreshAllWidgets();
		}
	}

	// Fills the fields the Init functions share. The sub-menu flag, the construct delegate and the
	// tutorial name keep their defaults unless the caller sets them.
	FToolMenuEntry MakeEntry(FName Name, EMultiBlockType Type, const TAttribute<FText>& Label, const TAttribute<FText>& ToolTip,
		const TAttribute<FSlateIcon>& Icon, const FToolUIActionChoice& Action, EUserInterfaceActionType ActionType)
	{
		FToolMenuEntry Entry;
		Entry.Name = Name;
		Entry.Type = Type;
		Entry.Label = Label;
		Entry.ToolTip = ToolTip;
		Entry.Icon = Icon;
		Entry.Action = Action;
		Entry.UserInterfaceActionType = ActionType;
		return Entry;
	}
}

FToolMenuEntry FToolMenuEntry::InitMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
	const TAttribute<FSlateIcon>& InIcon, const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType, const FName InTutorialHighlightName)
{
	FToolMenuEntry Entry = MakeEntry(InName, EMultiBlockType::MenuEntry, InLabel, InToolTip, InIcon, InAction, UserInterfaceActionType);
	Entry.TutorialHighlightName = InTutorialHighlightName;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitToolBarButton(const FName InName, const FToolUIActionChoice& InAction, const TAttribute<FText>& InLabel,
	const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon, const EUserInterfaceActionType UserInterfaceActionType, FName InTutorialHighlightName)
{
	FToolMenuEntry Entry = MakeEntry(InName, EMultiBlockType::ToolBarButton, InLabel, InToolTip, InIcon, InAction, UserInterfaceActionType);
	Entry.TutorialHighlightName = InTutorialHighlightName;
	return Entry;
}

// A sub-menu entry has neither icon nor action of its own; the flag is what makes a menu bar show
// it as a drop-down.
FToolMenuEntry FToolMenuEntry::InitSubMenu(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip)
{
	FToolMenuEntry Entry = MakeEntry(InName, EMultiBlockType::MenuEntry, InLabel, InToolTip, TAttribute<FSlateIcon>(), FToolUIActionChoice(),
		EUserInterfaceActionType::Button);
	Entry.bIsSubMenu = true;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitSeparator(const FName InName)
{
	return MakeEntry(InName, EMultiBlockType::Separator, TAttribute<FText>(), TAttribute<FText>(), TAttribute<FSlateIcon>(), FToolUIActionChoice(),
		EUserInterfaceActionType::None);
}

// A named entry replaces the one of the same name in place: adding "Save" twice leaves one block,
// at the first position, with the second's data. The returned reference points into Blocks, so
// adding or removing entries can invalidate it.
FToolMenuEntry& FToolMenuSection::AddEntry(const FToolMenuEntry& Args)
{
	MarkMenusChanged();
	// Unnamed entries are always appended; otherwise a second unnamed separator would overwrite
	// the first.
	if (!Args.Name.IsNone())
	{
		if (FToolMenuEntry* Existing = FindEntry(Args.Name))
		{
			*Existing = Args;
			return *Existing;
		}
	}
	return Blocks.Add_GetRef(Args);
}

FToolMenuEntry& FToolMenuSection::AddMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
	const TAttribute<FSlateIcon>& InIcon, const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType)
{
	return AddEntry(FToolMenuEntry::InitMenuEntry(InName, InLabel, InToolTip, InIcon, InAction, UserInterfaceActionType));
}

FToolMenuEntry& FToolMenuSection::AddSubMenu(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip)
{
	return AddEntry(FToolMenuEntry::InitSubMenu(InName, InLabel, InToolTip));
}

FToolMenuEntry& FToolMenuSection::AddSeparator(const FName InName)
{
	return AddEntry(FToolMenuEntry::InitSeparator(InName));
}

// Stores only the name and the delegate. What it stands for is made anew by each
// GetGeneratedBlocks call.
FToolMenuEntry& FToolMenuSection::AddDynamicEntry(const FName InName, const FNewToolMenuSectionDelegate& InConstruct)
{
	FToolMenuEntry Entry;
	Entry.Name = InName;
	Entry.Construct = InConstruct;
	return AddEntry(Entry);
}

// Expands dynamic entries where they stand: A, a dynamic entry yielding X and Y, then B gives A,
// X, Y, B. Ordinary entries are copied, so the result is independent of later edits to the
// section.
TArray<FToolMenuEntry> FToolMenuSection::GetGeneratedBlocks() const
{
	TArray<FToolMenuEntry> Generated;
	for (const FToolMenuEntry& Entry : Blocks)
	{
		if (!Entry.Construct.IsBound())
		{
			Generated.Add(Entry);
			continue;
		}
		// The delegate fills a temporary section under the same name, so the registered one does
		// not grow each time the menu is shown.
		FToolMenuSection Scratch;
		Scratch.Name = Name;
		// Without this, AddEntry inside the delegate would mark the menus changed, and a widget
		// that generates entries while rebuilding would rebuild without end.
		++GGeneratingDynamicEntries;
		Entry.Construct.Execute(Scratch);
		--GGeneratingDynamicEntries;
		Generated.Append(Scratch.Blocks);
	}
	return Generated;
}

// The pointer leads into Blocks and holds only until entries are added or removed. Null when there
// is no such entry.
FToolMenuEntry* FToolMenuSection::FindEntry(const FName InName)
{
	return Blocks.FindByPredicate([&InName](const FToolMenuEntry& Entry) { return Entry.Name == InName; });
}

const FToolMenuEntry* FToolMenuSection::FindEntry(const FName InName) const
{
	return Blocks.FindByPredicate([&InName](const FToolMenuEntry& Entry) { return Entry.Name == InName; });
}

bool FToolMenuSection::RemoveEntry(const FName InName)
{
	const int32 Removed = Blocks.RemoveAll([&InName](const FToolMenuEntry& Entry) { return Entry.Name == InName; });
	// Removing an absent name changes nothing, so widgets are left alone.
	if (Removed > 0)
	{
		MarkMenusChanged();
	}
	return Removed > 0;
}

FToolMenuSection* UToolMenu::FindSection(const FName SectionName)
{
	return Sections.FindByPredicate([&SectionName](const FToolMenuSection& Section) { return Section.Name == SectionName; });
}

const FToolMenuSection* UToolMenu::FindSection(const FName SectionName) const
{
	return Sections.FindByPredicate([&SectionName](const FToolMenuSection& Section) { return Section.Name == SectionName; });
}

// For sections A, B, C: Before B gives 1, After B gives 2, and an unknown anchor gives 3, the end.
// First is tested ahead of the search because it needs no anchor.
int32 UToolMenu::FindInsertIndex(const FToolMenuInsert& Position) const
{
	if (Position.Position == EToolMenuInsertType::First)
	{
		return 0;
	}
	const int32 Anchor = Sections.IndexOfByPredicate([&Position](const FToolMenuSection& Section) { return Section.Name == Position.Name; });
	if (Anchor == INDEX_NONE || Position.IsDefault())
	{
		return Sections.Num();
	}
	return Position.Position == EToolMenuInsertType::Before ? Anchor : Anchor + 1;
}

// Asking for an existing section returns it where it is, ignoring InPosition, so several callers
// can share one. The reference is good until the menu's sections change.
FToolMenuSection& UToolMenu::AddSection(const FName SectionName, const TAttribute<FText>& InLabel, const FToolMenuInsert InPosition)
{
	if (FToolMenuSection* Existing = FindSection(SectionName))
	{
		// A caller that gives no label keeps the one already there.
		if (InLabel.IsSet())
		{
			Existing->Label = InLabel;
		}
		return *Existing;
	}
	MarkMenusChanged();
	FToolMenuSection Section;
	Section.Name = SectionName;
	Section.Label = InLabel;
	Section.InsertPosition = InPosition;
	// Worked out before the insertion and reused after it, since Insert copies the local section
	// and callers need the stored one.
	const int32 Index = FindInsertIndex(InPosition);
	Sections.Insert(Section, Index);
	return Sections[Index];
}

bool UToolMenu::RemoveSection(const FName SectionName)
{
	const int32 Removed = Sections.RemoveAll([&SectionName](const FToolMenuSection& Section) { return Section.Name == SectionName; });
	if (Removed > 0)
	{
		MarkMenusChanged();
	}
	return Removed > 0;
}

// Loads the module if need be, unlike TryGet, which gives null when it is not loaded. The cast
// relies on this module name being registered with the FToolMenusModule factory above.
UToolMenus* UToolMenus::Get()
{
	FToolMenusModule* Module = static_cast<FToolMenusModule*>(FModuleManager::Get().LoadModule(FName(TEXT("ToolMenus"))));
	return Module != nullptr ? &Module->Menus : nullptr;
}

UToolMenus* UToolMenus::TryGet()
{
	FToolMenusModule* Module = FModuleManager::GetModulePtr<FToolMenusModule>(FName(TEXT("ToolMenus")));
	return Module != nullptr ? &Module->Menus : nullptr;
}

bool UToolMenus::IsMenuRegistered(const FName Name) const
{
	const FMenuRecord* Record = Menus.Find(Name);
	// A menu that has only been extended has a record but does not count as registered.
	return Record != nullptr && Record->bRegistered;
}

// Handles three cases: a registered menu is returned untouched, with the new parent and type
// ignored; one that was only extended is completed; an unknown one is created.
UToolMenu* UToolMenus::RegisterMenu(const FName Name, const FName Parent, EMultiBoxType Type, bool bWarnIfAlreadyRegistered)
{
	FMenuRecord* Record = Menus.Find(Name);
	if (Record != nullptr && Record->bRegistered)
	{
		if (bWarnIfAlreadyRegistered)
		{
			UE_LOG(LogToolMenus, Warning, TEXT("Menu %s was registered already"), *Name.ToString());
		}
		return &Record->Menu.Get();
	}
	if (Record == nullptr)
	{
		TSharedRef<UToolMenu> Menu = MakeShared<UToolMenu>();
		Menu->MenuName = Name;
		// The map may move its records as it grows, but each menu sits behind a shared reference,
		// so a returned menu pointer outlasts later additions.
		Record = &Menus.Add(Name, FMenuRecord{Menu, false});
	}
	// Extensions made before the registration keep their sections.
	Record->bRegistered = true;
	Record->Menu->MenuParent = Parent;
	Record->Menu->MenuType = Type;
	RefreshAllWidgets();
	return &Record->Menu.Get();
}

// Lets an extension run before the menu's owner: an unknown name gets an unregistered record,
// which RegisterMenu later completes.
UToolMenu* UToolMenus::ExtendMenu(const FName Name)
{
	if (FMenuRecord* Record = Menus.Find(Name))
	{
		return &Record->Menu.Get();
	}
	TSharedRef<UToolMenu> Menu = MakeShared<UToolMenu>();
	Menu->MenuName = Name;
	Menus.Add(Name, FMenuRecord{Menu, false});
	return &Menu.Get();
}

// Also finds menus that were extended but never registered.
UToolMenu* UToolMenus::FindMenu(const FName Name)
{
	FMenuRecord* Record = Menus.Find(Name);
	return Record != nullptr ? &Record->Menu.Get() : nullptr;
}

// Drops the whole record, sections added by extensions included; a later registration starts
// empty.
void UToolMenus::RemoveMenu(const FName Name)
{
	if (Menus.Remove(Name) > 0)
	{
		RefreshAllWidgets();
	}
}

// An unknown menu, section or entry is silently ignored. The section itself marks the change when
// something was removed.
void UToolMenus::RemoveEntry(const FName MenuName, const FName Section, const FName Name)
{
	if (UToolMenu* Menu = FindMenu(MenuName))
	{
		if (FToolMenuSection* Found = Menu->FindSection(Section))
		{
			Found->RemoveEntry(Name);
		}
	}
}

void UToolMenus::RemoveSection(const FName MenuName, const FName Section)
{
	if (UToolMenu* Menu = FindMenu(MenuName))
	{
		Menu->RemoveSection(Section);
	}
}
