#pragma once

#include "CoreMinimal.h"
#include "Widgets/Notifications/SNotificationList.h"

class SWindow;

// Shows notifications in the corner of the editor's main window. Without a Slate application (commandlets)
// nothing is shown and AddNotification returns no item.
class FSlateNotificationManager
{
public:
	static FSlateNotificationManager& Get();

	TSharedPtr<SNotificationItem> AddNotification(const FNotificationInfo& Info);
	void SetAllowNotifications(bool bAllow) { bAllowNotifications = bAllow; }
	bool AreNotificationsAllowed() const { return bAllowNotifications; }
	void SetRootWindow(const TSharedRef<SWindow>& InRootWindow);
	TArray<TSharedRef<SNotificationItem>> GetNotifications() const;

	// Once per frame: fades, expiry and removal of finished items.
	void Tick();
	void Reset();

private:
	void AttachListToWindow();

	TArray<TSharedRef<SNotificationItem>> Items;
	TSharedPtr<SNotificationList> List;
	TWeakPtr<SWindow> AttachedWindow;
	TWeakPtr<SWindow> RootWindow;
	bool bAllowNotifications = true;
};
