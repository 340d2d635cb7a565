/*
 * Asks for one line of text in a modal window, optionally behind a fixed prefix. OpenModal builds
 * the dialog and its window, blocks until the window closes, then judges the answer from the
 * dialog's own fields. While it is open, each edit rewrites Result as prefix plus box text, and
 * only the OK path sets bConfirmed, so closing the window by its title bar counts as a cancel. The
 * dialog holds its window weakly, since the window already owns the dialog as its content.
 */
#include "SZellvaneNameDialog.h"

#include "ZellvaneModalWait.h"

#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneNameDialog"

namespace
{
	// The box edits only what follows the prefix; an initial text already carrying it (in any letter case) loses it.
	FString ComputeBoxText(const FString& InitialText, const FString& ParentPath)
	{
		// With the prefix "Props/", the text "props/Chairs" leaves "Chairs" in the box, while
		// "Tables" is kept whole.
		if (!ParentPath.IsEmpty() && InitialText.StartsWith(ParentPath, ESearchCase::IgnoreCase))
		{
			return InitialText.Mid(ParentPath.Len());
		}
		return InitialText;
	}

	// Only a confirmed answer that says more than the prefix counts; blanks say nothing.
	bool IsAcceptedAnswer(bool bConfirmed, const FString& Trimmed, const FString& ParentPath)
	{
		if (!bConfirmed)
		{
			return false;
		}
		// The prefix "Props/" has 6 characters: an answer of blanks trims back to those 6 and is
		// refused, while "Props/A" has 7 and passes.
		return ParentPath.IsEmpty() ? !Trimmed.IsEmpty() : Trimmed.Len() > ParentPath.Len();
	}
}

SZellvaneNameDialog::~SZellvaneNameDialog() = default;

void SZellvaneNameDialog::Construct(const FArguments& InArgs)
{
	ParentPath = InArgs._ParentPath;
	bNoSlash = InArgs._bNoSlash;
	// Starts from the initial text, so pressing OK without typing returns it.
	Result = InArgs._InitialText;
	const FString BoxText = ComputeBoxText(InArgs._InitialText, ParentPath);
	if (!ParentPath.IsEmpty())
	{
		// Rejoined with the caller's spelling of the prefix: "props/Chairs" becomes
		// "Props/Chairs". Nothing is put between the two parts, so a separator has to be part of
		// ParentPath.
		Result = ParentPath + BoxText;
	}
	const FText OkLabel = InArgs._OkText.IsEmpty() ? LOCTEXT("Ok", "确定") : InArgs._OkText;
	const FMargin ButtonPadding(14.0f, 3.0f);

	ChildSlot
	[
		SNew(SBorder)
		.Padding(FMargin(12.0f))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 8.0f)
			[
				SNew(STextBlock).Text(InArgs._Prompt).Font(FAppStyle::GetFontStyle("BoldFont"))
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 12.0f)
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 4.0f, 0.0f)
				[
					SNew(STextBlock)
					.Text(FText::FromString(ParentPath))
					.Visibility(ParentPath.IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible)
				]
				+ SHorizontalBox::Slot().FillWidth(1.0f)
				[
					SAssignNew(NameBox, SEditableTextBox)
					.Text(FText::FromString(BoxText))
					.SelectAllTextWhenFocused(true)
					.OnTextChanged(this, &SZellvaneNameDialog::OnTextChanged)
					.OnTextCommitted(this, &SZellvaneNameDialog::OnTextCommitted)
					.OnVerifyTextChanged(this, &SZellvaneNameDialog::VerifyNameText)
				]
			]
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right)
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth()
				[
					SNew(SButton).ContentPadding(ButtonPadding).Text(LOCTEXT("Cancel", "取消")).OnClicked(this, &SZellvaneNameDialog::OnCancelClicked)
				]
				+ SHorizontalBox::Slot().AutoWidth().Padding(6.0f, 0.0f, 0.0f, 0.0f)
				[
					SNew(SButton).ContentPadding(ButtonPadding).Text(OkLabel).OnClicked(this, &SZellvaneNameDialog::OnOkClicked)
				]
			]
		]
	];
}

