/*
 * Answers modal questions without needing a user interface, and keeps a record of what was asked.
 * The Open overloads lead to the one that takes a default value, which uses a scripted answer
 * first, then a presenter if the application is attended, then the default. Test hooks fill the
 * script, install the presenter and read the record. Both sides share one FDialogState, guarded by
 * its mutex.
 */
#include "Misc/MessageDialog.h"
#include "Testing/MessageDialogHooks.h"

#include "CoreGlobals.h"
#include "Logging/LogMacros.h"
#include "Misc/App.h"

#include <deque>
#include <mutex>

namespace
{
	struct FDialogState
	{
		std::mutex Mutex;
		std::deque<EAppReturnType::Type> Scripted;
		TArray<FRecordedMessageDialog> Questions;
		FMessageDialogTestHooks::FPresenter Presenter;
	};

	FDialogState& State()
	{
		// Allocated once and never deleted, so a dialog opened during static destruction still
		// finds a live mutex and queues.
		static FDialogState* S = new FDialogState();
		return *S;
	}
}

const TCHAR* LexToString(EAppReturnType::Type Value)
{
	switch (Value)
	{
	case EAppReturnType::No: return TEXT("No");
	case EAppReturnType::Yes: return TEXT("Yes");
	case EAppReturnType::YesAll: return TEXT("YesAll");
	case EAppReturnType::NoAll: return TEXT("NoAll");
	case EAppReturnType::Cancel: return TEXT("Cancel");
	case EAppReturnType::Ok: return TEXT("Ok");
	case EAppReturnType::Retry: return TEXT("Retry");
	case EAppReturnType::Continue: return TEXT("Continue");
	default: return TEXT("Unknown");
	}
}

// Picks the choice that declines or stops: YesNo gives No, and types with a Cancel button give
// Cancel. A plain Ok box can only give Ok.
EAppReturnType::Type FMessageDialog::GetDefaultAnswer(EAppMsgType::Type MessageType)
{
	switch (MessageType)
	{
	case EAppMsgType::Ok: return EAppReturnType::Ok;
	case EAppMsgType::YesNo: return EAppReturnType::No;
	case EAppMsgType::OkCancel: return EAppReturnType::Cancel;
	case EAppMsgType::YesNoCancel: return EAppReturnType::Cancel;
	case EAppMsgType::CancelRetryContinue: return EAppReturnType::Cancel;
	case EAppMsgType::YesNoYesAllNoAll: return EAppReturnType::NoAll;
	case EAppMsgType::YesNoYesAllNoAllCancel: return EAppReturnType::Cancel;
	case EAppMsgType::YesNoYesAll: return EAppReturnType::No;
	default: return EAppReturnType::Cancel;
	}
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message, const FText& Title)
{
	FDialogState& S = State();
	EAppReturnType::Type Answer = DefaultValue;
	FMessageDialogTestHooks::FPresenter Presenter;
	bool bScripted = false;
	{
		std::lock_guard<std::mutex> Lock(S.Mutex);
		// A scripted answer is used up by one dialog, and it wins even when the application is
		// unattended.
		if (!S.Scripted.empty())
		{
			Answer = S.Scripted.front();
			S.Scripted.pop_front();
			bScripted = true;
		}
		else if (!FApp::IsUnattended() && S.Presenter)
		{
			// Copied so that it can be called after the lock is released. The mutex is not
			// recursive: a presenter that opened another dialog or used a hook under the lock
			// would deadlock.
			Presenter = S.Presenter;
		}
	}
	if (Presenter)
	{
		Answer = Presenter(MessageType, Message, Title);
	}
	if (Presenter || bScripted)
	{
		UE_LOG(LogStandIn, Log, TEXT("Message dialog answered %s: %s"), LexToString(Answer), *Message.ToString());
	}
	else
	{
		// Shown nowhere (headless or unattended): the question is not waited on, and whoever reads the log sees it.
		UE_LOG(LogStandIn, Warning, TEXT("Message dialog shown to no one, answered %s: %s"), LexToString(Answer), *Message.ToString());
	}
	// Locked again to record the question together with its final answer. Dialogs open at the same
	// time are therefore listed in the order they were answered.
	std::lock_guard<std::mutex> Lock(S.Mutex);
	S.Questions.Add(FRecordedMessageDialog{MessageType, Message, Title, Answer});
	return Answer;
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message)
{
	return Open(MessageType, GetDefaultAnswer(MessageType), Message, FText());
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title)
{
	return Open(MessageType, GetDefaultAnswer(MessageType), Message, Title);
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message, const FText* OptTitle)
{
	// A null title is allowed and becomes an empty text.
	return Open(MessageType, GetDefaultAnswer(MessageType), Message, OptTitle ? *OptTitle : FText());
}

void FMessageDialog::Debugf(const FText& Message, const FText& Title)
{
	Open(EAppMsgType::Ok, EAppReturnType::Ok, Message, Title);
}

void FMessageDialogTestHooks::PushAnswer(EAppReturnType::Type Answer)
{
	std::lock_guard<std::mutex> Lock(State().Mutex);
	State().Scripted.push_back(Answer);
}

TArray<FRecordedMessageDialog> FMessageDialogTestHooks::GetQuestions()
{
	std::lock_guard<std::mutex> Lock(State().Mutex);
	// Returns a copy made under the lock, so the caller can walk it while other dialogs are
	// recorded.
	return State().Questions;
}

// Drops unused answers and recorded questions but leaves the presenter installed.
void FMessageDialogTestHooks::Reset()
{
	std::lock_guard<std::mutex> Lock(State().Mutex);
	State().Scripted.clear();
	State().Questions.Reset();
}

// An empty presenter switches presenting off, and Open falls back to the default answer.
void FMessageDialogTestHooks::SetPresenter(FPresenter Presenter)
{
	std::lock_guard<std::mutex> Lock(State().Mutex);
	State().Presenter = MoveTemp(Presenter);
}
