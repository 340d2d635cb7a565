/*
 * Shows the kept log lines as a filtered, coloured list, and lets the console key move the focus
 * into and out of a console line. Each tick first reads from the last layout whether the user has
 * scrolled away from the newest line, then drops lines the shared history has let go, pulls those
 * newer than the last serial seen, and scrolls to the end if the view still follows. A new filter
 * sets that serial back to zero, so the same path replays the kept history. The key processor
 * remembers the widget that had the focus, to give it back later.
 */
#include "SOutputLog.h"
#include "OutputLogModule.h"

#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SListView.h"
#include "Widgets/Views/STableRow.h"

#define LOCTEXT_NAMESPACE "OutputLog"

void SOutputLog::Construct(const FArguments& InArgs, const TSharedRef<FOutputLogHistory>& InHistory)
{
	// Must be set before the Refresh at the end, which reads from it. The list view keeps a
	// pointer to Shown, so that array is altered in place throughout.
	History = InHistory;
	ChildSlot
	[
		SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Panel")).Padding(4.0f)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 4.0f)
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().FillWidth(1.0f)
				[
					SAssignNew(FilterBox, SSearchBox)
					.HintText(LOCTEXT("SearchLogHint", "Search Log"))
					.OnTextChanged(this, &SOutputLog::SetFilterText)
					.AddMetaData<FTagMetaData>(FName(TEXT("OutputLog.Filter")))
				]
				+ SHorizontalBox::Slot().AutoWidth().Padding(6.0f, 0.0f, 0.0f, 0.0f)
				[
					SNew(SButton).Text(LOCTEXT("ClearLog", "Clear")).ToolTipText(LOCTEXT("ClearLogTip", "Clear the Output Log"))
					.OnClicked_Lambda([this]() { ClearLog(); return FReply::Handled(); })
					.AddMetaData<FTagMetaData>(FName(TEXT("OutputLog.Clear")))
				]
			]
			+ SVerticalBox::Slot().FillHeight(1.0f)
			[
				SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Recessed")).Padding(4.0f)
				[
					SAssignNew(List, SListView<TSharedPtr<FOutputLogMessage>>)
					.ListItemsSource(&Shown)
					.SelectionMode(ESelectionMode::Multi)
					.OnGenerateRow(this, &SOutputLog::GenerateRow)
					.AddMetaData<FTagMetaData>(FName(TEXT("OutputLog.List")))
				]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 4.0f, 0.0f, 0.0f)
			[
				FOutputLogModule::IsAvailable() ? StaticCastSharedRef<SWidget>(FOutputLogModule::Get().MakeConsoleInputBox()) : SNullWidget::NullWidget
			]
		]
	];
	// Shows what the history already holds without waiting for the first tick.
	Refresh();
}

FSlateColor SOutputLog::GetColorForVerbosity(ELogVerbosity::Type Verbosity)
{
	// The value can carry flag bits beside the level; without the mask a flagged error would miss
	// its case and get the default colour.
	switch (Verbosity & ELogVerbosity::VerbosityMask)
	{
	case ELogVerbosity::Fatal:
	case ELogVerbosity::Error: return FStyleColors::Error;
	case ELogVerbosity::Warning: return FStyleColors::Warning;
	default: return FStyleColors::Foreground;
	}
}

void SOutputLog::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	// This has to come before Refresh: a line added first would have no row yet, and the view
	// would take that for the user having scrolled up.
	UpdateFollowState();
	Refresh();
}

void SOutputLog::UpdateFollowState()
{
	// The rows of the last layout tell where the view stands: without a row for the newest line the user has scrolled
	// up, and the view stays put; back down at it, the view follows new lines again. A scroll to the end that the view
	// asked for itself is laid out first.
	if (bScrollToTailPending)
	{
		bScrollToTailPending = false;
		return;
	}
	// An empty list, or one with no rows laid out yet, counts as following.
	bIsUserScrolled = Shown.Num() > 0 && List->GetNumGeneratedChildren() > 0 && !List->WidgetFromItem(Shown.Last()).IsValid();
}

