/*
 * Checks what the user sees in the corner of the screen: plain notifications, the warning for a
 * refused save, slow tasks and copy progress. The fixture freezes the clock and opens a test
 * window; a test then triggers a message, finds its item by text and reads the state and display
 * time from it. Time-dependent steps are reached by pumping frames of a given length. The two
 * tests declared without the fixture cover the case where there is no window to show anything in.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneFeedbackContext.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Misc/ScopedSlowTask.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/SBoxPanel.h"

namespace
{
	// Returns the first item whose text contains the given text, or null. Callers may pass just a
	// part of a longer message, but it has to be distinct among the items on screen.
	TSharedPtr<SNotificationItem> FindNotification(const FSlateTestDriver& Driver, const FString& Text)
	{
		for (const TSharedRef<SNotificationItem>& Item : Driver.GetNotifications())
		{
			if (Item->GetText().ToString().Contains(Text, ESearchCase::CaseSensitive))
			{
				return Item;
			}
		}
		return nullptr;
	}
}

class Notifications : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		// With the clock frozen, fades and timeouts follow the frame lengths the tests pass in and
		// not the speed of the machine.
		FTestClock::Freeze();
		Driver = MakeUnique<FSlateTestDriver>();
		Driver->OpenWindow(SNew(SVerticalBox), FVector2D(800, 600));
	}
	void TearDown() override
	{
		// The driver goes before the base environment it was set up on, the reverse of the order
		// in SetUp.
		Driver.Reset();
		FOxtarraTestEnvironment::TearDown();
	}
	TUniquePtr<FSlateTestDriver> Driver;
};

TEST_F(Notifications, KindsTimesAndStates)
{
	FLogCapture Log;
	ZellvaneNotify::Info(FText::FromString(TEXT("info")));
	ZellvaneNotify::Success(FText::FromString(TEXT("done")));
	ZellvaneNotify::Warning(FText::FromString(TEXT("careful")));
	ZellvaneNotify::Error(FText::FromString(TEXT("失败了")));
	struct FCase
	{
		const TCHAR* Text;
		float Seconds;
		SNotificationItem::ECompletionState State;
	};
	// Slate has no completion state for warnings, so a warning shares CS_None with info and is
	// told apart here by its 9 seconds.
	const FCase Cases[] = {
		{TEXT("info"), 5.0f, SNotificationItem::CS_None},
		{TEXT("done"), 5.0f, SNotificationItem::CS_Success},
		{TEXT("careful"), 9.0f, SNotificationItem::CS_None},
		{TEXT("失败了"), 12.0f, SNotificationItem::CS_Fail},
	};
	for (const FCase& Case : Cases)
	{
		const TSharedPtr<SNotificationItem> Item = FindNotification(*Driver, Case.Text);
		ASSERT_TRUE(Item.IsValid()) << TCHAR_TO_UTF8(Case.Text);
		EXPECT_EQ(Item->GetExpireDuration(), Case.Seconds);
		EXPECT_EQ(Item->GetCompletionState(), Case.State);
		EXPECT_TRUE(Item->IsFireAndForget());
	}
	// The search is not limited to one log category, so a second line with the same text from
	// elsewhere would also break the count.
	const TArray<FCapturedLogLine> Errors = Log.Find(TEXT("失败了"));
	ASSERT_EQ(Errors.Num(), 1) << "Error logs its text once";
	EXPECT_EQ(Errors[0].Verbosity, ELogVerbosity::Error);
	EXPECT_TRUE(Errors[0].Message.Equals(TEXT("失败了")));

	ZellvaneNotify::Info(FText::FromString(TEXT("instant")), 0.0f);
	// 60 frames of 0.05 s make 3 s, less than the 5 s an info gets by default, so the item can
	// only be gone because of the 0 passed above.
	Driver->Frame(60, 0.05);
	EXPECT_FALSE(FindNotification(*Driver, TEXT("instant")).IsValid()) << "a display time of 0 fades right after fading in";
}

// Runs without the fixture and so without a test window. The error must still reach the log, while
// the info call only has to return.
TEST(NotificationsWithoutSlate, NothingShownErrorStillLogs)
{
	FLogCapture Log;
	ZellvaneNotify::Error(FText::FromString(TEXT("commandlet error")));
	ZellvaneNotify::Info(FText::FromString(TEXT("commandlet info")));
	const TArray<FCapturedLogLine> Lines = Log.Find(TEXT("commandlet error")).FilterByPredicate(
		[](const FCapturedLogLine& Line) { return Line.Category == FName(TEXT("LogOxtarra")); });
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Error);
}

TEST_F(Notifications, RefusedSaveShowsTheTwelveSecondWarning)
{
	FZellvaneSettings::Get().Load();
	FZellvaneSettings::Get().SetLibraryRoot(LibraryDir);
	FZellvaneEntry Entry;
	Entry.Id = TEXT("0123456789ABCDEF0123456789ABCDEF");
	Entry.DisplayName = TEXT("Chair");
	Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(TEXT("Props"), Entry.DisplayName, Entry.Id);
	FString Error;
	FDateTime Time;
	int64 Size;
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size));
	// Read back from disk so that the entry handed to the save goes with the file as it is at this
	// moment.
	FZellvaneEntry Read;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")), Read));
	// A trailing space keeps the JSON valid but changes the file size, which is enough for the
	// save to be refused with the size as its reason.
	WriteText(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")), ReadText(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"))) + TEXT(" "));
	EXPECT_FALSE(FZellvaneManager::Get().SaveEntryMetadata(Read));
	const TSharedPtr<SNotificationItem> Item = FindNotification(*Driver, TEXT("修改没有保存成功：Chair 在磁盘上已被改动（entry.json size changed ("));
	ASSERT_TRUE(Item.IsValid());
	EXPECT_EQ(Item->GetExpireDuration(), 12.0f);
}

TEST_F(Notifications, SlowTasksBecomeCornerNotifications)
{
	FZellvaneFeedbackContext Context;
	{
		FScopedSlowTask Task(1.0f, FText::FromString(TEXT("保存资源")), true, Context);
		Task.MakeDialog();
		const TSharedPtr<SNotificationItem> Item = FindNotification(*Driver, TEXT("保存资源"));
		ASSERT_TRUE(Item.IsValid());
		EXPECT_EQ(Item->GetCompletionState(), SNotificationItem::CS_Pending);
		// The fraction is shown as a rounded percentage: 0.456 gives 46. Values outside 0 to 1 are
		// clamped, so 1.2 shows 100 and -1.0 shows 0.
		Context.ProgressReported(0.456f, FText::FromString(TEXT("step")));
		EXPECT_TRUE(Item->GetText().ToString().Equals(TEXT("step（46%）")));
		Context.ProgressReported(1.2f, FText::FromString(TEXT("step")));
		EXPECT_TRUE(Item->GetText().ToString().Equals(TEXT("step（100%）")));
		Context.ProgressReported(-1.0f, FText::FromString(TEXT("step")));
		EXPECT_TRUE(Item->GetText().ToString().Equals(TEXT("step（0%）")));
		// The percentage stays at 0 as well, although 0.5 was reported.
		Context.ProgressReported(0.5f, FText());
		EXPECT_TRUE(Item->GetText().ToString().Equals(TEXT("step（0%）"))) << "an empty message leaves the text";
	}
	// Leaving the block ended the task, but its record and notification live on until 1.5 s pass
	// without activity.
	EXPECT_EQ(FZellvaneFeedbackContext::GetActiveTaskCount(), 1);
	const TSharedPtr<SNotificationItem> Item = FindNotification(*Driver, TEXT("step"));
	ASSERT_TRUE(Item.IsValid());
	// 5 frames of 0.25 s make 1.25 s, still under the limit; the 2 below bring it to 1.75 s, past
	// it.
	FTestFrames::Pump(5, 0.25);
	EXPECT_EQ(Item->GetCompletionState(), SNotificationItem::CS_Pending) << "still within 1.5 s of its last activity";
	FTestFrames::Pump(2, 0.25);
	EXPECT_EQ(Item->GetCompletionState(), SNotificationItem::CS_Success);
	EXPECT_EQ(FZellvaneFeedbackContext::GetActiveTaskCount(), 0);
}

TEST(FeedbackContextWithoutSlate, StartsNoRecord)
{
	FZellvaneFeedbackContext Context;
	Context.StartSlowTask(FText::FromString(TEXT("x")));
	EXPECT_EQ(FZellvaneFeedbackContext::GetActiveTaskCount(), 0);
}

TEST_F(Notifications, CopyProgressAndFinalTexts)
{
	TArray<FZellvaneCopyJob> Jobs;
	for (int32 I = 0; I < 3; ++I)
	{
		FZellvaneCopyJob& Job = Jobs.AddDefaulted_GetRef();
		Job.SourceFile = FPaths::Combine(RootDir, FString::Printf(TEXT("src/%d.uasset"), I));
		Job.DestFile = FPaths::Combine(RootDir, FString::Printf(TEXT("dst/%d.uasset"), I));
		// The files hold only a few bytes, so the final text shows that the total comes from this
		// figure: 2 copied jobs of 1024 bytes give 2.0 KB.
		Job.SizeBytes = 1024;
		// The third source is never written. It must be left out of the count and the size without
		// turning the result into a failure.
		if (I < 2)
		{
			WriteText(Job.SourceFile, TEXT("data"));
		}
	}
	bool bDone = false;
	const auto Runner = FZellvaneCopyRunner::StartAsync(FText::FromString(TEXT("复制到库")), Jobs, [&bDone](const FZellvaneCopyResult&) { bDone = true; });
	// Taken before any frame is pumped, while the copy still shows as pending, and kept so that
	// the final text is read from the same item.
	const TSharedPtr<SNotificationItem> Item = Runner->GetNotification();
	ASSERT_TRUE(Item.IsValid());
	EXPECT_TRUE(Item->GetText().ToString().StartsWith(TEXT("正在复制文件: "))) << TCHAR_TO_UTF8(*Item->GetText().ToString());
	EXPECT_EQ(Item->GetCompletionState(), SNotificationItem::CS_Pending);
	ASSERT_TRUE(FTestFrames::PumpUntil([&bDone]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.02));
	EXPECT_TRUE(Item->GetText().ToString().Equals(TEXT("已复制 2 个文件（2.0 KB）"))) << "only missing sources end as done";
	EXPECT_EQ(Item->GetCompletionState(), SNotificationItem::CS_Success);
}
