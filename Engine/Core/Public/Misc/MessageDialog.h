#pragma once

#include "CoreTypes.h"
#include "Internationalization/Text.h"

namespace EAppMsgType
{
	enum Type
	{
		Ok,
		YesNo,
		OkCancel,
		YesNoCancel,
		CancelRetryContinue,
		YesNoYesAllNoAll,
		YesNoYesAllNoAllCancel,
		YesNoYesAll,
	};
}

namespace EAppReturnType
{
	enum Type
	{
		No,
		Yes,
		YesAll,
		NoAll,
		Cancel,
		Ok,
		Retry,
		Continue,
	};
}

const TCHAR* LexToString(EAppReturnType::Type Value);

// Modal questions. Unattended runs, and a host without a window, answer at once with the engine's default
// answer for the message type (its cancel answer) and log the question as a warning; tests script answers
// through Testing/MessageDialogHooks.h.
struct FMessageDialog
{
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message);
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title);
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message, const FText* OptTitle);
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message, const FText& Title = FText());
	static void Debugf(const FText& Message, const FText& Title = FText());

	// The answer an unattended run gives for a message type.
	static EAppReturnType::Type GetDefaultAnswer(EAppMsgType::Type MessageType);
};
