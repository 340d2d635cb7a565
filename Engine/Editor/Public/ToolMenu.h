#pragma once

#include "CoreMinimal.h"
#include "ToolMenuSection.h"

// A registered menu, toolbar or menu bar: its sections in display order.
class UToolMenu
{
public:
	FName GetMenuName() const { return MenuName; }
	EMultiBoxType GetMenuType() const { return MenuType; }

	FToolMenuSection* FindSection(const FName SectionName);
	const FToolMenuSection* FindSection(const FName SectionName) const;
	// A new section, placed by the insert position; asking for a name that exists returns that section.
	FToolMenuSection& AddSection(const FName SectionName, const TAttribute<FText>& InLabel = TAttribute<FText>(),
		const FToolMenuInsert InPosition = FToolMenuInsert());
	FToolMenuSection& FindOrAddSection(const FName SectionName) { return AddSection(SectionName); }
	bool RemoveSection(const FName SectionName);
	const TArray<FToolMenuSection>& GetSections() const { return Sections; }

	FName MenuName;
	FName MenuParent;
	EMultiBoxType MenuType = EMultiBoxType::Menu;

private:
	int32 FindInsertIndex(const FToolMenuInsert& Position) const;

	TArray<FToolMenuSection> Sections;
};
