/*
 * Runs a one-line console entry with name completion and history recall. An edit by the user looks
 * up the console objects whose names start with the text and shows them in a menu. Tab and the
 * arrow keys move a mark through those suggestions and write the marked name into the line; when
 * there are no suggestions, the arrows walk the history instead. Enter closes the menu, empties
 * the line and hands the trimmed text to the output log module. Text the widget writes itself goes
 * through SetInputText, whose flag stops OnTextChanged from taking it for typing and rebuilding
 * the list being walked.
 */
#include "SOutputLog.h"
#include "OutputLogModule.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/IConsoleManager.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ConsoleInputBox"

namespace
{
	// The drop-down shows this many suggestions at most; the rest come into view as the selection moves.
	constexpr int32 ConsoleSuggestionRows = 12;
	// Caps the help column in the drop-down; longer help lines end in an ellipsis.
	constexpr float ConsoleHelpWidth = 420.0f;

	// The first line of a help text, as the drop-down shows it beside the name.
	FString ConsoleHelpFirstLine(const FString& Help)
	{
		// A text without a line break is returned whole, while "Sets x\nUsage" gives "Sets x".
		int32 Break = INDEX_NONE;
		return Help.FindChar(TEXT('\n'), Break) ? Help.Left(Break) : Help;
	}
}

SConsoleInputBox::~SConsoleInputBox()
{
	// The application holds the open menu too, so it would stay on screen if it were not dismissed
	// here. The dismissal handler has only a weak pointer to this widget, which can no longer be
	// pinned at this point.
	if (SuggestionMenu.IsValid() && FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().DismissMenu(SuggestionMenu);
	}
}

void SConsoleInputBox::Construct(const FArguments& InArgs)
{
	OnConsoleCommandExecuted = InArgs._OnConsoleCommandExecuted;
	OnCloseConsole = InArgs._OnCloseConsole;
	ChildSlot
	[
		SAssignNew(InputText, SEditableTextBox)
		.HintText(LOCTEXT("ConsoleHint", "Enter Console Command"))
		.MinDesiredWidth(InArgs._MinDesiredWidth)
		.ClearKeyboardFocusOnCommit(false)
		.OnTextChanged(this, &SConsoleInputBox::OnTextChanged)
		.OnTextCommitted(this, &SConsoleInputBox::OnTextCommitted)
		.OnKeyDownHandler(this, &SConsoleInputBox::OnKeyDownHandler)
		.OnIsTypedCharValid(FOnIsTypedCharValid::CreateSP(this, &SConsoleInputBox::IsTypedCharValid))
		.AddMetaData<FTagMetaData>(FName(TEXT("Console.Input")))
	];
}

void SConsoleInputBox::FocusInput()
{
	if (FSlateApplication::IsInitialized())
	{
		// Focus goes to the inner editable text, not to the box around it.
		// FConsoleKeyInputProcessor compares the focused widget with that same inner one to tell
		// whether the console has the focus.
		FSlateApplication::Get().SetKeyboardFocus(InputText->GetEditableText(), EFocusCause::SetDirectly);
	}
}

TArray<SConsoleInputBox::FSuggestion> SConsoleInputBox::FindSuggestions(const FString& Typed)
{
	TArray<FSuggestion> Found;
	// An empty prefix would match every name, so an empty line offers nothing.
	if (Typed.IsEmpty())
	{
		return Found;
	}
	// The visitor fills Found while the call runs, so capturing it by reference is enough. An
	// entry without an object still gets a row, with empty help.
	IConsoleManager::Get().ForEachConsoleObjectThatStartsWith(FConsoleObjectVisitor::CreateLambda([&Found](const TCHAR* Name, IConsoleObject* Object) {
		Found.Add({FString(Name), Object != nullptr ? FString(Object->GetHelp()) : FString()});
	}), *Typed);
	// The order here is both the order of the rows and the order in which Tab steps through them.
	Found.Sort([](const FSuggestion& A, const FSuggestion& B) { return A.Name.Compare(B.Name, ESearchCase::IgnoreCase) < 0; });
	return Found;
}

void SConsoleInputBox::OnTextChanged(const FText& InText)
{
	if (bSettingText)
	{
		return;
	}
	// Typing leaves the history, so the next walk starts from the newest line again.
	HistoryIndex = INDEX_NONE;
	UpdateSuggestions(InText.ToString());
}

void SConsoleInputBox::UpdateSuggestions(const FString& Typed)
{
	// Names are completed while the first word is typed; once arguments follow, the drop-down has nothing to offer.
	int32 Blank = INDEX_NONE;
	// A blank anywhere counts: "r.V" is looked up, "r.VSync 1" gives an empty list.
	Suggestions = Typed.FindChar(TEXT(' '), Blank) ? TArray<FSuggestion>() : FindSuggestions(Typed);
	// The old mark indexed the previous list and could lie past the end of a shorter one.
	SelectedSuggestion = INDEX_NONE;
	if (Suggestions.Num() == 0)
	{
		CloseSuggestionList();
		return;
	}
	OpenSuggestionList();
}

