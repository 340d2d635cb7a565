#pragma once

#include "CoreMinimal.h"
#include "Misc/FeedbackContext.h"

// Installed as GWarn around engine operations that report through slow tasks: each task shows as a corner
// notification with a throbber and a percentage instead of a modal dialog, and turns into a success
// notification once it has been quiet for 1.5 seconds.
class OXTARRA_API FZellvaneFeedbackContext : public FFeedbackContext
{
public:
	~FZellvaneFeedbackContext() override;

	void StartSlowTask(const FText& Task, bool bShowCancelButton = false) override;
	void FinalizeSlowTask() override;
	void ProgressReported(const float TotalProgressInterp, FText DisplayMessage) override;

	// Number of task records still shown (for tests and diagnostics).
	static int32 GetActiveTaskCount();
};
