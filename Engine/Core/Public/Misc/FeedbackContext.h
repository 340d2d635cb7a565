#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Internationalization/Text.h"
#include "Misc/OutputDevice.h"

struct FSlowTask;

// Receives the progress of slow tasks and answers whether the user cancelled. The global one is GWarn;
// callers may install their own and put the previous one back.
class FFeedbackContext : public FOutputDevice
{
public:
	~FFeedbackContext() override = default;

	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;

	virtual void StartSlowTask(const FText& Task, bool bShowCancelButton = false);
	virtual void FinalizeSlowTask();
	virtual void ProgressReported(const float TotalProgressInterp, FText DisplayMessage);
	virtual bool ReceivedUserCancel();
	virtual bool IsPlayingInEditor() const { return false; }
	virtual bool YesNof(const FText& Question);

	// The open slow tasks, outermost first.
	TArray<FSlowTask*>& GetScopeStack() { return ScopeStack; }
	bool IsSlowTaskDialogOpen() const { return SlowTaskDialogDepth > 0; }

	// Progress of the whole stack as one fraction, and the innermost message.
	float GetTotalProgress() const;
	FText GetCurrentMessage() const;

protected:
	TArray<FSlowTask*> ScopeStack;
	int32 SlowTaskDialogDepth = 0;
};

extern FFeedbackContext* GWarn;
