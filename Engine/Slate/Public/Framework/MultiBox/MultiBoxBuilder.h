/*
 * Declares the builder that gathers menu rows through successive calls and hands them over as one
 * widget. Callers add sections, entries and sub-menus in the order they should appear, then call
 * MakeWidget. Behaviour comes in through FUIAction, and sub-menu content through a delegate that
 * receives a builder of its own to fill.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"
#include "Textures/SlateIcon.h"
#include "Framework/Commands/UIAction.h"
#include "Framework/Commands/UICommandList.h"
#include "Framework/MultiBox/MultiBoxExtender.h"
#include "Styling/CoreStyle.h"

class SVerticalBox;
// Declared early because FNewMenuDelegate takes a builder, while the builder's own AddSubMenu
// takes that delegate.
class FMenuBuilder;

namespace UE::StandIn::Slate
{
	// The builder holds this only through a shared pointer, so the name is enough here.
	struct FMenuLevelState;
}

DECLARE_DELEGATE_OneParam(FNewMenuDelegate, FMenuBuilder&)

// Builds a pop-up menu: sections with headings, entries (with can-execute and check state), sub-menus that
// are built when they open, separators and arbitrary widgets. Picking an entry runs its action and then
// closes the menus, unless the builder was told to keep them open.
class FMenuBuilder
{
public:
	// The style set is passed as a raw pointer and defaults to the core style; a caller's own
	// style must outlive the builder, which does not own it.
	FMenuBuilder(const bool bInShouldCloseWindowAfterMenuSelection, TSharedPtr<const FUICommandList> InCommandList, TSharedPtr<FExtender> InExtender = nullptr,
		const bool bInCloseSelfOnly = false, const ISlateStyle* InStyleSet = &FCoreStyle::Get(), bool bInSearchable = true, FName InMenuName = NAME_None);
	~FMenuBuilder();

	void BeginSection(FName InExtensionHook, const TAttribute<FText>& InHeadingText = TAttribute<FText>());
	void EndSection();
	void AddMenuEntry(const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const FSlateIcon& InIcon, const FUIAction& UIAction,
		FName InExtensionHook = NAME_None, const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button, FName InTutorialHighlightName = NAME_None);
	// Takes a ready-made widget in place of the label and icon; the action still decides what
	// picking the row does.
	void AddMenuEntry(const FUIAction& UIAction, const TSharedRef<SWidget> Contents, const FName& InExtensionHook = NAME_None,
		const TAttribute<FText>& InToolTip = TAttribute<FText>(), const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button,
		FName InTutorialHighlightName = NAME_None);
	void AddSubMenu(const TAttribute<FText>& InMenuLabel, const TAttribute<FText>& InToolTip, const FNewMenuDelegate& InSubMenu, const bool bInOpenSubMenuOnClick = false,
		const FSlateIcon& InIcon = FSlateIcon(), const bool bInShouldCloseWindowAfterMenuSelection = true, FName InExtensionHook = NAME_None,
		FName InTutorialHighlightName = NAME_None);
	// Unlike the other overloads, this one takes an action too, so a row that opens a sub-menu can
	// also carry its own can-execute, check and visibility callbacks.
	void AddSubMenu(const TAttribute<FText>& InMenuLabel, const TAttribute<FText>& InToolTip, const FNewMenuDelegate& InSubMenu, const FUIAction& InUIAction,
		FName InExtensionHook, const EUserInterfaceActionType InUserInterfaceActionType, const bool bInOpenSubMenuOnClick = false,
		const FSlateIcon& InIcon = FSlateIcon(), const bool bInShouldCloseWindowAfterMenuSelection = true);
	void AddSubMenu(const TSharedRef<SWidget> Contents, const FNewMenuDelegate& InSubMenu, const bool bInOpenSubMenuOnClick = false,
		const bool bInShouldCloseWindowAfterMenuSelection = true);
	void AddMenuSeparator(FName InExtensionHook = NAME_None);
	void AddSeparator(FName InExtensionHook = NAME_None) { AddMenuSeparator(InExtensionHook); }
	void AddWidget(TSharedRef<SWidget> InWidget, const FText& Label, bool bNoIndent = false, bool bSearchable = true,
		const TAttribute<FText>& InToolTipText = TAttribute<FText>());
	void PushCommandList(const TSharedRef<const FUICommandList> CommandList) {}
	void PopCommandList() {}
	// There is one extender slot and not a stack, so a second call replaces the first extender.
	void PushExtender(TSharedRef<FExtender> InExtender) { Extender = InExtender; }
	void PopExtender() {}

	// The finished menu, ready to hand to FSlateApplication::PushMenu or a combo button.
	TSharedRef<SWidget> MakeWidget(const void* InCustomization = nullptr, TAttribute<float> InMaxHeight = TAttribute<float>());

private:
	void AddRow(const TSharedRef<SWidget>& Row);
	// Has room for both plain entries and sub-menu rows: SubMenu is a pointer and Contents a
	// shared pointer, so either can be null when a row has none.
	TSharedRef<SWidget> MakeEntryRow(const TAttribute<FText>& Label, const TAttribute<FText>& ToolTip, const FSlateIcon& Icon, const FUIAction& Action,
		EUserInterfaceActionType Type, const FNewMenuDelegate* SubMenu, const TSharedPtr<SWidget>& Contents, bool bCloseAfterSelection, FName Hook);
	// Position says on which side of the named hook the extender's additions belong.
	void ApplyExtension(FName Hook, EExtensionHook::Position Position);

	TSharedPtr<SVerticalBox> Rows;
	// The sub-menu open from this menu, shared by its entries (so that resting on one entry closes another's).
	TSharedPtr<UE::StandIn::Slate::FMenuLevelState> LevelState;
	TSharedPtr<FExtender> Extender;
	FName CurrentSectionHook;
	bool bShouldCloseWindowAfterMenuSelection = true;
	bool bSectionOpen = false;
	bool bNeedsSeparatorBeforeNextSection = false;
	// Not owned; it must stay valid for as long as the builder uses it.
	const ISlateStyle* StyleSet = nullptr;
};
