/*
 * Starting a slow task appends a record to a shared list and opens a pending notification;
 * progress then goes to the newest record. Finalizing a task or destroying the context only
 * refreshes that record's activity time. Closing is left to a core ticker, which drops records
 * that have gone quiet and stops once the list is empty. The list belongs to no instance, so a
 * notification can outlive the context that opened it.
 */
#include "ZellvaneFeedbackContext.h"

#include "ZellvaneLog.h"

#include "Containers/Ticker.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "HAL/PlatformTime.h"
#include "Widgets/Notifications/SNotificationList.h"

#define LOCTEXT_NAMESPACE "ZellvaneFeedbackContext"

namespace
{
	constexpr double QuietSecondsBeforeDone = 1.5;

	struct FSlowTaskRecord
	{
		// Weak, so the record does not keep the notification alive; it is pinned before each use.
		TWeakPtr<SNotificationItem> Notification;
		double LastActivity = 0.0;
		FString Text;
	};

	// Shared by every instance: slow tasks, notifications and the ticker all live on the game thread.
	TArray<TSharedPtr<FSlowTaskRecord>> GActiveTasks;
	// Keeps a second task from adding a second ticker; TickExpiry clears it just before it returns
	// false, so the next task registers again.
	bool GExpiryTickerRegistered = false;

	TSharedPtr<FSlowTaskRecord> TopRecord()
	{
		for (int32 I = GActiveTasks.Num() - 1; I >= 0; --I)
		{
			if (GActiveTasks[I].IsValid())
			{
				return GActiveTasks[I];
			}
		}
		return nullptr;
	}

	void StampTop()
	{
		if (const TSharedPtr<FSlowTaskRecord> Top = TopRecord())
		{
			Top->LastActivity = FPlatformTime::Seconds();
		}
	}

	bool TickExpiry(float)
	{
		const double Now = FPlatformTime::Seconds();
		// Backwards, so that RemoveAt shifts only entries already visited.
		for (int32 I = GActiveTasks.Num() - 1; I >= 0; --I)
		{
			const TSharedPtr<FSlowTaskRecord> Record = GActiveTasks[I];
			if (Record.IsValid() && Now - Record->LastActivity < QuietSecondsBeforeDone)
			{
				continue;
			}
			if (Record.IsValid())
			{
				if (const TSharedPtr<SNotificationItem> Item = Record->Notification.Pin())
				{
					Item->SetCompletionState(SNotificationItem::CS_Success);
					Item->ExpireAndFadeout();
				}
				Record->Notification.Reset();
			}
			GActiveTasks.RemoveAt(I);
		}
		if (GActiveTasks.Num() == 0)
		{
			GExpiryTickerRegistered = false;
			return false;
		}
		return true;
	}
}

FZellvaneFeedbackContext::~FZellvaneFeedbackContext()
{
	StampTop();
}

void FZellvaneFeedbackContext::StartSlowTask(const FText& Task, bool bShowCancelButton)
{
	(void)bShowCancelButton;
	// Without Slate no record is added, so later progress calls have nothing to update.
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	const TSharedPtr<FSlowTaskRecord> Record = MakeShared<FSlowTaskRecord>();
	Record->LastActivity = FPlatformTime::Seconds();
	Record->Text = Task.ToString();
	GActiveTasks.Add(Record);
	if (!GExpiryTickerRegistered)
	{
		GExpiryTickerRegistered = true;
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&TickExpiry), 0.25f);
	}

	FNotificationInfo Info(Task);
	Info.bUseSuccessFailIcons = false;
	Info.bUseLargeFont = false;
	// Stays up until TickExpiry ends it.
	Info.bFireAndForget = false;
	Info.FadeOutDuration = 0.5f;
	Info.ExpireDuration = 0.0f;
	const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	Record->Notification = Item;
	if (Item.IsValid())
	{
		Item->SetCompletionState(SNotificationItem::CS_Pending);
	}
	UE_LOG(LogOxtarra, Verbose, TEXT("Slow task routed to a corner notification (no modal dialog): %s [%d active]"), *Record->Text, GActiveTasks.Num());
}

// Restarts the quiet period instead of closing, so the task still counts as active until the
// ticker drops it.
void FZellvaneFeedbackContext::FinalizeSlowTask()
{
	StampTop();
}

void FZellvaneFeedbackContext::ProgressReported(const float TotalProgressInterp, FText DisplayMessage)
{
	const TSharedPtr<FSlowTaskRecord> Top = TopRecord();
	if (!Top.IsValid())
	{
		return;
	}
	// Stamped before the message check, so progress without text also keeps the notification open.
	Top->LastActivity = FPlatformTime::Seconds();
	const TSharedPtr<SNotificationItem> Item = Top->Notification.Pin();
	if (Item.IsValid() && !DisplayMessage.IsEmpty())
	{
		// 0.426 shows as 43; 1.02 is held at 100.
		const int32 Percent = FMath::Clamp(FMath::RoundToInt(TotalProgressInterp * 100.0f), 0, 100);
		Item->SetText(FText::Format(LOCTEXT("SlowTaskProgressFmt", "{0}（{1}%）"), DisplayMessage, FText::AsNumber(Percent)));
	}
}

int32 FZellvaneFeedbackContext::GetActiveTaskCount()
{
	return GActiveTasks.Num();
}

#undef LOCTEXT_NAMESPACE
