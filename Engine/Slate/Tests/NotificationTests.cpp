/*
 * Follows notifications through their life on a frozen clock that moves only as frames are run. An
 * item fades in for 0.5 s, waits for its expire duration, fades out for 2 s and then leaves the
 * list. An item that is not fire-and-forget stays shown between fading in and being told to
 * expire. The checks are placed shortly before and after each change of state, so the waits in a
 * test add up and changing one shifts all that follow.
 */
#include "SlateTestHelpers.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Text/STextBlock.h"

using EFade = SNotificationItem::EFadeState;

namespace
{
	// Runs frames until the clock has moved by the seconds (frames of 0.1 s).
	void Wait(FSlateTestDriver& Driver, double Seconds)
	{
		// Adding 0.5 before the cast rounds to the nearest frame, so a product just under a whole
		// number does not lose one: 0.3 s gives 3 frames.
		Driver.Frame((int32)(Seconds * 10.0 + 0.5), 0.1);
	}
}

TEST(SlateNotifications, FireAndForgetFadesInWaitsThenFadesOutAndGoes)
{
	// Frozen before anything else, so real time spent in the test does not count towards the
	// fades.
	FTestClock::Freeze();
	FSlateTestDriver Driver;
	Driver.OpenWindow(SNew(STextBlock).Text(FText::FromString(TEXT("Editor"))), FVector2D(600, 400));
	FNotificationInfo Info(FText::FromString(TEXT("Oxtarra路径已复制")));
	Info.ExpireDuration = 5.0f;
	TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	ASSERT_TRUE(Item.IsValid());
	Item->SetCompletionState(SNotificationItem::CS_Success);
	EXPECT_TRUE(Driver.FindByText(TEXT("Oxtarra路径已复制")).IsValid()) << "the list sits in the window";
	Wait(Driver, 0.2);
	EXPECT_EQ(Item->GetFadeState(), EFade::FadingIn);
	EXPECT_GT(Item->GetFadeOpacity(), 0.0f);
	EXPECT_LT(Item->GetFadeOpacity(), 1.0f);
	Wait(Driver, 0.4);
	EXPECT_EQ(Item->GetFadeState(), EFade::WaitingToExpire) << "fully in after 0.5 s";
	// 0.2 + 0.4 + 4.8 = 5.4 s, just before the end at 0.5 + 5 = 5.5 s. The next wait reaches 5.7
	// s.
	Wait(Driver, 4.8);
	EXPECT_EQ(Item->GetFadeState(), EFade::WaitingToExpire);
	Wait(Driver, 0.3);
	EXPECT_EQ(Item->GetFadeState(), EFade::FadingOut) << "expires 5 s after fading in";
	Wait(Driver, 1.5);
	// At 7.2 s the fade that began at 5.5 s still has 0.3 s to go; the wait after it ends at 7.8
	// s.
	EXPECT_EQ(Driver.GetNotifications().Num(), 1);
	Wait(Driver, 0.6);
	// The test still holds a pointer to the item, so this counts what is displayed and not what is
	// alive.
	EXPECT_EQ(Driver.GetNotifications().Num(), 0) << "gone 2 s after it began fading out";
	EXPECT_FALSE(Driver.FindByText(TEXT("Oxtarra路径已复制")).IsValid());
}

TEST(SlateNotifications, ZeroExpireFadesRightAfterFadingIn)
{
	FTestClock::Freeze();
	FSlateTestDriver Driver;
	FNotificationInfo Info(FText::FromString(TEXT("Quick")));
	Info.ExpireDuration = 0.0f;
	TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	Wait(Driver, 0.6);
	// 0.6 s is past the 0.5 s of fading in, and with no waiting time the item is already on its
	// way out.
	EXPECT_EQ(Item->GetFadeState(), EFade::FadingOut);
}

TEST(SlateNotifications, PendingItemStaysUntilToldAndButtonsFollowTheState)
{
	FTestClock::Freeze();
	FSlateTestDriver Driver;
	Driver.OpenWindow(SNew(STextBlock).Text(FText::FromString(TEXT("Editor"))), FVector2D(600, 400));
	int32 Cancels = 0;
	FNotificationInfo Info(FText::FromString(TEXT("Saving")));
	Info.bFireAndForget = false;
	// Does not start to count while the item is shown, only once the test calls ExpireAndFadeout.
	Info.ExpireDuration = 1.0f;
	Info.ButtonDetails.Add(FNotificationButtonInfo(FText::FromString(TEXT("Cancel")), FText::GetEmpty(), FSimpleDelegate::CreateLambda([&Cancels]() { ++Cancels; }),
		SNotificationItem::CS_Pending));
	TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	Item->SetCompletionState(SNotificationItem::CS_Pending);
	// Far longer than the fade and the expire duration together, so an item that timed out by
	// itself would be gone.
	Wait(Driver, 30.0);
	EXPECT_EQ(Item->GetFadeState(), EFade::Shown) << "not fire-and-forget: stays";
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Cancel"))));
	EXPECT_EQ(Cancels, 1);
	Item->SetText(FText::FromString(TEXT("Saved")));
	Item->SetSubText(FText::FromString(TEXT("3 files")));
	Item->SetCompletionState(SNotificationItem::CS_Success);
	Driver.Frame();
	EXPECT_FALSE(Driver.Click(Driver.FindByText(TEXT("Cancel")))) << "the button shows only while pending";
	EXPECT_TRUE(Driver.FindByText(TEXT("3 files")).IsValid());
	// Starts the 1 s wait: after 0.9 s the item is still waiting, and at 1.2 s it is fading.
	Item->ExpireAndFadeout();
	Wait(Driver, 0.9);
	EXPECT_EQ(Item->GetFadeState(), EFade::WaitingToExpire);
	Wait(Driver, 0.3);
	EXPECT_EQ(Item->GetFadeState(), EFade::FadingOut);
	// Called on an item that is already fading. The 2.1 s that follow cover a whole fade, so the
	// item is gone whether or not this call starts it again.
	Item->Fadeout();
	Wait(Driver, 2.1);
	EXPECT_EQ(Driver.GetNotifications().Num(), 0);
}

TEST(SlateNotifications, WithoutASlateApplicationNoItemIsReturned)
{
	// No driver is created here, and the test makes sense only if earlier ones left no application
	// behind.
	ASSERT_FALSE(FSlateApplication::IsInitialized());
	EXPECT_FALSE(FSlateNotificationManager::Get().AddNotification(FNotificationInfo(FText::FromString(TEXT("Nobody")))).IsValid());
	FSlateApplication::SetTestingInitialized(true);
	EXPECT_TRUE(FSlateNotificationManager::Get().AddNotification(FNotificationInfo(FText::FromString(TEXT("Somebody")))).IsValid());
	// The flag belongs to the application class and outlives the test, so it is put back for the
	// tests that follow.
	FSlateApplication::SetTestingInitialized(false);
	EXPECT_FALSE(FSlateApplication::IsInitialized());
}
