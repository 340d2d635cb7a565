#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/MessageDialog.h"
#include "Templates/Function.h"

struct FRecordedMessageDialog
{
	EAppMsgType::Type Type = EAppMsgType::Ok;
	FText Message;
	FText Title;
	EAppReturnType::Type Answer = EAppReturnType::Ok;
};

// Test hook: scripted answers are given in order, one per question; every question is recorded with its
// answer. Without a scripted answer the dialog answers as unattended (or through the presenter a windowed
// host installs).
struct FMessageDialogTestHooks
{
	static void PushAnswer(EAppReturnType::Type Answer);
	static TArray<FRecordedMessageDialog> GetQuestions();
	static void Reset();

	// The windowed host shows a real modal window through this presenter; none is installed headless.
	using FPresenter = TFunction<EAppReturnType::Type(EAppMsgType::Type, const FText&, const FText&)>;
	static void SetPresenter(FPresenter Presenter);
};
