#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class SEditableTextBox;
class SWindow;

// The panel's one modal text prompt. A caller makes one blocking call and gets back a confirmed, trimmed text or
// nothing. A fixed parent path can stand in front of the box (only what follows it is editable), and "/" can be
// refused in the typed text; that refusal lives in the box alone, so Enter ignores such a text while OK takes it.
class OXTARRA_API SZellvaneNameDialog : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SZellvaneNameDialog) : _bNoSlash(false) {}
		SLATE_ARGUMENT(FText, Prompt)
		SLATE_ARGUMENT(FString, InitialText)
		SLATE_ARGUMENT(FText, OkText)
		SLATE_ARGUMENT(FString, ParentPath)
		SLATE_ARGUMENT(bool, bNoSlash)
	SLATE_END_ARGS()

	~SZellvaneNameDialog() override;

	// Blocks until the prompt's window closes. True, with OutName set to the trimmed answer (prefix included),
	// only after OK with something typed beyond the prefix; otherwise false and OutName untouched. False at once
	// without a user interface.
	static bool OpenModal(const FText& Title, const FString& InitialText, FString& OutName, const FText& OkText = FText::GetEmpty(),
		const FString& ParentPath = FString(), bool bNoSlash = false);

	void Construct(const FArguments& InArgs);

	void OnTextChanged(const FText& NewText);
	void OnTextCommitted(const FText& NewText, ETextCommit::Type CommitType);
	bool VerifyNameText(const FText& NewText, FText& OutErrorText);
	FReply OnOkClicked();
	FReply OnCancelClicked();
	// Escape anywhere in the prompt cancels it, as the editor's prompts do.
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	// The text box, which takes the keyboard focus when the prompt's window opens.
	TSharedPtr<SEditableTextBox> GetNameBox() const { return NameBox; }

	TWeakPtr<SWindow> Window;
	// The parent path followed by the box's current text, valid or not.
	FString Result;
	FString ParentPath;
	bool bNoSlash = false;
	bool bConfirmed = false;

private:
	void CloseWindow();

	TSharedPtr<SEditableTextBox> NameBox;
};
