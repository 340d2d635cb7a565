/*
 * Binds a slow task to a scope, pairing Initialize on entry with Destroy on exit.
 */
#pragma once

#include "Misc/SlowTask.h"

struct FScopedSlowTask : public FSlowTask
{
	FScopedSlowTask(float InAmountOfWork, const FText& InDefaultMessage = FText(), bool bInEnabled = true, FFeedbackContext& InContext = *GWarn)
		: FSlowTask(InAmountOfWork, InDefaultMessage, bInEnabled, InContext)
	{
		Initialize();
	}
	~FScopedSlowTask() { Destroy(); }
};
