/*
 * Posts notifications through Slate's notification manager, under scopes that record and can
 * silence them. Live scopes form a chain from InnermostNoticeScope through Outer. Info, Success,
 * Warning and Error go through Post to PostKept, which counts the text, offers it to the chain and
 * only then shows it; Replace first tries to update an item already on screen.
 */
#include "ZellvaneUtils.h"

#include "ZellvaneLog.h"

#include "Framework/Notifications/NotificationManager.h"

namespace
{
	FZellvaneNoticeScope* InnermostNoticeScope = nullptr;
}

FZellvaneNoticeScope::FZellvaneNoticeScope() : Outer(InnermostNoticeScope)
{
	InnermostNoticeScope = this;
}

// Scopes must end in the reverse order of their making: Outer is restored without a look at
// whether this scope is still the innermost.
FZellvaneNoticeScope::~FZellvaneNoticeScope()
{
	InnermostNoticeScope = Outer;
}

bool FZellvaneNoticeScope::NoteAndAllow(const FText& Text)
{
	const FString String = Text.ToString();
	bool bAllowed = true;
	for (FZellvaneNoticeScope* Scope = InnermostNoticeScope; Scope != nullptr; Scope = Scope->Outer)
	{
		Scope->Posted.Add(String);
		// One objection silences the text, yet the walk goes on, so the outer scopes record it
		// too.
		bAllowed &= !Scope->QuietTexts.Contains(String);
	}
	return bAllowed;
}

namespace ZellvaneNotify
{
	namespace
	{
		// Notifications are posted on the game thread only.
		uint64 Posted = 0;
	}

	uint64 PostedCount() { return Posted; }

	TSharedPtr<SNotificationItem> PostKept(const FText& Text, float Seconds, SNotificationItem::ECompletionState State)
	{
		// Counted before the scopes are asked, so a silenced text counts as well.
		++Posted;
		if (!FZellvaneNoticeScope::NoteAndAllow(Text))
		{
			return nullptr;
		}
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
		return Item;
	}

	void Post(const FText& Text, float Seconds, SNotificationItem::ECompletionState State) { PostKept(Text, Seconds, State); }

	void Replace(const TWeakPtr<SNotificationItem>& Kept, const FText& Text, float Seconds, SNotificationItem::ECompletionState State)
	{
		const TSharedPtr<SNotificationItem> Item = Kept.Pin();
		// An item already fading would take the new text off the screen with it, so it counts as
		// gone.
		const bool bShown = Item.IsValid() && Item->GetFadeState() != SNotificationItem::EFadeState::FadingOut
			&& Item->GetFadeState() != SNotificationItem::EFadeState::Finished;
		if (bShown)
		{
			Item->SetText(Text);
			Item->SetCompletionState(State);
			Item->SetExpireDuration(Seconds);
			Item->ExpireAndFadeout();
		}
		else
		{
			Post(Text, Seconds, State);
		}
		// Post writes no log line, so a failure is logged here, as Error does for its own.
		if (State == SNotificationItem::CS_Fail)
		{
			UE_LOG(LogOxtarra, Error, TEXT("%s"), *Text.ToString());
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
