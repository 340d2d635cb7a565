#pragma once

#include "CoreMinimal.h"
#include "ToolMenu.h"

class SWidget;

// The editor's tool menus: menus, toolbars and menu bars registered by name that any module extends with
// sections and entries. They exist while the "ToolMenus" module is loaded; TryGet answers null otherwise.
// Widgets generated from a menu follow later changes of it on their next frame.
class UToolMenus
{
public:
	// Loads the "ToolMenus" module when needed.
	static UToolMenus* Get();
	// Null while the module is not loaded.
	static UToolMenus* TryGet();
	static bool IsToolMenuUIEnabled() { return TryGet() != nullptr; }

	bool IsMenuRegistered(const FName Name) const;
	// Registers the menu, or returns the one registered under the name already.
	UToolMenu* RegisterMenu(const FName Name, const FName Parent = NAME_None, EMultiBoxType Type = EMultiBoxType::Menu, bool bWarnIfAlreadyRegistered = true);
	// The menu to extend: the registered one, or a menu kept for a registration that has not happened yet.
	UToolMenu* ExtendMenu(const FName Name);
	UToolMenu* FindMenu(const FName Name);
	void RemoveMenu(const FName Name);
	void RemoveEntry(const FName MenuName, const FName Section, const FName Name);
	void RemoveSection(const FName MenuName, const FName Section);

	// A widget drawing the menu: a row of buttons for a toolbar, of drop-downs for a menu bar, a pop-up for a menu.
	TSharedRef<SWidget> GenerateWidget(const FName Name, const FToolMenuContext& InMenuContext = FToolMenuContext());
	// Generated widgets rebuild on their next frame.
	void RefreshAllWidgets() { ++ChangeCount; }
	// Counts every change of the menus, so generated widgets know when to rebuild.
	uint64 GetChangeCount() const { return ChangeCount; }

private:
	friend class FToolMenusModule;

	struct FMenuRecord
	{
		TSharedRef<UToolMenu> Menu;
		bool bRegistered = false;
	};

	TMap<FName, FMenuRecord> Menus;
	uint64 ChangeCount = 1;
};

namespace UE::StandIn::Editor::Private
{
	bool RegisterToolMenusModule();
	inline const bool GToolMenusModuleRegistered = RegisterToolMenusModule();
}
