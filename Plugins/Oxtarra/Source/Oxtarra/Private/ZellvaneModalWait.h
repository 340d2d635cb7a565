#pragma once

#include "CoreMinimal.h"
#include "Misc/MessageDialog.h"

// The time the editor spends in this module's modal dialogs waiting for the user is idle time: the frame-stall
// monitor and the timings of long operations leave it out. Game thread only, as every modal dialog is.
namespace ZellvaneModalWait
{
	// Seconds spent so far waiting for the user in modal dialogs, since the module was loaded.
	OXTARRA_API double TotalSeconds();
	// The clock of work: the platform's seconds less the waits above, so it stands still while a dialog waits.
	// Stage timings that may ask the user something read this clock.
	OXTARRA_API double WorkSeconds();
	// The engine's message dialog, its wait counted as a wait for the user.
	OXTARRA_API EAppReturnType::Type Ask(EAppMsgType::Type MessageType, const FText& Message);
}

// Counts the time from its construction to its end as a wait for the user, around a modal window, a folder or
// file dialog, or a prompt. Scopes inside another count once, with the outermost.
class OXTARRA_API FZellvaneModalWaitScope
{
public:
	FZellvaneModalWaitScope();
	~FZellvaneModalWaitScope();
	FZellvaneModalWaitScope(const FZellvaneModalWaitScope&) = delete;
	FZellvaneModalWaitScope& operator=(const FZellvaneModalWaitScope&) = delete;

private:
	double Start = 0.0;
	bool bOutermost = false;
};

namespace ZellvaneModalWait
{
	// Runs a dialog that waits for the user (a folder or file dialog) and gives its result, the wait counted.
	template <typename DialogType>
	auto WhileWaiting(DialogType&& Dialog)
	{
		FZellvaneModalWaitScope Wait;
		return Dialog();
	}
}
