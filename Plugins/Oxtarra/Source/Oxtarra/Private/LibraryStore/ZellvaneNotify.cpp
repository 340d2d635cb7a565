#include "ZellvaneUtils.h"

#include "ZellvaneLog.h"

#include "Framework/Notifications/NotificationManager.h"

namespace ZellvaneNotify
{
	void Post(const FText& Text, float Seconds, SNotificationItem::ECompletionState State)
	{
		FNotificationInfo Info(Text);
		Info.ExpireDuration = Seconds;
		Info.bUseSuccessFailIcons = true;
		Info.bFireAndForget = true;
		// No item comes back without a user interface (a commandlet): nothing is shown and nothing fails.
		const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
		if (Item.IsValid())
		{
			Item->SetCompletionState(State);
		}
	}

	void Info(const FText& Text, float Seconds) { Post(Text, Seconds, SNotificationItem::CS_None); }
	void Success(const FText& Text, float Seconds) { Post(Text, Seconds, SNotificationItem::CS_Success); }
	void Warning(const FText& Text, float Seconds) { Post(Text, Seconds, SNotificationItem::CS_None); }

	void Error(const FText& Text, float Seconds)
	{
		Post(Text, Seconds, SNotificationItem::CS_Fail);
		UE_LOG(LogOxtarra, Error, TEXT("%s"), *Text.ToString());
	}
}
