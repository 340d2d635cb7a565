/*
 * Tracks nested pieces of long work and reports one overall progress figure for them. An FSlowTask
 * joins its context's scope stack in Initialize and leaves it in Destroy; in between,
 * EnterProgressFrame moves it forward and has the context report the combined progress and the
 * innermost message. The base context shows nothing itself: it counts open dialogs and answers
 * cancel questions from a test hook.
 */
#include "Misc/SlowTask.h"
#include "Misc/ScopedSlowTask.h"

#include "CoreGlobals.h"
#include "HAL/PlatformTime.h"
#include "Testing/SlowTaskHooks.h"

#include "Logging/LogMacros.h"

#include <algorithm>
#include <atomic>

namespace
{
	std::atomic<int32> GCancelAfterQuestions{-1};
	std::atomic<int32> GCancelQuestionsAsked{0};

	FFeedbackContext& DefaultContext()
	{
		static FFeedbackContext* Context = new FFeedbackContext();
		return *Context;
	}
}

FFeedbackContext* GWarn = &DefaultContext();

void FSlowTaskTestHooks::CancelAfterQuestions(int32 Questions)
{
	GCancelQuestionsAsked = 0;
	GCancelAfterQuestions = Questions;
}

void FFeedbackContext::Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category)
{
	// Warnings and errors reported through the feedback context reach the log like any other line.
	GLog->Serialize(V, Verbosity, Category);
}

void FFeedbackContext::StartSlowTask(const FText& Task, bool bShowCancelButton)
{
	(void)Task;
	(void)bShowCancelButton;
	++SlowTaskDialogDepth;
}

void FFeedbackContext::FinalizeSlowTask()
{
	if (SlowTaskDialogDepth > 0)
	{
		--SlowTaskDialogDepth;
	}
}

void FFeedbackContext::ProgressReported(const float TotalProgressInterp, FText DisplayMessage)
{
	(void)TotalProgressInterp;
	(void)DisplayMessage;
}

bool FFeedbackContext::ReceivedUserCancel()
{
	// A negative limit switches the hook off, and questions aren't counted then. With a limit of 2
	// the first two questions see counts 0 and 1 and get false; the third sees 2 and gets true.
	const int32 Limit = GCancelAfterQuestions.load();
	if (Limit < 0)
	{
		return false;
	}
	return GCancelQuestionsAsked.fetch_add(1) >= Limit;
}

bool FFeedbackContext::YesNof(const FText& Question)
{
	// There is nobody to ask in the stand-in's headless editor: the engine's unattended answer is no.
	UE_LOG(LogStandIn, Log, TEXT("YesNof answered no (no one to ask): %s"), *Question.ToString());
	return false;
}

float FFeedbackContext::GetTotalProgress() const
{
	// Each scope subdivides the current frame of the scope that encloses it.
	float Progress = 0.0f;
	float Scale = 1.0f;
	for (const FSlowTask* Task : ScopeStack)
	{
		// A scope without work is skipped, which avoids dividing by zero and lets its children
		// fill the enclosing frame directly.
		if (!Task || Task->TotalAmountOfWork <= 0.0f)
		{
			continue;
		}
		// Example: an outer scope of 10 with 4 done and a frame of 2 gives 0.4 and a scale of 0.2.
		// An inner scope of 4 with 1 done adds 0.2 * 0.25, so the total is 0.45.
		Progress += Scale * (Task->CompletedWork / Task->TotalAmountOfWork);
		Scale *= Task->CurrentFrameScope / Task->TotalAmountOfWork;
	}
	return std::clamp(Progress, 0.0f, 1.0f);
}

FText FFeedbackContext::GetCurrentMessage() const
{
	for (int32 I = ScopeStack.Num() - 1; I >= 0; --I)
	{
		if (ScopeStack[I])
		{
			const FText Message = ScopeStack[I]->GetCurrentMessage();
			if (!Message.IsEmpty())
			{
				return Message;
			}
		}
	}
	return FText();
}

FSlowTask::FSlowTask(float InAmountOfWork, const FText& InDefaultMessage, bool bInEnabled, FFeedbackContext& InContext)
	: DefaultMessage(InDefaultMessage), TotalAmountOfWork(InAmountOfWork), bEnabled(bInEnabled), Context(InContext)
{
}

FSlowTask::~FSlowTask() { Destroy(); }

void FSlowTask::Initialize()
{
	if (bEnabled && !bInitialized)
	{
		bInitialized = true;
		StartTime = FPlatformTime::Seconds();
		Context.GetScopeStack().Add(this);
	}
}

void FSlowTask::Destroy()
{
	if (!bInitialized)
	{
		return;
	}
	// Cleared first, so an explicit Destroy followed by the destructor closes the dialog and
	// leaves the stack once.
	bInitialized = false;
	if (bCreatedDialog)
	{
		bCreatedDialog = false;
		Context.FinalizeSlowTask();
	}
	Context.GetScopeStack().Remove(this);
}

void FSlowTask::MakeDialog(bool bShowCancelButton, bool bAllowInPIE)
{
	(void)bAllowInPIE;
	if (!bInitialized || bCreatedDialog)
	{
		return;
	}
	bCreatedDialog = true;
	bDelayedDialogPending = false;
	Context.StartSlowTask(GetCurrentMessage(), bShowCancelButton);
}

void FSlowTask::MakeDialogDelayed(float Threshold, bool bShowCancelButton, bool bAllowInPIE)
{
	(void)bAllowInPIE;
	if (!bInitialized || bCreatedDialog)
	{
		return;
	}
	bDelayedDialogPending = true;
	bDialogShowsCancel = bShowCancelButton;
	// The threshold is measured from Initialize, not from this call: a threshold of 1 second set
	// after 1.5 seconds opens the dialog at once.
	DelayedThreshold = Threshold;
	OpenDialogIfDue();
}

void FSlowTask::OpenDialogIfDue()
{
	if (bDelayedDialogPending && FPlatformTime::Seconds() - StartTime >= DelayedThreshold)
	{
		MakeDialog(bDialogShowsCancel);
	}
}

void FSlowTask::EnterProgressFrame(float ExpectedWorkThisFrame, const FText& Text)
{
	if (!bInitialized)
	{
		return;
	}
	// Entering a frame completes the previous one. The new frame is cut to the work left: with 8
	// of 10 done, a request for 5 becomes 2.
	CompletedWork += CurrentFrameScope;
	CurrentFrameScope = std::min(ExpectedWorkThisFrame, std::max(0.0f, TotalAmountOfWork - CompletedWork));
	FrameMessage = Text;
	OpenDialogIfDue();
	ReportProgress();
}

void FSlowTask::TickProgress()
{
	if (bInitialized)
	{
		OpenDialogIfDue();
		ReportProgress();
	}
}

void FSlowTask::ReportProgress()
{
	Context.ProgressReported(Context.GetTotalProgress(), Context.GetCurrentMessage());
}

bool FSlowTask::ShouldCancel() const
{
	// The context is asked only while the task is initialized, so an inactive task doesn't use up
	// a counted question.
	return bInitialized && Context.ReceivedUserCancel();
}

FText FSlowTask::GetCurrentMessage() const
{
	return FrameMessage.IsEmpty() ? DefaultMessage : FrameMessage;
}

float FSlowTask::GetRemainingPercentage() const
{
	// The current frame counts as done and the result is a fraction: 10 units with 4 completed and
	// a frame of 2 leave 0.4.
	return TotalAmountOfWork > 0.0f ? std::clamp(1.0f - (CompletedWork + CurrentFrameScope) / TotalAmountOfWork, 0.0f, 1.0f) : 0.0f;
}
