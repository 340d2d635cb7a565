#include "StandIn/SlateWindowedHost.h"

#include "Framework/Application/SlateApplication.h"
#include "Misc/MessageDialog.h"
#include "Testing/MessageDialogHooks.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

// With a real window the editor asks its questions in a modal window with one button per answer; closing
// the window by its title bar gives the message type's default answer.
namespace UE::StandIn::Slate
{
	namespace
	{
		TArray<EAppReturnType::Type> AnswersFor(EAppMsgType::Type Type)
		{
			switch (Type)
			{
			case EAppMsgType::Ok: return {EAppReturnType::Ok};
			case EAppMsgType::YesNo: return {EAppReturnType::Yes, EAppReturnType::No};
			case EAppMsgType::OkCancel: return {EAppReturnType::Ok, EAppReturnType::Cancel};
			case EAppMsgType::YesNoCancel: return {EAppReturnType::Yes, EAppReturnType::No, EAppReturnType::Cancel};
			case EAppMsgType::CancelRetryContinue: return {EAppReturnType::Cancel, EAppReturnType::Retry, EAppReturnType::Continue};
			case EAppMsgType::YesNoYesAllNoAll: return {EAppReturnType::Yes, EAppReturnType::No, EAppReturnType::YesAll, EAppReturnType::NoAll};
			case EAppMsgType::YesNoYesAllNoAllCancel:
				return {EAppReturnType::Yes, EAppReturnType::No, EAppReturnType::YesAll, EAppReturnType::NoAll, EAppReturnType::Cancel};
			case EAppMsgType::YesNoYesAll: return {EAppReturnType::Yes, EAppReturnType::No, EAppReturnType::YesAll};
			default: return {EAppReturnType::Ok};
			}
		}

		EAppReturnType::Type AskInModalWindow(EAppMsgType::Type Type, const FText& Message, const FText& Title)
		{
			EAppReturnType::Type Answer = FMessageDialog::GetDefaultAnswer(Type);
			TSharedPtr<SWindow> Dialog;
			TSharedRef<SHorizontalBox> Buttons = SNew(SHorizontalBox);
			for (const EAppReturnType::Type Choice : AnswersFor(Type))
			{
				Buttons->AddSlot().AutoWidth().Padding(4.0f)
				[
					SNew(SButton).Text(FText::FromString(LexToString(Choice))).OnClicked_Lambda([&Answer, &Dialog, Choice]() {
						Answer = Choice;
						Dialog->RequestDestroyWindow();
						return FReply::Handled();
					})
				];
			}
			Dialog = SNew(SWindow).Title(Title.IsEmpty() ? FText::FromString(TEXT("Message")) : Title).ClientSize(FVector2D(420, 140))
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().FillHeight(1.0f).Padding(12.0f)[SNew(STextBlock).Text(Message).AutoWrapText(true)]
				+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right).Padding(8.0f)[Buttons]
			];
			FSlateApplication::Get().AddModalWindow(Dialog.ToSharedRef(), nullptr);
			return Answer;
		}
	}

	void InstallMessageDialogWindow()
	{
		FMessageDialogTestHooks::SetPresenter(&AskInModalWindow);
	}

	void RemoveMessageDialogWindow()
	{
		FMessageDialogTestHooks::SetPresenter(nullptr);
	}
}
