/*
 * Declares how an open menu is dismissed, inspected and watched for its dismissal, and the slide
 * direction that goes with a pop-up.
 */
#pragma once

#include "CoreMinimal.h"

class SWidget;
class SWindow;
class IMenu;

DECLARE_MULTICAST_DELEGATE_OneParam(FOnMenuDismissed, TSharedRef<IMenu>)

// An open pop-up menu.
class IMenu
{
public:
	virtual ~IMenu() = default;
	virtual void Dismiss() = 0;
	virtual FOnMenuDismissed& GetOnMenuDismissed() = 0;
	virtual TSharedPtr<SWidget> GetContent() const = 0;
	virtual TSharedPtr<SWindow> GetOwnedWindow() const = 0;
	// True unless an implementation overrides it.
	virtual bool UsingApplicationMenuStack() const { return true; }
};

struct FPopupTransitionEffect
{
	enum ESlideDirection : uint8
	{
		None,
		ComboButton,
		TopMenu,
		SubMenu,
		TypeInPopup,
		ContextMenu
	};
	// Not explicit, so a bare ESlideDirection converts to an effect.
	FPopupTransitionEffect(ESlideDirection InSlideDirection) : SlideDirection(InSlideDirection) {}
	ESlideDirection SlideDirection;
};
