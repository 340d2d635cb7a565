/*
 * Bundles the callbacks behind one menu entry into a value that can be copied around. Each query
 * first checks whether its delegate is bound and falls back to a default, so a caller supplies
 * only the callbacks it needs: an action with just an execute delegate is enabled, visible and
 * unchecked.
 */
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateTypes.h"

DECLARE_DELEGATE(FExecuteAction)
DECLARE_DELEGATE_RetVal(bool, FCanExecuteAction)
DECLARE_DELEGATE_RetVal(bool, FIsActionChecked)
DECLARE_DELEGATE_RetVal(ECheckBoxState, FGetActionCheckState)
DECLARE_DELEGATE_RetVal(bool, FIsActionButtonVisible)

enum class EUserInterfaceActionType : uint8
{
	None,
	Button,
	ToggleButton,
	RadioButton,
	Check,
	CollapsedButton
};

// What a menu entry does, whether it can, and whether it shows as checked.
struct FUIAction
{
	FUIAction() = default;
	explicit FUIAction(FExecuteAction InExecuteAction) : ExecuteAction(InExecuteAction) {}
	FUIAction(FExecuteAction InExecuteAction, FCanExecuteAction InCanExecuteAction) : ExecuteAction(InExecuteAction), CanExecuteAction(InCanExecuteAction) {}
	FUIAction(FExecuteAction InExecuteAction, FCanExecuteAction InCanExecuteAction, FIsActionChecked InIsCheckedDelegate,
		FIsActionButtonVisible InIsActionVisibleDelegate = FIsActionButtonVisible())
		: ExecuteAction(InExecuteAction), CanExecuteAction(InCanExecuteAction), IsActionVisibleDelegate(InIsActionVisibleDelegate)
	{
		// An unbound delegate is not wrapped, because the wrapper would count as bound and then
		// execute an empty delegate; GetCheckState falls back to Unchecked instead.
		if (InIsCheckedDelegate.IsBound())
		{
			// Captures the delegate by value, since the constructor's parameter is gone by the
			// time the lambda runs.
			GetActionCheckState = FGetActionCheckState::CreateLambda([InIsCheckedDelegate]() {
				return InIsCheckedDelegate.Execute() ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
			});
		}
	}
	FUIAction(FExecuteAction InExecuteAction, FCanExecuteAction InCanExecuteAction, FGetActionCheckState InGetActionCheckState,
		FIsActionButtonVisible InIsActionVisibleDelegate = FIsActionButtonVisible())
		: ExecuteAction(InExecuteAction), CanExecuteAction(InCanExecuteAction), GetActionCheckState(InGetActionCheckState), IsActionVisibleDelegate(InIsActionVisibleDelegate)
	{
	}

	bool CanExecute() const { return !CanExecuteAction.IsBound() || CanExecuteAction.Execute(); }
	bool Execute() const
	{
		// Asks CanExecute again at the moment of running, so an entry drawn as enabled earlier
		// does nothing and returns false if its condition has since turned false.
		if (ExecuteAction.IsBound() && CanExecute())
		{
			ExecuteAction.Execute();
			return true;
		}
		return false;
	}
	ECheckBoxState GetCheckState() const { return GetActionCheckState.IsBound() ? GetActionCheckState.Execute() : ECheckBoxState::Unchecked; }
	bool IsVisible() const { return !IsActionVisibleDelegate.IsBound() || IsActionVisibleDelegate.Execute(); }
	bool IsBound() const { return ExecuteAction.IsBound(); }

	FExecuteAction ExecuteAction;
	FCanExecuteAction CanExecuteAction;
	FGetActionCheckState GetActionCheckState;
	FIsActionButtonVisible IsActionVisibleDelegate;
};
