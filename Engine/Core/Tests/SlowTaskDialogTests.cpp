/*
 * Records what slow tasks tell a feedback context and how message dialogs answer when nobody is
 * there to click. Slow task scopes report through the context as they open, advance and close, so
 * their order can be compared as a list of texts. Cancelling and dialog answers are scripted
 * through hooks shared by the process.
 */
#include "CoreMinimal.h"
#include "Misc/MessageDialog.h"
#include "Misc/ScopedSlowTask.h"
#include "Testing/LogCapture.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/SlowTaskHooks.h"

#include <gtest/gtest.h>

namespace
{
	// Notes each call as text in the order it arrives. Start and finalize also pass through the
	// base class, so its own handling still takes place.
	struct FRecordingContext : FFeedbackContext
	{
		TArray<FString> Events;
		void StartSlowTask(const FText& Task, bool bShowCancelButton) override
		{
			FFeedbackContext::StartSlowTask(Task, bShowCancelButton);
			Events.Add(TEXT("start:") + Task.ToString());
		}
		void FinalizeSlowTask() override
		{
			FFeedbackContext::FinalizeSlowTask();
			Events.Add(TEXT("finalize"));
		}
		void ProgressReported(const float Progress, FText Message) override
		{
			Events.Add(FString::Printf(TEXT("progress:%.2f:%s"), Progress, *Message.ToString()));
		}
	};
}

TEST(SlowTask, DrivesTheFeedbackContextLikeTheEngine)
{
	FRecordingContext Context;
	{
		// A frame reports the work finished before it. Outer's first frame covers 1 of 2 units, so
		// Inner moves within the range 0 to 0.5: its second frame has 2 of 4 units done, giving
		// 0.25. "rebuild" then starts at 1 / 2 = 0.50.
		FScopedSlowTask Outer(2.0f, FText::FromString(TEXT("正在切换")), true, Context);
		Outer.MakeDialog();
		Outer.EnterProgressFrame(1.0f, FText::FromString(TEXT("scan")));
		{
			FScopedSlowTask Inner(4.0f, FText(), true, Context);
			Inner.EnterProgressFrame(2.0f, FText::FromString(TEXT("inner")));
			Inner.EnterProgressFrame(2.0f, FText::FromString(TEXT("inner")));
		}
		Outer.EnterProgressFrame(1.0f, FText::FromString(TEXT("rebuild")));
	}
	const TArray<FString> Expected = {
		TEXT("start:正在切换"), TEXT("progress:0.00:scan"), TEXT("progress:0.00:inner"), TEXT("progress:0.25:inner"),
		TEXT("progress:0.50:rebuild"), TEXT("finalize"),
	};
	EXPECT_EQ(Context.Events, Expected);
	// Both scopes have closed by now, and each must have left the stack.
	EXPECT_EQ(Context.GetScopeStack().Num(), 0);
}

TEST(SlowTask, DelayedDialogOpensOnlyAfterTheThresholdAndCancelHookAnswers)
{
	FRecordingContext Context;
	FScopedSlowTask Task(1.0f, FText::FromString(TEXT("t")), true, Context);
	// An hour is never reached here, so no start event may appear.
	Task.MakeDialogDelayed(3600.0f);
	Task.EnterProgressFrame(1.0f);
	EXPECT_FALSE(Context.Events.Contains(TEXT("start:t")));

	EXPECT_FALSE(Task.ShouldCancel());
	// One more question is answered with no, and the next with yes; the question asked before this
	// line does not count.
	FSlowTaskTestHooks::CancelAfterQuestions(1);
	EXPECT_FALSE(Task.ShouldCancel());
	EXPECT_TRUE(Task.ShouldCancel());
	FSlowTaskTestHooks::Reset();
	EXPECT_FALSE(Task.ShouldCancel());
}

TEST(MessageDialog, ScriptedAnswersThenUnattendedDefaults)
{
	FLogCapture Log;
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("覆盖？"))), EAppReturnType::Yes);
	struct FCase
	{
		EAppMsgType::Type Type;
		EAppReturnType::Type Answer;
	};
	// With no scripted answer left, the dialog takes the choice that does least: No, NoAll, or
	// Cancel where it is offered.
	const FCase Cases[] = {
		{EAppMsgType::Ok, EAppReturnType::Ok}, {EAppMsgType::YesNo, EAppReturnType::No}, {EAppMsgType::OkCancel, EAppReturnType::Cancel},
		{EAppMsgType::YesNoYesAllNoAll, EAppReturnType::NoAll}, {EAppMsgType::YesNoCancel, EAppReturnType::Cancel},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FMessageDialog::Open(Case.Type, FText::FromString(TEXT("q"))), Case.Answer) << (int)Case.Type;
	}
	const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
	// One scripted question and the five cases.
	ASSERT_EQ(Questions.Num(), 6);
	EXPECT_TRUE(Questions[0].Message.ToString().Equals(TEXT("覆盖？")));
	EXPECT_EQ(Questions[0].Answer, EAppReturnType::Yes);
	// A question nobody was shown is not waited on, but whoever reads the log sees it and the answer it took.
	const TArray<FCapturedLogLine> Unanswered = Log.Find(TEXT("Message dialog shown to no one"));
	ASSERT_EQ(Unanswered.Num(), 5);
	// Index 1 is the YesNo case, the second of the table.
	EXPECT_EQ(Unanswered[1].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(Unanswered[1].Message, TEXT("Message dialog shown to no one, answered No: q"));
	EXPECT_EQ(Log.Find(TEXT("覆盖？"))[0].Verbosity, ELogVerbosity::Log) << "a scripted answer is an answer";
}
