/*
 * Describes one entry of a tool menu as plain data: what it shows, what it runs and which kind of
 * block it is. The static Init functions build an entry by value, and FToolMenuSection::AddEntry
 * takes it into a section.
 */
#pragma once

#include "CoreMinimal.h"
#include "Misc/Attribute.h"
#include "Textures/SlateIcon.h"
#include "ToolMenuMisc.h"

enum class EMultiBlockType : uint8
{
	None,
	ButtonRow,
	EditableText,
	Heading,
	MenuEntry,
	Separator,
	ToolBarButton,
	ToolBarComboButton,
	Widget
};

// One named entry of a tool menu: a menu entry, a toolbar button, or a sub-menu (the registered menu named
// "<menu>.<entry>").
struct FToolMenuEntry
{
	FToolMenuEntry() = default;

	static FToolMenuEntry InitMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
		const TAttribute<FSlateIcon>& InIcon, const FToolUIActionChoice& InAction,
		const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button, const FName InTutorialHighlightName = NAME_None);
	static FToolMenuEntry InitToolBarButton(const FName InName, const FToolUIActionChoice& InAction, const TAttribute<FText>& InLabel = TAttribute<FText>(),
		const TAttribute<FText>& InToolTip = TAttribute<FText>(), const TAttribute<FSlateIcon>& InIcon = TAttribute<FSlateIcon>(),
		const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button, FName InTutorialHighlightName = NAME_None);
	static FToolMenuEntry InitSubMenu(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip);
	static FToolMenuEntry InitSeparator(const FName InName);

	bool IsSubMenu() const { return bIsSubMenu; }

	// Keep it unique within a section, because AddEntry replaces an entry of the same name. For a
	// sub-menu it also picks the menu to open: entry "Tools" of "LevelEditor.MainMenu" leads to
	// "LevelEditor.MainMenu.Tools".
	FName Name;
	EMultiBlockType Type = EMultiBlockType::None;
	EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button;
	TAttribute<FText> Label;
	TAttribute<FText> ToolTip;
	TAttribute<FSlateIcon> Icon;
	FToolUIActionChoice Action;
	FName TutorialHighlightName;
	// A dynamic entry: fills its section each time the menu is shown.
	FNewToolMenuSectionDelegate Construct;
	// Kept apart from Type because EMultiBlockType has no value for sub-menus, so Type alone can't
	// tell whether an entry opens another menu.
	bool bIsSubMenu = false;
};
