#pragma once

#include "CoreMinimal.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/Input/SButton.h"

// The rows of the panel's drop-down menus are plain buttons: a chosen row closes its menu, as the editor's own menus
// do, and then runs its action (which may open a dialog of its own).
namespace ZellvaneMenuChoice
{
	inline FOnClicked CloseMenusThen(FOnClicked Action)
	{
		return FOnClicked::CreateLambda([Action]()
		{
			FSlateApplication::Get().DismissAllMenus();
			return Action.IsBound() ? Action.Execute() : FReply::Handled();
		});
	}
}