bool SZellvaneNameDialog::OpenModal(const FText& Title, const FString& InitialText, FString& OutName, const FText& OkText, const FString& ParentPath, bool bNoSlash)
{
	if (!FSlateApplication::IsInitialized())
	{
		return false;
	}
	// This reference keeps the dialog alive after its window is destroyed, so Result and
	// bConfirmed can still be read below.
	const TSharedRef<SZellvaneNameDialog> Dialog = SNew(SZellvaneNameDialog)
		.Prompt(Title)
		.InitialText(InitialText)
		.OkText(OkText)
		.ParentPath(ParentPath)
		.bNoSlash(bNoSlash);
	const TSharedRef<SWindow> DialogWindow = SNew(SWindow)
		.Title(Title)
		.ClientSize(FVector2D(440.0, 140.0))
		.SupportsMinimize(false)
		.SupportsMaximize(false)
		[
			Dialog
		];
	// Can only be set once the window exists, and has to be set before it is shown: CloseWindow
	// does nothing without it, so OK and Cancel would leave the prompt open.
	Dialog->Window = DialogWindow;
	// The first keys typed belong in the box, not in the window around it.
	DialogWindow->SetWidgetToFocusOnActivate(Dialog->GetNameBox());
	{
		// The braces end this scope as soon as the modal loop returns, before the answer is looked
		// at.
		FZellvaneModalWaitScope Wait;
		FSlateApplication::Get().AddModalWindow(DialogWindow, nullptr);
	}

	const FString Trimmed = Dialog->Result.TrimStartAndEnd();
	if (!IsAcceptedAnswer(Dialog->bConfirmed, Trimmed, Dialog->ParentPath))
	{
		return false;
	}
	OutName = Trimmed;
	return true;
}

void SZellvaneNameDialog::OnTextChanged(const FText& NewText)
{
	Result = ParentPath + NewText.ToString();
}

// A commit also comes when the box loses the focus, for instance on a click on Cancel, so only
// Enter may confirm. Result is taken from the committed text before OnOkClicked closes the window.
void SZellvaneNameDialog::OnTextCommitted(const FText& NewText, ETextCommit::Type CommitType)
{
	Result = ParentPath + NewText.ToString();
	if (CommitType == ETextCommit::OnEnter)
	{
		OnOkClicked();
	}
}

bool SZellvaneNameDialog::VerifyNameText(const FText& NewText, FText& OutErrorText)
{
	(void)OutErrorText;
	// Slashes are allowed only when there is neither a prefix nor bNoSlash; then "A/B" may be
	// typed as a whole path.
	if (ParentPath.IsEmpty() && !bNoSlash)
	{
		return true;
	}
	return !NewText.ToString().Contains(TEXT("/"));
}

FReply SZellvaneNameDialog::OnOkClicked()
{
	// Set before the window is asked to close, because OpenModal reads it once the modal loop
	// ends.
	bConfirmed = true;
	CloseWindow();
	return FReply::Handled();
}

FReply SZellvaneNameDialog::OnCancelClicked()
{
	bConfirmed = false;
	CloseWindow();
	return FReply::Handled();
}

FReply SZellvaneNameDialog::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	// Escape takes the same path as the Cancel button; other keys keep their usual handling.
	if (InKeyEvent.GetKey() == EKeys::Escape)
	{
		return OnCancelClicked();
	}
	return SCompoundWidget::OnKeyDown(MyGeometry, InKeyEvent);
}

void SZellvaneNameDialog::CloseWindow()
{
	// The pin fails when the window is already gone or was never set, and the call then does
	// nothing.
	if (const TSharedPtr<SWindow> Pinned = Window.Pin())
	{
		Pinned->RequestDestroyWindow();
	}
}

#undef LOCTEXT_NAMESPACE
