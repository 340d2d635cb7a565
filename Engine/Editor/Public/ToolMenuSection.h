#pragma once

#include "CoreMinimal.h"
#include "ToolMenuEntry.h"

// A named group of entries of a tool menu, kept in the order they were added.
struct FToolMenuSection
{
	FToolMenuSection() = default;

	// An entry of the same name is replaced in place, so registering twice never shows two copies.
	FToolMenuEntry& AddEntry(const FToolMenuEntry& Args);
	FToolMenuEntry& AddMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
		const TAttribute<FSlateIcon>& InIcon, const FToolUIActionChoice& InAction,
		const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button);
	FToolMenuEntry& AddSubMenu(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip);
	FToolMenuEntry& AddSeparator(const FName InName);
	// An entry whose delegate adds the section's entries when the menu is shown (a list that changes while the
	// editor runs, such as the Window menu's tabs).
	FToolMenuEntry& AddDynamicEntry(const FName InName, const FNewToolMenuSectionDelegate& InConstruct);
	// The entries as the menu shows them now: each dynamic entry replaced by the entries its delegate adds.
	TArray<FToolMenuEntry> GetGeneratedBlocks() const;
	FToolMenuEntry* FindEntry(const FName InName);
	const FToolMenuEntry* FindEntry(const FName InName) const;
	bool RemoveEntry(const FName InName);

	FName Name;
	TAttribute<FText> Label;
	FToolMenuInsert InsertPosition;
	TArray<FToolMenuEntry> Blocks;
};
