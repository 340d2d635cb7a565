#pragma once

#include "CoreTypes.h"
#include "Internationalization/Text.h"
#include "Misc/FeedbackContext.h"

// One scope of work of a known size. Nested tasks subdivide the current frame of their parent; the
// feedback context sees StartSlowTask when a dialog is made, ProgressReported at each step and
// FinalizeSlowTask when the scope that made the dialog ends.
struct FSlowTask
{
	FSlowTask(float InAmountOfWork, const FText& InDefaultMessage = FText(), bool bInEnabled = true, FFeedbackContext& InContext = *GWarn);
	~FSlowTask();

	void Initialize();
	void Destroy();
	void MakeDialog(bool bShowCancelButton = false, bool bAllowInPIE = false);
	void MakeDialogDelayed(float Threshold, bool bShowCancelButton = false, bool bAllowInPIE = false);
	void EnterProgressFrame(float ExpectedWorkThisFrame = 1.0f, const FText& Text = FText());
	void TickProgress();
	bool ShouldCancel() const;
	FText GetCurrentMessage() const;
	float GetRemainingPercentage() const;

	FText DefaultMessage;
	FText FrameMessage;
	float TotalAmountOfWork;
	float CompletedWork = 0.0f;
	float CurrentFrameScope = 0.0f;

private:
	void ReportProgress();
	void OpenDialogIfDue();

	bool bEnabled;
	bool bInitialized = false;
	bool bCreatedDialog = false;
	bool bDelayedDialogPending = false;
	bool bDialogShowsCancel = false;
	double StartTime = 0.0;
	float DelayedThreshold = 0.0f;
	FFeedbackContext& Context;
};