void SConsoleInputBox::OnTextCommitted(const FText& InText, ETextCommit::Type CommitType)
{
	// Other commits, such as the loss of focus, leave the typed text where it is.
	if (CommitType != ETextCommit::OnEnter)
	{
		return;
	}
	const FString Line = InText.ToString().TrimStartAndEnd();
	CloseSuggestionList();
	SetInputText(FString());
	HistoryIndex = INDEX_NONE;
	if (Line.IsEmpty())
	{
		return;
	}
	if (FOutputLogModule::IsAvailable())
	{
		// The line is recorded before it runs, so it is in the history whatever the command does.
		FOutputLogModule::Get().AddConsoleHistoryEntry(Line);
		FOutputLogModule::Get().ExecuteConsoleCommand(Line);
	}
	// Fires for each line that is not blank, even when the module was not there to run it.
	OnConsoleCommandExecuted.ExecuteIfBound();
}

FReply SConsoleInputBox::OnKeyDownHandler(const FGeometry& Geometry, const FKeyEvent& KeyEvent)
{
	const FKey Key = KeyEvent.GetKey();
	// Tab is taken even when nothing matches, so that it does not move the focus out of the
	// console. Up and Down belong to the suggestions while there are some, and to the history
	// further down otherwise.
	if (Key == EKeys::Tab || ((Key == EKeys::Up || Key == EKeys::Down) && Suggestions.Num() > 0))
	{
		if (Suggestions.Num() == 0)
		{
			// A line recalled from the history never went through a lookup, because OnTextChanged
			// skips text set by code; Tab does that lookup now.
			UpdateSuggestions(InputText->GetText().ToString());
		}
		if (Suggestions.Num() > 0)
		{
			const int32 Step = (Key == EKeys::Up || (Key == EKeys::Tab && KeyEvent.IsShiftDown())) ? -1 : 1;
			// With five suggestions and no mark, Down starts at -1 and lands on (-1 + 1 + 5) % 5 =
			// 0, while Up starts at 0 and lands on (0 - 1 + 5) % 5 = 4, the last one. Adding the
			// count keeps the left side from going negative, since % in C++ keeps its sign.
			const int32 Start = SelectedSuggestion == INDEX_NONE ? (Step > 0 ? -1 : 0) : SelectedSuggestion;
			MarkSuggestion((Start + Step + Suggestions.Num()) % Suggestions.Num());
		}
		return FReply::Handled();
	}
	if (Key == EKeys::Up || Key == EKeys::Down)
	{
		StepHistory(Key == EKeys::Up ? -1 : 1);
		return FReply::Handled();
	}
	if (Key == EKeys::Escape)
	{
		// Escape backs out one step per press: first the open menu, then the text, and with both
		// gone the focus.
		if (SuggestionMenu.IsValid())
		{
			CloseSuggestionList();
		}
		else if (!InputText->GetText().IsEmpty())
		{
			SetInputText(FString());
		}
		else
		{
			FSlateApplication::Get().ClearKeyboardFocus(EFocusCause::Cleared);
			OnCloseConsole.ExecuteIfBound();
		}
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

bool SConsoleInputBox::IsTypedCharValid(const TCHAR InChar) const
{
	// The console key's character belongs to the key, not to the line.
	return InChar != TEXT('`');
}

void SConsoleInputBox::SetInputText(const FString& Text)
{
	// The flag has to cover the SetText call, because the change notification comes from it. The
	// caret then goes to the end, so that typing goes on after a completed or recalled line.
	bSettingText = true;
	InputText->SetText(FText::FromString(Text));
	InputText->GoTo(ETextLocation::EndOfDocument);
	bSettingText = false;
}

void SConsoleInputBox::MarkSuggestion(int32 Index)
{
	// Index must be valid in Suggestions. The list itself stays as it was found for the typed
	// prefix; just the menu is built anew, to move the highlight and the visible rows.
	SelectedSuggestion = Index;
	SetInputText(Suggestions[Index].Name);
	OpenSuggestionList();
}

void SConsoleInputBox::StepHistory(int32 Direction)
{
	if (!FOutputLogModule::IsAvailable())
	{
		return;
	}
	const TArray<FString>& Lines = FOutputLogModule::Get().GetConsoleHistory();
	if (Lines.Num() == 0)
	{
		return;
	}
	// Up starts at the newest line and stops at the oldest; Down past the newest returns to an empty line.
	int32 Next = INDEX_NONE;
	if (HistoryIndex == INDEX_NONE)
	{
		Next = Direction < 0 ? Lines.Num() - 1 : INDEX_NONE;
	}
	else
	{
		// With three lines, repeated Up gives 2, 1, 0 and then stays at 0; Down from 2 gives 3,
		// which is past the end and becomes INDEX_NONE.
		Next = FMath::Max(0, HistoryIndex + Direction);
		Next = Next >= Lines.Num() ? INDEX_NONE : Next;
	}
	HistoryIndex = Next;
	SetInputText(Next == INDEX_NONE ? FString() : Lines[Next]);
}

void SConsoleInputBox::OpenSuggestionList()
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	FSlateApplication& App = FSlateApplication::Get();
	if (SuggestionMenu.IsValid())
	{
		App.DismissMenu(SuggestionMenu);
		SuggestionMenu.Reset();
	}
	const TSharedRef<SWidget> Content = MakeSuggestionList();
	// The desired size is read below, before the menu has been laid out, so it has to be computed
	// here first.
	Content->SlatePrepass(App.GetApplicationScale());
	const FGeometry& Box = GetCachedGeometry();
	const FVector2D Below = Box.GetAbsolutePosition() + FVector2D(0.0, Box.GetAbsoluteSize().Y);
	// Below the line where it fits; above it otherwise (the status bar's line sits at the bottom of the window).
	const bool bFitsBelow = Below.Y + Content->GetDesiredSize().Y <= App.GetDesktopRect().Bottom;
	// For a box at Y 1000 that is 24 high and a list 200 high, the list would end at 1224. On a
	// desktop ending at 1080 it therefore goes above, with its top at 800.
	const FVector2D Where = bFitsBelow ? Below : FVector2D(Below.X, Box.GetAbsolutePosition().Y - Content->GetDesiredSize().Y);
	// The last argument keeps the menu from taking the keyboard focus, so the user can go on
	// typing in the box.
	SuggestionMenu = App.PushMenu(SharedThis(this), FWidgetPath(), Content, Where, FPopupTransitionEffect(FPopupTransitionEffect::ComboButton), false);
	if (SuggestionMenu.IsValid())
	{
		TWeakPtr<SConsoleInputBox> WeakThis = SharedThis(this);
		SuggestionMenu->GetOnMenuDismissed().AddLambda([WeakThis](TSharedRef<IMenu> Dismissed) {
			// A menu may be dismissed after a newer one has taken its place, so the pointer is
			// dropped only if it still names the dismissed menu. The weak pointer covers a menu
			// that outlives this widget.
			if (TSharedPtr<SConsoleInputBox> Pinned = WeakThis.Pin(); Pinned.IsValid() && Pinned->SuggestionMenu.Get() == &Dismissed.Get())
			{
				Pinned->SuggestionMenu.Reset();
			}
		});
	}
}

void SConsoleInputBox::CloseSuggestionList()
{
	if (SuggestionMenu.IsValid() && FSlateApplication::IsInitialized())
	{
		// The copy keeps the menu alive while the member is reset; the dismissal handler then
		// finds nothing of its own left to clear.
		const TSharedPtr<IMenu> Menu = SuggestionMenu;
		SuggestionMenu.Reset();
		FSlateApplication::Get().DismissMenu(Menu);
	}
}

TSharedRef<SWidget> SConsoleInputBox::MakeSuggestionList()
{
	// The rows around the selection, so that a long list keeps the marked name in view.
	const int32 First = FMath::Clamp(SelectedSuggestion - ConsoleSuggestionRows / 2, 0, FMath::Max(0, Suggestions.Num() - ConsoleSuggestionRows));
	const int32 Last = FMath::Min(Suggestions.Num(), First + ConsoleSuggestionRows);
	TSharedRef<SVerticalBox> Rows = SNew(SVerticalBox);
	for (int32 Index = First; Index < Last; ++Index)
	{
		const bool bSelected = Index == SelectedSuggestion;
		Rows->AddSlot().AutoHeight()
		[
			SNew(SBorder)
			.BorderImage(FAppStyle::Get().GetBrush("WhiteBrush"))
			.BorderBackgroundColor(bSelected ? FStyleColors::Select : FSlateColor(FLinearColor::Transparent))
			.Padding(FMargin(6.0f, 2.0f))
			.AddMetaData<FTagMetaData>(FName(*(TEXT("Console.Suggestion:") + Suggestions[Index].Name)))
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth().Padding(0.0f, 0.0f, 12.0f, 0.0f)
				[
					SNew(STextBlock).Text(FText::FromString(Suggestions[Index].Name)).ColorAndOpacity(FStyleColors::Foreground)
				]
				+ SHorizontalBox::Slot().FillWidth(1.0f)
				[
					SNew(SBox).MaxDesiredWidth(ConsoleHelpWidth)
					[
						SNew(STextBlock).Text(FText::FromString(ConsoleHelpFirstLine(Suggestions[Index].Help))).ColorAndOpacity(FStyleColors::ForegroundHeader)
						.OverflowPolicy(ETextOverflowPolicy::Ellipsis)
					]
				]
			]
		];
	}
	// The count line appears only when some matches are left out, as in "12 of 40 matches".
	if (Last - First < Suggestions.Num())
	{
		Rows->AddSlot().AutoHeight().Padding(6.0f, 2.0f)
		[
			SNew(STextBlock).Text(FText::Format(LOCTEXT("MoreSuggestionsFmt", "{0} of {1} matches"), FText::AsNumber(Last - First), FText::AsNumber(Suggestions.Num())))
			.Font(FAppStyle::GetFontStyle("SmallFont"))
		];
	}
	return SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("Menu.Background")).Padding(2.0f).AddMetaData<FTagMetaData>(FName(TEXT("Console.Suggestions")))[Rows];
}

#undef LOCTEXT_NAMESPACE
