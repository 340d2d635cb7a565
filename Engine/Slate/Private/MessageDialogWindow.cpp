#include "StandIn/SlateWindowedHost.h"

#include "Framework/Application/SlateApplication.h"
#include "Misc/MessageDialog.h"
#include "Testing/MessageDialogHooks.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

// With a real window the editor asks its questions in a modal window with one button per answer; closing
// the window by its title bar gives the message type's default answer.
namespace UE::StandIn::Slate
{
	namespace
	{
		// Message lines wrap here; a short message still gets a box wide enough for its buttons and title.
		constexpr float MessageWrapWidth = 520.0f;
		constexpr float MessageMinWidth = 300.0f;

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
			// The first answer (Ok, Yes) is the default button: it has focus, so Enter presses it; Escape closes the
			// window, which gives the message type's cancel answer.
			TSharedPtr<SButton> DefaultButton;
			for (const EAppReturnType::Type Choice : AnswersFor(Type))
			{
				TSharedRef<SButton> Button = SNew(SButton).Text(FText::FromString(LexToString(Choice))).OnClicked_Lambda([&Answer, &Dialog, Choice]() {
					Answer = Choice;
					Dialog->RequestDestroyWindow();
					return FReply::Handled();
				});
				if (!DefaultButton.IsValid())
				{
					DefaultButton = Button;
					Button->SetButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("PrimaryButton"));
				}
				Buttons->AddSlot().AutoWidth().Padding(6.0f, 0.0f, 0.0f, 0.0f)[Button];
			}
			// The window takes the size of what it shows: lines wrap at a readable width and the box grows to hold
			// every line and the buttons below them.
			Dialog = SNew(SWindow)
				.Title(Title.IsEmpty() ? FText::FromString(TEXT("Message")) : Title)
				.SizingRule(ESizingRule::Autosized)
				.SupportsMinimize(false)
				.SupportsMaximize(false)
			[
				SNew(SBorder)
				.BorderImage(FAppStyle::Get().GetBrush("Brushes.Panel"))
				.Padding(FMargin(16.0f, 14.0f))
				[
					SNew(SVerticalBox)
					+ SVerticalBox::Slot().AutoHeight()
					[
						SNew(STextBlock).Text(Message).WrapTextAt(MessageWrapWidth).MinDesiredWidth(MessageMinWidth).ColorAndOpacity(FStyleColors::Foreground)
					]
					+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right).Padding(0.0f, 14.0f, 0.0f, 0.0f)[Buttons]
				]
			];
			Dialog->SetWidgetToFocusOnActivate(DefaultButton);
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
