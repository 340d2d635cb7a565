/*
 * Checks on a frozen clock that the application's last interaction time starts at zero, is stamped
 * by a click, and takes whatever value the test hook sets.
 */
#include "Testing/SlateApplicationTestHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformTime.h"
#include "Widgets/Input/SButton.h"

#include <gtest/gtest.h>

TEST(SlateInteractionTime, RealInputRecordsTheTimeAndTheHookSetsIt)
{
	FSlateTestDriver Driver;
	FTestClock::Freeze();
	EXPECT_EQ(FSlateApplication::Get().GetLastUserInteractionTime(), 0.0) << "no input yet";
	TSharedRef<SButton> Button = SNew(SButton).Text(FText::FromString(TEXT("Press")));
	Driver.OpenWindow(Button, FVector2D(200, 100));
	FTestClock::Advance(5.0);
	ASSERT_TRUE(Driver.Click(Button));
	const double Clicked = FSlateApplication::Get().GetLastUserInteractionTime();
	EXPECT_GT(Clicked, 0.0);
	// Equality must pass, since a click on a stopped clock can carry exactly the present time.
	EXPECT_LE(Clicked, FPlatformTime::Seconds());

	// This clock read and the one in the check below match only while time is frozen.
	UE::StandIn::Slate::Testing::SetLastUserInteractionTime(FPlatformTime::Seconds() - 30.0);
	EXPECT_DOUBLE_EQ(FSlateApplication::Get().GetLastUserInteractionTime(), FPlatformTime::Seconds() - 30.0);
	// Zero is also what the first check expects, so no made-up time stays in the shared
	// application.
	UE::StandIn::Slate::Testing::SetLastUserInteractionTime(0.0);
	EXPECT_EQ(FSlateApplication::Get().GetLastUserInteractionTime(), 0.0);
	FTestClock::Unfreeze();
}
