#pragma once

#include "CoreMinimal.h"
#include "Framework/Application/IInputProcessor.h"
#include "Misc/OutputDevice.h"
#include "Styling/SlateColor.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

#include <mutex>

class IConsoleObject;
class IMenu;
class ITableRow;
class SEditableTextBox;
class SSearchBox;
class STableViewBase;
template <typename ItemType> class SListView;

// One line of the log as the Output Log shows it. Serials grow by one per line over the life of the history.
struct FOutputLogMessage
{
	TSharedRef<FString> Message;
	ELogVerbosity::Type Verbosity = ELogVerbosity::Log;
	FName Category;
	uint64 Serial = 0;

	FOutputLogMessage(const TSharedRef<FString>& InMessage, ELogVerbosity::Type InVerbosity, const FName& InCategory, uint64 InSerial)
		: Message(InMessage), Verbosity(InVerbosity), Category(InCategory), Serial(InSerial)
	{
	}
	// "Category: Verbosity: text" as the log file shows it, without the time.
	FString ToDisplayString() const;
};

// The output device behind the Output Log: every log line from any thread, kept in a bounded ring (the oldest lines
// go once it is full), so that a tab opened late still shows what came before and a long session holds no more
// than the bound. A message of several lines is kept as one entry per line.
class FOutputLogHistory : public FOutputDevice
{
public:
	static constexpr int32 DefaultMaxMessages = 100000;

	explicit FOutputLogHistory(int32 InMaxMessages = DefaultMaxMessages);
	~FOutputLogHistory() override;

	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;
	bool CanBeUsedOnAnyThread() const override { return true; }

	// The lines with a serial above AfterSerial that are still kept, oldest first.
	void GetMessagesSince(uint64 AfterSerial, TArray<FOutputLogMessage>& OutMessages) const;
	// The serial of the oldest line kept (the next serial when none is kept).
	uint64 GetFirstKeptSerial() const;
	int32 Num() const;
	// Forgets every line so far ("Clear Log").
	void Clear();

private:
	void DropOldest();

	mutable std::mutex Mutex;
	TArray<FOutputLogMessage> Messages;
	int32 MaxMessages = DefaultMaxMessages;
	uint64 NextSerial = 1;
};

DECLARE_DELEGATE(FOnConsoleCommandExecuted)

// The console line: Enter runs the text through the console command executor and keeps it in the history; Up and
// Down walk the history (kept across runs), Tab and the arrows pick among the registered commands and variables
// that start with what is typed, shown with their help text in a drop-down; Escape closes the drop-down, then
// empties the line, then gives up the focus.
class SConsoleInputBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SConsoleInputBox) : _MinDesiredWidth(0.0f) {}
		SLATE_ARGUMENT(float, MinDesiredWidth)
		SLATE_EVENT(FOnConsoleCommandExecuted, OnConsoleCommandExecuted)
		SLATE_EVENT(FSimpleDelegate, OnCloseConsole)
	SLATE_END_ARGS()

	struct FSuggestion
	{
		FString Name;
		FString Help;
	};

	~SConsoleInputBox() override;
	void Construct(const FArguments& InArgs);

	TSharedRef<SEditableTextBox> GetEditableTextBox() const { return InputText.ToSharedRef(); }
	// Takes the keyboard focus, as the console key does.
	void FocusInput();
	const TArray<FSuggestion>& GetSuggestions() const { return Suggestions; }
	int32 GetSelectedSuggestion() const { return SelectedSuggestion; }
	bool IsSuggestionListOpen() const { return SuggestionMenu.IsValid(); }
	// The registered commands and variables whose names start with the text, ignoring case, sorted by name.
	static TArray<FSuggestion> FindSuggestions(const FString& Typed);

private:
	void OnTextChanged(const FText& InText);
	void OnTextCommitted(const FText& InText, ETextCommit::Type CommitType);
	FReply OnKeyDownHandler(const FGeometry& Geometry, const FKeyEvent& KeyEvent);
	bool IsTypedCharValid(const TCHAR InChar) const;
	void SetInputText(const FString& Text);
	void UpdateSuggestions(const FString& Typed);
	void MarkSuggestion(int32 Index);
	void StepHistory(int32 Direction);
	void OpenSuggestionList();
	void CloseSuggestionList();
	TSharedRef<SWidget> MakeSuggestionList();

	TSharedPtr<SEditableTextBox> InputText;
	TArray<FSuggestion> Suggestions;
	int32 SelectedSuggestion = INDEX_NONE;
	TSharedPtr<IMenu> SuggestionMenu;
	// Where Up/Down stand in the history; INDEX_NONE while editing a new line.
	int32 HistoryIndex = INDEX_NONE;
	// Set while the box itself changes its text, so a completion does not start a new search.
	bool bSettingText = false;
	FOnConsoleCommandExecuted OnConsoleCommandExecuted;
	FSimpleDelegate OnCloseConsole;
};

// The Output Log tab: the log's lines in their verbosity colours, a filter box, a clear button and a console line.
// Rows are made only for the lines in view; the view follows the newest line unless the user scrolled up.
class SOutputLog : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SOutputLog) {}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedRef<FOutputLogHistory>& InHistory);
	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;

	// Takes the new lines from the history now (Tick does it every frame).
	void Refresh();
	void SetFilterText(const FText& InFilterText);
	// Clears the log (the history too, as the engine's Clear Log does).
	void ClearLog();
	const TArray<TSharedPtr<FOutputLogMessage>>& GetShownMessages() const { return Shown; }
	bool IsFollowingTail() const { return !bIsUserScrolled; }
	TSharedPtr<SListView<TSharedPtr<FOutputLogMessage>>> GetListView() const { return List; }
	static FSlateColor GetColorForVerbosity(ELogVerbosity::Type Verbosity);

private:
	TSharedRef<ITableRow> GenerateRow(TSharedPtr<FOutputLogMessage> Message, const TSharedRef<STableViewBase>& Owner);
	bool PassesFilter(const FOutputLogMessage& Message) const;
	void UpdateFollowState();

	TSharedPtr<FOutputLogHistory> History;
	TSharedPtr<SListView<TSharedPtr<FOutputLogMessage>>> List;
	TSharedPtr<SSearchBox> FilterBox;
	TArray<TSharedPtr<FOutputLogMessage>> Shown;
	FString FilterText;
	uint64 LastSerial = 0;
	bool bIsUserScrolled = false;
	// The view asked the list to show the newest line; the next layout does it.
	bool bScrollToTailPending = false;
};

// The console key (`): moves the keyboard focus to the status bar's console line, and back out of it.
class FConsoleKeyInputProcessor : public IInputProcessor
{
public:
	explicit FConsoleKeyInputProcessor(TFunction<TSharedPtr<SConsoleInputBox>()> InFindConsole) : FindConsole(MoveTemp(InFindConsole)) {}
	bool HandleKeyDownEvent(FSlateApplication& SlateApp, const FKeyEvent& InKeyEvent) override;
	const TCHAR* GetDebugName() const override { return TEXT("ConsoleKey"); }

private:
	TFunction<TSharedPtr<SConsoleInputBox>()> FindConsole;
	TWeakPtr<SWidget> FocusBeforeConsole;
};