void SOutputLog::Refresh()
{
	// Lines the history no longer holds (dropped from the ring, or cleared) leave the view.
	const uint64 FirstKept = History->GetFirstKeptSerial();
	int32 Gone = 0;
	// Serials rise along Shown, so the lines to drop are all at its front. With serials 3, 5 and 9
	// and a first kept serial of 6, Gone becomes 2.
	while (Gone < Shown.Num() && Shown[Gone]->Serial < FirstKept)
	{
		++Gone;
	}
	bool bChanged = Gone > 0;
	if (Gone > 0)
	{
		Shown.RemoveAt(0, Gone);
	}
	TArray<FOutputLogMessage> Added;
	History->GetMessagesSince(LastSerial, Added);
	for (FOutputLogMessage& Message : Added)
	{
		// The serial advances for filtered-out messages too, or they would be fetched again on
		// each tick. It is read before the message is moved from.
		LastSerial = Message.Serial;
		if (PassesFilter(Message))
		{
			Shown.Add(MakeShared<FOutputLogMessage>(MoveTemp(Message)));
			bChanged = true;
		}
	}
	if (!bChanged)
	{
		return;
	}
	List->RequestListRefresh();
	// For a user who has scrolled up, the rows are refreshed but the view is not moved.
	if (!bIsUserScrolled)
	{
		List->ScrollToBottom();
		bScrollToTailPending = true;
	}
}

bool SOutputLog::PassesFilter(const FOutputLogMessage& Message) const
{
	// Matches against the text the row shows, and ignores case, which is the default for Contains.
	return FilterText.IsEmpty() || Message.ToDisplayString().Contains(FilterText);
}

void SOutputLog::SetFilterText(const FText& InFilterText)
{
	FilterText = InFilterText.ToString().TrimStartAndEnd();
	// The whole kept log again through the new filter; the view goes back to the newest line.
	Shown.Reset();
	LastSerial = 0;
	bIsUserScrolled = false;
	Refresh();
	// Refresh returns early when no kept line passes the new filter; without this request the old
	// rows would stay on screen.
	List->RequestListRefresh();
	List->ScrollToBottom();
	bScrollToTailPending = true;
}

void SOutputLog::ClearLog()
{
	// LastSerial is left alone, so the next Refresh asks only for lines newer than the last one
	// seen.
	History->Clear();
	Shown.Reset();
	bIsUserScrolled = false;
	List->RequestListRefresh();
	List->ScrollToTop();
}

TSharedRef<ITableRow> SOutputLog::GenerateRow(TSharedPtr<FOutputLogMessage> Message, const TSharedRef<STableViewBase>& Owner)
{
	return SNew(STableRow<TSharedPtr<FOutputLogMessage>>, Owner)
		[
			SNew(STextBlock)
			.Text(FText::FromString(Message->ToDisplayString()))
			.ColorAndOpacity(GetColorForVerbosity(Message->Verbosity))
			.Font(FAppStyle::GetFontStyle("SmallFont"))
		];
}

bool FConsoleKeyInputProcessor::HandleKeyDownEvent(FSlateApplication& SlateApp, const FKeyEvent& InKeyEvent)
{
	// Returning false passes the key on to the focused widget. Ctrl and Alt combinations are left
	// to others, and a modal window keeps the focus; Shift is not looked at.
	if (InKeyEvent.GetKey() != EKeys::Tilde || InKeyEvent.IsControlDown() || InKeyEvent.IsAltDown() || SlateApp.GetActiveModalWindow().IsValid())
	{
		return false;
	}
	const TSharedPtr<SConsoleInputBox> Console = FindConsole ? FindConsole() : nullptr;
	if (!Console.IsValid())
	{
		return false;
	}
	const TSharedPtr<SWidget> Focused = SlateApp.GetKeyboardFocusedWidget();
	const TSharedRef<SWidget> ConsoleText = Console->GetEditableTextBox()->GetEditableText().ToSharedRef();
	// This test must come before the one for SEditableText: the console's own text is of that type
	// too, and the key could then no longer leave it.
	if (Focused == ConsoleText)
	{
		// The key again leaves the console for where the person was.
		const TSharedPtr<SWidget> Back = FocusBeforeConsole.Pin();
		// The remembered widget is held weakly and may have been destroyed since; the focus is
		// then simply cleared.
		if (Back.IsValid())
		{
			SlateApp.SetKeyboardFocus(Back, EFocusCause::SetDirectly);
		}
		else
		{
			SlateApp.ClearKeyboardFocus(EFocusCause::SetDirectly);
		}
		return true;
	}
	// A text box being typed in keeps the character.
	if (Focused.IsValid() && Focused->GetType() == FName(TEXT("SEditableText")))
	{
		return false;
	}
	// May be null when nothing had the focus, in which case leaving the console clears it.
	FocusBeforeConsole = Focused;
	Console->FocusInput();
	return true;
}

#undef LOCTEXT_NAMESPACE
