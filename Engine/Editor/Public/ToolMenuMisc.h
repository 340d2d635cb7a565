#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UIAction.h"

// What a tool menu is drawn as.
enum class EMultiBoxType : uint8
{
	MenuBar,
	ToolBar,
	VerticalToolBar,
	SlimHorizontalToolBar,
	UniformToolBar,
	Menu,
	ButtonRow
};

enum class EToolMenuInsertType : uint8
{
	Default,
	Before,
	After,
	First
};

// Where a section goes among the others: at the end by default, or before, after or first relative to a name.
struct FToolMenuInsert
{
	FToolMenuInsert() = default;
	FToolMenuInsert(FName InName, EToolMenuInsertType InPosition = EToolMenuInsertType::Default) : Name(InName), Position(InPosition) {}

	bool IsDefault() const { return Position == EToolMenuInsertType::Default; }

	FName Name;
	EToolMenuInsertType Position = EToolMenuInsertType::Default;
};

// The action an entry runs. The engine also accepts a command here; the plugin passes plain actions.
struct FToolUIActionChoice
{
	FToolUIActionChoice() = default;
	FToolUIActionChoice(const FUIAction& InAction) : Action(InAction) {}
	FToolUIActionChoice(const FExecuteAction& InExecuteAction) : Action(InExecuteAction) {}

	const FUIAction* GetUIAction() const { return &Action; }

	FUIAction Action;
};

struct FToolMenuSection;
DECLARE_DELEGATE_OneParam(FNewToolMenuSectionDelegate, FToolMenuSection&);

// What a menu is generated for; the stand-in carries nothing in it.
struct FToolMenuContext
{
};
